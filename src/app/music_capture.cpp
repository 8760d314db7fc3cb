// The main window's side of the capture: it starts capture once it is up,
// as the target of the spectra, and takes what comes as copy-data.
#include <cstring>

#include "app/main_window.h"
#include "devices/base/quenlo_usb_device.h"

namespace halvorn::app {

void CMainWnd::StartAudioCapture() {
  if (!settings_.capture) return;
  const auto control = [this](audio::CaptureOperation operation, uintptr_t value) {
    settings_.capture->Control(audio::kCaptureControlKey, static_cast<int>(operation), value);
  };
  control(audio::CaptureOperation::kSetTarget, GetHWND());
  // The screen sampler starts with the lighting that follows the screen,
  // which comes with the music lighting: reading the screen costs the main
  // thread a grab per pass.
  control(audio::CaptureOperation::kStartCapture, 0);
}

void CMainWnd::OnCaptureCopyData(const CopyData& copy) {
  switch (static_cast<audio::CaptureCopyKind>(copy.tag)) {
    case audio::CaptureCopyKind::kSpectrum:
      if (copy.payload.size() == sizeof spectrum_) {
        std::memcpy(spectrum_.data(), copy.payload.data(), sizeof spectrum_);
        OnSpectrum();
      }
      break;
    case audio::CaptureCopyKind::kScreenSample:
      if (copy.payload.size() == sizeof screenStatistics_) {
        std::memcpy(screenStatistics_.data(), copy.payload.data(), sizeof screenStatistics_);
        if (devices::CQuenloUSBDevice* keyboard = SelectedOfKind(keyboards_, selectedKeyboard_)) {
          keyboard->MusicLevels(screenStatistics_);
        }
      }
      break;
    case audio::CaptureCopyKind::kStopping:
    case audio::CaptureCopyKind::kStarting:
      break;
  }
}

void CMainWnd::OnSpectrum() {
  if (bandRows_.empty()) {
    std::lock_guard lock(slotsMutex_);
    for (const DeviceSlot& slot : slots_) {
      const auto* kind = KindList(slot.deviceType);
      bandRows_.push_back(kind == &keyboards_ ? audio::BandKind::kKeyboard
                          : kind == &mice_    ? audio::BandKind::kMouse
                                              : audio::BandKind::kNone);
    }
  }
  const audio::MusicBands::Delivery delivery = musicBands_.Update(spectrum_, bandRows_);
  if (delivery.keyboard) {
    if (devices::CQuenloUSBDevice* keyboard = SelectedOfKind(keyboards_, selectedKeyboard_)) {
      keyboard->MusicData(*delivery.keyboard);
    }
  }
  if (delivery.mouse) {
    if (devices::CQuenloUSBDevice* mouse = SelectedOfKind(mice_, selectedMouse_)) mouse->MusicData(*delivery.mouse);
  }
}

// The object behind the entry of that kind chosen last; before any choice,
// the first.
devices::CQuenloUSBDevice* CMainWnd::SelectedOfKind(const std::vector<devices::CQuenloUSBDevice*>& kind,
                                                    int selected) const {
  if (selected >= 0 && static_cast<size_t>(selected) < kind.size()) return kind[selected];
  return kind.empty() ? nullptr : kind.front();
}

}  // namespace halvorn::app
