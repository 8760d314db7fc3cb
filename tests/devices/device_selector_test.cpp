// The device selector strip: an entry's icons and links, the power
// indicator's report, the ring it draws, and the entry's timers driving a
// keyboard behind its receiver on the simulated bus.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pages/program_controls.h"
#include "devices/base/device_messages.h"
#include "devices/base/device_option.h"
#include "devices/controls/device_power.h"
#include "devices/lighting/led_record.h"
#include "devices/base/quenlo_usb_device.h"
#include "devices/controls/select_panel.h"
#include "pages/circle_progress.h"
#include "platform/debug_output.h"
#include "platform/message_queue.h"
#include "platform/tick_clock.h"
#include "sim/peripheral_device.h"
#include "sim/simulation.h"
#include "support/recording_painter.h"
#include "support/ui_driver.h"
#include "transport/device_commands.h"
#include "transport/supported_interfaces.h"
#include "support/sim_interfaces.h"
#include "ui/dialog_builder.h"
#include "ui/label.h"
#include "ui/option.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace halvorn::devices {
namespace {

using dui::test::PaintKind;

constexpr const char* kEntryLayout = "XML\\CustomControlXML\\DeviceOption.xml";
constexpr const char* kPowerLayout = "XML\\CustomControlXML\\MpDevicePower.xml";

// The main window as the registry's dialog builder sees it: it makes none of
// these classes itself, so the program's registered classes do.
struct MainWindowCallback : dui::IDialogBuilderCallback {
  dui::CControlUI* CreateControl(std::string_view tag) override {
    asked.emplace_back(tag);
    return nullptr;
  }
  std::vector<std::string> asked;
};

template <typename T>
T* BuildLayout(std::string_view layout) {
  MainWindowCallback callback;
  dui::CDialogBuilder builder;
  std::unique_ptr<dui::CControlUI> built(builder.Create(layout, &callback));
  auto* typed = dynamic_cast<T*>(built.get());
  if (!typed) {
    ADD_FAILURE() << layout << " built no " << typeid(T).name() << ": " << builder.GetLastError();
    return nullptr;
  }
  built.release();
  return typed;
}

void UseProgramSkin() {
  dui::CResourceManager& resources = dui::CResourceManager::GetInstance();
  resources.SetResourcePath(SKIN_DIR);
  ASSERT_TRUE(resources.LoadResource());
  resources.SetLanguage("lang/en.xml");
  ASSERT_TRUE(resources.LoadLanguage());
  ASSERT_TRUE(pages::RegisterProgramControls());
}

// "name:type:wParam" of every notification, with timers as "timer 1001".
struct Recorder : dui::INotifyUI {
  void Notify(dui::TNotifyUI& msg) override {
    if (msg.type == dui::kNotifyTimer) {
      timers.push_back(static_cast<uintptr_t>(msg.wParam));
    } else {
      seen.push_back(msg.sender->GetName() + ":" + msg.type);
    }
  }
  std::vector<std::string> seen;
  std::vector<uintptr_t> timers;
  size_t Count(uintptr_t id) const { return static_cast<size_t>(std::count(timers.begin(), timers.end(), id)); }
};

// A strip window on the main queue (where the entries send their link
// messages) with a manual clock for the timers.
class Strip : public ::testing::Test {
 protected:
  void SetUp() override {
    UseProgramSkin();
    window_ = dui::test::CreateManagedWindow(MessageQueue::Main(), manager_);
    manager_.AddNotifier(&events_);
    manager_.SetClientSize({600, 200});
    root_ = new dui::CVerticalLayoutUI;
    root_->SetName("root");
    selectLayout_ = new dui::CHorizontalLayoutUI;
    selectLayout_->SetName("device_select_layout");
    selectLayout_->SetFixedHeight(48);
    powerSwitch_ = new dui::CTabLayoutUI;
    powerSwitch_->SetName("device_power_switch");
    powerSwitch_->SetFixedHeight(48);
    deviceSwitch_ = new dui::CTabLayoutUI;
    deviceSwitch_->SetName("device_switch");
    for (dui::CControlUI* part : {static_cast<dui::CControlUI*>(selectLayout_), static_cast<dui::CControlUI*>(powerSwitch_),
                                  static_cast<dui::CControlUI*>(deviceSwitch_)}) {
      root_->Add(part);
    }
    manager_.AttachDialog(root_);
  }
  void TearDown() override { MessageQueue::Main().DestroyWindow(window_); }

