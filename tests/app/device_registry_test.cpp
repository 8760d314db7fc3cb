// The main window's device registry against devices plugged into and
// pulled out of the simulated bus while the window runs (without Qt: the
// window is the UI library's model, its queue run by the test).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/main_window.h"
#include "app/program_controls.h"
#include "app/program_messages.h"
#include "devices/device_messages.h"
#include "devices/device_option.h"
#include "devices/quenlo_usb_device.h"
#include "platform/debug_output.h"
#include "profiles/product.h"
#include "sim/peripheral_device.h"
#include "sim/simulation.h"
#include "support/temp_dir.h"
#include "ui/container.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace halvorn::app {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using devices::CDeviceOptionUI;
using devices::CQuenloUSBDevice;

// Entry (and model) indexes of the products.
constexpr int kMouseEntry = 0;
constexpr int kKeyboardEntry = 1;
constexpr int kPadEntry = 2;
constexpr int kHeadsetEntry = 3;

class TestWindow : public CMainWnd {
 public:
  using CMainWnd::CMainWnd;
  dui::CPaintManagerUI& Manager() { return m_pm; }
};

class DeviceRegistry : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterProductTitleMessage();
    RegisterGuidMessages();
    RegisterProgramControls();
  }

  void SetUp() override {
    dui::CResourceManager& resources = dui::CResourceManager::GetInstance();
    resources.SetResourcePath(SKIN_DIR);
    ASSERT_TRUE(resources.LoadResource());
    resources.SetLanguage("lang/en.xml");
    resources.LoadLanguage();
    dui::CPaintManagerUI::SetAllDPI(96);
  }

  void TearDown() override {
    if (window_ && window_->GetHWND()) window_->Close();
    window_.reset();
    hid::SetActiveHidBackend(nullptr);
  }

  // Plugs the named devices and opens the window.
  void Start(std::string_view devices) {
    std::string error;
    bus_ = sim::InstallSimulation(devices, &error);
    ASSERT_NE(bus_, nullptr) << error;
    Open();
  }
  void Open() {
    window_ = std::make_unique<TestWindow>(
        MainWindowSettings{folder_.Path(), folder_.Path() / "defaults", folder_.Path() / "registry"});
    ASSERT_TRUE(window_->Create(0, profiles::kProductTitle));
    window_->ShowWindow(true);
    // The placeholders are made on the layout's "windowinit".
    ASSERT_TRUE(RunUntil([&] { return window_->Entries().size() >= 3; }));
  }

  // Runs the window's queue until the condition holds.
  template <typename Condition>
  bool RunUntil(Condition condition, std::chrono::milliseconds limit = 3000ms) {
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
      if (Clock::now() >= deadline) return false;
      while (MessageQueue::Main().ProcessPending()) {
      }
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  void RunFor(std::chrono::milliseconds time) {
    RunUntil([] { return false; }, time);
  }

  CDeviceOptionUI* Entry(int index) const {
    const auto& entries = window_->Entries();
    return index < static_cast<int>(entries.size()) ? entries[index] : nullptr;
  }
  bool Shown(int index) const { return Entry(index) && Entry(index)->IsVisible(); }
  bool Selected(int index) const { return Shown(index) && Entry(index)->IsSelected(); }
  bool NoDeviceShown() { return window_->Manager().FindControl("No_device_Link")->IsVisible(); }
  int SelectedTab(const char* name) {
    return dynamic_cast<dui::CTabLayoutUI*>(window_->Manager().FindControl(name))->GetCurSel();
  }
  // Finds a plugged device by its simulated name order: the n-th plugged.
  sim::DeviceId Plugged(size_t n) const { return bus_->PluggedDevices().at(n); }

  test::TempDir folder_;
  std::shared_ptr<sim::SimulatedHidBus> bus_;
  std::unique_ptr<TestWindow> window_;
};

