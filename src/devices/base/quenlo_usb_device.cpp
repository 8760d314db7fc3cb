/*
 * Holds the shared state of one device page: the command and notification channels built over one
 * backend, the key and LED button tables bound from the page's select panel, the lighting model
 * with its light record, and cached pointers to the page's panels. Notifications are filtered to
 * this page's own controls and dispatched by sender name through pageRoutes_. SetKeyCount and
 * SetLedCount size the button tables, and Initialize fills them, so the counts must be set before
 * the page is bound. The light record is kept twice: one copy for the page and one under a mutex
 * for the threads.
 */
#include "devices/base/quenlo_usb_device.h"

#include <algorithm>

#include "devices/base/device_messages.h"
#include "devices/base/device_unavailable.h"
#include "devices/controls/device_power.h"
#include "devices/controls/device_profile.h"
#include "devices/controls/key_set_control.h"
#include "devices/controls/light_control.h"
#include "devices/controls/macro_control.h"
#include "devices/controls/select_panel.h"
#include "platform/debug_output.h"
#include "platform/tick_clock.h"
#include "platform/user_folders.h"
#include "profiles/app_folders.h"
#include "transport/supported_interfaces.h"

namespace halvorn::devices {

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint8_t kFullLevel = 255;

// The page a key-function type shows on the function panel.
int FunctionPanelPage(int type, bool keyboardOrMouse) {
  // For example, type 4 gives page 3 on a keyboard or mouse and page 2 otherwise. Any type not
  // listed gives page 0.
  switch (type) {
    case 2:
    case 3:
    case 6:
    case 8:
      return 1;
    case 5:
    case 7:
      return 2;
    case 4:
      return keyboardOrMouse ? 3 : 2;
    default:
      return 0;
  }
}

}  // namespace

// Both channels are built over the same backend.
CQuenloUSBDevice::CQuenloUSBDevice(std::shared_ptr<hid::HidBackend> backend)
    : commandChannel_(backend), notificationChannel_(backend) {}

CQuenloUSBDevice::~CQuenloUSBDevice() {
  // Signalled first, so a thread inside AbortableWait returns at once instead of holding up
  // StopThreads for its full wait.
  abortWaits_.Set();
  // The threads use the channels and the lighting, so they end first.
  StopThreads();
  // The buttons belong to the page, which goes with the container.
  keyButtons_.clear();
  ledButtons_.clear();
}

// A null sender and a nameless control are never taken as this page's.
bool CQuenloUSBDevice::IsOwnControl(const dui::CControlUI* control) {
  if (!control || control->GetName().empty()) return false;
  const std::string& name = control->GetName();
  // Found by name inside this page; another device's page may use the same
  // names, so the control found must be the sender itself.
  return FindControl([&](dui::CControlUI* candidate) {
           return candidate == control && candidate->GetName() == name;
         }) != nullptr;
}

void CQuenloUSBDevice::Notify(dui::TNotifyUI& msg) {
  // A notification whose sender is not inside this page is dropped before NotifyPump.
  if (!IsOwnControl(msg.sender)) return;
  DebugOutput("测试成功   、n");
  NotifyPump(msg);
}

// Dispatches on the sender's name and returns whatever Dispatch reports.
bool CQuenloUSBDevice::HandleNotify(dui::TNotifyUI& msg) { return pageRoutes_.Dispatch(msg, msg.sender->GetName()); }

// Looks for the notice among the page's direct children; with two of that name, the last one wins.
// Children hidden for the notice are recorded, so success restores exactly those and never a child
// the page had hidden itself.
void CQuenloUSBDevice::ShowReadResult(int result) {
  dui::CControlUI* notice = nullptr;
  for (int i = 0; i < GetCount(); ++i) {
    if (GetItemAt(i)->GetName() == kUnavailableNotice) notice = GetItemAt(i);
  }
  // Without a notice, unavailable_ keeps its old value.
  if (!notice) return;
  unavailable_ = result != kResultSuccess;
  if (!unavailable_) {
    notice->SetVisible(false);
    for (dui::CControlUI* hidden : hiddenForNotice_) hidden->SetVisible(true);
    hiddenForNotice_.clear();
    return;
  }
  if (dui::CControlUI* reason =
          notice->FindControl([](dui::CControlUI* control) { return control->GetName() == kUnavailableReason; })) {
    // The reason is updated even while the notice shows, so a later failure with another cause
    // replaces the text.
    reason->SetTextId(UnavailableReasonTextId(result));
  }
  // Already shown: the children were hidden and recorded by an earlier call and must not be
  // recorded twice.
  if (notice->IsVisible()) return;
  for (int i = 0; i < GetCount(); ++i) {
    dui::CControlUI* child = GetItemAt(i);
    if (child == notice || !child->IsVisible()) continue;
    child->SetVisible(false);
    hiddenForNotice_.push_back(child);
  }
  notice->SetVisible(true);
}

