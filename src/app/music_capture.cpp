// The main window's side of the capture: it starts capture once it is up,
// as the target of the spectra, and takes what comes as copy-data.
#include <cstring>

#include "app/main_window.h"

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
      if (copy.payload.size() == sizeof spectrum_) std::memcpy(spectrum_.data(), copy.payload.data(), sizeof spectrum_);
      break;
    case audio::CaptureCopyKind::kScreenSample:
      if (copy.payload.size() == sizeof screenStatistics_) {
        std::memcpy(screenStatistics_.data(), copy.payload.data(), sizeof screenStatistics_);
      }
      break;
    case audio::CaptureCopyKind::kStopping:
    case audio::CaptureCopyKind::kStarting:
      break;
  }
}

}  // namespace halvorn::app
