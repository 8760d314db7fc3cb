// The main window's device registry against devices plugged into and
// pulled out of the simulated bus while the window runs.
#include <algorithm>

#include "app/main_window_fixture.h"
#include "devices/base/device_messages.h"
#include "platform/debug_output.h"
#include "sim/peripheral_device.h"

namespace halvorn::app::test {
namespace {

using DeviceRegistry = MainWindowTest;

// With an empty bus the window still holds the three placeholder entries. It shows none of them
// and logs the line with that prefix exactly once.
TEST_F(DeviceRegistry, WithoutDevicesThePlaceholdersStayHiddenAndTheWindowIsRaisedOnce) {
  // Created before Start so that the start-up log lines are captured.
  DebugCapture capture;
  Start("");
  ASSERT_EQ(window_->Entries().size(), 3u);
  // Hidden right after initialisation, raised once the first look is done.
  ASSERT_TRUE(RunUntil([&] { return window_->IsWindowVisible(); }));
  // Gives a late show of a placeholder time to happen before the checks.
  RunFor(300ms);
  for (int entry : {kMouseEntry, kKeyboardEntry, kPadEntry}) EXPECT_FALSE(Shown(entry));
  EXPECT_TRUE(NoDeviceShown());
  const auto lines = capture.Lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("软件标示 "); }),
            1);
}

// A cable keyboard fills slot 0, with a path, and then slot 1. Both lead to the one entry's
// device, which becomes current and drives the device switch tab.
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

// Only the receiver stays plugged. Its keyboard is opened in receiver mode, but the entry stays
// hidden until the link is reported up.
TEST_F(DeviceRegistry, ReceiverOnlyShowsOnceTheLinkIsReportedUp) {
  std::string error;
  bus_ = sim::InstallSimulation("keyboard,keyboard-receiver", &error);
  ASSERT_NE(bus_, nullptr) << error;
  // Plugged(0) is the cable keyboard, first in the simulation list, and it is removed before the
  // window opens.
  bus_->Unplug(Plugged(0));  // the cable
  DebugCapture capture;
  Open();
  ASSERT_TRUE(RunUntil([&] { return window_->Slot(2).connected == 1; }));
  // Not asserted; the expectations below report what this wait did not reach.
  RunUntil([&] { return !window_->Entries().empty() && Entry(kKeyboardEntry)->Device()->Channel().IsOpen(); });
  CQuenloUSBDevice* keyboard = Entry(kKeyboardEntry)->Device();
  EXPECT_TRUE(keyboard->Channel().IsOpen());
  EXPECT_TRUE(keyboard->IsWireless());
  EXPECT_TRUE(keyboard->Channel().ReceiverMode());
  EXPECT_FALSE(Shown(kKeyboardEntry));  // not until the start-up check
  ASSERT_TRUE(RunUntil([&] { return Selected(kKeyboardEntry); }));
}

// The same device object moves to the cable when the cable is plugged in and back to the receiver
// when it is pulled out. Its channel stays open and its entry stays shown throughout.
TEST_F(DeviceRegistry, CablePluggedWhileOnTheReceiverTakesOverAndHandsBack) {
  std::string error;
  bus_ = sim::InstallSimulation("keyboard,keyboard-receiver", &error);
  ASSERT_NE(bus_, nullptr) << error;
  const sim::DeviceId cableId = Plugged(0);
  // Keeps the simulated cable so the same device can be plugged in again later.
  auto cable = bus_->Device(cableId);
  bus_->Unplug(cableId);
  Open();
  ASSERT_TRUE(RunUntil([&] { return Selected(kKeyboardEntry); }));
  CQuenloUSBDevice* keyboard = Entry(kKeyboardEntry)->Device();
  ASSERT_TRUE(keyboard->IsWireless());

  // Plugging in again gives a new id, which the later unplug must use.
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

// Which entry is selected first is not fixed. The test derives selected and other, and their bus
// ids, from it; Plugged(0) is the keyboard and Plugged(1) the mouse, in list order.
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

  // With the last device gone the no-device notice shows and both switches go back to tab 0.
  bus_->Unplug(otherId);
  ASSERT_TRUE(RunUntil([&] { return !Shown(other); }));
  EXPECT_TRUE(NoDeviceShown());
  EXPECT_EQ(SelectedTab("device_switch"), 0);
  EXPECT_EQ(SelectedTab("device_power_switch"), 0);
}

