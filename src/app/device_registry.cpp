// The device registry of the main window: the slots of the accepted
// interfaces, one selector entry, power indicator and device object per
// product, and what happens when an interface arrives or goes.
#include <algorithm>
#include <chrono>
#include <thread>

#include "app/device_models.h"
#include "app/main_window.h"
#include "devices/base/device_messages.h"
#include "devices/base/device_option.h"
#include "devices/base/quenlo_usb_device.h"
#include "devices/controls/device_power.h"
#include "devices/mouse/quenlo_mouse_device.h"
#include "platform/debug_output.h"
#include "transport/device_commands.h"
#include "ui/container.h"
#include "ui/option.h"

namespace halvorn::app {

using devices::CDeviceOptionUI;
using devices::CMpDevicePowerUI;
using devices::CQuenloUSBDevice;

namespace {

// Pause after each failed receiver-link query in SwitchDevicePath; with kReceiverLinkTries
// attempts it bounds how long a switch to the receiver waits before the power refresh.
constexpr uint32_t kLinkRetryWaitMs = 50;
// How long an entry watches the link after its device moves to the receiver, passed to
// StartLinkWatch.
constexpr uint32_t kLinkWatchMs = 2000;

// Cable and receiver forms both count, so KindWord and the loss log lines treat a keyboard or
// mouse alike whichever way it is connected.
bool IsKeyboardType(uint16_t type) { return type == kKeyboardByCable || type == kKeyboardByReceiver; }
bool IsMouseType(uint16_t type) { return type == kMouseByCable || type == kMouseByReceiver; }

// Handles are closed and reopened under the channel's I/O lock, which every
// exchange holds around its write and its reply loop: no exchange ever sees
// a handle change under it. A reply still awaited is given up first, so that
// the lock comes free at once instead of after the reply's time-out.
void CloseCommandChannel(CQuenloUSBDevice& device) {
  CommandChannel& channel = device.Channel();
  // Marked closed before the handles go, so ArriveCommandInterface sees a closed channel and may
  // reopen it on the next arrival.
  channel.SetOpen(false);
  channel.CableInterface().Abort();
  channel.ReceiverInterface().Abort();
  // This waits until any exchange still running has let the lock go; only then are the handles
  // closed.
  std::lock_guard io(channel.IoLock());
  channel.CableInterface().Close();
  channel.ReceiverInterface().Close();
}

// Opens a command interface: read and write, overlapped, shared.
bool OpenCommandPort(hid::HidDevice& port, const std::string& path) {
  return port.Open(path, true, true, true, false);
}

}  // namespace

// Returns a copy taken under the lock, so the caller holds a consistent snapshot; an index past
// the end gives a default slot instead of failing.
DeviceSlot CMainWnd::Slot(size_t index) const {
  std::lock_guard lock(slotsMutex_);
  return index < slots_.size() ? slots_[index] : DeviceSlot{};
}

size_t CMainWnd::SlotCount() const {
  std::lock_guard lock(slotsMutex_);
  return slots_.size();
}

// The first slot in table order whose vendor, product, device type and role all match; later
// duplicates are never found.
std::optional<size_t> CMainWnd::FindSlot(uint16_t vendorId, uint16_t productId, uint16_t type,
                                         uint16_t role) const {
  std::lock_guard lock(slotsMutex_);
  for (size_t i = 0; i < slots_.size(); ++i) {
    const DeviceSlot& slot = slots_[i];
    if (slot.vendorId == vendorId && slot.productId == productId && slot.deviceType == type && slot.role == role) {
      return i;
    }
  }
  return std::nullopt;
}

// The slots are rebuilt one per supported-interface row, so a slot index is that table's row
// number; a tab layout that is not found leaves its pointer null, and CreateDeviceEntry then
// builds nothing.
void CMainWnd::InitRegistry() {
  {
    std::lock_guard lock(slotsMutex_);
    slots_.clear();
    for (const SupportedInterface& row : kSupportedInterfaceTable) slots_.push_back(DeviceSlot::FromRow(row));
  }
  selectLayout_ = dynamic_cast<dui::CContainerUI*>(m_pm.FindControl("device_select_layout"));
  deviceSwitch_ = dynamic_cast<dui::CTabLayoutUI*>(m_pm.FindControl("device_switch"));
  powerSwitch_ = dynamic_cast<dui::CTabLayoutUI*>(m_pm.FindControl("device_power_switch"));
  // Mouse, keyboard and mouse pad stand ready, hidden; a headset's entry is
  // made when one first appears.
  for (size_t row = 0; row < 3; ++row) {
    const DeviceModel& model = kDeviceModelTable[row];
    // An entry is made only for a model whose command slot exists, with the model's own sub-type,
    // so the lookup in CreateDeviceEntry can find this row again.
    if (auto slot = FindSlot(model.vendorId, model.productId, model.type, kCommandInterface)) {
      CreateDeviceEntry(*slot, model.subType);
    }
  }
  RefreshNoDeviceNotice();
}

// Chooses by WiredType of the type; only the cable keyboard and mouse, the mouse pad and the
// headset have lists, and any other type gives null, which callers skip.
std::vector<CQuenloUSBDevice*>* CMainWnd::KindList(uint16_t deviceType) {
  switch (WiredType(deviceType)) {
    case kKeyboardByCable:
      return &keyboards_;
    case kMouseByCable:
      return &mice_;
    case kMousePad:
      return &mousePads_;
    case kHeadset:
      return &headsets_;
    default:
      return nullptr;
  }
}

// Keyboards, mice, mouse pads and headsets in that order; FindDevice and every loop over devices
// search in this order.
std::vector<CQuenloUSBDevice*> CMainWnd::AllDevices() const {
  std::vector<CQuenloUSBDevice*> all;
  for (const auto* list : {&keyboards_, &mice_, &mousePads_, &headsets_}) all.insert(all.end(), list->begin(), list->end());
  return all;
}

bool CMainWnd::CreateDeviceEntry(size_t slotIndex, uint16_t subType) {
  const DeviceSlot slot = Slot(slotIndex);
  if (slotIndex >= SlotCount()) return false;
  DeviceSlot productSlot = slot;
  // A paired receiver slot takes its product numbers from its partner, so a product reached
  // through the receiver finds the same model as by cable.
  if (slot.paired && IsReceiverType(slot.deviceType)) productSlot = Slot(slot.partner);
  const auto modelIndex =
      FindDeviceModel(productSlot.vendorId, productSlot.productId, WiredType(slot.deviceType), subType);
  // Nothing is built unless the model is known and all three tab layouts were found at start-up.
  if (!modelIndex || !selectLayout_ || !deviceSwitch_ || !powerSwitch_) return false;
  const DeviceModel& model = kDeviceModelTable[*modelIndex];
  const DevicePage& page = kDevicePageTable[*modelIndex];

  // Each layout file is built into a new control tree on this window's paint manager.
  auto build = [this](const char* layout) {
    dui::CDialogBuilder builder;
    return builder.Create(layout, this, &m_pm);
  };
  // Held by unique_ptr until handed to a container, so if any cast below fails and the method
  // returns, all three trees are freed.
  std::unique_ptr<dui::CControlUI> powerControl(build(kDevicePowerLayout));
  std::unique_ptr<dui::CControlUI> entryControl(build(model.selectorLayout));
  std::unique_ptr<dui::CControlUI> deviceControl(build(page.layout));
  auto* power = dynamic_cast<CMpDevicePowerUI*>(powerControl.get());
  auto* entry = dynamic_cast<CDeviceOptionUI*>(entryControl.get());
  auto* device = dynamic_cast<CQuenloUSBDevice*>(deviceControl.get());
  if (!power || !entry || !device) {
    DebugPrintf("device entry for model %d could not be built", *modelIndex);
    return false;
  }

  // The power indicator goes in first, so its position in the power switch exists when the entry
  // records it below.
  powerSwitch_->Add(powerControl.release());
  power->SetKind(WiredType(slot.deviceType), subType);
  powerIndicators_.push_back(power);

  device->SetManager(&m_pm, nullptr, true);
  device->SetPageLayoutName(page.layout);
  device->SetMainWindow(GetHWND());
  device->SetKeyCount(page.keyCount);
  // The LED count is taken from the second key list size; the page table has no column of its own
  // for it.
  device->SetLedCount(page.secondKeyListSize);
  device->SetSecondKeyListSize(page.secondKeyListSize);
  device->SetModelIndex(*modelIndex);
  device->SetPowerIndicator(power);
  device->SetPowerIndicatorMode(page.powerIndicatorMode);
  device->SetInitialKeyIndex(page.initialKeyIndex);
  device->SetFolderName(model.kindName);
  device->SetDeviceName(model.kindName);
  device->SetIdentity(slot);
  device->SetPowerSlot(model.powerSlot);
  device->SetLightName(page.lightName);
  if (auto* mouse = dynamic_cast<devices::CQuenloMouseDevice*>(device)) {
    // The mouse's settings carry the screen's size, as it was at start-up.
    const dui::CDuiRect screen = dui::CWindowWnd::GetScreenRect();
    mouse->SetScreenSize(static_cast<uint16_t>(std::clamp(screen.GetWidth(), 0, 0xFFFF)),
                         static_cast<uint16_t>(std::clamp(screen.GetHeight(), 0, 0xFFFF)));
  }
  // Initialize runs only after every setter above, and before the page joins the device switch.
  device->Initialize();
  deviceSwitch_->Add(deviceControl.release());
  if (auto* list = KindList(slot.deviceType)) list->push_back(device);

  // The entry records the positions the device page and power indicator took in their switches;
  // DestroyDeviceEntry later lowers these for the entries after a removed one.
  selectLayout_->Add(entryControl.release());
  entry->SetSynchro(false);
  entry->SetGroup(model.groupName);
  entry->BindTab("device_switch", deviceSwitch_->GetItemIndex(device));
  entry->SetPowerIndex(model.powerLayoutName, powerSwitch_->GetItemIndex(power));
  entry->SetKind(WiredType(slot.deviceType), subType);
  // Hidden until its interface arrives; ArriveCommandInterface or a link report shows it.
  entry->SetVisible(false);
  entry->SetDevice(device);
  entries_.push_back(entry);
  return true;
}

// Takes a model index, not a slot: the model's command slot finds the device. Its threads stop and
// its channel closes before any of its controls leave the window.
void CMainWnd::DestroyDeviceEntry(size_t modelIndex) {
  if (modelIndex >= kDeviceModelTable.size()) return;
  const DeviceModel& model = kDeviceModelTable[modelIndex];
  const auto slotIndex = FindSlot(model.vendorId, model.productId, model.type, kCommandInterface);
  if (!slotIndex) return;
  CQuenloUSBDevice* device = FindDevice(Slot(*slotIndex));
  if (!device) return;
  device->StopThreads();
  CloseCommandChannel(*device);
  CDeviceOptionUI* entry = EntryOf(device);
  const auto position = std::find(entries_.begin(), entries_.end(), entry);
  if (entry && position != entries_.end()) {
    // Hidden while still in the list, so a selected entry hands its selection to another visible
    // one first.
    HideDeviceOption(static_cast<int>(position - entries_.begin()));
    const int tab = entry->GetBindTabIndex();
    const int powerIndex = entry->GetPowerIndex();
    // Positions past the removed ones move down by one to match the switches after the removal:
    // with tabs 0, 1 and 2, removing 1 turns 2 into 1.
    for (CDeviceOptionUI* other : entries_) {
      if (other == entry) continue;
      if (other->GetBindTabIndex() > tab) other->SetBindTabIndex(other->GetBindTabIndex() - 1);
      if (other->GetPowerIndex() > powerIndex) other->SetPowerIndexValue(other->GetPowerIndex() - 1);
    }
    // Timers owned by the entry are killed before it leaves the layout.
    m_pm.KillTimer(entry);
    entries_.erase(position);
    selectLayout_->Remove(entry);
  }
  if (CMpDevicePowerUI* power = device->GetPowerIndicator()) {
    std::erase(powerIndicators_, power);
    powerSwitch_->Remove(power);
  }
  if (auto* list = KindList(device->Identity().deviceType)) std::erase(*list, device);
  deviceSwitch_->Remove(device);
}

// Compared by SameInterface against each device's identity; the first match in AllDevices order
// wins.
CQuenloUSBDevice* CMainWnd::FindDevice(const DeviceSlot& identity) const {
  for (CQuenloUSBDevice* device : AllDevices()) {
    if (SameInterface(device->Identity(), identity)) return device;
  }
  return nullptr;
}

CDeviceOptionUI* CMainWnd::EntryOf(const CQuenloUSBDevice* device) const {
  for (CDeviceOptionUI* entry : entries_) {
    if (entry->Device() == device) return entry;
  }
  return nullptr;
}

// Resolves the slot a device's identity is kept under: a notification slot goes to its product's
// command slot, then a paired receiver slot goes to its partner only when that partner names this
// slot back as its own partner.
DeviceSlot CMainWnd::ReferenceSlot(size_t slotIndex) const {
  DeviceSlot reference = Slot(slotIndex);
  if (reference.role == kNotificationInterface) {
    if (auto command = FindSlot(reference.vendorId, reference.productId, reference.deviceType, kCommandInterface)) {
      reference = Slot(*command);
    }
  }
  if (reference.paired && IsReceiverType(reference.deviceType)) {
    const DeviceSlot partner = Slot(reference.partner);
    const auto self = FindSlot(reference.vendorId, reference.productId, reference.deviceType, reference.role);
    if (self && partner.paired && partner.partner == *self) reference = partner;
  }
  return reference;
}

// The word for the arrive and remove log lines; any other type gives null, and those lines are
// then not written.
const char* CMainWnd::KindWord(uint16_t deviceType) const {
  if (IsKeyboardType(deviceType)) return "键盘";
  if (IsMouseType(deviceType)) return "鼠标";
  if (deviceType == kMousePad) return "鼠标垫";
  if (deviceType == kHeadset) return "耳机";
  return nullptr;
}

// On a product's first arrival its entry is made through its command slot with sub-type 0; then
// notification interfaces go to the device and command interfaces to ArriveCommandInterface, and
// the window is shown and raised either way.
void CMainWnd::OnDeviceArrived(size_t slotIndex) {
  if (slotIndex >= SlotCount()) return;
  const DeviceSlot slot = Slot(slotIndex);
  const DeviceSlot reference = ReferenceSlot(slotIndex);
  // The reference slot is used so that a paired receiver finds the device kept under its cable
  // identity.
  const bool hasEntry = FindDevice(reference) != nullptr;
  if (const char* kind = KindWord(slot.deviceType)) DebugPrintf("添加一个%s设备", kind);
  if (!hasEntry) {
    if (auto command = FindSlot(slot.vendorId, slot.productId, slot.deviceType, kCommandInterface)) {
      CreateDeviceEntry(*command, 0);
    }
  }
  if (slot.role == kNotificationInterface) {
    AttachSecondaryInterface(slot);
  } else {
    ArriveCommandInterface(slotIndex);
  }
  ShowAndRaise();
}

void CMainWnd::AttachSecondaryInterface(const DeviceSlot& slot) {
  // The device whose command slot has the same product: for a paired
  // product its identity may be the partner's slot.
  for (CQuenloUSBDevice* device : AllDevices()) {
    DeviceSlot identity = device->Identity();
    auto same = [&](const DeviceSlot& s) {
      return s.vendorId == slot.vendorId && s.productId == slot.productId && s.deviceType == slot.deviceType;
    };
    if (same(identity) || (identity.paired && same(Slot(identity.partner)))) {
      // Only the first matching device gets the interface.
      device->AttachSecondaryInterface(slot.deviceType, slot.path);
      return;
    }
  }
}

// A port is opened only while the channel is closed; a channel already open keeps its path and
// identity.
void CMainWnd::ArriveCommandInterface(size_t slotIndex) {
  const DeviceSlot slot = Slot(slotIndex);
  const bool receiver = IsReceiverType(slot.deviceType);
  if (slot.paired) {
    const DeviceSlot partner = Slot(slot.partner);
    // Both sides must name each other and the partner must hold a path; otherwise the arrival is
    // handled as the product's first.
    if (partner.connected && !partner.path.empty() && partner.partner == slotIndex) {
      // The product is already there by its other path: move to the cable;
      // a receiver arriving while the cable is used changes nothing.
      if (!receiver) SwitchDevicePath(slotIndex);
      return;
    }
  }
  // A paired receiver's device is kept under its cable partner's identity, so that slot is
  // searched and stored.
  const DeviceSlot reference = (slot.paired && receiver) ? Slot(slot.partner) : slot;
  CQuenloUSBDevice* device = FindDevice(reference);
  if (!device) return;
  if (!device->Channel().IsOpen()) {
    // Opened under the I/O lock, the same lock CloseCommandChannel closes under.
    std::lock_guard io(device->Channel().IoLock());
    hid::HidDevice& port = receiver ? device->Channel().ReceiverInterface() : device->Channel().CableInterface();
    if (OpenCommandPort(port, slot.path)) {
      device->Channel().SetOpen(true);
      // Mode, wireless flag and identity change only when the open succeeds; a failed open leaves
      // the channel closed, though the entry below is still started.
      device->Channel().SetTransportMode(receiver ? kTransportReceiver : kTransportCable);
      device->SetWireless(receiver);
      device->SetIdentity(reference);
    }
  }
  CDeviceOptionUI* entry = EntryOf(device);
  if (!entry) return;
  if (!receiver) {
    const auto position = std::find(entries_.begin(), entries_.end(), entry) - entries_.begin();
    // A cable arrival shows its entry at once and selects it only when no other entry was visible.
    ShowDeviceOption(static_cast<int>(position), true, !CountVisibleOptions().any);
  }
  // Through a receiver the entry shows once the link is reported up.
  entry->StartUp();
}

// Moves an open product to its other path: the port not in use is closed and reopened. E.g. on the
// receiver when the cable slot arrives, wasWireless is true, so the cable port opens on the
// arriving slot's path and the device becomes wired.
void CMainWnd::SwitchDevicePath(size_t slotIndex) {
  const DeviceSlot slot = Slot(slotIndex);
  CQuenloUSBDevice* device = FindDevice(slot);
  if (!device && slot.paired) device = FindDevice(Slot(slot.partner));
  if (!device) return;
  const bool wasWireless = device->IsWireless();
  const std::string path = wasWireless ? slot.path : Slot(slot.partner).path;
  CommandChannel& channel = device->Channel();
  bool opened;
  {
    channel.SetOpen(false);
    hid::HidDevice& port = wasWireless ? channel.CableInterface() : channel.ReceiverInterface();
    // The abort comes before the lock, as in CloseCommandChannel, so an awaited reply gives the
    // lock up at once.
    port.Abort();
    std::lock_guard io(channel.IoLock());
    port.Close();
    opened = OpenCommandPort(port, path);
  }
  // A failed open leaves the channel marked closed and the wireless flag as it was.
  if (!opened) return;
  channel.SetOpen(true);
  device->SetWireless(!wasWireless);
  CDeviceOptionUI* entry = EntryOf(device);
  if (device->IsWireless()) {
    channel.SetTransportMode(kTransportReceiver);
    if (device->HasPowerIndicator()) {
      // The link is queried up to kReceiverLinkTries times, pausing kLinkRetryWaitMs after each
      // failure; power is refreshed whether or not it ever answered.
      for (int attempt = 1; attempt <= kReceiverLinkTries && !QueryReceiverLink(channel); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kLinkRetryWaitMs));
        if (attempt < kReceiverLinkTries) DebugOutput("获取2.4G模式失败");
      }
      DebugOutput("获取2");
      device->PowerRefresh();
    }
    // The transfer, link watch and attach run only for a device with an entry.
    if (entry) {
      BeginTransfer(channel);
      entry->StartLinkWatch(kLinkWatchMs);
      device->Attach();
      CloseChildWindows();
    }
  } else {
    channel.SetTransportMode(kTransportCable);
    if (entry) {
      entry->StartUp();
      // Tells the window the link is up (1), with the device's model index as the first argument.
      SendMessage(devices::kUwmDeviceLink, static_cast<WParam>(device->GetModelIndex()), 1);
      CloseChildWindows();
    }
    if (device->HasPowerIndicator()) device->PowerRefresh();
  }
}

