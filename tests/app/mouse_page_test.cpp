// The mouse's page in the running main window, driven by control name as a
// user drives it: the performance page's DPI stages, report rate and
// pointer settings reach the mouse and the profile, the buttons are bound to
// their kinds' positions, and the same page goes on when the cable is
// pulled and the receiver takes over.
#include <json/value.h>

#include "app/main_window_fixture.h"
#include "devices/controls/device_key_button.h"
#include "devices/controls/key_set_control.h"
#include "devices/mouse/quenlo_mouse_device.h"
#include "profiles/json_file.h"
#include "sim/peripheral_device.h"
#include "support/ui_driver.h"
#include "ui/edit.h"
#include "ui/option.h"
#include "ui/slider.h"
#include "windows/color_select_wnd.h"

namespace halvorn::app::test {
namespace {

using devices::CQuenloMouseDevice;

// Fixture that starts the main window with a simulated mouse and opens its performance tab.
// Helpers read the mouse's settings block and the profile file from disk, so each test can compare
// the page with what actually reached the device and the profile.
class MousePage : public MainWindowTest {
 protected:
  void StartMouse(std::string_view devices = "mouse") {
    Start(devices);
    ASSERT_NO_FATAL_FAILURE(AwaitMouse());
  }
  // Waits until the mouse entry is selected and its light thread runs, then builds a driver scoped
  // to the mouse page and opens the performance tab. It is called again after the window is
  // reopened, to pick up the new page.
  void AwaitMouse() {
    ASSERT_TRUE(RunUntil([&] { return Selected(kMouseEntry); }));
    // The cast fails, and the assertion stops the test, if the mouse entry's device is not the
    // mouse implementation.
    mouse_ = dynamic_cast<CQuenloMouseDevice*>(Entry(kMouseEntry)->Device());
    ASSERT_NE(mouse_, nullptr);
    ASSERT_TRUE(RunUntil([&] { return mouse_->LightThreadRunning(); }));
    Manager().UpdateLayout();
    driver_ = std::make_unique<dui::test::UiDriver>(Manager(), mouse_);
    ASSERT_TRUE(driver_->Click("cursor_Op_tab"));
    Settle();
  }
  dui::CPaintManagerUI& Manager() { return window_->Manager(); }
  dui::CControlUI* Named(std::string_view name) { return dui::FindNamedControl(*mouse_, name); }
  template <typename T>
  T* NamedAs(std::string_view name) {
    return dynamic_cast<T*>(Named(name));
  }
  sim::Firmware& Firmware() const { return sim::FindPeripheral(*bus_, Plugged(0))->Device(); }
  uint8_t BlockByte(size_t byte) const { return Firmware().Memory().settings.at(byte); }
  // Stage records start at byte 13 of the settings block and are 9 bytes each, with the DPI index
  // little-endian in bytes 2 and 3 of the record. For stage 2, that means bytes 33 and 34.
  uint32_t StageIndex(int stage) const {
    return BlockByte(13 + 9 * static_cast<size_t>(stage) + 2) | BlockByte(13 + 9 * static_cast<size_t>(stage) + 3) << 8;
  }
  // Reads the profile file from disk on every call, so the result is what was saved rather than
  // what the page holds.
  Json::Value Stored(const char* member) const {
    return profiles::ReadJsonFile(mouse_->Profile().GetProfilePath())["Device"][0][member];
  }
  void Settle() {
    RunFor(20ms);
    Manager().UpdateLayout();
  }
  // Types the DPI into stage i's edit and leaves it.
  void TypeDpi(int i, std::string_view text) {
    const std::string name = "DPI_edit_" + std::to_string(i);
    // The edit is emptied first, so the typed text replaces the old value instead of being added
    // to it.
    NamedAs<dui::CEditUI>(name)->SetText("");
    ASSERT_TRUE(driver_->TypeText(name, text));
    // Kill-focus is what commits the typed value, as leaving the field does for a user.
    Manager().SendNotify(Named(name), dui::kNotifyKillFocus);
    Settle();
  }

