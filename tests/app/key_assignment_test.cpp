// Keys remapped on the keyboard's page through the window, as the user
// does it: the keyboard's key tables, the profile and the key picture get
// them, a restart shows them, defaults come back per key and per layer,
// and what cannot be stored is refused.
#include <json/value.h>

#include <array>

#include "app/keyboard_window_fixture.h"
#include "devices/controls/device_key_button.h"
#include "devices/controls/key_set_control.h"
#include "devices/keyboard/keyboard_key_layout.h"
#include "profiles/json_file.h"
#include "support/message_box_script.h"
#include "support/ui_driver.h"
#include "ui/combo.h"
#include "ui/edit.h"
#include "ui/key_capture.h"

namespace halvorn::app::test {
namespace {

using devices::CKeySetControlUI;
using profiles::KeyCode;
using profiles::KeyFunctionKind;


uint32_t Stored(KeyCode code) { return uint32_t{code.type} << 16 | uint32_t{code.code1} << 8 | code.code2; }

class KeyAssignment : public KeyboardWindowTest {
 protected:
  dui::CPaintManagerUI& Manager() { return window_->Manager(); }
  // A control of the keyboard's page.
  dui::CControlUI* Named(std::string_view name) { return dui::FindNamedControl(*keyboard_, name); }
  CKeySetControlUI* Panel() { return keyboard_->KeySetPanel(); }
  bool PanelOpen() { return Panel() && Panel()->IsReallyVisible(); }