// A notification slot only detaches from its device. A command slot whose partner is still
// connected moves the device to the partner if the cable went; a lost receiver with the cable
// present changes nothing.
void CMainWnd::OnDeviceRemoved(size_t slotIndex) {
  if (slotIndex >= SlotCount()) return;
  const DeviceSlot slot = Slot(slotIndex);
  if (const char* kind = KindWord(slot.deviceType)) DebugPrintf("删除一个%s设备", kind);
  if (slot.role == kNotificationInterface) {
    const DeviceSlot reference = ReferenceSlot(slotIndex);
    if (CQuenloUSBDevice* device = FindDevice(reference)) device->DetachSecondaryInterface(slot.deviceType);
    return;
  }
  const bool partnerConnected = slot.paired && Slot(slot.partner).connected;
  if (partnerConnected) {
    if (!IsReceiverType(slot.deviceType)) SwitchDevicePath(slotIndex);
    return;
  }
  if (IsMouseType(slot.deviceType)) DebugOutput("鼠标设备丢失");
  if (IsKeyboardType(slot.deviceType)) DebugOutput("键盘设备丢失");
  const DeviceSlot reference = (slot.paired && IsReceiverType(slot.deviceType)) ? Slot(slot.partner) : slot;
  CQuenloUSBDevice* device = FindDevice(reference);
  if (!device) return;
  // The device object and its entry stay, hidden, for when the product comes back; only
  // DestroyDeviceEntry removes them.
  CloseCommandChannel(*device);
  if (CDeviceOptionUI* entry = EntryOf(device)) {
    const auto position = std::find(entries_.begin(), entries_.end(), entry) - entries_.begin();
    HideDeviceOption(static_cast<int>(position));
  }
}