  CQuenloMouseDevice* mouse_ = nullptr;
  std::unique_ptr<dui::test::UiDriver> driver_;
};

// Typed values round down to the mouse's step, values below the minimum go to 200, and values
// above the maximum clamp to index 73. For example, 1650 becomes 1600, index (1600 - 200) / 100 =
// 14. Past 5000 the step is 200: 5000 is index 48, so 5300 falls to 5200 at index 49, and 10000 is
// index 73.
TEST_F(MousePage, TypedDpiGoesToTheStepBelowAndReachesTheMouse) {
  ASSERT_NO_FATAL_FAILURE(StartMouse());
  struct Case {
    int stage;
    const char* typed;
    int index;
    const char* shown;
  };
  // The simulated mouse: 200 DPI at index 0, 100 a step, 200 a step past 5000.
  const Case cases[] = {
      {0, "", 0, "200"},       {1, "150", 0, "200"},    {2, "1650", 14, "1600"},
      {3, "5400", 50, "5400"}, {4, "5300", 49, "5200"}, {4, "999999999999", 73, "10000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_NO_FATAL_FAILURE(TypeDpi(c.stage, c.typed));
    // The edit, the slider, the mouse's stage record and the profile file must all agree on each
    // case.
    EXPECT_EQ(Named("DPI_edit_" + std::to_string(c.stage))->GetText(), c.shown);
    EXPECT_EQ(NamedAs<dui::CSliderUI>("DPI_slider_" + std::to_string(c.stage))->GetValue(), c.index);
    EXPECT_EQ(StageIndex(c.stage), static_cast<uint32_t>(c.index));
    EXPECT_EQ(Stored("DPIStages")["StageDPIs"][c.stage]["StageDPIX"].asInt(), c.index);
  }
}

// A move notification only updates the edit: index 20 shows 2200 DPI, while the mouse keeps its
// old index. The final value-changed notification is what writes 20 to the mouse.
TEST_F(MousePage, DraggingShowsTheDpiAndSendsOnlyOnRelease) {
  ASSERT_NO_FATAL_FAILURE(StartMouse());
  const uint32_t before = StageIndex(2);
  auto* slider = NamedAs<dui::CSliderUI>("DPI_slider_2");
  slider->SetValue(20);
  Manager().SendNotify(slider, dui::kNotifyMoveValueChanged);
  Settle();
  EXPECT_EQ(Named("DPI_edit_2")->GetText(), "2200");
  EXPECT_EQ(StageIndex(2), before);
  Manager().SendNotify(slider, dui::kNotifyValueChanged);
  Settle();
  EXPECT_EQ(StageIndex(2), 20u);
}

TEST_F(MousePage, TheLastStageOnAndTheActiveOneCannotBeSwitchedOff) {
  ASSERT_NO_FATAL_FAILURE(StartMouse());
  // The simulated mouse starts on stage 1; switch off every other stage.
  for (int i : {0, 2, 3}) {
    ASSERT_TRUE(driver_->Click("DPI_enable_check_" + std::to_string(i)));
    Settle();
  }
  EXPECT_FALSE(Named("DPI_enable_check_1")->IsEnabled());  // active
  EXPECT_TRUE(Named("DPI_enable_check_4")->IsEnabled());
  // A stage that is switched off also disables its row's layout.
  EXPECT_FALSE(Named("DPI_layout_0")->IsEnabled());
  // Byte 13, the first byte of stage 0's record, is its on/off flag.
  EXPECT_EQ(BlockByte(13), 0);  // stage 0 off on the mouse
  ASSERT_TRUE(driver_->Click("DPI_enable_check_4"));
  Settle();
  // Only stage 1 is on: its box stays off-limits whichever stage is active.
  EXPECT_FALSE(Named("DPI_enable_check_1")->IsEnabled());
  ASSERT_TRUE(driver_->Click("DPI_enable_check_3"));
  Settle();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Named("DPI_enable_check_" + std::to_string(i))->IsEnabled(), i != 1) << i;
  // Stage 3's flag, at 13 + 9 * 3 = 40, is back to 1.
  EXPECT_EQ(BlockByte(13 + 9 * 3), 1);
}

// Byte 12 holds the active stage and byte 11 the chosen report rate option. Selecting stage 3 also
// locks its enable box and unselects stage 1.
TEST_F(MousePage, ChoosingTheActiveStageReportRateAndColourReachTheMouseAndSurviveARestart) {
  ASSERT_NO_FATAL_FAILURE(StartMouse());
  ASSERT_TRUE(driver_->Click("DPI_select_check_3"));
  Settle();
  EXPECT_EQ(BlockByte(12), 3);
  EXPECT_FALSE(Named("DPI_enable_check_3")->IsEnabled());
  EXPECT_TRUE(NamedAs<dui::COptionUI>("DPI_select_check_3")->IsSelected());
  EXPECT_FALSE(NamedAs<dui::COptionUI>("DPI_select_check_1")->IsSelected());

  ASSERT_TRUE(driver_->Click("polling_rate_option_1"));
  Settle();
  EXPECT_EQ(BlockByte(11), 1);
  EXPECT_EQ(Stored("ReportStages")["StageActive"].asInt(), 1);

  // The hook runs while the picker is shown, typing 128 for green and pressing OK as a user would.
  // It is cleared right after the click, so no later picker is scripted.
  windows::CColorSelectWnd::SetShownHook([&](windows::CColorSelectWnd& picker) {
    picker.GetPaintManager().UpdateLayout();
    dui::test::UiDriver inPicker(picker.GetPaintManager());
    dynamic_cast<dui::CEditUI*>(picker.GetPaintManager().FindControl("color_edit_g"))->SetText("");
    ASSERT_TRUE(inPicker.TypeText("color_edit_g", "128"));
    ASSERT_TRUE(inPicker.Click("okbtn"));
  });
  ASSERT_TRUE(driver_->Click("DPI_color_option_0"));
  windows::CColorSelectWnd::SetShownHook(nullptr);
  Settle();
  // Stage 0's colour bytes 19 and 20 hold 0xFF and 128, matching the red and green of the swatch
  // colour 0xFFFF8000.
  EXPECT_EQ(BlockByte(13 + 6), 0xFF);
  EXPECT_EQ(BlockByte(13 + 7), 128);
  EXPECT_EQ(Named("DPI_color_option_0")->GetBkColor(), 0xFFFF8000u);

  // Stored only: the pointer settings stay in the profile.
  auto* speed = NamedAs<dui::CSliderUI>("pointer_speed_slider");
  speed->SetValue(15);
  // The value-changed notification is what stores the speed in the profile.
  Manager().SendNotify(speed, dui::kNotifyValueChanged);
  ASSERT_TRUE(driver_->Click("scrolls_page_check"));
  Settle();
  EXPECT_EQ(Stored("SystemStages")["MouseSpeed"].asInt(), 15);
  EXPECT_EQ(Stored("SystemStages")["ScorllPage"].asInt(), 1);

  // Closing and reopening the window rebuilds the page from the profile and the device, so every
  // choice made above must come back.
  window_->Close();
  window_.reset();
  Open();
  ASSERT_NO_FATAL_FAILURE(AwaitMouse());
  EXPECT_TRUE(NamedAs<dui::COptionUI>("DPI_select_check_3")->IsSelected());
  EXPECT_TRUE(NamedAs<dui::COptionUI>("polling_rate_option_1")->IsSelected());
  EXPECT_EQ(Named("DPI_color_option_0")->GetBkColor(), 0xFFFF8000u);
  EXPECT_EQ(NamedAs<dui::CSliderUI>("pointer_speed_slider")->GetValue(), 15);
  EXPECT_TRUE(NamedAs<dui::COptionUI>("scrolls_page_check")->IsSelected());
}

// With the receiver plugged in too, buttons are placed by kind, so kind 3's control key_3 is the
// button at position 4 and key_4 the one at position 3. After the cable is pulled, the receiver
// becomes the mouse's channel and the same device object keeps the page.
TEST_F(MousePage, ButtonsSitAtTheirKindsPositionsAndTheReceiverTakesOverThePage) {
  ASSERT_NO_FATAL_FAILURE(StartMouse("mouse,mouse-receiver"));
  // Forward is kind 3 and sits at position 4 of the simulated mouse.
  EXPECT_EQ(mouse_->KeyButton(4), Named("key_3"));
  EXPECT_EQ(mouse_->KeyButton(3), Named("key_4"));
  ASSERT_TRUE(driver_->Click("key_Op_tab"));
  Settle();
  ASSERT_TRUE(driver_->Click("key_3"));
  Settle();
  ASSERT_NE(mouse_->KeySetPanel(), nullptr);
  EXPECT_EQ(mouse_->KeySetPanel()->Positions(), std::vector<int>{4});
  EXPECT_TRUE(mouse_->KeySetPanel()->IsVisible());

  ASSERT_TRUE(driver_->Click("cursor_Op_tab"));
  Settle();
  ASSERT_NO_FATAL_FAILURE(TypeDpi(0, "1000"));
  // The reference is taken before the cable is pulled; the last check reads the receiver's write
  // from this same firmware's memory.
  sim::Firmware& firmware = Firmware();
  bus_->Unplug(Plugged(0));
  ASSERT_TRUE(RunUntil([&] { return mouse_->IsWireless() && mouse_->Channel().IsOpen(); }));
  ASSERT_TRUE(RunUntil([&] { return Selected(kMouseEntry); }));
  EXPECT_EQ(Entry(kMouseEntry)->Device(), mouse_);  // the same page
  EXPECT_EQ(Named("DPI_edit_0")->GetText(), "1000");
  ASSERT_NO_FATAL_FAILURE(TypeDpi(0, "1200"));
  // Byte 15 is the low byte of stage 0's index: (1200 - 200) / 100 = 10.
  EXPECT_EQ(firmware.Memory().settings.at(15), 10);
}

// Effect 20 is set with multiColor on. Choosing a swatch must then clear multiColor and give the
// record a blue component, both on the device object and in the profile.
TEST_F(MousePage, AColourChosenInAUserMadeModeIsTheEffectsColour) {
  ASSERT_NO_FATAL_FAILURE(StartMouse());
  ASSERT_TRUE(driver_->Click("deng_Op_tab"));
  Settle();
  // The keyboard shows each key's own colour in its effect 20; on the mouse
  // that number is a user-made effect, whose colour a swatch sets.
  profiles::LightInfoRecord light = mouse_->GetLightRecord();
  light.selectItem = 20;
  light.multiColor = 1;
  mouse_->SetLightRecord(light);
  ASSERT_TRUE(driver_->Click("color_option_5"));
  Settle();
  EXPECT_EQ(mouse_->GetLightRecord().multiColor, 0);
  EXPECT_EQ(Stored("LightInfo")["MultiColor"].asInt(), 0);
  EXPECT_NE(mouse_->GetLightRecord().blue, 0);
}

}  // namespace
}  // namespace halvorn::app::test
