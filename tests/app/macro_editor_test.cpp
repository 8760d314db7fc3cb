// The keyboard page's macro editor, driven as a user drives it: a macro is
// made, recorded from keys and mouse buttons as the program's input capture
// hands them on, edited, saved, given to a key and sent to the keyboard.
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/keyboard_window_fixture.h"
#include "cli/halvornctl.h"
#include "devices/controls/macro_control.h"
#include "devices/controls/record_button.h"
#include "devices/base/macro_download.h"
#include "profiles/json_file.h"
#include "profiles/key_function.h"
#include "profiles/macro_editing.h"
#include "profiles/macro_store.h"
#include "support/message_box_script.h"
#include "support/ui_driver.h"
#include "transport/macro_image.h"
#include "ui/combo.h"
#include "ui/edit.h"
#include "ui/key_capture.h"
#include "ui/list.h"
#include "ui/resource_manager.h"

namespace halvorn::app::test {
namespace {

using profiles::MacroEventRecord;

std::string Text(const char* id) { return dui::CResourceManager::GetInstance().GetText(id).value_or(id); }

class MacroEditor : public KeyboardWindowTest {
 protected:
  void OpenMacros() {
    ASSERT_NO_FATAL_FAILURE(StartKeyboard());
    driver_ = std::make_unique<dui::test::UiDriver>(window_->Manager(), keyboard_);
    Press("macro_Op_tab");
    ASSERT_TRUE(Named("MacroControlItem")->IsReallyVisible());
    ASSERT_FALSE(Named("device_key_column")->IsReallyVisible()) << "the editor takes the key assignment's place";
  }
  dui::CControlUI* Named(std::string_view name) { return dui::FindNamedControl(*keyboard_, name); }
  devices::CMacroControlUI& Panel() { return *keyboard_->MacroPanel(); }
  void Press(const char* control) {
    ASSERT_TRUE(driver_->Click(control)) << control;
    RunFor(10ms);
    window_->Manager().UpdateLayout();
  }
  // What the capture hands on while a recording runs.
  void Key(uint32_t virtualKey, bool pressed) { dui::CKeyCapture::Deliver({virtualKey, pressed}); }
  void Mouse(uint8_t button, bool pressed) { dui::CKeyCapture::Deliver({0, pressed, button}); }
  std::filesystem::path Folder() const { return *keyboard_->DataFolderPath(); }
  std::vector<MacroEventRecord> Saved(size_t macro) const {
    const auto list = profiles::LoadMacroList(Folder());
    return profiles::LoadMacroEvents(profiles::MacroFilePath(Folder(), list.at(macro).identity));
  }
  std::vector<std::string> RowTexts() {
    std::vector<std::string> texts;
    auto* list = dynamic_cast<dui::CListUI*>(Named("macro_action_list"));
    for (int i = 0; i < list->GetCount(); ++i) {
      auto* row = dynamic_cast<dui::CContainerUI*>(list->GetItemAt(i));
      texts.push_back(row->GetItemAt(0)->GetText() + "|" + row->GetItemAt(1)->GetText() + "|" +
                      row->GetItemAt(2)->GetText());
    }
    return texts;
  }