  CDeviceOptionUI* AddEntry() {
    auto* entry = BuildLayout<CDeviceOptionUI>(kEntryLayout);
    if (entry) {
      EXPECT_TRUE(selectLayout_->Add(entry));
    }
    manager_.UpdateLayout();
    return entry;
  }
  CMpDevicePowerUI* AddPower() {
    auto* power = BuildLayout<CMpDevicePowerUI>(kPowerLayout);
    if (power) {
      EXPECT_TRUE(powerSwitch_->Add(power));
    }
    manager_.UpdateLayout();
    return power;
  }
  // Lets the clock run ms and handles whatever fell due on the way.
  void Run(uint64_t ms) {
    for (uint64_t step = 0; step < ms; ++step) {
      clock_.Advance(1);
      MessageQueue::Main().ProcessPending();
    }
  }
  template <typename T>
  static T* Part(dui::CControlUI* parent, std::string_view name) {
    auto* found = dynamic_cast<T*>(parent->FindControl([name](dui::CControlUI* c) { return c->GetName() == name; }));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  ScopedManualClock clock_{1000};
  dui::CPaintManagerUI manager_;
  WindowHandle window_ = 0;
  Recorder events_;
  dui::CVerticalLayoutUI* root_ = nullptr;
  dui::CHorizontalLayoutUI* selectLayout_ = nullptr;
  dui::CTabLayoutUI* powerSwitch_ = nullptr;
  dui::CTabLayoutUI* deviceSwitch_ = nullptr;
};

TEST_F(Strip, LayoutsBuildIntoTheProgramsClassesByTheirResourceNames) {
  MainWindowCallback callback;
  dui::CDialogBuilder builder;
  std::unique_ptr<dui::CControlUI> entry(builder.Create(kEntryLayout, &callback));
  ASSERT_NE(entry, nullptr) << builder.GetLastError();
  EXPECT_EQ(entry->GetClass(), "DeviceOption");
  for (const char* name : {"device_select", "synchro_device_select"}) {
    auto* option = Part<dui::COptionUI>(entry.get(), name);
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->GetClass(), "Option");
  }
  EXPECT_NE(Part<dui::CLabelUI>(entry.get(), "device_select_name"), nullptr);
  // The main window was asked first, as for every tag.
  EXPECT_EQ(callback.asked.front(), "CDeviceOptionUI");

  std::unique_ptr<dui::CControlUI> power(builder.Create(kPowerLayout, &callback));
  ASSERT_NE(power, nullptr) << builder.GetLastError();
  EXPECT_EQ(power->GetClass(), "MpDevicePower");
  auto* ring = Part<dui::CProgressUI>(power.get(), "device_Power_progress");
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->GetClass(), "CircleProgress");
  for (const char* name : {"device_power_Layout", "device_power_value", "device_wuxian_logo", "device_power_status",
                           "device_phone_type"}) {
    EXPECT_NE(Part<dui::CControlUI>(power.get(), name), nullptr);
  }
}

TEST_F(Strip, IconKindSetsThePicturesAndTooltipOfTheSelectOption) {
  CDeviceOptionUI* entry = AddEntry();
  ASSERT_NE(entry, nullptr);
  auto* option = Part<dui::COptionUI>(entry, "device_select");
  ASSERT_NE(option, nullptr);
  // Until told its kind an entry shows the unknown device.
  EXPECT_EQ(option->GetNormalImage(), "common/device_ico/unknow_device_normal.png");

  struct Case {
    int kind, subKind;
    const char* stem;  // nullptr: the pictures before stay
    const char* tooltip;
  };
  const Case cases[] = {
      {1, 0, "kb", "Keyboard"},         {2, 5, "ms", "Mouse"},
      {3, 0, "hard_mp", "Hard mouse pad"}, {3, 2, nullptr, "Hard mouse pad"},
      {3, 1, "soft_mp", "Soft mouse pad"}, {3, -1, nullptr, "Soft mouse pad"},
      {4, 0, "hd", "Headset"},          {7, 0, "hd", "Headset"},
      {5, 0, "hub", "USB hub"},         {6, 0, "unknow", "Unknown device"},
      {9, 0, "unknow", "Unknown device"}, {0, 0, "unknow", "Unknown device"},
  };
  std::string stem = "unknow";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " sub-kind " << c.subKind);
    entry->SetKind(c.kind, c.subKind);
    if (c.stem) stem = c.stem;
    const std::string prefix = "common/device_ico/" + stem + "_device_";
    EXPECT_EQ(option->GetNormalImage(), prefix + "normal.png");
    EXPECT_EQ(option->GetDisabledImage(), prefix + "normal.png");
    EXPECT_EQ(option->GetSelectedImage(), prefix + "selected.png");
    EXPECT_EQ(entry->NormalImage(), prefix + "normal.png");
    EXPECT_EQ(entry->SelectedImage(), prefix + "selected.png");
    EXPECT_EQ(entry->SynchroNormalImage(), prefix + "synchro_normal.png");
    EXPECT_EQ(entry->SynchroSelectedImage(), prefix + "synchro_selected.png");
    EXPECT_EQ(option->GetToolTip(), c.tooltip);
    EXPECT_EQ(entry->Kind(), c.kind);
  }
}