// A power index of -1 hides the power area. Switching to the keyboard shows the area again on the
// keyboard's power tab.
TEST_F(DeviceRegistry, EntryWithoutPowerIndicatorHidesThePowerArea) {
  Start("keyboard,mouse");
  ASSERT_TRUE(RunUntil([&] { return Shown(kKeyboardEntry) && Shown(kMouseEntry); }));
  dui::CControlUI* powerArea = window_->Manager().FindControl("device_power_switch");
  Entry(kMouseEntry)->SetPowerIndexValue(-1);
  window_->ShowDeviceOption(kMouseEntry, true, true);
  EXPECT_FALSE(powerArea->IsVisible());
  window_->ShowDeviceOption(kKeyboardEntry, true, true);
  EXPECT_TRUE(powerArea->IsVisible());
  EXPECT_EQ(SelectedTab("device_power_switch"), Entry(kKeyboardEntry)->GetPowerIndex());
}

// A headset is not one of the three placeholders. The first headset adds a fourth entry whose
// model index equals kHeadsetEntry.
TEST_F(DeviceRegistry, FirstHeadsetIsAppendedAfterThePlaceholders) {
  Start("headset");
  ASSERT_TRUE(RunUntil([&] { return Shown(kHeadsetEntry); }));
  ASSERT_EQ(window_->Entries().size(), 4u);
  EXPECT_EQ(Entry(kHeadsetEntry)->Device()->GetModelIndex(), kHeadsetEntry);
  EXPECT_EQ(window_->Headsets().size(), 1u);
  EXPECT_TRUE(Selected(kHeadsetEntry));
}

// Names are read from each entry's "device_select_name" control.
TEST_F(DeviceRegistry, EntriesAreNamedByProductInTheUsersLanguage) {
  Start("keyboard,mouse,pad,headset");
  ASSERT_TRUE(RunUntil([&] { return Shown(kHeadsetEntry) && Shown(kPadEntry); }));
  auto name = [&](int entry) {
    return Entry(entry)->FindControl([](dui::CControlUI* c) { return c->GetName() == "device_select_name"; })->GetText();
  };
  const std::pair<int, const char*> english[] = {
      {kMouseEntry, "Mouse"}, {kKeyboardEntry, "Keyboard"}, {kPadEntry, "Hard mouse pad"}, {kHeadsetEntry, "Headset"}};
  for (const auto& [entry, text] : english) EXPECT_EQ(name(entry), text) << entry;

  dui::CResourceManager& resources = dui::CResourceManager::GetInstance();
  // Loading another language after start relabels the entries that already exist.
  resources.SetLanguage("lang/zh_CN.xml");
  ASSERT_TRUE(resources.LoadLanguage());
  EXPECT_EQ(name(kKeyboardEntry), "键盘");
  EXPECT_EQ(name(kHeadsetEntry), "耳机");
}

// While suspended, a device-link message does not show the entry. The same message sent after
// resume does.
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

// Bus changes during sleep reach the slots but not the entries. On resume both are applied: the
// mouse returns, opened and selected, and the keyboard is hidden with its channel closed.
TEST_F(DeviceRegistry, DevicesPluggedOrPulledDuringSleepAreHandledOnWakeUp) {
  Start("keyboard,mouse");
  ASSERT_TRUE(RunUntil([&] { return Shown(kKeyboardEntry) && Shown(kMouseEntry); }));
  const sim::DeviceId keyboardId = Plugged(0);
  const sim::DeviceId mouseId = Plugged(1);
  auto mouse = bus_->Device(mouseId);
  bus_->Unplug(mouseId);
  ASSERT_TRUE(RunUntil([&] { return !Shown(kMouseEntry); }));

  window_->SendMessage(kWmPowerBroadcast, kPowerSuspend, 0);
  bus_->Plug(mouse);
  bus_->Unplug(keyboardId);
  // The capture thread has told both changes; the sleeping window waits.
  ASSERT_TRUE(RunUntil([&] { return window_->Slot(4).connected == 1 && window_->Slot(0).connected == 0; }));
  // Gives a sleeping window time to act wrongly, so the unchanged entries below prove that it
  // waited.
  RunFor(200ms);
  EXPECT_TRUE(Shown(kKeyboardEntry));
  EXPECT_FALSE(Shown(kMouseEntry));

  window_->SendMessage(kWmPowerBroadcast, kPowerResume, 0);
  ASSERT_TRUE(RunUntil([&] { return Shown(kMouseEntry) && !Shown(kKeyboardEntry); }));
  EXPECT_TRUE(Entry(kMouseEntry)->Device()->Channel().IsOpen());
  EXPECT_FALSE(Entry(kKeyboardEntry)->Device()->Channel().IsOpen());
  EXPECT_TRUE(Selected(kMouseEntry));
}

// StopWorkers must return within 1.5 s and log the stop lines of the three workers.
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
  // Matched whole, newline included; the line must appear exactly three times.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "所有对象处于激发状态\n"), 3);
}

}  // namespace
}  // namespace halvorn::app::test