// A negative count becomes zero. When the table grows, existing bindings stay and new slots start
// null.
void CQuenloUSBDevice::SetKeyCount(int count) {
  count = std::max(count, 0);
  if (count == GetKeyCount()) return;
  keyButtons_.resize(static_cast<size_t>(count), nullptr);
}

void CQuenloUSBDevice::SetLedCount(int count) {
  // For example, a count of kMaxLedPositions + 5 becomes kMaxLedPositions.
  count = std::clamp(count, 0, static_cast<int>(kMaxLedPositions));
  if (count != GetLedCount()) ledButtons_.resize(static_cast<size_t>(count), nullptr);
  // The records and per-LED effects start dark, whether the count changed or not.
  lighting_.SetLedCount(static_cast<size_t>(count));
}

CDeviceKeyButtonUI* CQuenloUSBDevice::KeyButton(int position) const {
  // A position out of range and an unbound slot both give null.
  return position >= 0 && position < GetKeyCount() ? keyButtons_[static_cast<size_t>(position)] : nullptr;
}

CDeviceKeyButtonUI* CQuenloUSBDevice::LedButton(int position) const {
  return position >= 0 && position < GetLedCount() ? ledButtons_[static_cast<size_t>(position)] : nullptr;
}

std::optional<std::filesystem::path> CQuenloUSBDevice::DataFolderPath() const {
  return profiles::ProductFolder(DataHome(), folderName_);
}

std::filesystem::path CQuenloUSBDevice::DefaultProfilePath() const {
  // The defaults file is named from the folder name passed through SafeFileName, with a ".Json"
  // suffix.
  return profiles::DefaultsFolder(ProgramFolder()) / (SafeFileName(folderName_) + ".Json");
}

void CQuenloUSBDevice::SetIdentity(const DeviceSlot& slot) {
  identity_ = slot;
  typeCode_ = slot.deviceType;
  role_ = slot.role;
}

void CQuenloUSBDevice::SetPowerIndicatorMode(int mode) {
  // The mode is kept even without an indicator, and is shown when there is one.
  powerIndicatorMode_ = mode;
  if (powerIndicator_) powerIndicator_->ShowPower(mode);
}

dui::CControlUI* CQuenloUSBDevice::PreviewControl() const { return selectPanel_; }

void CQuenloUSBDevice::PowerRefresh() {
  if (HasPowerIndicator()) ShowPowerStatus();
}

void CQuenloUSBDevice::RefreshPowerByReceiver() {
  // Only through the receiver, while anybody looks.
  if (IsWindowHidden() || !commandChannel_.ReceiverMode()) return;
  // Byte 4 of the status goes to the window as wParam.
  if (const auto status = ShowPowerStatus()) PostToWindow(kUwmPowerChanged, (*status)[4], 0);
}

bool CQuenloUSBDevice::ReceiverLinkUp() {
  // Short-circuits: the receiver link is queried only on an open channel in receiver mode.
  return commandChannel_.IsOpen() && commandChannel_.ReceiverMode() && QueryReceiverLink(commandChannel_);
}

void CQuenloUSBDevice::PostToWindow(MessageId message, WParam wParam, LParam lParam) const {
  if (mainWindow_) MessageQueue::Main().Post(mainWindow_, message, wParam, lParam);
}

uint32_t CQuenloUSBDevice::NotificationCode(const hid::HidData& firstItem) {
  // A button item gives its first usage, or 0 when it has none; any other item gives its value.
  return firstItem.isButton ? (firstItem.usages.empty() ? 0 : firstItem.usages[0]) : firstItem.value;
}

