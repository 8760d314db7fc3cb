// The key assignment panel built from the skin inside the keyboard's page:
// what it shows for each stored code and what it reads back, the edits
// keeping to their fields, and the key capture of its key edit.
#include "devices/controls/key_set_control.h"

#include <gtest/gtest.h>

#include "keyboard_page_support.h"
#include "support/ui_driver.h"
#include "ui/combo.h"
#include "ui/container.h"
#include "ui/edit.h"
#include "ui/key_capture.h"
#include "ui/option.h"

namespace halvorn::devices {
namespace {

using profiles::KeyCode;
using profiles::KeyFunctionKind;
using profiles::KeyLayer;
using Kind = KeyFunctionKind;

constexpr KeyCode kDefaultA{0x20, 0x00, 0x04};

class KeySetPanel : public test::KeyboardPageWindow {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(KeyboardPageWindow::SetUp());
    panel_ = device_->KeySetPanel();
    ASSERT_NE(panel_, nullptr);
    device_->ShowFunctionPanel(kKeyFunctionPanelType);
    device_->ShowKeySetPanel(true);
    manager_.UpdateLayout();
  }

  // Shows the code as the key's current one.
  void Show(KeyCode code, KeyCode defaultCode = kDefaultA) {
    panel_->SetEntry(KeyLayer::kStandard, {1}, code, defaultCode);
    manager_.UpdateLayout();
  }
  int Page() { return Named<dui::CTabLayoutUI>("function_switch_tablayout")->GetCurSel(); }
  std::string Text(std::string_view name) { return Named<dui::CControlUI>(name)->GetText(); }
  bool Shown(std::string_view name) { return Named<dui::CControlUI>(name)->IsVisible(); }
  // Types into an edit and leaves it, as the user does.
  void Type(dui::test::UiDriver& driver, std::string_view edit, std::string_view text) {
    Named<dui::CEditUI>(edit)->SetText("");
    ASSERT_TRUE(driver.TypeText(edit, text));
    ASSERT_TRUE(driver.Click("keyset_key_title"));
  }

  CKeySetControlUI* panel_ = nullptr;
};

TEST_F(KeySetPanel, EveryCodeAKindStoresIsShownOnItsPageAndReadBackUnchanged) {
  panel_->FillMacroCombo({"one", "two", "three"});
  struct Case {
    KeyCode code;
    Kind kind;
  };
  const Case cases[] = {
      {{0x10, 0x04, 0}, Kind::kMouseButton},
      {{0x11, 0x25, 0x83}, Kind::kSwing},
      {{0x12, 0x0F, 0xFD}, Kind::kWheel},
      {{0x12, 0xF0, 0x7F}, Kind::kWheel},
      {{0x14, 10, 255}, Kind::kFire},
      {{0x20, 0x03, 0x1D}, Kind::kKeyboardKey},
      {{0x20, 0x40, 0x28}, Kind::kKeyboardKey},
      {{0x20, 0x02, 0x00}, Kind::kKeyboardKey},
      {{0x30, 0xE9, 0x00}, Kind::kMedia},
      {{0x30, 0x23, 0x02}, Kind::kMedia},
      {{0x40, 4, 0}, Kind::kSystem},
      {{0x70, 2, 3}, Kind::kMacro},
      {{0x71, 1, 200}, Kind::kMacro},
      {{0x20, 0x10, 0x2E}, Kind::kShortcut},
      {{0x20, 0, 0}, Kind::kDisabled},
      {kDefaultA, Kind::kDefault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.code.type) << " " << int(c.code.code1) << " " << int(c.code.code2));
    Show(c.code);
    EXPECT_TRUE(Shown("keyset_layout"));
    EXPECT_EQ(panel_->ShownKind(), c.kind);
    EXPECT_EQ(Page(), static_cast<int>(c.kind));
    EXPECT_EQ(panel_->ReadCode(), c.code);
  }
}

TEST_F(KeySetPanel, WhatTheStoredCodeMeansIsShownInItsFields) {
  // A wheel turning down three steps: shown as 3 with the "down" item.
  Show({0x12, 0x21, 0xFD});
  EXPECT_EQ(Named<dui::CComboUI>("keyset_mousewheel_combo")->GetCurSel(), 1);
  EXPECT_EQ(Text("keyset_mousewheel_num_edit"), "3");
  EXPECT_EQ(Text("keyset_mousewheel_delay_edit"), "2");
  EXPECT_EQ(Text("keyset_mousewheel_speed_edit"), "1");
  // Right Alt shares the Alt option; a combination selects none and is named whole.
  Show({0x20, 0x40, 0x04});
  EXPECT_EQ(panel_->SelectedModifier(), 3);
  EXPECT_EQ(Text("keyset_keyboard_text_edit"), "Right Alt+A");
  Show({0x20, 0x03, 0x1D});
  EXPECT_EQ(panel_->SelectedModifier(), -1);
  EXPECT_EQ(Text("keyset_keyboard_text_edit"), "Ctrl+Shift+Z");
  // A code equal to the key's default is the default page, whatever its type.
  Show({0x10, 0x01, 0}, {0x10, 0x01, 0});
  EXPECT_EQ(Page(), 0);
  EXPECT_EQ(Text("keyset_default_text"), "Its own function: Left click");
  Show({0x30, 0xE9, 0}, {0x30, 0xE9, 0});
  EXPECT_EQ(Page(), 0);
  EXPECT_EQ(Text("keyset_default_text"), "Its own function: Volume Up");
  // The repeat count shows for the repeating run mode only.
  panel_->FillMacroCombo({"one"});
  Show({0x71, 0, 9});
  EXPECT_TRUE(Shown("keyset_macro_cycle_layout"));
  EXPECT_EQ(Text("keyset_macro_cycle_edit"), "9");
  Show({0x70, 0, 1});
  EXPECT_FALSE(Shown("keyset_macro_cycle_layout"));
}

