// The keyboard's lighting panel in the running main window, driven by
// control name: each effect shows the controls it uses, every change reaches
// the keyboard's settings and the profile and survives a restart, and the
// keys chosen with the rubber band get their own colours on the keyboard's
// colour page.
#include <json/value.h>

#include "app/keyboard_window_fixture.h"
#include "devices/controls/device_key_button.h"
#include "devices/controls/light_control.h"
#include "devices/keyboard/keyboard_key_layout.h"
#include "devices/keyboard/keyboard_settings_block.h"
#include "profiles/json_file.h"
#include "profiles/light_names.h"
#include "profiles/product.h"
#include "support/ui_driver.h"
#include "ui/color_palette.h"
#include "ui/combo.h"
#include "ui/edit.h"
#include "ui/option.h"
#include "ui/slider.h"
#include "windows/color_select_wnd.h"

namespace halvorn::app::test {
namespace {

// Bytes of the keyboard's settings block.
constexpr size_t kEffectByte = 1, kBrightnessByte = 2, kSpeedByte = 3, kDirectionByte = 4, kMultiByte = 5, kRedByte = 6,
                 kGreenByte = 7, kBlueByte = 8, kGroupByte = 31;
constexpr size_t kColourPageSize = 512;


// Fixture over the running keyboard window: helpers find controls by name inside the keyboard's
// own tree, read the simulated firmware's settings block and the profile file from disk, and run
// the window's queue so that each check sees the settled result.
class LightingPage : public KeyboardWindowTest {
 protected:
  dui::CPaintManagerUI& Manager() { return window_->Manager(); }
  // The search covers only the keyboard's control tree, so controls outside it are not found here.
  dui::CControlUI* Named(std::string_view name) { return dui::FindNamedControl(*keyboard_, name); }
  template <typename T>
  T* NamedAs(std::string_view name) {
    // Null when the name is missing or the control is another type; callers that dereference the
    // result rely on the control existing.
    return dynamic_cast<T*>(Named(name));
  }
  // Enabled for the user: the control and every container above it.
  bool Usable(std::string_view name) {
    // A missing control counts as not usable rather than failing the test.
    dui::CControlUI* control = Named(name);
    return control && control->IsReallyVisible() && control->Activate();
  }
  // `at` throws on an index past the block instead of reading beyond it.
  uint8_t BlockByte(size_t byte) const { return Firmware().Memory().settings.at(byte); }
  Json::Value StoredLight() const {
    // The file is read again on every call, so checks see what was written to disk, not what is
    // held in memory.
    return profiles::ReadJsonFile(keyboard_->Profile().GetProfilePath())["Device"][0]["LightInfo"];
  }
  // The queue runs first so that handlers apply the change; the layout pass then brings visibility
  // up to date for `IsReallyVisible`.
  void Settle() {
    RunFor(20ms);
    Manager().UpdateLayout();
  }
  // A failed ASSERT here only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
  void ChooseEffect(dui::test::UiDriver& driver, int effect) {
    ASSERT_TRUE(driver.SelectComboItem("light_combo_modeSelect", effect)) << effect;
    Settle();
  }
  // The new window opens on the same folder, so everything it shows comes back from the saved
  // profile.
  void Restart() {
    window_->Close();
    window_.reset();
    Open();
    ASSERT_NO_FATAL_FAILURE(AwaitKeyboard());
  }
};

TEST_F(LightingPage, EachEffectShowsTheControlsItUsesAndReachesTheKeyboard) {
  ASSERT_NO_FATAL_FAILURE(StartKeyboard());
  dui::test::UiDriver driver(Manager(), keyboard_);
  // Maps a list index to the byte the keyboard expects for that effect; the check on the effect
  // byte goes through it.
  const auto& values = keyboard_->LightNames().effectValues;
  struct Case {
    int effect;
    bool speed, direction, colour, multicolour, custom, preset;
    const char* leftCaption;
  };
  // Each row is a list index, whether each control is usable, and the direction check's caption.
  // For example, effect 4 leaves only speed usable, effect 3 relabels the check "Clockwise", and
  // effect 28 leaves nothing but the list.
  const Case cases[] = {
      {1, true, true, true, true, false, false, "Right to left"},
      {3, true, true, true, true, false, false, "Clockwise"},
      {4, true, false, false, false, false, false, "Right to left"},
      {12, true, true, false, false, false, false, "Upwards"},
      {17, false, false, false, false, false, true, "Right to left"},
      {20, false, false, true, false, true, false, "Right to left"},
      {28, false, false, false, false, false, false, "Right to left"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effect);
    ASSERT_NO_FATAL_FAILURE(ChooseEffect(driver, c.effect));
    EXPECT_EQ(Usable("deng_speed_slider"), c.speed);
    EXPECT_EQ(Usable("deng_FXL_check"), c.direction);
    EXPECT_EQ(Usable("deng_edit_R"), c.colour);
    EXPECT_EQ(Usable("color_option_0"), c.colour);
    EXPECT_EQ(Usable("deng_7color_check"), c.multicolour);
    EXPECT_EQ(Usable("light_combo_custommodeSelect"), c.custom);
    EXPECT_EQ(Usable("light_combo_ZZCCmodeSelect"), c.preset);
    EXPECT_TRUE(Usable("light_combo_modeSelect"));
    EXPECT_EQ(Named("deng_FXL_check")->GetText(), c.leftCaption);
    EXPECT_EQ(StoredLight()["SelectItem"].asInt(), c.effect);
    EXPECT_EQ(BlockByte(kEffectByte), static_cast<uint8_t>(values.at(static_cast<size_t>(c.effect))));
  }
  // A list that says nothing is chosen changes nothing (no effect 0xFF).
  auto* effects = NamedAs<dui::CComboUI>("light_combo_modeSelect");
  // Nothing is chosen, and the notification is sent by hand so that the handler sees the index -1.
  effects->SelectItem(-1);
  Manager().SendNotify(effects, dui::kNotifyItemSelect);
  Settle();
  // 28 is the last effect chosen in the loop.
  EXPECT_EQ(keyboard_->GetLightRecord().selectItem, 28);
  EXPECT_EQ(effects->GetCurSel(), 28) << "the panel shows the record again";
}

TEST_F(LightingPage, TuningReachesTheKeyboardTheProfileAndARestart) {
  ASSERT_NO_FATAL_FAILURE(StartKeyboard());
  dui::test::UiDriver driver(Manager(), keyboard_);
  // Effect 1 is used because it shows speed, direction and colour at once.
  ASSERT_NO_FATAL_FAILURE(ChooseEffect(driver, 1));
  ASSERT_TRUE(driver.DragSlider("deng_light_slider", 2));
  Settle();
  ASSERT_TRUE(driver.DragSlider("deng_speed_slider", 0));
  Settle();
  EXPECT_EQ(BlockByte(kBrightnessByte), 2);
  // The slider's lowest stage is the keyboard's highest byte value.
  EXPECT_EQ(BlockByte(kSpeedByte), devices::kMaxKeyboardSpeed) << "the keyboard counts speed downwards";
  EXPECT_EQ(NamedAs<dui::CSliderUI>("deng_speed_slider")->GetValue(), 0) << "the stage held, not one less";
  ASSERT_TRUE(driver.Click("deng_FXL_check"));
  Settle();
  EXPECT_EQ(BlockByte(kDirectionByte), 1);

  // A swatch: the fields, the display and the palette show it, multicolour goes.
  auto multicolourOn = [&] {
    if (!NamedAs<dui::COptionUI>("deng_7color_check")->IsSelected()) {
      ASSERT_TRUE(driver.Click("deng_7color_check"));
    }
    Settle();
    ASSERT_EQ(BlockByte(kMultiByte), 1);
  };
  ASSERT_NO_FATAL_FAILURE(multicolourOn());
  ASSERT_TRUE(driver.Click("color_option_3"));
  Settle();
  // Forcing full alpha makes the comparisons with the palette and the display ignore the swatch's
  // own alpha byte.
  const uint32_t swatch = Named("color_option_3")->GetBkColor() | 0xFF000000u;
  // The block takes the channels of 0xAARRGGBB, so 0xFF123456 gives red 0x12, green 0x34 and blue
  // 0x56.
  EXPECT_EQ(BlockByte(kRedByte), static_cast<uint8_t>(swatch >> 16));
  EXPECT_EQ(BlockByte(kGreenByte), static_cast<uint8_t>(swatch >> 8));
  EXPECT_EQ(BlockByte(kBlueByte), static_cast<uint8_t>(swatch));
  EXPECT_EQ(BlockByte(kMultiByte), 0);
  EXPECT_FALSE(NamedAs<dui::COptionUI>("deng_7color_check")->IsSelected());
  EXPECT_EQ(NamedAs<dui::CColorPaletteUI>("deng_Color_Pallet")->GetSelectColor() | 0xFF000000u, swatch);
  EXPECT_EQ(Named("deng_colordp_btn")->GetBkColor(), swatch);

  // A number past the channel is its top, and turns multicolour off on the
  // page as on the keyboard.
  ASSERT_NO_FATAL_FAILURE(multicolourOn());
  // Emptied first so the typed digits replace the old value instead of joining it.
  NamedAs<dui::CEditUI>("deng_edit_G")->SetText("");
  ASSERT_TRUE(driver.TypeText("deng_edit_G", "300"));
  // Moving focus to the next field is what commits the typed value.
  ASSERT_TRUE(driver.Click("deng_edit_B"));
  Settle();
  EXPECT_EQ(Named("deng_edit_G")->GetText(), "255");
  EXPECT_EQ(BlockByte(kGreenByte), 255);
  EXPECT_EQ(BlockByte(kMultiByte), 0);
  EXPECT_FALSE(NamedAs<dui::COptionUI>("deng_7color_check")->IsSelected());

  // The palette.
  auto* palette = NamedAs<dui::CColorPaletteUI>("deng_Color_Pallet");
  // Sets the colour directly and sends the notification the palette would send.
  palette->SetSelectColor(0xFF123456);
  Manager().SendNotify(palette, dui::kNotifyColorChanged);
  Settle();
  EXPECT_EQ(BlockByte(kRedByte), 0x12);
  EXPECT_EQ(BlockByte(kGreenByte), 0x34);
  EXPECT_EQ(BlockByte(kBlueByte), 0x56);
  // 0x56 written in decimal is 86.
  EXPECT_EQ(Named("deng_edit_B")->GetText(), "86");

  // The colour display opens the picker on the colour; what is picked there
  // is the colour.
  uint32_t offered = 0;
  // The hook runs once the picker is shown: it records the colour offered, types red 200 and
  // confirms. It is cleared straight after the click so that later pickers are not driven by it.
  windows::CColorSelectWnd::SetShownHook([&](windows::CColorSelectWnd& picker) {
    picker.GetPaintManager().UpdateLayout();
    dui::test::UiDriver inPicker(picker.GetPaintManager());
    offered = picker.GetCurrentColor();
    dynamic_cast<dui::CEditUI*>(picker.GetPaintManager().FindControl("color_edit_r"))->SetText("");
    ASSERT_TRUE(inPicker.TypeText("color_edit_r", "200"));
    ASSERT_TRUE(inPicker.Click("okbtn"));
  });
  ASSERT_TRUE(driver.Click("deng_colordp_btn"));
  windows::CColorSelectWnd::SetShownHook(nullptr);
  Settle();
  // The picker opens on the palette colour set earlier.
  EXPECT_EQ(offered, 0xFF123456u);
  EXPECT_EQ(BlockByte(kRedByte), 200);
  EXPECT_EQ(BlockByte(kGreenByte), 0x34);
  EXPECT_TRUE(std::filesystem::exists(folder_.Path() / profiles::kProductTitle / "color_option_info.config"))
      << "the picker keeps its favourites in the data folder";

  // After the restart, every value tuned above must come back from the profile.
  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_EQ(NamedAs<dui::CComboUI>("light_combo_modeSelect")->GetCurSel(), 1);
  EXPECT_EQ(NamedAs<dui::CSliderUI>("deng_light_slider")->GetValue(), 2);
  EXPECT_EQ(NamedAs<dui::CSliderUI>("deng_speed_slider")->GetValue(), 0);
  EXPECT_TRUE(NamedAs<dui::COptionUI>("deng_FXL_check")->IsSelected());
  EXPECT_EQ(Named("deng_edit_R")->GetText(), "200");
  EXPECT_EQ(StoredLight()["Green"].asInt(), 0x34);
}

TEST_F(LightingPage, KeysChosenOnThePictureGetTheirOwnColourInTheGroupShown) {
  ASSERT_NO_FATAL_FAILURE(StartKeyboard());
  dui::test::UiDriver driver(Manager(), keyboard_);
  // Effect 20 is the one whose per-key group list is usable.
  ASSERT_NO_FATAL_FAILURE(ChooseEffect(driver, 20));
  ASSERT_TRUE(driver.SelectComboItem("light_combo_custommodeSelect", 2));
  Settle();
  EXPECT_EQ(BlockByte(kGroupByte), 2);
  // A, S with the rubber band, D with a click.
  const int a = PositionOf(0x04), s = PositionOf(0x16), d = PositionOf(0x07), f = PositionOf(0x09);
  DragBand(a, s);
  Settle();
  ASSERT_TRUE(driver.Click("key_" + std::to_string(d)));
  Settle();
  // F's colour is captured before the swatch so that it can be shown unchanged afterwards.
  const uint32_t before = keyboard_->GetLedColour(f);
  ASSERT_TRUE(driver.Click("color_option_0"));
  Settle();
  const uint32_t red = Named("color_option_0")->GetBkColor();
  // A copy of the memory, taken after the swatch was applied.
  const std::vector<uint8_t> pages = Firmware().Memory().colourPages;
  for (int key : {a, s, d}) {
    SCOPED_TRACE(key);
    const uint32_t led = keyboard_->GetLedColour(key);
    // The LED colour holds the channels in the other order: a swatch of 0x00RRGGBB reads back as
    // 0x00BBGGRR.
    EXPECT_EQ(led & 0xFFFFFF, (red >> 16 & 0xFF) | (red & 0xFF00) | (red & 0xFF) << 16);
    // The key's LED index selects its slot within the colour page.
    const uint8_t q = keyboard_->KeyMaps().led[static_cast<size_t>(key)];
    // The colour pages run one after another, at three bytes per LED: group 2 with LED 10 gives
    // 1024 + 30 = 1054.
    const size_t at = 2 * kColourPageSize + 3u * q;
    EXPECT_EQ(pages.at(at), static_cast<uint8_t>(red >> 16));
    EXPECT_EQ(pages.at(at + 1), static_cast<uint8_t>(red >> 8));
    EXPECT_EQ(pages.at(at + 2), static_cast<uint8_t>(red));
  }
  EXPECT_EQ(keyboard_->GetLedColour(f), before) << "F was not chosen";
  EXPECT_EQ(keyboard_->GetLightRecord().selectItem, 20) << "the effect's own colour is not touched";

  ASSERT_NO_FATAL_FAILURE(Restart());
  const std::vector<profiles::CustomColor> kept = keyboard_->Profile().GetCustomLightColors(2, 170);
  // The low byte of each kept colour holds the swatch's red channel, the same order as the LED
  // colour.
  for (int key : {a, s, d}) EXPECT_EQ(kept.at(static_cast<size_t>(key)) & 0xFF, (red >> 16) & 0xFF) << key;
  EXPECT_EQ(NamedAs<dui::CComboUI>("light_combo_custommodeSelect")->GetCurSel(), 2);
}

TEST_F(LightingPage, TheMusicsStyleAndColoursAreKeptInTheProfile) {
  ASSERT_NO_FATAL_FAILURE(StartKeyboard());
  dui::test::UiDriver driver(Manager(), keyboard_);
  // Effect 29 makes the music style list usable; the rest of the test depends on it.
  ASSERT_NO_FATAL_FAILURE(ChooseEffect(driver, 29));
  ASSERT_TRUE(Usable("light_combo_audiomodeSelect"));
  // Reads the music part of the profile again from disk on each call.
  auto music = [&] {
    return profiles::ReadJsonFile(keyboard_->Profile().GetProfilePath())["Device"][0]["AudioLightInfo"];
  };

  ASSERT_TRUE(driver.SelectComboItem("light_combo_audiomodeSelect", 2));
  Settle();
  EXPECT_EQ(music()["AudioMode"].asInt(), 2);
  // The foreground: a swatch sets it and the colour wheel gives way to it.
  ASSERT_TRUE(driver.Click("audio_FgColor_check"));
  Settle();
  EXPECT_EQ(music()["ColorTypeFlags"].asInt(), 1);
  ASSERT_TRUE(driver.Click("deng_7audiocolor_check"));
  Settle();
  EXPECT_EQ(music()["7ColorFlags"].asInt(), 1);
  ASSERT_TRUE(driver.Click("audiocolor_option_1"));
  Settle();
  const uint32_t swatch = Named("audiocolor_option_1")->GetBkColor();
  EXPECT_EQ(music()["FgColorR"].asUInt(), (swatch >> 16) & 0xFF);
  EXPECT_EQ(music()["FgColorB"].asUInt(), swatch & 0xFF);
  EXPECT_EQ(music()["7ColorFlags"].asInt(), 0);
  EXPECT_FALSE(NamedAs<dui::COptionUI>("deng_7audiocolor_check")->IsSelected());
  // The background: its own colour in the fields, and none at all.
  ASSERT_TRUE(driver.Click("audio_BkColor_check"));
  Settle();
  EXPECT_EQ(music()["ColorTypeFlags"].asInt(), 0);
  // Cleared so that "999" is the whole value; it is then cut to the channel's top, 255.
  NamedAs<dui::CEditUI>("deng_audioedit_R")->SetText("");
  ASSERT_TRUE(driver.TypeText("deng_audioedit_R", "999"));
  ASSERT_TRUE(driver.Click("deng_audioedit_G"));
  Settle();
  EXPECT_EQ(music()["BkColorR"].asInt(), 255);
  EXPECT_EQ(Named("deng_audioedit_R")->GetText(), "255");
  EXPECT_EQ(music()["FgColorR"].asUInt(), (swatch >> 16) & 0xFF) << "the foreground stays";
  // Removing the background colour stores 0 as its red channel.
  ASSERT_TRUE(driver.Click("Close_bkColor_btn"));
  Settle();
  EXPECT_EQ(music()["BkColorR"].asInt(), 0);
  // The style without a colour hides the colour controls.
  ASSERT_TRUE(driver.SelectComboItem("light_combo_audiomodeSelect", 3));
  Settle();
  EXPECT_FALSE(Named("light_audiocolor_layout")->IsReallyVisible());
  EXPECT_EQ(music()["AudioMode"].asInt(), 3);
}

TEST_F(LightingPage, AUserMadeEffectIsChosenInTheListWhereNoBuiltInEffectIs) {
  ASSERT_NO_FATAL_FAILURE(StartKeyboard());
  // A user-made effect at position 31, past the keyboard's own effects.
  Json::Value mine(Json::arrayValue);
  // Thirty-one empty objects fill positions 0 to 30, so the named effect lands at position 31.
  for (int i = 0; i < 31; ++i) mine.append(Json::Value(Json::objectValue));
  Json::Value sweep(Json::objectValue);
  sweep["LightName"] = "My sweep";
  sweep["Guid"] = "sweep";
  mine.append(sweep);
  Json::Value config(Json::objectValue);
  // `append` on a null member turns it into an array, so LightInfo holds the list as its first
  // element.
  config["LightInfo"].append(mine);
  ASSERT_TRUE(profiles::WriteJsonFile(*keyboard_->DataFolderPath() / profiles::kLightConfigFile, config));
  // The file is written while the window runs; the restart is what loads it.
  ASSERT_NO_FATAL_FAILURE(Restart());

  auto* effects = NamedAs<dui::CComboUI>("light_combo_modeSelect");
  ASSERT_GT(effects->GetCount(), 31);
  EXPECT_EQ(effects->GetItemAt(31)->GetText(), "My sweep");
  EXPECT_TRUE(effects->GetItemAt(31)->IsVisible());
  dui::test::UiDriver driver(Manager(), keyboard_);
  ASSERT_NO_FATAL_FAILURE(ChooseEffect(driver, 31));
  EXPECT_EQ(StoredLight()["SelectItem"].asInt(), 31);
  // Neither the colour fields nor the brightness slider is usable for a user-made effect.
  EXPECT_FALSE(Usable("deng_edit_R")) << "a user-made effect has its own colours";
  EXPECT_FALSE(Usable("deng_light_slider"));
}

}  // namespace
}  // namespace halvorn::app::test