void CQuenloUSBDevice::AskForReread() const {
  // The entry's timer runs the re-read on the main thread.
  PostToWindow(kUwmEntryTimer, static_cast<WParam>(modelIndex_),
               static_cast<LParam>((kEntryRereadTimer << 16) | kRereadDelayMs));
}

void CQuenloUSBDevice::SetLightRecord(const profiles::LightInfoRecord& record) {
  // lightRecord_ is what the Render methods and PaintPreview read. The threads get the locked copy
  // through ThreadLightRecord.
  lightRecord_ = record;
  std::lock_guard lock(threadRecordMutex_);
  threadRecord_ = record;
}

profiles::LightInfoRecord CQuenloUSBDevice::ThreadLightRecord() const {
  std::lock_guard lock(threadRecordMutex_);
  // Returned by value, so the caller keeps a snapshot after the lock is released.
  return threadRecord_;
}

void CQuenloUSBDevice::AssignKeys(KeyLayer layer, std::vector<profiles::KeyListEntry>& keys,
                                  std::span<const KeyAssignmentChange> changes, bool toDefault) const {
  for (const KeyAssignmentChange& change : changes) {
    if (!IsAssignableKey(layer, change.position)) continue;
    for (profiles::KeyListEntry& key : keys) {
      if (key.position != change.position) continue;
      key.type = toDefault ? key.defaultType : change.code.type;
      key.code1 = toDefault ? key.defaultCode1 : change.code.code1;
      key.code2 = toDefault ? key.defaultCode2 : change.code.code2;
    }
  }
}

void CQuenloUSBDevice::HighlightKey(int position) {
  // Exactly one bound button ends up selected, or none when position is out of range.
  for (int j = 0; j < GetKeyCount(); ++j) {
    if (CDeviceKeyButtonUI* button = KeyButton(j)) button->SetSelected(j == position);
  }
}

void CQuenloUSBDevice::MarkKeysOf(const std::vector<profiles::KeyListEntry>& keys) {
  for (const profiles::KeyListEntry& key : keys) {
    CDeviceKeyButtonUI* button = KeyButton(key.position);
    if (!button) continue;
    // A key counts as changed when any of its three fields differs from its default.
    const bool changed = key.type != key.defaultType || key.code1 != key.defaultCode1 || key.code2 != key.defaultCode2;
    button->SetKeyUnsetMark(changed);
  }
}

std::optional<std::array<uint8_t, kPowerStatusLength>> CQuenloUSBDevice::ShowPowerStatus() {
  // nullopt comes back when the channel is closed, the receiver has no link, or the read fails.
  // The indicator is updated only on success.
  if (!commandChannel_.IsOpen()) return std::nullopt;
  if (commandChannel_.ReceiverMode() && !QueryReceiverLink(commandChannel_)) return std::nullopt;
  std::array<uint8_t, kPowerStatusLength> status{};
  if (ReadStatusBytes(commandChannel_, status.data(), kPowerStatusLength, 0) != kResultSuccess) return std::nullopt;
  // Byte 3 says which path the report came by.
  status[3] = commandChannel_.ReceiverMode() ? 1 : 0;
  if (powerIndicator_) powerIndicator_->Update(status.data(), status.size());
  return status;
}

bool CQuenloUSBDevice::IsKeyboardOrMouse() const {
  switch (typeCode_) {
    case kKeyboardByCable:
    case kKeyboardByReceiver:
    case kMouseByCable:
    case kMouseByReceiver:
      return true;
    default:
      return false;
  }
}

void CQuenloUSBDevice::Initialize() {
  // A page without a layout has no buttons: both counts drop to zero and the panel pointer is
  // cleared.
  if (pageLayoutName_.empty()) {
    SetKeyCount(0);
    SetLedCount(0);
    selectPanel_ = nullptr;
    return;
  }
  CSelectPanelUI* panel = nullptr;
  // The first child of class SelectPanel is taken. With none, BindPageButtons still clears both
  // tables.
  for (int i = 0; i < GetCount() && !panel; ++i) {
    dui::CControlUI* child = GetItemAt(i);
    if (child->GetClass() == "SelectPanel") panel = dynamic_cast<CSelectPanelUI*>(child);
  }
  BindPageButtons(panel);
}