TEST_F(KeySetPanel, AKeyboardOffersNeitherDpiNorGunKeys) {
  auto* functions = Named<dui::CComboUI>("keyset_function_combo");
  for (int i = 0; i < functions->GetCount(); ++i) {
    const std::string& kind = functions->GetItemAt(i)->GetUserData();
    const bool offered = kind != "4" && kind != "10" && kind != "13";
    EXPECT_EQ(functions->GetItemAt(i)->IsVisible(), offered) << kind;
  }
  // A DPI code on a keyboard key is not shown as another kind's page.
  Show({0x13, 1, 0});
  EXPECT_FALSE(Shown("keyset_layout"));
  panel_->SetDeviceKind(KeySetDeviceKind::kMouse);
  Show({0x13, 1, 0});
  EXPECT_TRUE(Shown("keyset_layout"));
  EXPECT_EQ(Page(), static_cast<int>(Kind::kDpi));
}

TEST_F(KeySetPanel, ACodeNoKindReadsIsShownAsUnknownAndKept) {
  for (const KeyCode code : {KeyCode{0xB0, 1, 2}, KeyCode{0x12, 0x00, 0x80}, KeyCode{0x14, 5, 2}}) {
    Show(code);
    EXPECT_EQ(panel_->ShownKind(), Kind::kUnknown);
    EXPECT_TRUE(Shown("keyset_layout"));
    char hex[8];
    snprintf(hex, sizeof hex, "0x%02X", code.type);
    EXPECT_NE(Text("keyset_unknown_text").find(hex), std::string::npos) << Text("keyset_unknown_text");
    EXPECT_EQ(panel_->ReadCode(), code);
  }
  // Another kind chosen: "unknown" leaves the list.
  panel_->ShowKindPage(Kind::kMedia);
  const auto* functions = Named<dui::CComboUI>("keyset_function_combo");
  EXPECT_FALSE(functions->GetItemAt(functions->GetCount() - 1)->IsVisible());
}

TEST_F(KeySetPanel, AMacroThatWasRemovedSelectsNoneAndKeepsTheKeyAsItWas) {
  panel_->FillMacroCombo({"one"});
  Show({0x70, 3, 0});
  EXPECT_EQ(panel_->ShownKind(), Kind::kMacro);
  EXPECT_EQ(Named<dui::CComboUI>("keyset_macro_combo")->GetCurSel(), -1);
  EXPECT_EQ(panel_->ReadCode(), (KeyCode{0x70, 3, 0}));
}

TEST_F(KeySetPanel, EditsHoldOnlyWhatTheirFieldStores) {
  dui::test::UiDriver driver(manager_);
  struct Case {
    KeyCode shown;  // puts the edit's page up
    const char* edit;
    const char* typed;
    const char* kept;
  };
  const Case cases[] = {
      {{0x14, 50, 2}, "keyset_mousefire_interval_edit", "5", "10"},
      {{0x14, 50, 2}, "keyset_mousefire_interval_edit", "999", "255"},
      {{0x14, 50, 2}, "keyset_mousefire_num_edit", "0", "1"},
      {{0x11, 0, 1}, "keyset_mouseswing_delay_edit", "16", "15"},
      {{0x11, 0, 1}, "keyset_mouseswing_num_edit", "128", "127"},
      {{0x12, 0, 1}, "keyset_mousewheel_speed_edit", "99", "15"},
      {{0x12, 0, 1}, "keyset_mousewheel_num_edit", "0", "1"},
      {{0x12, 0, 1}, "keyset_mousewheel_num_edit", "x", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.edit) + " <- " + c.typed);
    Show(c.shown);
    ASSERT_NO_FATAL_FAILURE(Type(driver, c.edit, c.typed));
    EXPECT_EQ(Text(c.edit), c.kept);
  }
  // Read back, what is stored is what the edits say: nothing overflows
  // into the next field, and a count of 0 never reaches the wheel.
  Show({0x12, 0, 1});
  auto* wheel = Named<dui::CEditUI>("keyset_mousewheel_num_edit");
  wheel->SetText("0");
  Named<dui::CEditUI>("keyset_mousewheel_delay_edit")->SetText("16");
  EXPECT_EQ(panel_->ReadCode(), (KeyCode{0x12, 0xF0, 0x01}));
  EXPECT_EQ(wheel->GetText(), "1");
  EXPECT_EQ(Text("keyset_mousewheel_delay_edit"), "15");
  Show({0x14, 50, 2});
  Named<dui::CEditUI>("keyset_mousefire_interval_edit")->SetText("5");
  EXPECT_EQ(panel_->ReadCode(), (KeyCode{0x14, 10, 2}));
  EXPECT_EQ(Text("keyset_mousefire_interval_edit"), "10");
}