// After setting one entry, the state is recomputed from all entries: the no-device notice and tab
// reset to 0 when none is visible, the light pause lifted when fewer than two are visible, and
// synchronisation cleared unless at least two visible entries are synchronised.
void CMainWnd::ShowDeviceOption(int index, bool visible, bool select) {
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return;
  CDeviceOptionUI* entry = entries_[index];
  entry->SetVisible(visible);
  if (select) {
    if (deviceSwitch_) deviceSwitch_->SelectItem(entry->GetBindTabIndex());
    ShowPowerArea(*entry);
  }
  // Select is passed through either way, so a call with select false also deselects the entry.
  entry->Select(select);

  int visibleCount = 0;
  int synchronised = 0;
  for (const CDeviceOptionUI* other : entries_) {
    if (!other->IsVisible()) continue;
    ++visibleCount;
    if (other->IsSynchro()) ++synchronised;
  }
  if (dui::CControlUI* notice = m_pm.FindControl("No_device_Link")) notice->SetVisible(visibleCount == 0);
  if (visibleCount == 0) {
    if (powerSwitch_) powerSwitch_->SelectItem(0);
    if (deviceSwitch_) deviceSwitch_->SelectItem(0);
  }
  for (CQuenloUSBDevice* device : AllDevices()) {
    // The lighting page's same-mode permission joins here with that page.
    if (visibleCount < 2) device->Channel().SetLightPaused(false);
  }
  if (synchronised <= 1) {
    for (CDeviceOptionUI* other : entries_) other->SetSynchro(false);
  }
}