void CQuenloUSBDevice::BindPageButtons(CSelectPanelUI* panel) {
  // Cleared first, so a rebind never keeps buttons from an earlier page.
  std::fill(keyButtons_.begin(), keyButtons_.end(), nullptr);
  std::fill(ledButtons_.begin(), ledButtons_.end(), nullptr);
  selectPanel_ = panel;
  if (!selectPanel_) return;

  for (int i = 0; i < selectPanel_->GetCount(); ++i) {
    dui::CControlUI* child = selectPanel_->GetItemAt(i);
    if (child->GetClass() != "DeviceKeyButton") continue;
    auto* button = dynamic_cast<CDeviceKeyButtonUI*>(child);
    if (!button) continue;
    // For example, a button named "key_12" binds key position 12 when at least 13 keys are set.
    // The LED binding is read from the user data, so one button can hold both a key and an LED.
    const auto key = dui::SplitNumberedName(button->GetName());
    if (key && dui::IEquals(key->prefix, "key_") && key->number < GetKeyCount()) {
      keyButtons_[static_cast<size_t>(key->number)] = button;
    }
    const auto led = dui::SplitNumberedName(button->GetUserData());
    if (led && dui::IEquals(led->prefix, "light_") && led->number < GetLedCount()) {
      ledButtons_[static_cast<size_t>(led->number)] = button;
      // A bound LED button starts at full white until the preview paints it.
      button->SetLight(kWhite, kFullLevel, true);
    }
  }
}

void CQuenloUSBDevice::SetKeyButton(int position, CDeviceKeyButtonUI* button) {
  if (position >= 0 && position < GetKeyCount()) keyButtons_[static_cast<size_t>(position)] = button;
}

std::optional<int> CQuenloUSBDevice::KeyPositionOf(const dui::CControlUI* control) const {
  // A null control is turned away even though unbound slots also hold null.
  const auto found = std::find(keyButtons_.begin(), keyButtons_.end(), control);
  if (!control || found == keyButtons_.end()) return std::nullopt;
  return static_cast<int>(found - keyButtons_.begin());
}

// Each render hands the page's copy of the light record to the lighting model.
void CQuenloUSBDevice::RenderBreathing() { lighting_.RenderBreathing(lightRecord_); }
void CQuenloUSBDevice::RenderFourColourBreathing() { lighting_.RenderFourColourBreathing(lightRecord_); }
void CQuenloUSBDevice::RenderStatic() { lighting_.RenderStatic(lightRecord_); }
void CQuenloUSBDevice::RenderSpectrum() { lighting_.RenderSpectrum(lightRecord_); }
void CQuenloUSBDevice::RenderBlinking() { lighting_.RenderBlinking(lightRecord_); }
void CQuenloUSBDevice::RenderFourColourBlinking() { lighting_.RenderFourColourBlinking(lightRecord_); }
void CQuenloUSBDevice::RenderOff() { lighting_.RenderOff(); }

void CQuenloUSBDevice::SetLedColour(int position, uint32_t record) {
  // Only a negative position is filtered here.
  if (position >= 0) lighting_.SetLedColour(static_cast<size_t>(position), record);
}

uint32_t CQuenloUSBDevice::GetLedColour(int position) const {
  // A negative position reads as colour 0.
  return position >= 0 ? lighting_.LedColour(static_cast<size_t>(position)) : 0;
}

void CQuenloUSBDevice::PaintPreview() {
  if (!lightingControl_) return;
  // Bounded by both the table size and kMaxLedPositions. Unbound and hidden buttons are skipped.
  const size_t buttons = std::min(ledButtons_.size(), kMaxLedPositions);
  for (size_t p = 0; p < buttons; ++p) {
    CDeviceKeyButtonUI* button = ledButtons_[p];
    if (!button || !button->IsVisible()) continue;
    const LedPreview preview = lighting_.PreviewOf(p);
    button->SetLight(preview.colour, preview.level, true);
  }
  // Only the streaming mode builds a frame. Any other mode passes an empty frame with streams
  // false, which clears previewStreamed_.
  const bool streams = lightRecord_.selectItem == kStreamingLightMode;
  // Through the receiver, the frame covers the lighting model's LED count. By cable, it covers the
  // key positions from the device's information block.
  const size_t positions = commandChannel_.ReceiverMode() ? lighting_.LedCount() : information_.KeyPositions();
  const ColourFrame frame = streams ? lighting_.BuildColourFrame(positions) : ColourFrame{};
  StreamPreviewFrame(streams, std::span(frame.bytes.data(), frame.size));
}

