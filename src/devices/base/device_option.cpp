#include "devices/base/device_option.h"

#include <algorithm>

#include "devices/base/device_messages.h"
#include "devices/base/quenlo_usb_device.h"
#include "platform/debug_output.h"
#include "platform/message_queue.h"
#include "platform/tick_clock.h"
#include "ui/label.h"
#include "ui/option.h"
#include "ui/paint_manager.h"
#include "ui/ui_event.h"

namespace halvorn::devices {

namespace {

constexpr const char* kSelectOption = "device_select";
constexpr const char* kSynchroOption = "synchro_device_select";
constexpr const char* kNameLabel = "device_select_name";
constexpr const char* kIconFolder = "common/device_ico/";

// The file-name stem and tooltip text id of each icon kind.
struct IconSet {
  const char* stem;
  const char* tooltip;
};
constexpr IconSet kKeyboardIcons{"kb", "kb_device_name_text"};
constexpr IconSet kMouseIcons{"ms", "ms_device_name_text"};
constexpr IconSet kHardPadIcons{"hard_mp", "hard_mp_device_name_text"};
constexpr IconSet kSoftPadIcons{"soft_mp", "soft_mp_device_name_text"};
constexpr IconSet kHeadsetIcons{"hd", "hd_device_name_text"};
constexpr IconSet kHubIcons{"hub", "hub_device_name_text"};
constexpr IconSet kUnknownIcons{"unknow", "unknow_device_name_text"};

// Null for a mouse pad of a sub-kind without icons of its own.
const IconSet* IconsFor(int kind, int subKind) {
  switch (kind) {
    case kIconKeyboard:
      return &kKeyboardIcons;
    case kIconMouse:
      return &kMouseIcons;
    case kIconMousePad:
      if (subKind == 0) return &kHardPadIcons;
      if (subKind == 1) return &kSoftPadIcons;
      return nullptr;
    case kIconHeadset:
    case kIconHeadset7:
      return &kHeadsetIcons;
    case kIconHub:
      return &kHubIcons;
    default:
      return &kUnknownIcons;
  }
}

std::string IconPath(const IconSet& icons, const char* state) {
  return std::string(kIconFolder) + icons.stem + "_device_" + state + ".png";
}

// Timer periods.
constexpr uint32_t kStartUpDelayMs = 500;
constexpr uint32_t kLinkRetryMs = 3000;
constexpr uint32_t kFirstPreviewMs = 5;
constexpr uint32_t kFirstPowerMs = 50;
constexpr uint32_t kFirstLinkWatchMs = 2000;
constexpr uint32_t kWirelessPreviewMs = 50;
constexpr uint32_t kWiredPreviewMs = 10;
// A preview that streams nothing only changes what the page shows, and 16
// pictures a second show a light moving smoothly enough; while the window
// is in the tray it only looks in now and then.
constexpr uint32_t kShownPreviewMs = 62;
constexpr uint32_t kHiddenPreviewMs = 250;
constexpr uint32_t kPowerPeriodMs = 5000;
constexpr uint32_t kLinkWatchPeriodMs = 3000;
constexpr int kRetryModulus = 20;
// A device whose start-up read fails is read again after 1 s, then 2, 4
// and 8 s, and every 8 s from then on.
constexpr uint32_t kFirstAttachRetryMs = 1000;
constexpr int kMaxAttachRetryDoublings = 4;

// The shortest time between two previews, and so between two streamed frames.
uint32_t MinPreviewGapMs(const CQuenloUSBDevice& device) {
  return device.IsWireless() ? kWirelessPreviewMs : kWiredPreviewMs;
}

}  // namespace

void CDeviceOptionUI::SynchroWatch::Notify(dui::TNotifyUI& msg) {
  if (msg.sender) owner->routes_.Dispatch(msg, msg.sender->GetName());
}

std::span<const dui::NotifyRoute<CDeviceOptionUI>> CDeviceOptionUI::OwnRoutes() {
  // A click on the mark changes the icon as a call to SetSynchro would.
  // Every entry has a mark of that name: only its own counts.
  static constexpr dui::NotifyRoute<CDeviceOptionUI> kRoutes[] = {
      {{dui::kNotifySelectChanged, kSynchroOption}, [](CDeviceOptionUI& entry, dui::TNotifyUI& msg, dui::RouteHit) {
         if (msg.sender == entry.SynchroOption()) entry.ApplyImages();
       }},
  };
  return kRoutes;
}

CDeviceOptionUI::CDeviceOptionUI() {
  watch_.owner = this;
  routes_.Add(*this, OwnRoutes());
  SetKind(0, 0);
}

CDeviceOptionUI::~CDeviceOptionUI() {
  if (manager_) manager_->RemoveNotifier(&watch_);
  if (device_ && device_->GetSelectorEntry() == this) device_->SetSelectorEntry(nullptr);
}

void CDeviceOptionUI::SetManager(dui::CPaintManagerUI* manager, dui::CControlUI* parent, bool init) {
  if (manager_ && manager_ != manager) manager_->RemoveNotifier(&watch_);
  CHorizontalLayoutUI::SetManager(manager, parent, init);
  if (manager) manager->AddNotifier(&watch_);
}

bool CDeviceOptionUI::Activate() {
  if (!CHorizontalLayoutUI::Activate()) return false;
  if (dui::CPaintManagerUI* manager = GetManager()) manager->SendNotify(this, dui::kNotifySelectChanged);
  return true;
}

void CDeviceOptionUI::SetVisible(bool visible) {
  shown_ = visible;
  CHorizontalLayoutUI::SetVisible(visible);
}

void CDeviceOptionUI::DoEvent(dui::TEventUI& event) {
  if (event.type == dui::kEventTimer) OnTimer(event.wParam);
  CHorizontalLayoutUI::DoEvent(event);
}

dui::COptionUI* CDeviceOptionUI::FindOption(const char* name) const {
  auto* self = const_cast<CDeviceOptionUI*>(this);
  return dynamic_cast<dui::COptionUI*>(
      self->FindControl([name](dui::CControlUI* control) { return control->GetName() == name; }));
}

dui::COptionUI* CDeviceOptionUI::SelectOption() const { return FindOption(kSelectOption); }

dui::COptionUI* CDeviceOptionUI::SynchroOption() const { return FindOption(kSynchroOption); }

dui::CLabelUI* CDeviceOptionUI::NameLabel() const {
  auto* self = const_cast<CDeviceOptionUI*>(this);
  return dynamic_cast<dui::CLabelUI*>(
      self->FindControl([](dui::CControlUI* control) { return control->GetName() == kNameLabel; }));
}

void CDeviceOptionUI::SetKind(int kind, int subKind) {
  kind_ = kind;
  subKind_ = subKind;
  const IconSet* icons = IconsFor(kind, subKind);
  if (!icons) return;  // the pictures stay as they were
  normalImage_ = IconPath(*icons, "normal");
  selectedImage_ = IconPath(*icons, "selected");
  synchroNormalImage_ = IconPath(*icons, "synchro_normal");
  synchroSelectedImage_ = IconPath(*icons, "synchro_selected");
  tooltip_ = icons->tooltip;
  // The product's name in the user's language, following language changes.
  if (dui::CLabelUI* label = NameLabel()) label->SetTextId(icons->tooltip);
  ApplyImages();
}

void CDeviceOptionUI::ApplyImages() {
  dui::COptionUI* option = SelectOption();
  if (!option) return;
  const bool synchro = IsSynchro();
  const std::string& normal = synchro ? synchroNormalImage_ : normalImage_;
  option->SetNormalImage(normal);
  option->SetDisabledImage(normal);
  option->SetSelectedImage(synchro ? synchroSelectedImage_ : selectedImage_);
  option->SetToolTip(tooltip_);
}

void CDeviceOptionUI::ShowSynchro(bool visible) {
  if (dui::COptionUI* mark = SynchroOption()) mark->SetVisible(visible);
  ApplyImages();
}

void CDeviceOptionUI::SetSynchro(bool selected) {
  if (dui::COptionUI* mark = SynchroOption()) mark->Selected(selected, true);
  ApplyImages();
}

bool CDeviceOptionUI::IsSynchro() const {
  const dui::COptionUI* mark = SynchroOption();
  return mark && mark->IsSelected();
}

bool CDeviceOptionUI::IsSelected() const {
  const dui::COptionUI* option = SelectOption();
  return option && option->IsSelected();
}

void CDeviceOptionUI::Select(bool selected) {
  if (dui::COptionUI* option = SelectOption()) option->Selected(selected, true);
}

void CDeviceOptionUI::BindTab(const std::string& layoutName, int index) {
  dui::COptionUI* option = SelectOption();
  if (!option) return;
  option->SetBindTabLayoutName(layoutName);
  option->SetBindTabLayoutIndex(index);
}

int CDeviceOptionUI::GetBindTabIndex() const {
  const dui::COptionUI* option = SelectOption();
  return option ? option->GetBindTabLayoutIndex() : -1;
}

std::string CDeviceOptionUI::GetBindTabName() const {
  const dui::COptionUI* option = SelectOption();
  return option ? option->GetBindTabLayoutName() : std::string();
}

void CDeviceOptionUI::SetBindTabIndex(int index) {
  if (dui::COptionUI* option = SelectOption()) option->SetBindTabLayoutIndex(index);
}

void CDeviceOptionUI::SetPowerIndex(const std::string& layoutName, int index) {
  powerLayoutName_ = layoutName;
  if (index >= 0) powerIndex_ = index;
}

void CDeviceOptionUI::SetGroup(const std::string& name) {
  if (dui::COptionUI* option = SelectOption()) option->SetGroup(name);
}

void CDeviceOptionUI::SetNameText(const std::string& text) {
  if (dui::CLabelUI* label = NameLabel()) label->SetText(text);
}

void CDeviceOptionUI::SetDevice(CQuenloUSBDevice* device) {
  if (device_ && device_ != device && device_->GetSelectorEntry() == this) device_->SetSelectorEntry(nullptr);
  device_ = device;
  if (device_) device_->SetSelectorEntry(this);
}

void CDeviceOptionUI::StartUp() { Restart(kStartUpTimer, kStartUpDelayMs); }

void CDeviceOptionUI::StartLinkWatch(uint32_t ms) {
  if (device_ && device_->Channel().IsOpen()) Restart(kLinkWatchTimer, ms);
}

void CDeviceOptionUI::Restart(uintptr_t id, uint32_t ms) {
  if (dui::CPaintManagerUI* manager = GetManager()) manager->SetTimer(this, id, ms);
}

void CDeviceOptionUI::SendLink(bool up) {
  if (!device_ || device_->GetMainWindow() == 0) return;
  MessageQueue::Main().Send(device_->GetMainWindow(), kUwmDeviceLink, static_cast<WParam>(device_->GetModelIndex()),
                            up ? 1 : 0);
}

void CDeviceOptionUI::RunPreview() {
  CQuenloUSBDevice& device = *device_;
  lastPreview_ = TickCount();
  device.PaintPreview();
  if (IsSelected() && device.PreviewIsLive()) {
    if (dui::CControlUI* preview = device.PreviewControl()) preview->Invalidate();
  }
  if (!device.Channel().IsOpen()) return;
  const uint32_t streaming = std::max(MinPreviewGapMs(device), device.StreamFramePeriodMs());
  const uint32_t showing = device.IsWindowHidden() ? kHiddenPreviewMs : std::max(streaming, kShownPreviewMs);
  // A stream whose changes the light thread announces needs the timer only
  // to paint the page, and in the tray as a safety net.
  const bool polled = device.PreviewStreams() && !device.AnnouncesStreamFrames();
  Restart(kPreviewTimer, polled ? streaming : showing);
}

void CDeviceOptionUI::StreamChangedFrame() {
  if (!device_) return;
  // Heard before the frame is built: a change from now on is announced again.
  device_->StreamFrameHeard();
  const uint64_t now = TickCount();
  const uint32_t gap = MinPreviewGapMs(*device_);
  if (lastPreview_ && now - *lastPreview_ < gap) {
    Restart(kPreviewTimer, static_cast<uint32_t>(gap - (now - *lastPreview_)));
    return;
  }
  RunPreview();
}

void CDeviceOptionUI::OnTimer(uintptr_t id) {
  switch (id) {
    case kPreviewTimer:
    case kStartUpTimer:
    case kRereadTimer:
    case kReservedTimer1:
    case kReservedTimer2:
    case kPowerTimer:
    case kLinkWatchTimer:
      break;
    default:
      return;  // not one of ours
  }
  // Every timer runs once per start; the handler decides whether it comes back.
  if (dui::CPaintManagerUI* manager = GetManager()) manager->KillTimer(this, id);
  if (!device_) return;
  CQuenloUSBDevice& device = *device_;
  const bool wireless = device.IsWireless();

  switch (id) {
    case kPreviewTimer:
      RunPreview();
      break;

    case kStartUpTimer:
      if (wireless && device.Channel().IsOpen()) {
        if (!device.LinkCheck()) {
          retries_ = (retries_ + 1) % kRetryModulus;
          if (shown_) {
            // The registry hides the entry and moves the selection on; it
            // must still find the entry shown to do so.
            SendLink(false);
            if (shown_) SetVisible(false);
          }
          Restart(kStartUpTimer, kLinkRetryMs);
          return;
        }
        SendLink(true);
      }
      retries_ = 0;
      if (const int result = device.Attach(); result != kResultSuccess && device.Channel().IsOpen()) {
        // The page says why and the read is tried again, less often the
        // longer the device stays silent.
        device.ShowReadResult(result);
        DebugPrintf("device %d could not be read (%s); trying again", device.GetModelIndex(), CommandResultName(result));
        attachFailures_ = std::min(attachFailures_ + 1, kMaxAttachRetryDoublings);
        Restart(kStartUpTimer, kFirstAttachRetryMs << (attachFailures_ - 1));
        return;
      }
      attachFailures_ = 0;
      device.ShowReadResult(kResultSuccess);
      Restart(kPreviewTimer, kFirstPreviewMs);
      if (device.HasPowerIndicator() && device.Channel().IsOpen()) Restart(kPowerTimer, kFirstPowerMs);
      if (wireless) Restart(kLinkWatchTimer, kFirstLinkWatchMs);
      break;

    case kRereadTimer:
      device.Reread();
      break;

    case kReservedTimer1:
    case kReservedTimer2:
      break;  // reserved: nothing runs on them

    case kPowerTimer:
      device.PowerRefresh();
      // A lost device is no longer asked; its start-up starts this again.
      if (device.HasPowerIndicator() && device.Channel().IsOpen()) Restart(kPowerTimer, kPowerPeriodMs);
      break;

    case kLinkWatchTimer:
      if (wireless) {
        const bool up = device.LinkCheck();
        if (up && !shown_) {
          SendLink(true);
          device.Attach();
          if (device.HasPowerIndicator()) device.PowerRefresh();
          DebugOutput("2.4gcesvdfherhue  12312423 123342341");
        } else if (!up && shown_) {
          SendLink(false);
          DebugOutput("2.4gcesvdfherhue");
        }
        Restart(kLinkWatchTimer, kLinkWatchPeriodMs);
      } else if (device.Channel().IsOpen()) {
        DebugOutput("2.4gcesvdfherhue  12312423");
      }
      break;

    default:
      break;
  }
}

}  // namespace halvorn::devices