TEST_F(Strip, SynchronisationMarkSwitchesTheIconWhetherCodeOrAClickSetsIt) {
  CDeviceOptionUI* entry = AddEntry();
  ASSERT_NE(entry, nullptr);
  entry->SetKind(kIconKeyboard, 0);
  auto* option = Part<dui::COptionUI>(entry, "device_select");
  auto* mark = Part<dui::COptionUI>(entry, "synchro_device_select");
  ASSERT_TRUE(option && mark);

  entry->SetSynchro(true);
  EXPECT_TRUE(entry->IsSynchro());
  EXPECT_EQ(option->GetNormalImage(), "common/device_ico/kb_device_synchro_normal.png");
  EXPECT_EQ(option->GetSelectedImage(), "common/device_ico/kb_device_synchro_selected.png");
  EXPECT_EQ(events_.seen, std::vector<std::string>{"synchro_device_select:selectchanged"});

  // Hidden, the mark keeps its state and the icon follows the state.
  entry->ShowSynchro(false);
  EXPECT_FALSE(mark->IsVisible());
  EXPECT_EQ(option->GetNormalImage(), "common/device_ico/kb_device_synchro_normal.png");
  entry->ShowSynchro(true);

  // The user clears the mark on the icon's corner.
  dui::test::UiDriver driver(manager_);
  ASSERT_TRUE(driver.Click("synchro_device_select"));
  EXPECT_FALSE(entry->IsSynchro());
  EXPECT_EQ(option->GetNormalImage(), "common/device_ico/kb_device_normal.png");
  EXPECT_EQ(option->GetSelectedImage(), "common/device_ico/kb_device_selected.png");
}

TEST_F(Strip, EntryBindsItsTabGroupPowerIndexNameAndDevice) {
  CDeviceOptionUI* first = AddEntry();
  CDeviceOptionUI* second = AddEntry();
  ASSERT_TRUE(first && second);
  for (int i = 0; i < 2; ++i) deviceSwitch_->Add(new dui::CControlUI);

  EXPECT_EQ(first->GetBindTabIndex(), -1);
  first->BindTab("device_switch", 0);
  second->BindTab("device_switch", 1);
  EXPECT_EQ(second->GetBindTabName(), "device_switch");
  EXPECT_EQ(second->GetBindTabIndex(), 1);
  first->SetGroup("tab_header_device");
  second->SetGroup("tab_header_device");

  second->Select(true);
  EXPECT_TRUE(second->IsSelected());
  EXPECT_EQ(deviceSwitch_->GetCurSel(), 1);
  first->Select(true);
  EXPECT_FALSE(second->IsSelected());  // one group: one selected entry
  EXPECT_EQ(deviceSwitch_->GetCurSel(), 0);
  EXPECT_EQ(events_.seen, (std::vector<std::string>{"device_select:selectchanged", "device_select:selectchanged",
                                                    "device_select:selectchanged"}));

  EXPECT_EQ(first->GetPowerIndex(), -1);
  first->SetPowerIndex("device_power_switch", 2);
  first->SetPowerIndex("device_power_switch", -1);
  EXPECT_EQ(first->GetPowerIndex(), 2);
  EXPECT_EQ(first->GetPowerLayoutName(), "device_power_switch");

  first->SetNameText("keyboard");
  EXPECT_EQ(Part<dui::CLabelUI>(first, "device_select_name")->GetText(), "keyboard");

  // Shown flag and the entry's own selection notice.
  events_.seen.clear();
  EXPECT_TRUE(first->Activate());
  EXPECT_EQ(events_.seen, std::vector<std::string>{":selectchanged"});
  first->SetVisible(false);
  EXPECT_FALSE(first->IsShown());
  EXPECT_FALSE(first->Activate());

  // Linked both ways; a new device takes the link from the old one.
  CQuenloUSBDevice keyboard;
  CQuenloUSBDevice mouse;
  first->SetDevice(&keyboard);
  EXPECT_EQ(first->Device(), &keyboard);
  EXPECT_EQ(keyboard.GetSelectorEntry(), first);
  first->SetDevice(&mouse);
  EXPECT_EQ(keyboard.GetSelectorEntry(), nullptr);
  EXPECT_EQ(mouse.GetSelectorEntry(), first);
  // An entry that goes leaves its device no dangling link.
  selectLayout_->Remove(first);
  EXPECT_EQ(mouse.GetSelectorEntry(), nullptr);
}