void CQuenloUSBDevice::StreamPreviewFrame(bool streams, std::span<const uint8_t> frame) {
  // Only an attached device is sent frames; a closed channel is not a failure.
  if (!streams || !commandChannel_.IsOpen()) {
    previewStreamed_ = false;
    return;
  }
  // Between two streamed effects the device showed its own lighting.
  if (!previewStreamed_) commandChannel_.ColourStream().Restart();
  previewStreamed_ = true;
  // An empty frame still marks streaming as started.
  if (frame.empty()) return;
  if (StreamKeyColours(commandChannel_, frame.data(), static_cast<uint32_t>(frame.size())) != kResultSuccess) {
    // After a failed frame, the calling thread pauses, which the abort signal cuts short.
    AbortableWait(kFailedFrameWaitMs);
  }
}

void CQuenloUSBDevice::AnnounceStreamFrame() {
  // exchange lets only the first caller post until the flag is cleared again. A zero window posts
  // nothing.
  if (mainWindow_ == 0 || streamFrameAnnounced_.exchange(true)) return;
  // A window that is gone hears nothing: the next change tries again.
  if (!MessageQueue::Main().Post(mainWindow_, kUwmStreamFrame, static_cast<WParam>(modelIndex_))) {
    streamFrameAnnounced_.store(false);
  }
}

void CQuenloUSBDevice::SetLightingControl(bool on) {
  // The colour stream restarts only on the change from off to on.
  if (on && !lightingControl_) commandChannel_.ColourStream().Restart();
  lightingControl_ = on;
}

void CQuenloUSBDevice::AbortableWait(uint32_t ms) {
  // Waits in 1 ms slices, so the abort signal ends the wait within about a millisecond. With ms 0
  // it returns at once.
  const uint64_t start = TickCount();
  while (TickCount() - start < ms) {
    if (abortWaits_.Wait(1) == WaitResult::Signalled) return;
  }
}

uint8_t CQuenloUSBDevice::FadeStep(int led, uint8_t mode) {
  // A negative LED gives step 0.
  return led >= 0 ? lighting_.FadeStep(static_cast<size_t>(led), mode) : 0;
}

void CQuenloUSBDevice::TriggerReactions() { lighting_.TriggerReactions(); }
void CQuenloUSBDevice::RotateReactionRing(bool direction) { lighting_.RotateReactionRing(direction); }
void CQuenloUSBDevice::ClearReactionState() { lighting_.ClearReactionState(); }

// This class has no key layers: every layer is an empty list. It is held in a function-local
// static, so the returned reference stays valid.
const std::vector<profiles::KeyListEntry>& CQuenloUSBDevice::KeyLayerList(KeyLayer) const {
  static const std::vector<profiles::KeyListEntry> kNoKeys;
  return kNoKeys;
}

// The default for a device without key storage: macros 0, kResultNoReply for the keys, and profile
// not saved.
KeySaveOutcome CQuenloUSBDevice::StoreKeyAssignments(KeyLayer, std::span<const KeyAssignmentChange>) {
  return {0, kResultNoReply, false};
}

bool ProfileSwitchOutcome::Succeeded() const {
  // Success needs all four: settings written, macros 0, keys written and the profile saved.
  return settings == kResultSuccess && keys.macros == 0 && keys.keys == kResultSuccess && keys.profileSaved;
}

CLightControlUI* CQuenloUSBDevice::LightPanel() {
  // Looked up by name once and cached. A failed lookup leaves the pointer null, so the next call
  // searches again.
  if (!lightPanel_) {
    lightPanel_ = dynamic_cast<CLightControlUI*>(dui::FindNamedControl(*this, "LightControlItem"));
  }
  return lightPanel_;
}

CKeySetControlUI* CQuenloUSBDevice::KeySetPanel() {
  if (!keySetPanel_) {
    keySetPanel_ = dynamic_cast<CKeySetControlUI*>(dui::FindNamedControl(*this, "KeySetControlItem"));
  }
  return keySetPanel_;
}