void CMainWnd::ShowPowerArea(const CDeviceOptionUI& entry) {
  if (!powerSwitch_) return;
  // A negative power index means the product has no power page, and the whole area is hidden.
  const bool hasPower = entry.GetPowerIndex() >= 0;
  powerSwitch_->SetVisible(hasPower);
  if (hasPower) powerSwitch_->SelectItem(entry.GetPowerIndex());
}

void CMainWnd::HideDeviceOption(int index) {
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return;
  CDeviceOptionUI* entry = entries_[index];
  int successor = -1;
  // Only a visible selected entry hands on its selection: its page's capture ends and the first
  // other visible entry in list order is selected; with none left, nothing is.
  if (entry->IsVisible() && entry->IsSelected()) {
    CloseChildWindows();
    // Whatever the device's page was capturing ends with it: a key being
    // assigned, a macro being recorded (which turned the selector off).
    SendMessage(kUwmHookSwitch, 0, 0);
    if (CQuenloUSBDevice* device = entry->Device()) device->StopMacroRecording();
    EnableSelector(true);
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (static_cast<int>(i) != index && entries_[i]->IsVisible()) {
        successor = static_cast<int>(i);
        break;
      }
    }
  }
  ShowDeviceOption(index, false, false);
  if (successor >= 0) ShowDeviceOption(successor, true, true);
}