// What the indicator shows for a report, by kind; a case's bytes go after
// those of the cases before it, so that "unchanged" can be seen.
TEST_F(Strip, PowerReportShowsLevelChargeWirelessMarkAndPhone) {
  CMpDevicePowerUI* power = AddPower();
  ASSERT_NE(power, nullptr);
  auto* layout = Part<dui::CControlUI>(power, "device_power_Layout");
  auto* value = Part<dui::CLabelUI>(power, "device_power_value");
  auto* ring = Part<dui::CProgressUI>(power, "device_Power_progress");
  auto* status = Part<dui::CControlUI>(power, "device_power_status");
  auto* logo = Part<dui::CControlUI>(power, "device_wuxian_logo");
  auto* phone = Part<dui::CLabelUI>(power, "device_phone_type");
  ASSERT_TRUE(layout && value && ring && status && logo && phone);

  EXPECT_FALSE(layout->IsVisible());
  power->ShowPower(1);
  EXPECT_TRUE(layout->IsVisible());
  power->ShowPower(0);
  EXPECT_FALSE(layout->IsVisible());

  power->SetKind(kMouseByReceiver, 0);  // kept as the wired mouse
  EXPECT_EQ(power->Kind(), kMouseByCable);

  struct Case {
    const char* what;
    int kind;
    std::vector<uint8_t> report;
    const char* text;
    int progress;
    const char* status;
    bool wireless;
    const char* phone;  // text id; nullptr: hidden
  };
  const Case cases[] = {
      {"mouse charging on the receiver", kMouseByCable, {62, 1, 0, 1}, "62%", 38, "file='power/powering.png'", true,
       nullptr},
      {"full on the cable", kMouseByCable, {100, 2, 0, 0}, "100%", 0, "file='power/power.png'", false, nullptr},
      {"unknown charge state", kMouseByCable, {40, 9, 0, 1}, "40%", 60, "file='power/power.png'", true, nullptr},
      {"more than full", kKeyboardByCable, {150, 0, 0, 1}, "100%", 0, "file='power/powered.png'", true, nullptr},
      {"pad without phone", kMousePad, {85, 0, 0, 1, 0, 7}, "85%", 15, "file='power/powered.png'", false,
       "Phone_type_no_device"},
      {"pad with an iPhone", kMousePad, {85, 0, 0, 0, 0, 1}, "85%", 15, "file='power/powered.png'", false,
       "Phone_type_iphone"},
      {"pad with a Samsung", kMousePad, {85, 0, 0, 0, 0, 2}, "85%", 15, "file='power/powered.png'", false,
       "Phone_type_samsung"},
      {"pad with another phone", kMousePad, {85, 0, 0, 0, 0, 3}, "85%", 15, "file='power/powered.png'", false,
       "Phone_type_other"},
      {"short report: the rest reads as zero", kMousePad, {7}, "7%", 93, "file='power/powered.png'", false,
       "Phone_type_no_device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    power->SetKind(c.kind, 0);
    // The report sits at the end of a larger buffer, so reading past its
    // length would show (and trip the address checker).
    std::vector<uint8_t> buffer(c.report);
    power->Update(buffer.data(), buffer.size());
    EXPECT_EQ(value->GetText(), c.text);
    EXPECT_EQ(ring->GetValue(), c.progress);
    EXPECT_TRUE(ring->IsVisible());
    EXPECT_EQ(status->GetBkImage(), c.status);
    if (c.kind != kMousePad) {
      EXPECT_EQ(logo->IsVisible(), c.wireless);
    }
    EXPECT_EQ(phone->IsVisible(), c.phone != nullptr);
    if (c.phone) {
      EXPECT_EQ(phone->GetTextId(), c.phone);
      EXPECT_EQ(phone->GetBkImage(), std::string("file='power/") + c.phone + ".png'");
    }
  }
  EXPECT_EQ(phone->GetText(), "No phone");  // through the language file
  // A pad's report leaves the wireless mark alone.
  EXPECT_TRUE(logo->IsVisible());
}

TEST_F(Strip, IndicatorMissingAPartShowsNothing) {
  MainWindowCallback callback;
  dui::CDialogBuilder builder;
  std::unique_ptr<dui::CControlUI> built(builder.Create(
      R"(<Window><CMpDevicePowerUI><Label name="device_power_value"/><Control name="device_wuxian_logo"/>
         <CCircleProgressUI name="device_Power_progress"/><Control name="device_power_status"/></CMpDevicePowerUI></Window>)",
      &callback));
  auto* power = dynamic_cast<CMpDevicePowerUI*>(built.get());
  ASSERT_NE(power, nullptr) << builder.GetLastError();
  const uint8_t report[] = {50, 1};
  power->Update(report, sizeof report);
  power->ShowPower(1);  // no power layout: nothing to show
  EXPECT_EQ(Part<dui::CLabelUI>(power, "device_power_value")->GetText(), "");
  EXPECT_EQ(Part<dui::CControlUI>(power, "device_power_status")->GetBkImage(), "");
}