  halvorn::test::MessageBoxScript boxes_;
  std::unique_ptr<dui::test::UiDriver> driver_;
};

TEST_F(MacroEditor, AMacroRecordedEditedAndGivenToAKeyIsWhatTheKeyboardPlays) {
  ASSERT_NO_FATAL_FAILURE(OpenMacros());
  boxes_.Click("confirm_btn");
  Press("macro_btn_name_add");
  ASSERT_EQ(Panel().GetMacroNames(), std::vector<std::string>{"macro_1"});
  EXPECT_EQ(Panel().GetSelectedMacroIndex(), 0);

  // Recorded with a fixed delay of 40 ms: A, a left click, B; then the
  // click on Stop, which the capture hears too.
  Press("macro_check_time");
  dynamic_cast<dui::CEditUI*>(Named("macro_fixed_time_edit"))->SetText("40");
  Press("macro_btn_starredio");
  ASSERT_TRUE(Panel().IsRecording());
  EXPECT_FALSE(window_->IsSelectorEnabled()) << "no other device while recording";
  EXPECT_TRUE(Named("macro_btn_stopredio")->IsReallyVisible());
  EXPECT_FALSE(Named("macro_btn_starredio")->IsVisible());
  // The stop button pulses while the recording runs.
  auto* stop = dynamic_cast<devices::CRedioMacroButtonUI*>(Named("macro_btn_stopredio"));
  ASSERT_NE(stop, nullptr);
  EXPECT_TRUE(stop->IsPulsing());
  EXPECT_TRUE(RunUntil([&] { return stop->PulseColour() != stop->GetBkColor(); }, 500ms)) << "it does not pulse";
  Key('A', true);
  Key('A', true);  // held: repeats
  Key('A', false);
  Mouse(dui::kCapturedLeft, true);
  Mouse(dui::kCapturedLeft, false);
  Key(0xA0, true);  // left Shift
  Key('B', true);
  Key('B', false);
  Key(0xA0, false);
  Mouse(dui::kCapturedLeft, true);
  Mouse(dui::kCapturedLeft, false);
  Press("macro_btn_stopredio");
  EXPECT_FALSE(Panel().IsRecording());
  EXPECT_TRUE(window_->IsSelectorEnabled());
  EXPECT_FALSE(dui::CKeyCapture::IsActive());
  EXPECT_FALSE(stop->IsPulsing());

  const std::vector<MacroEventRecord> recorded = {
      {40, 10, true, 0x04}, {40, 10, false, 0x04}, {40, 1, true, 1},      {40, 1, false, 1},
      {40, 9, true, 0x02},  {40, 10, true, 0x05},  {40, 10, false, 0x05}, {40, 9, false, 0x02},
  };
  EXPECT_EQ(Saved(0), recorded) << "saved when stopped, without the stopping click";
  ASSERT_EQ(RowTexts().size(), 8u);
  EXPECT_EQ(RowTexts()[0], Text("keyboard_key_A") + "|" + Text("macro_press") + "|40");
  EXPECT_EQ(RowTexts()[3], Text("mouse_key_left") + "|" + Text("macro_release") + "|40");

  // Edited: the click goes, Shift's press moves to the top, a delay typed
  // past what a delay holds is cut to 65535, a movement up is inserted.
  ASSERT_TRUE(driver_->SelectListItem("macro_action_list", 2));
  Press("macro_btn_delete");
  Press("macro_btn_delete");
  ASSERT_TRUE(driver_->SelectListItem("macro_action_list", 2));
  Press("macro_btn_uptop");
  auto* firstDelay = dynamic_cast<dui::CEditUI*>(
      dui::FindNamedControl(*dynamic_cast<dui::CListUI*>(Named("macro_action_list"))->GetItemAt(0), "macro_delay"));
  ASSERT_TRUE(driver_->TypeText("macro_delay", "999999"));
  window_->Manager().SetFocus(nullptr);
  EXPECT_EQ(firstDelay->GetText(), "65535");
  dynamic_cast<dui::CEditUI*>(Named("mouse_y_up_edit"))->SetText("7");
  Press("macro_inset_moveupkey_btn");  // saves too
  const std::vector<MacroEventRecord> edited = {
      {65535, 9, true, 0x02}, {40, 5, true, 7},      {40, 10, true, 0x04}, {40, 10, false, 0x04},
      {40, 10, true, 0x05},   {40, 10, false, 0x05}, {40, 9, false, 0x02},
  };
  EXPECT_EQ(Saved(0), edited);
  // Undo shows what is saved; a save after more edits keeps them.
  Press("macro_btn_deleteall");
  EXPECT_TRUE(RowTexts().empty());
  Press("macro_btn_cancel");
  EXPECT_EQ(RowTexts().size(), 7u);

  // Given to F1 on the keys tab: the keyboard's macro memory holds the
  // image of the macro, and F1 plays it.
  Press("key_Op_tab");
  EXPECT_TRUE(Named("device_key_column")->IsReallyVisible());
  const int f1 = PositionOf(0x3A);
  Press(("key_" + std::to_string(f1)).c_str());
  ASSERT_TRUE(Named("KeySetControlItem")->IsReallyVisible()) << "the key's panel opens";
  auto* functions = dynamic_cast<dui::CComboUI*>(Named("keyset_function_combo"));
  for (int i = 0; i < functions->GetCount(); ++i) {
    if (functions->GetItemAt(i)->GetUserData() == std::to_string(static_cast<int>(profiles::KeyFunctionKind::kMacro))) {
      ASSERT_TRUE(driver_->SelectComboItem("keyset_function_combo", i));
    }
  }
  RunFor(10ms);
  window_->Manager().UpdateLayout();
  // The only macro is chosen already: Save stores it.
  ASSERT_EQ(dynamic_cast<dui::CComboUI*>(Named("keyset_macro_combo"))->GetCurSel(), 0);
  Press("key_butt_keysave");
  RunFor(20ms);
  ASSERT_FALSE(Named("KeySetControlItem")->IsReallyVisible()) << "the pick is saved and the panel closes";
  std::vector<MacroEvent> played;
  for (const MacroEventRecord& event : edited) played.push_back(devices::DeviceEvent(event));
  const std::optional<std::vector<uint8_t>> image = BuildMacroImage({played});
  ASSERT_TRUE(image.has_value());
  const std::vector<uint8_t> memory = Firmware().Memory().macroMemory;
  ASSERT_GE(memory.size(), image->size());
  EXPECT_EQ(std::vector<uint8_t>(memory.begin(), memory.begin() + image->size()), *image);
  const uint8_t d = keyboard_->KeyMaps().deviceKey[static_cast<size_t>(f1)];
  EXPECT_EQ(Firmware().Memory().keyTable.at(3u * d), profiles::kMacroAssignment);

  // halvornctl reads the same macro.
  std::ostringstream out, err;
  ASSERT_EQ(cli::RunHalvornctl({"macro-show", "MACRO_1"}, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("move up 7"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("down a"), std::string::npos) << out.str();
}

TEST_F(MacroEditor, ARecordingEndsOnEveryWayOutAndTheFullMacroIsTold) {
  ASSERT_NO_FATAL_FAILURE(OpenMacros());
  boxes_.Click("confirm_btn");
  Press("macro_btn_name_add");
  struct WayOut {
    const char* name;
    std::function<void()> leave;
  };
  const WayOut ways[] = {
      {"another tab", [&] { Press("deng_Op_tab"); }},
      {"the window hidden", [&] { window_->HideToTray(); }},
  };
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.name);
    Press("macro_Op_tab");
    Press("macro_btn_starredio");
    ASSERT_TRUE(Panel().IsRecording());
    Key('C', true);
    way.leave();
    EXPECT_FALSE(Panel().IsRecording());
    EXPECT_FALSE(dui::CKeyCapture::IsActive()) << "the keys are the desktop's again";
    EXPECT_TRUE(window_->IsSelectorEnabled());
    window_->ShowAndRaise();
  }
  EXPECT_EQ(Saved(0).size(), 2u) << "what was recorded is kept";

  // The 251st event stops the recording and is told.
  Press("macro_Op_tab");
  Press("macro_btn_starredio");
  for (int i = 0; i < 300 && Panel().IsRecording(); ++i) Key(i % 2 ? 'D' : 'E', true);
  EXPECT_FALSE(Panel().IsRecording());
  RunFor(30ms);
  EXPECT_EQ(boxes_.Boxes().back().text, Text("message_text_17"));
  EXPECT_EQ(Saved(0).size(), profiles::kMaxMacroEvents);

  // Unplugged while recording: the capture ends and the selector works.
  Press("macro_btn_deleteall");
  Press("macro_btn_save");
  Press("macro_btn_starredio");
  ASSERT_TRUE(Panel().IsRecording());
  window_->HideDeviceOption(kKeyboardEntry);
  EXPECT_FALSE(dui::CKeyCapture::IsActive());
  EXPECT_TRUE(window_->IsSelectorEnabled());
}

}  // namespace
}  // namespace halvorn::app::test
