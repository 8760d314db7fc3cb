// The keyboard's page in the running main window: what the user changes on
// its System panel reaches the profile and the keyboard, and a profile the
// keyboard's own keys switch to is the one the page shows and changes.
#include "app/keyboard_window_fixture.h"
#include "profiles/json_file.h"
#include "sim/peripheral_device.h"
#include "support/sim_interfaces.h"
#include "support/ui_driver.h"
#include "transport/device_commands.h"
#include "ui/label.h"
#include "ui/option.h"

namespace halvorn::app::test {
namespace {

class KeyboardRoutes : public KeyboardWindowTest {
 protected:
  uint8_t BlockByte(int profile, size_t byte) const { return Firmware().Memory().settings.at(profile * 33 + byte); }
  Json::Value StoredSystem() const {
    return profiles::ReadJsonFile(keyboard_->Profile().GetProfilePath())["Device"][0]["SystemStages"];
  }
  // The System tab, as the user opens it.
  void OpenSystemPanel(dui::test::UiDriver& driver) {
    ASSERT_TRUE(driver.Click("system_Op_tab"));
    ASSERT_TRUE(RunUntil([&] { return window_->Manager().FindControl("repeat_rate_slider")->IsReallyVisible(); }));
    window_->Manager().UpdateLayout();
  }
  bool IsChecked(const char* name) {
    auto* option = dynamic_cast<dui::COptionUI*>(window_->Manager().FindControl(name));
    return option && option->IsSelected();
  }
};

TEST_F(KeyboardRoutes, SystemPanelChoicesAreKeptAndWrittenToTheKeyboard) {
  ASSERT_NO_FATAL_FAILURE(StartKeyboard());
  dui::test::UiDriver driver(window_->Manager(), keyboard_);
  ASSERT_NO_FATAL_FAILURE(OpenSystemPanel(driver));

  struct Case {
    const char* control;
    const char* key;  // in the profile's "SystemStages"
    int stored;
    size_t byte;  // of the settings block, 0: not in the block
    uint8_t written;
  };
  const Case cases[] = {
      {"polling_rate_option_2", "PollingRate", 2, 22, 2},
      {"winlockflag_option", "WinFlag", 1, 21, 1},
      {"wflag_option", "WFlag", 1, 19, 1},
      {"6flag_option", "Key6Flag", 1, 20, 1},
      {"winlockflag_option", "WinFlag", 0, 21, 0},
      {"repeat_delay_check_3", "RepeatDelay", 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    ASSERT_TRUE(driver.Click(c.control));
    RunFor(20ms);  // the click's notifications
    EXPECT_EQ(StoredSystem()[c.key].asInt(), c.stored);
    if (c.byte != 0) {
      EXPECT_EQ(BlockByte(0, c.byte), c.written);
    }
  }
  EXPECT_TRUE(driver.Find<dui::CLabelUI>("repeat_delay_time_label1")->GetText().ends_with("1000ms"));
  ASSERT_TRUE(driver.DragSlider("repeat_rate_slider", 20));
  RunFor(20ms);
  EXPECT_EQ(StoredSystem()["Repeat"].asInt(), 20);
  EXPECT_EQ(keyboard_->GetSystemStages().repeat, 20);
  EXPECT_FALSE(Firmware().Counters().transferOpen);
}

TEST_F(KeyboardRoutes, AProfileSwitchedOnTheKeyboardIsReadAndChangedThere) {
  ASSERT_NO_FATAL_FAILURE(StartKeyboard());
  ASSERT_EQ(keyboard_->OnboardProfile(), 0);
  // On-board profile 2 has its Windows key locked.
  const uint8_t locked = 1;
  ASSERT_EQ(WriteSettingsMemory(keyboard_->Channel(), &locked, 1, 2 * 33 + 21), kResultSuccess);
  const std::vector<uint8_t> profile0 = [&] {
    const auto settings = Firmware().Memory().settings;
    return std::vector<uint8_t>(settings.begin() + 1, settings.begin() + 33);
  }();

  ASSERT_TRUE(Firmware().SwitchOnboardProfile(2));  // the keyboard's own keys; it says so
  ASSERT_TRUE(RunUntil([&] { return keyboard_->OnboardProfile() == 2; }));
  ASSERT_TRUE(RunUntil([&] { return IsChecked("winlockflag_option"); }));

  dui::test::UiDriver driver(window_->Manager(), keyboard_);
  ASSERT_NO_FATAL_FAILURE(OpenSystemPanel(driver));
  ASSERT_TRUE(driver.Click("wflag_option"));
  RunFor(20ms);
  EXPECT_EQ(BlockByte(2, 19), 1);
  const auto settings = Firmware().Memory().settings;
  EXPECT_EQ(std::vector<uint8_t>(settings.begin() + 1, settings.begin() + 33), profile0);
  EXPECT_EQ(settings[0], 2);  // still the keyboard's choice
}

TEST_F(KeyboardRoutes, AKeyboardThatCannotBeReadSaysWhyAndIsTriedAgain) {
  std::string error;
  bus_ = sim::InstallSimulation("keyboard", &error);
  ASSERT_NE(bus_, nullptr) << error;
  // 255 keys: more than a key table holds, so the start-up read fails.
  CommandChannel channel(bus_);
  ASSERT_TRUE(channel.CableInterface().Open(halvorn::test::SimInterfacePath(bus_, kCommandInterface, kKeyboardByCable),
                                            true, true, true, false));
  channel.SetTransportMode(kTransportCable);
  channel.SetOpen(true);
  DeviceInformation information;
  ASSERT_EQ(ReadDeviceInformation(channel, information), kResultSuccess);
  const DeviceInformation factory = information;
  information.bytes[5] = 255;
  ASSERT_EQ(WriteDeviceInformation(channel, information), kResultSuccess);

  Open();
  ASSERT_TRUE(RunUntil([&] { return Selected(kKeyboardEntry); }));
  keyboard_ = dynamic_cast<CQuenloKeyboardDevice*>(Entry(kKeyboardEntry)->Device());
  ASSERT_TRUE(RunUntil([&] { return keyboard_->IsShownUnavailable(); }));
  EXPECT_TRUE(dui::FindNamedControl(*keyboard_, "device_unavailable_notice")->IsVisible());
  EXPECT_FALSE(dui::FindNamedControl(*keyboard_, "keyboard_function_layout")->IsVisible());
  EXPECT_EQ(dui::FindNamedControl(*keyboard_, "device_unavailable_reason")->GetText(),
            "It reports more keys than this program knows.");
  EXPECT_FALSE(keyboard_->LightThreadRunning());

  // The keyboard comes right: the next try reads it and the page is back.
  ASSERT_EQ(WriteDeviceInformation(channel, factory), kResultSuccess);
  ASSERT_TRUE(RunUntil([&] { return keyboard_->LightThreadRunning(); }, 5000ms));
  EXPECT_FALSE(keyboard_->IsShownUnavailable());
  EXPECT_FALSE(dui::FindNamedControl(*keyboard_, "device_unavailable_notice")->IsVisible());
  EXPECT_TRUE(dui::FindNamedControl(*keyboard_, "keyboard_function_layout")->IsVisible());
  EXPECT_FALSE(keyboard_->CurrentKeyList().empty());
}

TEST_F(KeyboardRoutes, AfterWakeUpAndAfterAReplugTheKeyboardIsReadAgainAndItsStreamGoesOn) {
  ASSERT_NO_FATAL_FAILURE(StartKeyboard());
  sim::Firmware& firmware = Firmware();
  const sim::DeviceId keyboardId = Plugged(0);
  // The screen-colour effect, as the page sets it: the program draws it and
  // streams it (a frame the keyboard shows already is not sent again, so
  // with nothing on the screen to follow the stream is one frame whenever
  // the keyboard has to be told). On-board profiles 1 and 2 hold it too.
  profiles::LightInfoRecord light = keyboard_->GetLightRecord();
  light.selectItem = 30;
  keyboard_->SetLightRecord(light);
  keyboard_->LoadLightSettings();
  ASSERT_EQ(keyboard_->SettingsDownload(0), kResultSuccess);
  for (int profile : {1, 2}) {
    ASSERT_EQ(WriteSettingsMemory(keyboard_->Channel(), &devices::kHostDrawnEffectCode, 1, profile * 33 + 1),
              kResultSuccess);
  }
  auto frames = [&] { return firmware.Counters().frames; };
  ASSERT_TRUE(RunUntil([&] { return frames() > 0; }));

  window_->SendMessage(kWmPowerBroadcast, kPowerSuspend, 0);
  RunFor(100ms);
  const uint32_t asleep = frames();
  // Meanwhile the keyboard's own keys switch its profile; nobody hears it.
  ASSERT_TRUE(firmware.SwitchOnboardProfile(2));
  RunFor(200ms);
  EXPECT_EQ(frames(), asleep);
  EXPECT_EQ(keyboard_->OnboardProfile(), 0);
  window_->SendMessage(kWmPowerBroadcast, kPowerResume, 0);
  ASSERT_TRUE(RunUntil([&] { return keyboard_->OnboardProfile() == 2; }));
  ASSERT_TRUE(RunUntil([&] { return frames() > asleep && firmware.Counters().hostLighting; }));

  // Pulled out, switched by its own keys, plugged in again.
  auto device = bus_->Device(keyboardId);
  bus_->Unplug(keyboardId);
  ASSERT_TRUE(RunUntil([&] { return !Shown(kKeyboardEntry); }));
  ASSERT_TRUE(firmware.SwitchOnboardProfile(1));
  const uint32_t unplugged = frames();
  bus_->Plug(device);
  ASSERT_TRUE(RunUntil([&] { return Shown(kKeyboardEntry) && keyboard_->OnboardProfile() == 1; }));
  ASSERT_TRUE(RunUntil([&] { return frames() > unplugged; }));
  EXPECT_EQ(keyboard_->GetLightRecord().selectItem, 30);
}

}  // namespace
}  // namespace halvorn::app::test