TEST_F(DeviceRegistry, WithoutDevicesThePlaceholdersStayHiddenAndTheWindowIsRaisedOnce) {
  DebugCapture capture;
  Start("");
  ASSERT_EQ(window_->Entries().size(), 3u);
  // Hidden right after initialisation, raised once the first look is done.
  ASSERT_TRUE(RunUntil([&] { return window_->IsWindowVisible(); }));
  RunFor(300ms);
  for (int entry : {kMouseEntry, kKeyboardEntry, kPadEntry}) EXPECT_FALSE(Shown(entry));
  EXPECT_TRUE(NoDeviceShown());
  const auto lines = capture.Lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("软件标示 "); }),
            1);
}

TEST_F(DeviceRegistry, WiredKeyboardIsClaimedShownSelectedAndGetsItsNotifications) {
  Start("keyboard");
  ASSERT_TRUE(RunUntil([&] { return Selected(kKeyboardEntry); }));
  EXPECT_EQ(window_->Slot(0).connected, 1);
  EXPECT_FALSE(window_->Slot(0).path.empty());
  ASSERT_TRUE(RunUntil([&] { return window_->Slot(1).connected == 1; }));
  CQuenloUSBDevice* keyboard = Entry(kKeyboardEntry)->Device();
  EXPECT_EQ(window_->CurrentDevice(), keyboard);
  EXPECT_TRUE(keyboard->Channel().IsOpen());
  EXPECT_FALSE(keyboard->Channel().ReceiverMode());
  EXPECT_EQ(keyboard->GetTypeCode(), kKeyboardByCable);
  // The consumer collection went to the same device object.
  EXPECT_TRUE(RunUntil([&] { return keyboard->SyncThreadRunning(devices::NotificationInterface::Cable); }));
  EXPECT_FALSE(NoDeviceShown());
  EXPECT_EQ(SelectedTab("device_switch"), Entry(kKeyboardEntry)->GetBindTabIndex());
}

TEST_F(DeviceRegistry, ReceiverOnlyShowsOnceTheLinkIsReportedUp) {
  std::string error;
  bus_ = sim::InstallSimulation("keyboard,keyboard-receiver", &error);
  ASSERT_NE(bus_, nullptr) << error;
  bus_->Unplug(Plugged(0));  // the cable
  DebugCapture capture;
  Open();
  ASSERT_TRUE(RunUntil([&] { return window_->Slot(2).connected == 1; }));
  RunUntil([&] { return !window_->Entries().empty() && Entry(kKeyboardEntry)->Device()->Channel().IsOpen(); });
  CQuenloUSBDevice* keyboard = Entry(kKeyboardEntry)->Device();
  EXPECT_TRUE(keyboard->Channel().IsOpen());
  EXPECT_TRUE(keyboard->IsWireless());
  EXPECT_TRUE(keyboard->Channel().ReceiverMode());
  EXPECT_FALSE(Shown(kKeyboardEntry));  // not until the start-up check
  ASSERT_TRUE(RunUntil([&] { return Selected(kKeyboardEntry); }));
}

TEST_F(DeviceRegistry, CablePluggedWhileOnTheReceiverTakesOverAndHandsBack) {
  std::string error;
  bus_ = sim::InstallSimulation("keyboard,keyboard-receiver", &error);
  ASSERT_NE(bus_, nullptr) << error;
  const sim::DeviceId cableId = Plugged(0);
  auto cable = bus_->Device(cableId);
  bus_->Unplug(cableId);
  Open();
  ASSERT_TRUE(RunUntil([&] { return Selected(kKeyboardEntry); }));
  CQuenloUSBDevice* keyboard = Entry(kKeyboardEntry)->Device();
  ASSERT_TRUE(keyboard->IsWireless());

  const sim::DeviceId again = bus_->Plug(cable);
  ASSERT_TRUE(RunUntil([&] { return !keyboard->IsWireless(); }));
  EXPECT_FALSE(keyboard->Channel().ReceiverMode());
  EXPECT_TRUE(keyboard->Channel().IsOpen());
  EXPECT_TRUE(Shown(kKeyboardEntry));

  bus_->Unplug(again);
  ASSERT_TRUE(RunUntil([&] { return keyboard->IsWireless(); }));
  EXPECT_TRUE(keyboard->Channel().ReceiverMode());
  EXPECT_TRUE(keyboard->Channel().IsOpen());
  EXPECT_TRUE(Shown(kKeyboardEntry));
}