// Selects the nearest visible entry before the selected one; nothing changes when the selected one
// comes first or none is selected.
void CMainWnd::SelectPrevDevice() {
  int previous = -1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i]->IsSelected()) {
      if (previous >= 0) ShowDeviceOption(previous, true, true);
      return;
    }
    if (entries_[i]->IsVisible()) previous = static_cast<int>(i);
  }
}

// Selects the first visible entry after the selected one; at the list's end, or with none
// selected, nothing changes.
void CMainWnd::SelectNextDevice() {
  bool passed = false;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (passed && entries_[i]->IsVisible()) {
      ShowDeviceOption(static_cast<int>(i), true, true);
      return;
    }
    if (entries_[i]->IsSelected()) passed = true;
  }
}

// Records the first selected entry's position, its device's position in the keyboard or mouse
// list, and its kinds; the position for a list the device is not in keeps its old value.
void CMainWnd::OnDeviceOptionSelected() {
  for (size_t i = 0; i < entries_.size(); ++i) {
    CDeviceOptionUI* entry = entries_[i];
    if (!entry->IsSelected()) continue;
    selectedEntry_ = static_cast<int>(i);
    CQuenloUSBDevice* device = entry->Device();
    if (auto found = std::find(keyboards_.begin(), keyboards_.end(), device); found != keyboards_.end()) {
      selectedKeyboard_ = static_cast<int>(found - keyboards_.begin());
    }
    if (auto found = std::find(mice_.begin(), mice_.end(), device); found != mice_.end()) {
      selectedMouse_ = static_cast<int>(found - mice_.begin());
    }
    selectedKind_ = entry->Kind();
    selectedSubKind_ = entry->SubKind();
    ShowPowerArea(*entry);
    return;
  }
}