TEST(CircleProgress, RingIsFaceThenValueSliceThenWhiteDiscScaledWithTheDpi) {
  struct Case {
    int dpi;
    int min, max, value;
    double sweep;  // 0: no slice
    int inset;
  };
  const Case cases[] = {
      {96, 0, 100, 38, 136.8, 10}, {144, 0, 100, 100, 360.0, 15}, {96, 0, 100, 0, 0.0, 10}, {96, 50, 50, 50, 0.0, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " DPI, " << c.value << " of " << c.min << ".." << c.max);
    pages::CCircleProgressUI ring;
    ASSERT_TRUE(ring.SetAttribute("bkcolor", "#FF3FC37A"));
    ASSERT_TRUE(ring.SetAttribute("forecolor", "#FF2A2F3C"));
    ASSERT_TRUE(ring.SetAttribute("foreimage", "fill.png"));
    ring.SetMinValue(c.min);
    ring.SetMaxValue(c.max);
    ring.SetValue(c.value);
    const dui::CDuiRect rect{10, 20, 70, 80};
    ring.SetPos(rect);
    dui::test::RecordingPainter painter(c.dpi);
    ring.DoPaint(painter, rect);

    EXPECT_EQ(painter.IndexOf([](const auto& call) { return call.kind == PaintKind::kImage; }), -1);
    const auto ellipses = painter.OfKind(PaintKind::kEllipse);
    ASSERT_EQ(ellipses.size(), 2u);
    EXPECT_EQ(ellipses[0].rect, rect);
    EXPECT_EQ(ellipses[0].colour, 0xFF3FC37Au);
    EXPECT_EQ(ellipses[1].rect, (dui::CDuiRect{10 + c.inset, 20 + c.inset, 70 - c.inset, 80 - c.inset}));
    EXPECT_EQ(ellipses[1].colour, 0xFFFFFFFFu);
    const auto pies = painter.OfKind(PaintKind::kPie);
    if (c.sweep == 0.0) {
      EXPECT_TRUE(pies.empty());
      continue;
    }
    ASSERT_EQ(pies.size(), 1u);
    EXPECT_EQ(pies[0].rect, rect);
    EXPECT_EQ(pies[0].colour, 0xFF2A2F3Cu);
    EXPECT_DOUBLE_EQ(pies[0].startDegrees, 90.0);
    EXPECT_NEAR(pies[0].sweepDegrees, c.sweep, 1e-9);
    // Face, slice, disc: in that order.
    std::vector<PaintKind> order;
    for (const auto& call : painter.Calls()) {
      if (call.kind == PaintKind::kEllipse || call.kind == PaintKind::kPie) order.push_back(call.kind);
    }
    EXPECT_EQ(order, (std::vector<PaintKind>{PaintKind::kEllipse, PaintKind::kPie, PaintKind::kEllipse}));
  }
  // A malformed fore colour is refused.
  pages::CCircleProgressUI ring;
  EXPECT_FALSE(ring.SetAttribute("forecolor", "green"));
}

// A device whose link is whatever its receiver reports, and which counts
// its read-backs.
class ReceiverKeyboard : public CQuenloUSBDevice {
 public:
  using CQuenloUSBDevice::CQuenloUSBDevice;
  bool LinkCheck() override {
    return Channel().IsOpen() && Channel().ReceiverMode() && QueryReceiverLink(Channel());
  }
  int Attach() override {
    ++attaches;
    return kResultSuccess;
  }
  int Reread() override {
    ++rereads;
    return kResultSuccess;
  }
  int attaches = 0;
  int rereads = 0;
};

// What the main window hears of the link, and the registry's answer to it:
// link down hides the entry, link up shows a hidden one.
struct LinkWindow {
  struct Heard {
    WParam index;
    LParam up;
    bool entryShown;
  };
  LinkWindow() {
    handle = MessageQueue::Main().CreateWindow([this](MessageId message, WParam wParam, LParam lParam) -> LParam {
      if (message != kUwmDeviceLink) return 0;
      heard.push_back({wParam, lParam, entry && entry->IsVisible()});
      if (entry) {
        if (lParam == 0) entry->SetVisible(false);
        if (lParam == 1 && !entry->IsVisible()) entry->SetVisible(true);
      }
      return 0;
    });
  }
  ~LinkWindow() { MessageQueue::Main().DestroyWindow(handle); }
  WindowHandle handle = 0;
  CDeviceOptionUI* entry = nullptr;
  std::vector<Heard> heard;
};