TEST_F(DeviceRegistry, UnpluggingTheSelectedDeviceSelectsAnotherThenShowsTheNotice) {
  Start("keyboard,mouse");
  ASSERT_TRUE(RunUntil([&] { return Shown(kKeyboardEntry) && Shown(kMouseEntry); }));
  const int selected = Selected(kKeyboardEntry) ? kKeyboardEntry : kMouseEntry;
  const int other = selected == kKeyboardEntry ? kMouseEntry : kKeyboardEntry;
  const sim::DeviceId selectedId = selected == kKeyboardEntry ? Plugged(0) : Plugged(1);
  const sim::DeviceId otherId = selected == kKeyboardEntry ? Plugged(1) : Plugged(0);

  bus_->Unplug(selectedId);
  ASSERT_TRUE(RunUntil([&] { return !Shown(selected); }));
  EXPECT_TRUE(Selected(other));
  EXPECT_EQ(window_->CurrentDevice(), Entry(other)->Device());
  EXPECT_FALSE(NoDeviceShown());

  bus_->Unplug(otherId);
  ASSERT_TRUE(RunUntil([&] { return !Shown(other); }));
  EXPECT_TRUE(NoDeviceShown());
  EXPECT_EQ(SelectedTab("device_switch"), 0);
  EXPECT_EQ(SelectedTab("device_power_switch"), 0);
}

TEST_F(DeviceRegistry, FirstHeadsetIsAppendedAfterThePlaceholders) {
  Start("headset");
  ASSERT_TRUE(RunUntil([&] { return Shown(kHeadsetEntry); }));
  ASSERT_EQ(window_->Entries().size(), 4u);
  EXPECT_EQ(Entry(kHeadsetEntry)->Device()->GetModelIndex(), kHeadsetEntry);
  EXPECT_EQ(window_->Headsets().size(), 1u);
  EXPECT_TRUE(Selected(kHeadsetEntry));
}

TEST_F(DeviceRegistry, DeviceMessagesWaitWhileTheSystemSleeps) {
  Start("");
  ASSERT_TRUE(RunUntil([&] { return window_->IsWindowVisible(); }));
  window_->SendMessage(kWmPowerBroadcast, kPowerSuspend, 0);
  EXPECT_FALSE(window_->IsSystemAwake());
  // An arrival told to a sleeping window changes nothing.
  window_->SendMessage(devices::kUwmDeviceLink, kMouseEntry, 1);
  EXPECT_FALSE(Shown(kMouseEntry));
  window_->SendMessage(kWmPowerBroadcast, kPowerResume, 0);
  EXPECT_TRUE(window_->IsSystemAwake());
  window_->SendMessage(devices::kUwmDeviceLink, kMouseEntry, 1);
  EXPECT_TRUE(Shown(kMouseEntry));
}

TEST_F(DeviceRegistry, ClosingStopsEveryWorkerWithinItsTime) {
  Start("keyboard,mouse,pad,headset");
  ASSERT_TRUE(RunUntil([&] { return Shown(kHeadsetEntry) && Shown(kPadEntry); }));
  DebugCapture capture;
  const auto start = Clock::now();
  window_->StopWorkers();
  EXPECT_LT(Clock::now() - start, 1500ms);
  EXPECT_TRUE(capture.Contains("抓取设备线程设定退出"));
  EXPECT_TRUE(capture.Contains("AudioDaemonThreadPrc stop"));
  EXPECT_TRUE(capture.Contains("同步灯光线程设定退出"));
  const auto lines = capture.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "所有对象处于激发状态\n"), 3);
}

}  // namespace
}  // namespace halvorn::app