CDeviceProfileUI* CQuenloUSBDevice::ProfileStrip() {
  if (!profileStrip_) {
    // Found by type rather than by name: the first control that casts to CDeviceProfileUI.
    profileStrip_ = dynamic_cast<CDeviceProfileUI*>(
        FindControl([](dui::CControlUI* control) { return dynamic_cast<CDeviceProfileUI*>(control) != nullptr; }));
  }
  return profileStrip_;
}

CMacroControlUI* CQuenloUSBDevice::MacroPanel() {
  if (!macroPanel_) macroPanel_ = dynamic_cast<CMacroControlUI*>(dui::FindNamedControl(*this, "MacroControlItem"));
  return macroPanel_;
}

void CQuenloUSBDevice::StopMacroRecording() {
  if (CMacroControlUI* panel = MacroPanel()) panel->StopRecording(false);
}

void CQuenloUSBDevice::MacroRecordingChanged(bool recording) {
  // Uses Send, where the other window notices in this class use Post.
  if (mainWindow_) MessageQueue::Main().Send(mainWindow_, kUwmMacroRecording, recording ? 1 : 0, 0);
}

void CQuenloUSBDevice::SetWindowHidden(bool hidden) {
  windowHidden_ = hidden;
  // Hiding the window ends any recording.
  if (hidden) StopMacroRecording();
}

void CQuenloUSBDevice::InitProfileStrip() {
  CDeviceProfileUI* strip = ProfileStrip();
  if (!strip) return;
  strip->SetDeviceKind(GetTypeCode());
  // Without a profile folder, an empty path is passed.
  strip->SetFolders(ProfileFolder().value_or(std::filesystem::path()), DefaultProfilePath());
  strip->InitProfileList();
  strip->SelectCategoryTab(1);
}

bool CQuenloUSBDevice::FindFunctionPanels() {
  // Both panels are looked up again when either is missing. The result is true only when both are
  // found.
  if (!functionPanel_ || !keyFunctionPanel_) {
    functionPanel_ = dynamic_cast<dui::CTabLayoutUI*>(dui::FindNamedControl(*this, "device_function_switch"));
    keyFunctionPanel_ = dynamic_cast<dui::CTabLayoutUI*>(dui::FindNamedControl(*this, "device_key_function_switch"));
  }
  return functionPanel_ && keyFunctionPanel_;
}

void CQuenloUSBDevice::ShowKeySetPanel(bool shown) {
  CKeySetControlUI* panel = KeySetPanel();
  if (!panel || !FindFunctionPanels()) return;
  // Hiding the key set shows the tab's first item instead.
  keyFunctionPanel_->SelectItem(shown ? panel : keyFunctionPanel_->GetItemAt(0));
}

void CQuenloUSBDevice::ShowFunctionPanel(int type) {
  // The type is stored, and a recording stopped, even when the panels are not found.
  functionPanelType_ = type;
  // A recording belongs to the macros tab: another tab ends it.
  if (type != kMacroFunctionPanelType) StopMacroRecording();
  if (!FindFunctionPanels()) return;
  const int page = FunctionPanelPage(type, IsKeyboardOrMouse());
  functionPanel_->SelectItem(page);
  // Page 0 also returns the key function tab to its first item.
  if (page == 0) keyFunctionPanel_->SelectItem(0);
  // The keys tab and the macros tab share a page: the macro editor takes
  // the key assignment's place.
  if (CMacroControlUI* macros = MacroPanel()) {
    macros->SetVisible(type == kMacroFunctionPanelType);
    if (dui::CControlUI* keys = dui::FindNamedControl(*this, "device_key_column")) {
      keys->SetVisible(type != kMacroFunctionPanelType);
    }
  }
}

void CQuenloUSBDevice::SetMusicLightSettings(int mode, int first, int second) {
  // Stored as given, with no range check.
  musicMode_ = mode;
  musicFirst_ = first;
  musicSecond_ = second;
}

void CQuenloUSBDevice::GetMusicLightSettings(int& mode, int& first, int& second) const {
  mode = musicMode_;
  first = musicFirst_;
  second = musicSecond_;
}

}  // namespace halvorn::devices