// The keyboard behind its receiver, its channel open in receiver mode, with
// its entry and power indicator in the strip.
class ReceiverStrip : public Strip {
 protected:
  void SetUp() override {
    std::string error;
    bus_ = sim::InstallSimulation("keyboard,keyboard-receiver", &error);
    ASSERT_NE(bus_, nullptr) << error;
    hid::SetActiveHidBackend(nullptr);
    device_ = std::make_unique<ReceiverKeyboard>(bus_);
    Strip::SetUp();

    CommandChannel& channel = device_->Channel();
    ASSERT_TRUE(channel.ReceiverInterface().Open(ReceiverPath(), true, true, true, false));
    channel.SetTransportMode(kTransportReceiver);
    channel.SetOpen(true);
    device_->SetWireless(true);
    device_->SetModelIndex(1);
    device_->SetMainWindow(link_.handle);

    power_ = AddPower();
    entry_ = AddEntry();
    ASSERT_TRUE(power_ && entry_);
    power_->SetKind(kKeyboardByReceiver, 0);
    device_->SetPowerIndicator(power_);
    device_->SetPowerIndicatorMode(1);
    entry_->SetKind(kIconKeyboard, 0);
    entry_->SetDevice(device_.get());
    link_.entry = entry_;
    Keyboard().SetStatusByte(0, 62);
    Keyboard().SetStatusByte(1, 1);
  }
  void TearDown() override {
    // The entry goes before its device, as the registry removes them.
    link_.entry = nullptr;
    if (entry_) selectLayout_->Remove(entry_);
    Strip::TearDown();
  }

  std::string ReceiverPath() { return test::SimInterfacePath(bus_, kCommandInterface, kKeyboardByReceiver); }
  sim::Firmware& Keyboard() const { return sim::FindPeripheral(*bus_, 1)->Device(); }
  std::string PowerText() { return Part<dui::CLabelUI>(power_, "device_power_value")->GetText(); }

  std::shared_ptr<sim::SimulatedHidBus> bus_;
  std::unique_ptr<ReceiverKeyboard> device_;
  LinkWindow link_;
  CMpDevicePowerUI* power_ = nullptr;
  CDeviceOptionUI* entry_ = nullptr;
};

TEST_F(ReceiverStrip, SwitchedOffKeyboardHidesItsEntryAndStartUpRetriesUntilTheLinkIsUp) {
  Keyboard().SetOutOfReach(true);
  entry_->StartUp();
  Run(499);
  EXPECT_TRUE(link_.heard.empty());
  Run(1);
  // Link down: the main window is told while the entry still shows, so that
  // it can move the selection on.
  ASSERT_EQ(link_.heard.size(), 1u);
  EXPECT_EQ(link_.heard[0].index, 1u);
  EXPECT_EQ(link_.heard[0].up, 0);
  EXPECT_TRUE(link_.heard[0].entryShown);
  EXPECT_FALSE(entry_->IsVisible());
  EXPECT_FALSE(entry_->IsShown());
  EXPECT_EQ(entry_->RetryCount(), 1);
  EXPECT_EQ(device_->attaches, 0);

  // Every 3000 ms another try; a hidden entry is not reported again.
  Run(2999);
  EXPECT_EQ(events_.Count(kStartUpTimer), 1u);
  Run(1);
  EXPECT_EQ(events_.Count(kStartUpTimer), 2u);
  EXPECT_EQ(entry_->RetryCount(), 2);
  EXPECT_EQ(link_.heard.size(), 1u);

  // Switched on: shown, read back, and its timers start.
  Keyboard().SetOutOfReach(false);
  Run(3000);
  ASSERT_EQ(link_.heard.size(), 2u);
  EXPECT_EQ(link_.heard[1].up, 1);
  EXPECT_TRUE(entry_->IsVisible());
  EXPECT_EQ(device_->attaches, 1);
  EXPECT_EQ(entry_->RetryCount(), 0);
  EXPECT_EQ(events_.Count(kPreviewTimer), 0u);
  Run(5);
  EXPECT_EQ(events_.Count(kPreviewTimer), 1u);
  Run(44);
  EXPECT_EQ(events_.Count(kPowerTimer), 0u);
  EXPECT_EQ(PowerText(), "");
  Run(1);
  EXPECT_EQ(events_.Count(kPowerTimer), 1u);
  EXPECT_EQ(PowerText(), "62%");  // the receiver's report reached the indicator
  EXPECT_TRUE(Part<dui::CControlUI>(power_, "device_wuxian_logo")->IsVisible());
  Run(1949);
  EXPECT_EQ(events_.Count(kLinkWatchTimer), 0u);
  Run(1);
  EXPECT_EQ(events_.Count(kLinkWatchTimer), 1u);
  EXPECT_EQ(link_.heard.size(), 2u);  // up and shown: nothing to say

  // The battery is asked again every 5000 ms while the channel is open.
  Keyboard().SetStatusByte(0, 55);
  Run(3049);
  EXPECT_EQ(PowerText(), "62%");
  Run(1);
  EXPECT_EQ(PowerText(), "55%");
  device_->Channel().SetOpen(false);
  Run(10000);
  EXPECT_EQ(events_.Count(kPowerTimer), 3u);  // the run after the loss is the last
}