// The visible selected entry's device, else the last entry's device whether visible or not; null
// when there are no entries.
CQuenloUSBDevice* CMainWnd::CurrentDevice() const {
  for (const CDeviceOptionUI* entry : entries_) {
    if (entry->IsVisible() && entry->IsSelected()) return entry->Device();
  }
  return entries_.empty() ? nullptr : entries_.back()->Device();
}

VisibleOptions CMainWnd::CountVisibleOptions() const {
  VisibleOptions result;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i]->IsVisible()) continue;
    // The lowest visible position is kept as first; count takes every visible entry.
    if (result.first < 0) result.first = static_cast<int>(i);
    ++result.count;
  }
  result.any = result.count > 0;
  return result;
}

void CMainWnd::ShowAndRaise() {
  dui::CControlUI* notice = m_pm.FindControl("No_device_Link");
  if (notice) {
    // Only the first keyboard with an open channel is read; the notice shows when its link state
    // is neither 0 nor 1, and a failed read leaves the notice hidden.
    if (CountVisibleOptions().any) {
      notice->SetVisible(false);
      for (CQuenloUSBDevice* keyboard : keyboards_) {
        if (!keyboard->Channel().IsOpen()) continue;
        DeviceInformation information;
        if (ReadDeviceInformation(keyboard->Channel(), information) == kResultSuccess) {
          keyboard->SetInformation(information);
          const uint8_t link = information.LinkState();
          notice->SetVisible(link != 0 && link != 1);
        }
        break;
      }
    } else {
      notice->SetVisible(true);
    }
  }
  SetWindowHiddenFlags(false);
  // A minimised window is restored before it is shown and brought forward.
  if (IsMinimized()) SendMessage(dui::kWmSysCommand, dui::kScRestore);
  ShowWindow(true);
  BringToFront();
}

void CMainWnd::OnNoDeviceRefresh(WParam linkMode) {
  CQuenloUSBDevice* device = CurrentDevice();
  dui::CControlUI* notice = m_pm.FindControl("No_device_Link");
  if (!device || !notice) return;
  // A keyboard knows its own link mode. It keeps it with its page.
  const bool connected = device->Channel().IsOpen();
  // Shows when the current device's channel is closed or the reported mode is anything but 0 or 1.
  notice->SetVisible(!connected || (linkMode != 0 && linkMode != 1));
}

// index is an entry position: a zero up hides that entry, handing on its selection; any other
// value shows it, selecting it only if no entry was visible.
void CMainWnd::OnDeviceLink(WParam index, LParam up) {
  if (index >= entries_.size()) return;
  if (up == 0) {
    HideDeviceOption(static_cast<int>(index));
    DebugOutput("2.4gcesvdfherhue 1");
  } else if (!entries_[index]->IsVisible()) {
    ShowDeviceOption(static_cast<int>(index), true, !CountVisibleOptions().any);
  }
}

}  // namespace halvorn::app
