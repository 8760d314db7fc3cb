// The device base class: the page's key and LED buttons, which
// notifications it passes on, the function panel's pages, and the preview
// against the simulated keyboard.
#include "devices/base/quenlo_usb_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "devices/lighting/led_record.h"
#include "devices/controls/select_panel.h"
#include "platform/debug_output.h"
#include "platform/tick_clock.h"
#include "sim/peripheral_device.h"
#include "sim/simulation.h"
#include "support/sim_interfaces.h"
#include "support/ui_driver.h"
#include "transport/supported_interfaces.h"
#include "ui/paint_manager.h"

namespace halvorn::devices {
namespace {

// Creates a key button with the given name and user data, adds it to parent and returns it so a
// test can compare it with what the device maps; a failed Add is reported but the pointer is still
// returned.
CDeviceKeyButtonUI* AddButton(dui::CContainerUI& parent, std::string name, std::string userData) {
  auto* button = new CDeviceKeyButtonUI;
  button->SetName(std::move(name));
  button->SetUserData(std::move(userData));
  EXPECT_TRUE(parent.Add(button));
  return button;
}

// Records what a device passes on.
struct Handler : dui::CNotifyPump {
  // Logs each notification as "name:type" and returns true so it counts as handled.
  bool HandleNotify(dui::TNotifyUI& msg) override {
    seen.push_back(msg.sender->GetName() + ":" + msg.type);
    return true;
  }
  // Routes the pump entry point to HandleNotify, so either path lands in seen.
  bool NotifyPump(dui::TNotifyUI& msg) override { return HandleNotify(msg); }
  std::vector<std::string> seen;
};

// Key buttons map by a "key_" name and LED buttons by "light_" user data, both matched without
// regard to case, and only for indexes below the key and LED counts.
TEST(DevicePage, ButtonsMapByNameAndUserDataWithinTheCounts) {
  CQuenloUSBDevice device;
  device.SetPageLayoutName("keyboard.xml");
  device.SetKeyCount(100);
  device.SetLedCount(104);
  auto* panel = new CSelectPanelUI;
  ASSERT_TRUE(device.Add(panel));
  // Key 3 is inside the key count but LED 200 is past 104, so this button maps as a key only.
  CDeviceKeyButtonUI* big = AddButton(*panel, "key_3", "light_200");
  CDeviceKeyButtonUI* upper = AddButton(*panel, "KEY_99", "Light_103");
  // Index 100 and LED 104 equal the counts, so neither maps.
  CDeviceKeyButtonUI* past = AddButton(*panel, "key_100", "light_104");
  // A trailing letter or a negative number leaves the button unmapped.
  CDeviceKeyButtonUI* odd = AddButton(*panel, "key_5x", "light_-1");
  auto* plain = new dui::CButtonUI;  // not a key button: ignored
  plain->SetName("key_7");
  ASSERT_TRUE(panel->Add(plain));

  // Initialize finds the select panel among the device's children and builds both lookups from its
  // buttons.
  device.Initialize();
  EXPECT_EQ(device.GetSelectPanel(), panel);
  EXPECT_EQ(device.KeyButton(3), big);
  EXPECT_EQ(device.KeyButton(99), upper);
  EXPECT_EQ(device.LedButton(103), upper);
  EXPECT_EQ(device.KeyButton(7), nullptr);
  EXPECT_EQ(device.KeyButton(5), nullptr);
  EXPECT_EQ(device.LedButton(200), nullptr);
  // A button mapped to an LED is painted white at full level during Initialize, while buttons
  // without an LED keep the default colour.
  EXPECT_EQ(upper->GetLightColour(), 0xFFFFFFu);
  EXPECT_EQ(upper->GetLightLevel(), 255);
  for (CDeviceKeyButtonUI* unlit : {big, past, odd}) {
    EXPECT_EQ(unlit->GetLightColour(), CDeviceKeyButtonUI::kDefaultLightColour) << unlit->GetName();
  }

  // Without a page layout the device has no buttons at all.
  device.SetPageLayoutName("");
  device.Initialize();
  // Clearing the layout name and initializing again drops both counts to zero, so every LED
  // position becomes invalid and reads as 0.
  EXPECT_EQ(device.GetKeyCount(), 0);
  EXPECT_EQ(device.GetLedCount(), 0);
  EXPECT_EQ(device.GetLedColour(0), 0u);
}

// A select panel one level down is not found, so neither lookup gets any entries.
TEST(DevicePage, PageWithoutSelectPanelLeavesTheListsEmpty) {
  CQuenloUSBDevice device;
  device.SetPageLayoutName("keyboard.xml");
  device.SetKeyCount(10);
  device.SetLedCount(10);
  auto* nested = new dui::CVerticalLayoutUI;  // the panel must be a direct child
  ASSERT_TRUE(device.Add(nested));
  auto* panel = new CSelectPanelUI;
  ASSERT_TRUE(nested->Add(panel));
  AddButton(*panel, "key_1", "light_1");
  device.Initialize();
  EXPECT_EQ(device.GetSelectPanel(), nullptr);
  EXPECT_EQ(device.KeyButton(1), nullptr);
  EXPECT_EQ(device.LedButton(1), nullptr);
}

TEST(DevicePage, LedCountClearsRecordsAndInvalidPositionsAreIgnored) {
  CQuenloUSBDevice device;
  device.SetLedCount(4);
  // Positions 4 and -1 lie outside the count of 4, so these writes are dropped and reads of them
  // return 0.
  device.SetLedColour(3, 0xFF0000FF);
  device.SetLedColour(4, 0xFF0000FF);
  device.SetLedColour(-1, 0xFF0000FF);
  EXPECT_EQ(device.GetLedColour(3), 0xFF0000FFu);
  EXPECT_EQ(device.GetLedColour(4), 0u);
  EXPECT_EQ(device.GetLedColour(-1), 0u);
  device.SetLedCount(4);  // the same count clears too
  EXPECT_EQ(device.GetLedColour(3), 0u);
  device.SetLedColour(3, 0xFF0000FF);
  // Growing the count clears the records as well.
  device.SetLedCount(5);
  EXPECT_EQ(device.GetLedColour(3), 0u);
  // Counts above kMaxLedPositions are clamped to it.
  device.SetLedCount(1000);
  EXPECT_EQ(device.GetLedCount(), static_cast<int>(kMaxLedPositions));
}

// Only a named control inside this device's own page reaches the handler; the same name on a
// sibling device, a control outside both pages, and the unnamed device itself are all filtered
// out.
TEST(DevicePage, PassesOnOnlyNotificationsFromItsOwnPage) {
  MessageQueue queue;
  dui::CPaintManagerUI manager;
  // Gives the paint manager a window so notifications can be sent through it.
  dui::test::CreateManagedWindow(queue, manager);
  auto* root = new dui::CHorizontalLayoutUI;
  auto* mine = new CQuenloUSBDevice;
  auto* other = new CQuenloUSBDevice;
  ASSERT_TRUE(root->Add(mine));
  ASSERT_TRUE(root->Add(other));
  auto* own = new dui::CButtonUI;
  own->SetName("device_save_btn");
  ASSERT_TRUE(mine->Add(own));
  auto* twin = new dui::CButtonUI;  // same name on another device's page
  twin->SetName("device_save_btn");
  ASSERT_TRUE(other->Add(twin));
  auto* outside = new dui::CButtonUI;
  outside->SetName("main_close_btn");
  ASSERT_TRUE(root->Add(outside));
  manager.AttachDialog(root);
  mine->SetFolderName("keyboard");
  Handler handler;
  // Registers the handler under the name "page"; the device forwards the notifications it passes
  // on to it.
  mine->AddVirtualWnd("page", &handler);
  // The device receives every notification the manager sends and decides which ones to pass on.
  manager.AddNotifier(mine);

  // Captures the debug output written while the notifications are handled.
  DebugCapture debug;
  manager.SendNotify(own, "click");
  manager.SendNotify(twin, "click");
  manager.SendNotify(outside, "click");
  manager.SendNotify(mine, "click");  // unnamed: not found by name
  EXPECT_EQ(handler.seen, std::vector<std::string>{"device_save_btn:click"});
  // One line for the one notification passed on.
  EXPECT_EQ(debug.Lines(), std::vector<std::string>{"测试成功   、n"});
  // Unregisters the device before the manager and the handler go out of scope.
  manager.RemoveNotifier(mine);
}

// A device page with both function panels of four pages each.
struct FunctionPanels {
  // Builds both tab layouts with four empty pages each and adds them directly to the device, where
  // ShowFunctionPanel looks them up by name.
  FunctionPanels() {
    for (auto [panel, name] : {std::pair{&function, "device_function_switch"},
                                std::pair{&keyFunction, "device_key_function_switch"}}) {
      *panel = new dui::CTabLayoutUI;
      (*panel)->SetName(name);
      for (int i = 0; i < 4; ++i) (*panel)->Add(new dui::CControlUI);
      EXPECT_TRUE(device.Add(*panel));
    }
  }
  CQuenloUSBDevice device;
  dui::CTabLayoutUI* function = nullptr;
  dui::CTabLayoutUI* keyFunction = nullptr;
};

TEST(DeviceFunctionPanel, KeyFunctionTypeSelectsItsPage) {
  // A new device reports function panel type 1 before anything is shown.
  EXPECT_EQ(CQuenloUSBDevice().FunctionPanelType(), 1);
  struct Case {
    int type;
    uint32_t typeCode;
    int page;
  };
  // With the codes listed, types 2, 3, 6 and 8 select page 1 and types 5 and 7 page 2; type 4
  // picks page 3 for keyboard and mouse by cable but page 2 for the mouse pad and headset; type 9
  // falls back to page 0.
  const Case cases[] = {{2, kKeyboardByCable, 1}, {3, kHeadset, 1},   {6, kMousePad, 1},
                        {8, kMouseByCable, 1},    {5, kMousePad, 2},  {7, kKeyboardByCable, 2},
                        {4, kKeyboardByCable, 3}, {4, kMouseByCable, 3}, {4, kMousePad, 2},
                        {4, kHeadset, 2},         {9, kKeyboardByCable, 0}};
  for (const Case& c : cases) {
    FunctionPanels page;
    page.device.SetTypeCode(c.typeCode);
    // Page 2 on the key-function panel shows whether ShowFunctionPanel reset it.
    page.keyFunction->SelectItem(2);
    page.device.ShowFunctionPanel(c.type);
    EXPECT_EQ(page.device.FunctionPanelType(), c.type);
    EXPECT_EQ(page.function->GetCurSel(), c.page) << "type " << c.type << " code " << c.typeCode;
    // Only the default page resets the key-function panel too.
    EXPECT_EQ(page.keyFunction->GetCurSel(), c.page == 0 ? 0 : 2) << "type " << c.type;
  }
}

// With only the main panel present, holding two pages, ShowFunctionPanel(2) leaves it on page 0
// but still stores the type.
TEST(DeviceFunctionPanel, MissingPanelSelectsNothingButRemembersTheType) {
  CQuenloUSBDevice device;
  auto* function = new dui::CTabLayoutUI;
  function->SetName("device_function_switch");
  function->Add(new dui::CControlUI);
  function->Add(new dui::CControlUI);
  ASSERT_TRUE(device.Add(function));
  device.ShowFunctionPanel(2);
  EXPECT_EQ(function->GetCurSel(), 0);
  EXPECT_EQ(device.FunctionPanelType(), 2);
}

// A keyboard on the simulated bus (by cable and through its receiver), its
// command channel open by cable in the device.
class DevicePreview : public ::testing::Test {
 protected:
  // Installs a simulated keyboard and its receiver, opens the keyboard's command interface by
  // cable, reads the device information through it, then builds a page with a visible button on
  // LED 0 and a hidden one on LED 1.
  DevicePreview() {
    std::string error;
    bus_ = sim::InstallSimulation("keyboard,keyboard-receiver", &error);
    EXPECT_NE(bus_, nullptr) << error;
    hid::SetActiveHidBackend(nullptr);
    device_ = std::make_unique<CQuenloUSBDevice>(bus_);
    CommandChannel& channel = device_->Channel();
    EXPECT_TRUE(channel.CableInterface().Open(CommandInterfacePath(kKeyboardByCable), true, true, true, false));
    channel.SetTransportMode(kTransportCable);
    channel.SetOpen(true);
    DeviceInformation information;
    // Byte 5 of this information holds the number of key positions the keyboard reports, which
    // sets the frame length by cable.
    EXPECT_EQ(ReadDeviceInformation(channel, information), kResultSuccess);
    device_->SetInformation(information);

    device_->SetPageLayoutName("keyboard.xml");
    device_->SetLedCount(104);
    auto* panel = new CSelectPanelUI;
    EXPECT_TRUE(device_->Add(panel));
    shown_ = AddButton(*panel, "key_0", "light_0");
    hidden_ = AddButton(*panel, "key_1", "light_1");
    hidden_->SetVisible(false);
    // Initialize maps both buttons and paints them white at full level, which the hidden button
    // then keeps.
    device_->Initialize();
  }