TEST_F(ReceiverStrip, LinkWatchHidesAndShowsTheEntryAsTheLinkComesAndGoes) {
  DebugCapture debug;
  entry_->StartUp();
  Run(500 + 2000);
  ASSERT_EQ(events_.Count(kLinkWatchTimer), 1u);
  ASSERT_EQ(device_->attaches, 1);

  Keyboard().SetOutOfReach(true);
  Run(3000);
  ASSERT_EQ(link_.heard.size(), 2u);  // up at start-up, then down
  EXPECT_EQ(link_.heard[1].up, 0);
  EXPECT_FALSE(entry_->IsVisible());
  EXPECT_TRUE(debug.Contains("2.4gcesvdfherhue"));

  // Power and preview stay quiet while the link is down, and the watch goes on.
  Keyboard().SetStatusByte(0, 30);
  Run(3000);
  EXPECT_EQ(link_.heard.size(), 2u);
  EXPECT_EQ(PowerText(), "62%");

  Keyboard().SetOutOfReach(false);
  Run(3000);
  ASSERT_EQ(link_.heard.size(), 3u);
  EXPECT_EQ(link_.heard[2].up, 1);
  EXPECT_TRUE(entry_->IsVisible());
  EXPECT_EQ(device_->attaches, 2);
  EXPECT_EQ(PowerText(), "30%");  // refreshed at once
  EXPECT_TRUE(debug.Contains("2.4gcesvdfherhue  12312423 123342341"));
}

TEST_F(ReceiverStrip, DeviceTimersRunTheirOperationOnce) {
  for (uintptr_t id : {kRereadTimer, kReservedTimer1, kReservedTimer2}) manager_.SetTimer(entry_, id, 50);
  Run(50);
  EXPECT_EQ(device_->rereads, 1);
  Run(500);
  EXPECT_EQ(device_->rereads, 1);
  for (uintptr_t id : {kRereadTimer, kReservedTimer1, kReservedTimer2}) EXPECT_EQ(events_.Count(id), 1u) << id;
}

// A device whose light thread announces the changes of its streamed frame.
class AnnouncingDevice : public CQuenloUSBDevice {
 public:
  bool AnnouncesStreamFrames() const override { return true; }
};

// A device by cable or receiver whose page holds one LED button, with the
// channel flag alone standing for the connection.
// A preview that streams runs every 10 ms by cable and 50 ms by receiver,
// whether the window is shown or not; one that only shows the page runs
// 16 times a second, and every 250 ms while the window is hidden. A stream
// whose changes are announced needs the timer no more often than a page that
// does not stream.
TEST_F(Strip, PreviewRefreshesAtItsPeriodWhileConnected) {
  struct Case {
    bool wireless;
    bool streams;
    bool hidden;
    uint64_t period;
    bool announces = false;
  };
  for (const Case& c : {Case{false, true, false, 10}, Case{true, true, false, 50}, Case{false, true, true, 10},
                        Case{false, false, false, 62}, Case{true, false, false, 62}, Case{false, false, true, 250},
                        Case{false, true, false, 62, true}, Case{true, true, true, 250, true}}) {
    SCOPED_TRACE(std::string(c.wireless ? "receiver" : "cable") + (c.streams ? ", streaming" : "") +
                 (c.hidden ? ", hidden" : "") + (c.announces ? ", announced" : ""));
    events_.timers.clear();
    CQuenloUSBDevice* device = c.announces ? new AnnouncingDevice : new CQuenloUSBDevice;
    device->SetPageLayoutName("keyboard.xml");
    device->SetLedCount(1);
    profiles::LightInfoRecord light;
    light.selectItem = c.streams ? kStreamingLightMode : 1;
    device->SetLightRecord(light);
    device->SetWindowHidden(c.hidden);
    auto* panel = new CSelectPanelUI;
    ASSERT_TRUE(device->Add(panel));
    auto* led = new CDeviceKeyButtonUI;
    led->SetName("key_0");
    led->SetUserData("light_0");
    led->SetFloat(true);
    led->SetFloatPos({10, 10, 30, 30});
    ASSERT_TRUE(panel->Add(led));
    CDeviceOptionUI* entry = AddEntry();
    ASSERT_NE(entry, nullptr);
    deviceSwitch_->Add(device);
    device->Initialize();
    device->SetWireless(c.wireless);
    device->Channel().SetOpen(true);
    entry->SetDevice(device);
    entry->Select(true);
    manager_.UpdateLayout();

    entry->StartUp();
    Run(500 + 5);
    ASSERT_EQ(events_.Count(kPreviewTimer), 1u);
    // Paint preview ran, and the selected entry's page was repainted.
    device->SetLedColour(0, LedRecord(0x11, 0x22, 0x33, 0x80));
    manager_.TakeInvalidRect();
    Run(c.period - 1);
    EXPECT_EQ(events_.Count(kPreviewTimer), 1u);
    Run(1);
    EXPECT_EQ(events_.Count(kPreviewTimer), 2u);
    EXPECT_EQ(led->GetLightColour(), 0x332211u);
    const dui::CDuiRect dirty = manager_.TakeInvalidRect();
    EXPECT_FALSE(dirty.IsEmpty());
    EXPECT_LE(dirty.left, panel->GetPos().left);
    EXPECT_GE(dirty.right, panel->GetPos().right);

    // Not selected: the preview still runs, but only the key it changed is
    // repainted, not the page.
    entry->Select(false);
    led->SetLight(0, 0, false);
    manager_.TakeInvalidRect();
    Run(c.period);
    EXPECT_EQ(led->GetLightColour(), 0x332211u);
    EXPECT_EQ(manager_.TakeInvalidRect(), led->GetPos());

    // Disconnected: the next run is the last.
    device->Channel().SetOpen(false);
    Run(c.period);
    const size_t runs = events_.Count(kPreviewTimer);
    Run(10 * c.period);
    EXPECT_EQ(events_.Count(kPreviewTimer), runs);

    selectLayout_->Remove(entry);
    deviceSwitch_->Remove(device);
  }
}