  void OpenKeysTab(dui::test::UiDriver& driver) {
    ASSERT_TRUE(driver.Click("key_Op_tab"));
    RunFor(20ms);
    Manager().UpdateLayout();
  }
  void ClickKey(dui::test::UiDriver& driver, int position) {
    ASSERT_TRUE(driver.Click("key_" + std::to_string(position)));
    RunFor(10ms);
    Manager().UpdateLayout();
  }
  // Picks the function kind in the panel's list.
  void ChooseKind(dui::test::UiDriver& driver, KeyFunctionKind kind) {
    auto* functions = dynamic_cast<dui::CComboUI*>(Named("keyset_function_combo"));
    ASSERT_NE(functions, nullptr);
    for (int i = 0; i < functions->GetCount(); ++i) {
      if (functions->GetItemAt(i)->GetUserData() == std::to_string(static_cast<int>(kind))) {
        ASSERT_TRUE(driver.SelectComboItem("keyset_function_combo", i));
        RunFor(10ms);
        Manager().UpdateLayout();
        return;
      }
    }
    FAIL() << "no function item for kind " << int(kind);
  }
  void Pick(dui::test::UiDriver& driver, const char* combo, int item) {
    ASSERT_TRUE(driver.SelectComboItem(combo, item)) << combo;
    RunFor(20ms);
    Manager().UpdateLayout();
  }
  void Type(dui::test::UiDriver& driver, const char* edit, const char* text) {
    dynamic_cast<dui::CEditUI*>(Named(edit))->SetText("");
    ASSERT_TRUE(driver.TypeText(edit, text)) << edit;
  }
  void Press(dui::test::UiDriver& driver, const char* button) {
    ASSERT_TRUE(driver.Click(button)) << button;
    RunFor(20ms);
    Manager().UpdateLayout();
  }
  // What the keyboard holds for the key at the position, on a layer.
  KeyCode OnKeyboard(int position, bool functionLayer) {
    const uint8_t d = keyboard_->KeyMaps().deviceKey[static_cast<size_t>(position)];
    const auto memory = Firmware().Memory();
    const std::vector<uint8_t>& table = functionLayer ? memory.functionLayerTable : memory.keyTable;
    return {table.at(3u * d), table.at(3u * d + 1), table.at(3u * d + 2)};
  }
  uint32_t InProfile(int position, bool functionLayer) {
    const Json::Value profile = profiles::ReadJsonFile(keyboard_->Profile().GetProfilePath());
    return profile["Device"][0][functionLayer ? "FunctionKeyList" : "KeyList"][position]["Assignment"].asUInt();
  }
  bool Marked(int position) { return keyboard_->KeyButton(position)->HasKeyUnsetMark(); }
  void Restart() {
    window_->Close();
    window_.reset();
    Open();
    ASSERT_NO_FATAL_FAILURE(AwaitKeyboard());
  }
};

TEST_F(KeyAssignment, KeysRemappedOnBothLayersReachTheKeyboardTheProfileAndARestart) {
  ASSERT_NO_FATAL_FAILURE(StartKeyboard());
  halvorn::test::MessageBoxScript boxes;
  dui::test::UiDriver driver(Manager(), keyboard_);
  ASSERT_NO_FATAL_FAILURE(OpenKeysTab(driver));
  ASSERT_FALSE(PanelOpen()) << "the hint shows until a key is chosen";

  struct Remap {
    bool functionLayer;
    uint8_t usage;  // of the key remapped
    KeyCode code;   // what it gets
  };
  const Remap remaps[] = {
      {false, 0x29, {0x10, 0x04, 0x00}},  // Esc: middle click, picked from its list
      {false, 0x3A, {0x30, 0xE9, 0x00}},  // F1: volume up
      {false, 0x04, {0x20, 0x03, 0x1D}},  // A: Ctrl+Shift+Z, captured
      {false, 0x05, {0x14, 30, 3}},       // B: three shots 30 ms apart
      {true, 0x06, {0x20, 0x10, 0x06}},   // Fn+C: the copy shortcut
      {true, 0x07, {0x20, 0x00, 0x00}},   // Fn+D: nothing
      {true, 0x08, {0x12, 0x00, 0xFD}},   // Fn+E: the wheel three steps down
  };
  // Esc: the list's pick is saved at once.
  ClickKey(driver, PositionOf(0x29));
  ASSERT_TRUE(PanelOpen());
  ChooseKind(driver, KeyFunctionKind::kMouseButton);
  Pick(driver, "keyset_mousekey_combo", 1);
  EXPECT_FALSE(PanelOpen()) << "a save closes the panel";
  // F1.
  ClickKey(driver, PositionOf(0x3A));
  ChooseKind(driver, KeyFunctionKind::kMedia);
  Pick(driver, "keyset_media_combo", 6);
  // A: the key edit takes Ctrl+Shift+Z.
  ClickKey(driver, PositionOf(0x04));
  ChooseKind(driver, KeyFunctionKind::kKeyboardKey);
  ASSERT_TRUE(driver.Click("keyset_keyboard_text_edit"));
  for (uint32_t key : {0xA2u, 0xA0u, uint32_t{'Z'}}) EXPECT_TRUE(dui::CKeyCapture::Deliver({key, true}));
  for (uint32_t key : {uint32_t{'Z'}, 0xA0u, 0xA2u}) EXPECT_TRUE(dui::CKeyCapture::Deliver({key, false}));
  Press(driver, "key_butt_keysave");
  EXPECT_FALSE(dui::CKeyCapture::IsActive()) << "the capture ends with the panel";
  // B.
  ClickKey(driver, PositionOf(0x05));
  ChooseKind(driver, KeyFunctionKind::kFire);
  Type(driver, "keyset_mousefire_interval_edit", "30");
  Type(driver, "keyset_mousefire_num_edit", "3");
  Press(driver, "key_butt_keysave");
  // The function layer.
  Press(driver, "keyset_layer_function");
  EXPECT_TRUE(keyboard_->KeyButton(110)->HasKeySetMark()) << "the Fn key shows the layer being edited";
  ClickKey(driver, PositionOf(0x06));
  ChooseKind(driver, KeyFunctionKind::kShortcut);
  Pick(driver, "keyset_combokey_combo", 4);
  ClickKey(driver, PositionOf(0x07));
  ChooseKind(driver, KeyFunctionKind::kDisabled);
  Press(driver, "key_butt_keysave");
  ClickKey(driver, PositionOf(0x08));
  ChooseKind(driver, KeyFunctionKind::kWheel);
  Type(driver, "keyset_mousewheel_num_edit", "3");
  Pick(driver, "keyset_mousewheel_combo", 1);
  EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().front().text;

  for (const Remap& remap : remaps) {
    SCOPED_TRACE(testing::Message() << "usage " << int(remap.usage) << (remap.functionLayer ? " on Fn" : ""));
    const int position = PositionOf(remap.usage);
    EXPECT_EQ(OnKeyboard(position, remap.functionLayer), remap.code);
    EXPECT_EQ(InProfile(position, remap.functionLayer), Stored(remap.code));
    // The other layer keeps the key's own function.
    EXPECT_EQ(OnKeyboard(position, !remap.functionLayer), (KeyCode{0x20, 0, remap.usage}));
    EXPECT_EQ(Marked(position), remap.functionLayer) << "the picture marks the layer shown";
  }
  EXPECT_FALSE(Firmware().Counters().transferOpen);

  ASSERT_NO_FATAL_FAILURE(Restart());
  dui::test::UiDriver restarted(Manager(), keyboard_);
  for (const Remap& remap : remaps) {
    const auto& keys =
        keyboard_->KeyLayerList(remap.functionLayer ? profiles::KeyLayer::kFunction : profiles::KeyLayer::kStandard);
    const auto& key = keys.at(static_cast<size_t>(PositionOf(remap.usage)));
    EXPECT_EQ((KeyCode{key.type, key.code1, key.code2}), remap.code) << int(remap.usage);
  }
  ASSERT_NO_FATAL_FAILURE(OpenKeysTab(restarted));
  ClickKey(restarted, PositionOf(0x04));
  EXPECT_EQ(Panel()->ShownKind(), KeyFunctionKind::kKeyboardKey);
  EXPECT_EQ(Named("keyset_keyboard_text_edit")->GetText(), "Ctrl+Shift+Z");
  EXPECT_TRUE(Marked(PositionOf(0x04)));
  // Back to its own function, this key alone.
  Press(restarted, "key_butt_keydefalut");
  EXPECT_EQ(OnKeyboard(PositionOf(0x04), false), (KeyCode{0x20, 0, 0x04}));
  EXPECT_EQ(InProfile(PositionOf(0x04), false), 0x200004u);
  EXPECT_FALSE(Marked(PositionOf(0x04)));
  EXPECT_EQ(OnKeyboard(PositionOf(0x05), false), (KeyCode{0x14, 30, 3}));
  // The whole function layer back to its own functions; the standard one stays.
  Press(restarted, "keyset_layer_function");
  Press(restarted, "keyset_restore_layer");
  for (uint8_t usage : {0x06, 0x07, 0x08}) {
    EXPECT_EQ(OnKeyboard(PositionOf(usage), true), (KeyCode{0x20, 0, usage}));
    EXPECT_FALSE(Marked(PositionOf(usage)));
  }
  EXPECT_EQ(OnKeyboard(PositionOf(0x29), false), (KeyCode{0x10, 0x04, 0x00}));
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(KeyAssignment, KeysChosenWithTheRubberBandGetTheFunctionTogether) {
  ASSERT_NO_FATAL_FAILURE(StartKeyboard());
  halvorn::test::MessageBoxScript boxes;
  dui::test::UiDriver driver(Manager(), keyboard_);
  ASSERT_NO_FATAL_FAILURE(OpenKeysTab(driver));
  const int a = PositionOf(0x04), s = PositionOf(0x16);
  // From the gap above A to the middle of S: the band touches A and S only.
  DragBand(a, s);
  RunFor(10ms);
  ASSERT_TRUE(PanelOpen());
  EXPECT_EQ(Panel()->Positions(), (std::vector<int>{a, s}));
  EXPECT_EQ(Named("keyset_key_title")->GetText(), "A +1");
  ChooseKind(driver, KeyFunctionKind::kMouseButton);
  Pick(driver, "keyset_mousekey_combo", 2);
  for (int position : {a, s}) EXPECT_EQ(OnKeyboard(position, false), (KeyCode{0x10, 0x02, 0x00})) << position;
  EXPECT_EQ(OnKeyboard(PositionOf(0x07), false), (KeyCode{0x20, 0, 0x07})) << "D was not in the band";
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(KeyAssignment, WhatCannotBeStoredIsRefusedAndTheKeyboardKeepsItsKeys) {
  ASSERT_NO_FATAL_FAILURE(StartKeyboard());
  halvorn::test::MessageBoxScript boxes;
  dui::test::UiDriver driver(Manager(), keyboard_);
  ASSERT_NO_FATAL_FAILURE(OpenKeysTab(driver));
  const auto before = Firmware().Memory();

  // A keyboard key with no key pressed would leave the key dead.
  ClickKey(driver, PositionOf(0x09));
  ChooseKind(driver, KeyFunctionKind::kKeyboardKey);
  Press(driver, "key_butt_keysave");
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Click the key field and press the key to assign first.");
  EXPECT_TRUE(PanelOpen()) << "the user can still press the key";
  Press(driver, "key_butt_keycancel");
  EXPECT_FALSE(PanelOpen());
  // The Fn key on its own layer is the keyboard's.
  Press(driver, "keyset_layer_function");
  ClickKey(driver, 110);
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[1].text, "This key cannot be changed.");
  EXPECT_FALSE(PanelOpen());

  const auto after = Firmware().Memory();
  EXPECT_EQ(after.keyTable, before.keyTable);
  EXPECT_EQ(after.functionLayerTable, before.functionLayerTable);
  EXPECT_EQ(InProfile(PositionOf(0x09), false), 0x200009u);
}

TEST_F(KeyAssignment, AProfileCodeNoKindReadsIsShownAsUnknownAndKeptUntilTheKeyIsChanged) {
  ASSERT_NO_FATAL_FAILURE(StartKeyboard());
  const int g = PositionOf(0x0A);
  const int h = PositionOf(0x0B);
  // A profile from elsewhere: a code of no kind, and a wheel of 128 steps
  // that a wrapped count would have made.
  Json::Value profile = profiles::ReadJsonFile(keyboard_->Profile().GetProfilePath());
  profile["Device"][0]["KeyList"][g]["Assignment"] = 0xB00102;
  profile["Device"][0]["KeyList"][h]["Assignment"] = 0x120080;
  ASSERT_TRUE(profiles::WriteJsonFile(keyboard_->Profile().GetProfilePath(), profile));
  ASSERT_NO_FATAL_FAILURE(Restart());

  halvorn::test::MessageBoxScript boxes;
  dui::test::UiDriver driver(Manager(), keyboard_);
  ASSERT_NO_FATAL_FAILURE(OpenKeysTab(driver));
  ClickKey(driver, g);
  EXPECT_EQ(Panel()->ShownKind(), KeyFunctionKind::kUnknown);
  EXPECT_NE(Named("keyset_unknown_text")->GetText().find("0xB0, 0x01, 0x02"), std::string::npos);
  Press(driver, "key_butt_keycancel");
  // Another key changed: both layers go to the keyboard, G's code as it was.
  ClickKey(driver, PositionOf(0x0C));
  ChooseKind(driver, KeyFunctionKind::kSystem);
  Pick(driver, "keyset_system_combo", 1);
  EXPECT_EQ(OnKeyboard(g, false), (KeyCode{0xB0, 0x01, 0x02}));
  EXPECT_EQ(InProfile(g, false), 0xB00102u);
  EXPECT_EQ(InProfile(h, false), 0x120080u);
  EXPECT_EQ(OnKeyboard(PositionOf(0x0C), false), (KeyCode{0x40, 2, 0}));
  // Changed by the user, it is what the user chose.
  ClickKey(driver, h);
  EXPECT_EQ(Panel()->ShownKind(), KeyFunctionKind::kUnknown);
  ChooseKind(driver, KeyFunctionKind::kMouseButton);
  Pick(driver, "keyset_mousekey_combo", 2);
  EXPECT_EQ(InProfile(h, false), 0x100200u);
  EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
}  // namespace halvorn::app::test