  std::string CommandInterfacePath(uint8_t deviceType) {
    return test::SimInterfacePath(bus_, kCommandInterface, deviceType);
  }
  // The keyboard side of the bus, whose counters and last frame show what the device sent.
  sim::Firmware& Keyboard() const { return sim::FindPeripheral(*bus_, 1)->Device(); }
  // Selecting the streaming light mode makes PaintPreview send a colour frame to the keyboard as
  // well as painting the buttons.
  void Stream() {
    profiles::LightInfoRecord light;
    light.selectItem = kStreamingLightMode;
    device_->SetLightRecord(light);
  }

  std::shared_ptr<sim::SimulatedHidBus> bus_;
  std::unique_ptr<CQuenloUSBDevice> device_;
  CDeviceKeyButtonUI* shown_ = nullptr;
  CDeviceKeyButtonUI* hidden_ = nullptr;
};

// PaintPreview paints visible buttons only, each with its record's colour (red in the low byte),
// its level, and the light shown.
TEST_F(DevicePreview, ButtonsTakeTheRecordsColourRedInTheLowByte) {
  device_->SetLedColour(0, LedRecord(0x11, 0x22, 0x33, 0x80));
  device_->SetLedColour(1, LedRecord(0x44, 0x55, 0x66, 0x90));
  device_->PaintPreview();
  EXPECT_EQ(shown_->GetLightColour(), 0x332211u);
  EXPECT_EQ(shown_->GetLightLevel(), 0x80);
  EXPECT_TRUE(shown_->IsLightShown());
  EXPECT_EQ(hidden_->GetLightColour(), 0xFFFFFFu);  // hidden: left alone
  EXPECT_EQ(Keyboard().Counters().frames, 0u);        // not streaming

  // Without lighting control nothing changes.
  device_->SetLightingControl(false);
  device_->SetLedColour(0, LedRecord(0xFF, 0, 0, 0xFF));
  Stream();
  device_->PaintPreview();
  EXPECT_EQ(shown_->GetLightColour(), 0x332211u);
  EXPECT_EQ(Keyboard().Counters().frames, 0u);
}

// Position 0 is 0xFF, 0x80, 0x00 at level 0xFF, giving 255×255/256 = 0xFE and 128×255/256 = 0x7F;
// position 103's blue 0xFF at level 0x80 gives 0x7F.
TEST_F(DevicePreview, StreamingModeSendsOneFrameOfTheDevicesKeyPositionsByCable) {
  device_->SetLedColour(0, LedRecord(0xFF, 0x80, 0x00, 0xFF));
  device_->SetLedColour(103, LedRecord(0x00, 0x00, 0xFF, 0x80));
  Stream();
  device_->PaintPreview();
  EXPECT_EQ(Keyboard().Counters().frames, 1u);
  const std::vector<uint8_t> frame = Keyboard().LastFrame();
  // 3 bytes for each of the 126 key positions the keyboard reports.
  ASSERT_EQ(frame.size(), 3u * 126);
  EXPECT_EQ(frame[0], 0xFE);
  EXPECT_EQ(frame[1], 0x7F);
  EXPECT_EQ(frame[2], 0x00);
  EXPECT_EQ(frame[3 * 103 + 2], 0x7F);
  EXPECT_EQ(frame[3 * 104], 0x00);  // past the page's LEDs: dark
}

// The frame holds the device's key positions by cable and the page's LEDs
// through the receiver, and never more than the 170 positions of the buffer.
// (The simulated keyboard counts a frame once its own 126 positions arrived.)
TEST_F(DevicePreview, FrameLengthFollowsTheConnectionAndStaysWithinTheBuffer) {
  struct Case {
    bool receiver;
    uint8_t keyPositions;  // information byte 5
    int pageLeds;
    size_t frameBytes;
  };
  // By cable the frame covers the key positions in byte 5, capped at 170 (126 stays 126, 250
  // becomes 170); through the receiver it covers the page's 140 LEDs whatever byte 5 says.
  const Case cases[] = {{false, 126, 104, 3 * 126}, {false, 250, 104, 3 * 170}, {true, 250, 140, 3 * 140}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "receiver " << c.receiver << ", byte 5 = " << int(c.keyPositions));
    CommandChannel& channel = device_->Channel();
    // The receiver case is the last one, so switching the transport here does not affect the cable
    // cases.
    if (c.receiver) {
      ASSERT_TRUE(channel.ReceiverInterface().Open(CommandInterfacePath(kKeyboardByReceiver), true, true, true,
                                                   false));
      channel.SetTransportMode(kTransportReceiver);
    }
    device_->SetLedCount(c.pageLeds);
    DeviceInformation information = device_->Information();
    // Only byte 5 changes; the rest of the information read in the fixture is kept.
    information.bytes[5] = c.keyPositions;
    device_->SetInformation(information);
    Stream();
    // Frames are counted relative to the earlier cases, which ran on the same device.
    const uint64_t before = Keyboard().Counters().frames;
    device_->PaintPreview();
    EXPECT_EQ(Keyboard().Counters().frames, before + 1);
    EXPECT_EQ(Keyboard().LastFrame().size(), c.frameBytes);
  }
}

// After a failed send PaintPreview waits 200 ms on the manual tick clock, so real time passing
// does not end the wait; only advancing the clock does.
TEST_F(DevicePreview, FailedFrameWaits200MsOnTheTickClock) {
  ScopedManualClock clock(5000);
  Stream();
  sim::SimFaults faults;
  // Enough write failures that every send in this test fails.
  faults.failWrites = 1000;
  bus_->SetFaults(1, faults);

  std::atomic<bool> done{false};
  std::thread preview([&] {
    device_->PaintPreview();
    done = true;
  });
  // The failing send is quick; the preview then waits on the clock alone.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(done);
  // At 199 ms the wait must still hold.
  clock.Advance(199);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done);
  clock.Advance(1);
  for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(done) << "still waiting 200 ms after the failed frame";
  // If the wait never ended, jumps the clock far ahead so join does not hang.
  if (!done) clock.Advance(1000000);
  preview.join();
  // No frame arrived, since every write failed.
  EXPECT_EQ(Keyboard().Counters().frames, 0u);

  // Shutting down ends the wait at once.
  done = false;
  std::thread again([&] {
    device_->PaintPreview();
    done = true;
  });
  // AbortWaits lets the second preview, whose send also fails, return without the clock moving.
  device_->AbortWaits();
  again.join();
  EXPECT_TRUE(done);
}

}  // namespace
}  // namespace halvorn::devices