// An announced frame is streamed at once, unless the last preview ran less
// than the path's shortest gap ago (10 ms by cable, 50 by receiver): then it
// runs when the gap is over, once however many announcements came.
TEST_F(Strip, AnnouncedFramesStreamAtOnceButNoFasterThanThePathAllows) {
  for (const bool wireless : {false, true}) {
    SCOPED_TRACE(wireless ? "receiver" : "cable");
    const uint64_t gap = wireless ? 50 : 10;
    events_.timers.clear();
    auto* device = new AnnouncingDevice;
    device->SetPageLayoutName("keyboard.xml");
    device->SetLedCount(1);
    profiles::LightInfoRecord light;
    light.selectItem = kStreamingLightMode;
    device->SetLightRecord(light);
    device->SetWindowHidden(true);
    auto* panel = new CSelectPanelUI;
    ASSERT_TRUE(device->Add(panel));
    auto* led = new CDeviceKeyButtonUI;
    led->SetName("key_0");
    led->SetUserData("light_0");
    ASSERT_TRUE(panel->Add(led));
    CDeviceOptionUI* entry = AddEntry();
    ASSERT_NE(entry, nullptr);
    deviceSwitch_->Add(device);
    device->Initialize();
    device->SetWireless(wireless);
    device->Channel().SetOpen(true);
    entry->SetDevice(device);
    entry->StartUp();
    Run(500 + 5);
    ASSERT_EQ(events_.Count(kPreviewTimer), 1u);

    // Long after the last preview: at once, no timer involved.
    Run(100);
    device->SetLedColour(0, LedRecord(0x11, 0x22, 0x33, 0xFF));
    entry->StreamChangedFrame();
    EXPECT_EQ(led->GetLightColour(), 0x332211u);
    // Right after it: held back until the gap is over, then shown once.
    device->SetLedColour(0, LedRecord(0x44, 0x55, 0x66, 0xFF));
    entry->StreamChangedFrame();
    Run(1);
    entry->StreamChangedFrame();
    EXPECT_EQ(led->GetLightColour(), 0x332211u);
    Run(gap - 2);
    EXPECT_EQ(led->GetLightColour(), 0x332211u);
    Run(1);
    EXPECT_EQ(led->GetLightColour(), 0x665544u);
    EXPECT_EQ(events_.Count(kPreviewTimer), 2u);
    // Then back to the slow safety net of the tray.
    Run(249);
    EXPECT_EQ(events_.Count(kPreviewTimer), 2u);
    Run(1);
    EXPECT_EQ(events_.Count(kPreviewTimer), 3u);

    selectLayout_->Remove(entry);
    deviceSwitch_->Remove(device);
  }
}

TEST_F(Strip, LinkWatchOfACableDeviceOnlyReportsAndStartsOnlyWhenConnected) {
  CDeviceOptionUI* entry = AddEntry();
  ASSERT_NE(entry, nullptr);
  CQuenloUSBDevice device;
  entry->SetDevice(&device);
  DebugCapture debug;

  entry->StartLinkWatch(100);  // channel closed: no watch
  Run(200);
  EXPECT_EQ(events_.Count(kLinkWatchTimer), 0u);

  device.Channel().SetOpen(true);
  entry->StartLinkWatch(100);
  Run(100);
  EXPECT_EQ(events_.Count(kLinkWatchTimer), 1u);
  EXPECT_EQ(debug.Lines(), std::vector<std::string>{"2.4gcesvdfherhue  12312423"});
  Run(5000);  // a cable device's watch does not come back
  EXPECT_EQ(events_.Count(kLinkWatchTimer), 1u);
  selectLayout_->Remove(entry);
}

}  // namespace
}  // namespace halvorn::devices