TEST_F(KeySetPanel, TheKeyEditTakesTheNextKeyWithTheModifiersHeld) {
  dui::test::UiDriver driver(manager_);
  Show({0x10, 0x01, 0});
  panel_->ShowKindPage(Kind::kKeyboardKey);
  manager_.UpdateLayout();
  EXPECT_TRUE(panel_->KeyMissing()) << "a keyboard key without a key";
  ASSERT_TRUE(driver.Click("keyset_keyboard_text_edit"));
  ASSERT_TRUE(dui::CKeyCapture::IsActive(panel_));

  auto press = [](std::initializer_list<uint32_t> keys) {
    for (uint32_t key : keys) EXPECT_TRUE(dui::CKeyCapture::Deliver({key, true}));
    for (uint32_t key : keys) EXPECT_TRUE(dui::CKeyCapture::Deliver({key, false}));
  };
  press({0xA2, 0xA0, 'Z'});  // Ctrl, Shift, Z
  EXPECT_EQ(panel_->ReadCode(), (KeyCode{0x20, 0x03, 0x1D}));
  EXPECT_EQ(Text("keyset_keyboard_text_edit"), "Ctrl+Shift+Z");
  press({0x70});  // F1 alone
  EXPECT_EQ(panel_->ReadCode(), (KeyCode{0x20, 0x00, 0x3A}));
  EXPECT_EQ(panel_->SelectedModifier(), 0);
  press({0xA5});  // right Alt alone: the modifier is the key
  EXPECT_EQ(panel_->ReadCode(), (KeyCode{0x20, 0x40, 0x00}));
  EXPECT_EQ(Text("keyset_keyboard_text_edit"), "Right Alt");
  press({0xAF});  // a media key is no keyboard key: taken, and the edit stays
  EXPECT_EQ(panel_->ReadCode(), (KeyCode{0x20, 0x40, 0x00}));
  // Leaving the edit gives the keys back: an option picked afterwards
  // replaces the modifiers, the key stays.
  press({'Q'});
  ASSERT_TRUE(driver.Click("key_ComBox_check_4"));
  EXPECT_FALSE(dui::CKeyCapture::IsActive());
  EXPECT_FALSE(dui::CKeyCapture::Deliver({'A', true}));
  EXPECT_EQ(panel_->ReadCode(), (KeyCode{0x20, 0x08, 0x14}));
  EXPECT_EQ(Text("keyset_keyboard_text_edit"), "Win+Q");
}

TEST_F(KeySetPanel, TheCaptureEndsWhenThePanelThePageOrTheWindowGoes) {
  dui::test::UiDriver driver(manager_);
  auto focusKeyEdit = [&] {
    device_->ShowFunctionPanel(kKeyFunctionPanelType);
    device_->ShowKeySetPanel(true);
    Show({0x20, 0, 0x04}, {0x20, 0, 0x05});
    manager_.UpdateLayout();
    ASSERT_TRUE(driver.Click("keyset_keyboard_text_edit"));
    ASSERT_TRUE(dui::CKeyCapture::IsActive(panel_));
  };
  // The panel closed.
  ASSERT_NO_FATAL_FAILURE(focusKeyEdit());
  device_->ShowKeySetPanel(false);
  EXPECT_FALSE(dui::CKeyCapture::IsActive());
  // Another tab.
  ASSERT_NO_FATAL_FAILURE(focusKeyEdit());
  device_->ShowFunctionPanel(1);
  EXPECT_FALSE(dui::CKeyCapture::IsActive());
  // The device's page hidden (another device chosen) while the edit kept
  // the focus: the next key is not swallowed.
  ASSERT_NO_FATAL_FAILURE(focusKeyEdit());
  device_->SetVisible(false);
  EXPECT_FALSE(dui::CKeyCapture::Deliver({'A', true}));
  EXPECT_FALSE(dui::CKeyCapture::IsActive());
  device_->SetVisible(true);
  // The page goes (with its device, or with the window).
  ASSERT_NO_FATAL_FAILURE(focusKeyEdit());
  manager_.AttachDialog(new dui::CControlUI);
  device_ = nullptr;
  panel_ = nullptr;
  EXPECT_FALSE(dui::CKeyCapture::IsActive());
}

}  // namespace
}  // namespace halvorn::devices
