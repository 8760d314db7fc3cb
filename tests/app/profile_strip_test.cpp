// The keyboard page's profile strip, driven as a user drives it: the list
// and its menu, the questions and file dialogs, and what the keyboard's
// memory holds after each switch.
#include <json/value.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/keyboard_window_fixture.h"
#include "devices/controls/device_profile.h"
#include "profiles/json_file.h"
#include "profiles/profile_list.h"
#include "support/message_box_script.h"
#include "support/scripted_file_dialog.h"
#include "support/temp_dir.h"
#include "support/ui_driver.h"
#include "ui/combo.h"
#include "ui/edit.h"
#include "ui/resource_manager.h"
#include "windows/colour_option_file.h"

namespace halvorn::app::test {
namespace {

using profiles::KeyCode;

// Returns the resource text for the id, or the id itself when the resource manager has none.
std::string Text(const char* id) { return dui::CResourceManager::GetInstance().GetText(id).value_or(id); }

// Fixture for the keyboard's profile strip. Message boxes and file dialogs are scripted through
// boxes_ and dialogs_, and the helpers read the list file, the combo, and the firmware's settings
// and key table, so each test checks the page against both the disk and the device.
class ProfileStrip : public KeyboardWindowTest {
 protected:
  // Starts the keyboard page and opens the profile menu with its spread button. The menu layout
  // must be hidden before the click and visible after it, so the menu buttons can be clicked.
  void StartWithMenu() {
    ASSERT_NO_FATAL_FAILURE(StartKeyboard());
    driver_ = std::make_unique<dui::test::UiDriver>(window_->Manager(), keyboard_);
    ASSERT_FALSE(Named("profile_menu_layout")->IsVisible());
    ASSERT_TRUE(driver_->Click("profile_fun_spread_btn"));
    window_->Manager().UpdateLayout();
    ASSERT_TRUE(Named("profile_menu_layout")->IsVisible());
  }
  dui::CControlUI* Named(std::string_view name) { return dui::FindNamedControl(*keyboard_, name); }
  dui::CComboUI* Combo() { return dynamic_cast<dui::CComboUI*>(Named("device_profile_combo")); }
  // Builds a fresh view of the list file in the keyboard's data folder on each call, so it
  // reflects what is on disk at that moment.
  profiles::ProfileListFile List() const { return {*keyboard_->DataFolderPath(), keyboard_->DefaultProfilePath()}; }
  std::vector<std::string> ComboNames() {
    std::vector<std::string> names;
    for (int i = 0; i < Combo()->GetCount(); ++i) names.push_back(Combo()->GetItemAt(i)->GetText());
    return names;
  }
  std::vector<std::string> ListNames() const {
    std::vector<std::string> names;
    for (const profiles::ProfileEntry& entry : List().Entries()) names.push_back(entry.name);
    return names;
  }
  // A menu button whose question is answered with the box's button.
  void Answered(const std::string& button, const char* answer = "confirm_btn") {
    // The answer is queued before the click, and the box count must then have grown, which shows
    // the button actually asked a question.
    boxes_.Click(answer);
    const size_t asked = boxes_.Boxes().size();
    ASSERT_TRUE(driver_->Click(button)) << button;
    ASSERT_GT(boxes_.Boxes().size(), asked) << button << " asked nothing";
  }
  // Empty when no box has been shown yet.
  std::string LastBox() const { return boxes_.Boxes().empty() ? std::string() : boxes_.Boxes().back().text; }
  // Clears the name edit, types the name, then commits it with either Enter or the save button.
  void Rename(const std::string& name, bool byEnter = false) {
    dynamic_cast<dui::CEditUI*>(Named("device_profile_name_edit"))->SetText("");
    ASSERT_TRUE(driver_->TypeText("device_profile_name_edit", name));
    if (byEnter) {
      driver_->PressKey(dui::kKeyReturn);
    } else {
      ASSERT_TRUE(driver_->Click("device_profile_edit_save_btn"));
    }
  }
  // Selects the item as a user would, then updates the layout so the name edit and the other
  // controls follow the switch.
  void Choose(int index) {
    ASSERT_TRUE(driver_->SelectComboItem("device_profile_combo", index)) << index;
    window_->Manager().UpdateLayout();
  }
  // Byte 1 of the firmware settings holds the device value of the lighting effect.
  uint8_t EffectByte() const { return Firmware().Memory().settings.at(1); }
  // Key codes sit in the firmware key table as 3-byte entries, indexed by the device key number of
  // the position. Device key 5, for example, reads bytes 15, 16 and 17.
  KeyCode KeyOf(int position) const {
    const uint8_t d = keyboard_->KeyMaps().deviceKey[static_cast<size_t>(position)];
    const auto table = Firmware().Memory().keyTable;
    return {table.at(3u * d), table.at(3u * d + 1), table.at(3u * d + 2)};
  }
  // The current profile made distinct: an effect and A as the left button.
  void MarkCurrentProfile(uint8_t effect) {
    ASSERT_TRUE(driver_->SelectComboItem("light_combo_modeSelect", effect));
    // The stored code {0x10, 0x01, 0x00} differs from the default {0x20, 0, 0x04}, so KeyOf tells
    // which profile the keyboard holds.
    const devices::KeyAssignmentChange click{static_cast<uint16_t>(PositionOf(0x04)), {0x10, 0x01, 0x00}};
    ASSERT_EQ(keyboard_->StoreKeyAssignments(profiles::KeyLayer::kStandard, {&click, 1}).keys, kResultSuccess);
  }
  // Maps an effect index to the value the firmware stores for it. at() throws on an index the
  // table lacks.
  uint8_t EffectValue(int effect) const {
    return static_cast<uint8_t>(keyboard_->LightNames().effectValues.at(effect));
  }
  // Reopens the window, waits for the keyboard, and rebuilds the driver for the new page before
  // opening the profile menu again. The old driver refers to the closed window's manager.
  void Restart() {
    window_->Close();
    window_.reset();
    Open();
    ASSERT_NO_FATAL_FAILURE(AwaitKeyboard());
    driver_ = std::make_unique<dui::test::UiDriver>(window_->Manager(), keyboard_);
    ASSERT_TRUE(driver_->Click("profile_fun_spread_btn"));
    window_->Manager().UpdateLayout();
  }

  halvorn::test::MessageBoxScript boxes_;
  halvorn::test::ScriptedFileDialogs dialogs_;
  std::unique_ptr<dui::test::UiDriver> driver_;
};

// Profile1 exists from the start, and each of the 49 adds gets the next number without being
// switched to. A 51st profile is refused with message_text_30 whether it comes from add, copy or
// import, and import opens no dialog at all.
TEST_F(ProfileStrip, FiftyProfilesAreMadeTheFiftyFirstIsRefusedAndNamesFollowTheRules) {
  ASSERT_NO_FATAL_FAILURE(StartWithMenu());
  EXPECT_EQ(ComboNames(), std::vector<std::string>{"Profile1"});
  EXPECT_FALSE(Named("device_sub_btn")->IsEnabled()) << "the only profile cannot be deleted";

  std::vector<std::string> expected{"Profile1"};
  for (int n = 2; n <= 50; ++n) {
    ASSERT_NO_FATAL_FAILURE(Answered("device_add_btn"));
    expected.push_back("Profile" + std::to_string(n));
  }
  EXPECT_EQ(LastBox(), Text("message_text_27"));
  EXPECT_EQ(ComboNames(), expected);
  EXPECT_EQ(ListNames(), expected);
  EXPECT_EQ(Combo()->GetCurSel(), 0) << "a new profile is not switched to";
  EXPECT_TRUE(Named("device_sub_btn")->IsEnabled());

  // The 51st: asked, then refused with the message; nothing changes.
  ASSERT_NO_FATAL_FAILURE(Answered("device_add_btn"));
  EXPECT_EQ(LastBox(), Text("message_text_30"));
  ASSERT_NO_FATAL_FAILURE(Answered("device_copy_btn"));
  EXPECT_EQ(LastBox(), Text("message_text_30"));
  const size_t dialogs = dialogs_.Requests().size();
  ASSERT_TRUE(driver_->Click("device_import_btn"));
  EXPECT_EQ(LastBox(), Text("message_text_30"));
  EXPECT_EQ(dialogs_.Requests().size(), dialogs) << "no file is looked for when the list is full";
  EXPECT_EQ(ListNames(), expected);

  // Renaming: the list, the profile file, and the device's own copy of it.
  ASSERT_NO_FATAL_FAILURE(Rename("Game"));
  expected[0] = "Game";
  EXPECT_EQ(ComboNames(), expected);
  EXPECT_EQ(ListNames(), expected);
  EXPECT_EQ(profiles::ReadJsonFile(List().FileOf(List().Entries()[0]))["profilename"].asString(), "Game");
  EXPECT_EQ(keyboard_->ProfileName(), "Game");
  // Another profile's name in other letters, and a blank name, are refused.
  const size_t told = boxes_.Boxes().size();
  ASSERT_NO_FATAL_FAILURE(Rename("PROFILE2"));
  EXPECT_EQ(LastBox(), Text("message_text_5"));
  ASSERT_NO_FATAL_FAILURE(Rename("  "));
  EXPECT_EQ(LastBox(), Text("message_text_5_1"));
  EXPECT_EQ(ListNames(), expected);
  // Its own name in other letters is its to take; Enter saves too.
  ASSERT_NO_FATAL_FAILURE(Rename("GAME", true));
  EXPECT_EQ(boxes_.Boxes().size(), told + 2);
  EXPECT_EQ(ListNames().front(), "GAME");
  EXPECT_EQ(keyboard_->ProfileName(), "GAME");
  // A change saved afterwards keeps the new name in the file.
  ASSERT_TRUE(keyboard_->SaveProfile());
  EXPECT_EQ(profiles::ReadJsonFile(List().FileOf(List().Entries()[0]))["profilename"].asString(), "GAME");
}

TEST_F(ProfileStrip, TheKeyboardFollowsEverySwitchDeleteCopyExportAndImportIntoAnotherFolder) {
  ASSERT_NO_FATAL_FAILURE(StartWithMenu());
  // The position of the key with code 0x04, whose stored code is changed in Game.
  const int a = PositionOf(0x04);
  // Game gets effect 5 and the changed key before the three default profiles are added after it.
  ASSERT_NO_FATAL_FAILURE(MarkCurrentProfile(5));
  ASSERT_NO_FATAL_FAILURE(Rename("Game"));
  for (int n = 0; n < 3; ++n) ASSERT_NO_FATAL_FAILURE(Answered("device_add_btn"));
  ASSERT_EQ(ListNames(), (std::vector<std::string>{"Game", "Profile1", "Profile2", "Profile3"}));

  // Switching to a default profile: the keyboard gets its effect and keys.
  ASSERT_NO_FATAL_FAILURE(Choose(3));
  // The list file's record of the current profile must match the combo.
  EXPECT_EQ(List().Selected(), 3);
  EXPECT_EQ(dynamic_cast<dui::CEditUI*>(Named("device_profile_name_edit"))->GetText(), "Profile3");
  const int defaultEffect = keyboard_->GetLightRecord().selectItem;
  EXPECT_NE(defaultEffect, 5);
  // A default profile's effect differs from 5, it reaches firmware byte 1, and the key is back at
  // its default code.
  EXPECT_EQ(EffectByte(), EffectValue(defaultEffect));
  EXPECT_EQ(KeyOf(a), (KeyCode{0x20, 0, 0x04}));
  // Either no box has been shown, or only the one the adds showed.
  EXPECT_TRUE(boxes_.Boxes().empty() || LastBox() == Text("message_text_27")) << LastBox();

  // Deleting it: asked, its file goes, the one above is the keyboard's.
  const std::filesystem::path deleted = List().FileOf(List().Entries()[3]);
  // Cancelling deletes nothing. Confirming removes the entry and its file, and the selection moves
  // to index 2, whose file the keyboard then uses.
  ASSERT_NO_FATAL_FAILURE(Answered("device_sub_btn", "cancel_btn"));
  EXPECT_EQ(ListNames().size(), 4u) << "declined";
  ASSERT_NO_FATAL_FAILURE(Answered("device_sub_btn"));
  EXPECT_EQ(LastBox(), Text("message_text_29"));
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"Game", "Profile1", "Profile2"}));
  EXPECT_EQ(ComboNames(), ListNames());
  EXPECT_FALSE(std::filesystem::exists(deleted));
  EXPECT_EQ(Combo()->GetCurSel(), 2);
  EXPECT_EQ(List().Selected(), 2);
  EXPECT_EQ(keyboard_->Profile().GetProfilePath(), List().FileOf(List().Entries()[2]));

  // Back to Game: its effect and key reach the keyboard again.
  ASSERT_NO_FATAL_FAILURE(Choose(0));
  EXPECT_EQ(EffectByte(), EffectValue(5));
  EXPECT_EQ(KeyOf(a), (KeyCode{0x10, 0x01, 0x00}));

  // A copy of Game joins the end; Game stays the keyboard's.
  ASSERT_NO_FATAL_FAILURE(Answered("device_copy_btn"));
  EXPECT_EQ(LastBox(), Text("message_text_26"));
  EXPECT_EQ(ListNames().back(), "Game copy");
  EXPECT_EQ(Combo()->GetCurSel(), 0);

  // Export: a cancelled dialog writes nothing; a chosen file gets Game.
  halvorn::test::TempDir elsewhere;
  const std::filesystem::path exported = elsewhere.Path() / "Game.json";
  // A nullopt answer makes the dialog return as cancelled.
  dialogs_.Answer(std::nullopt);
  ASSERT_TRUE(driver_->Click("device_export_btn"));
  EXPECT_FALSE(std::filesystem::exists(exported));
  dialogs_.Answer(exported);
  ASSERT_TRUE(driver_->Click("device_export_btn"));
  // The save dialog is asked for JSON files only.
  const dui::FileDialogRequest& request = dialogs_.Requests().back();
  EXPECT_EQ(request.mode, dui::FileDialogMode::kSave);
  EXPECT_EQ(request.filterName, "Profile Files(*.json)");
  EXPECT_EQ(request.patterns, std::vector<std::string>{"*.json"});
  EXPECT_EQ(profiles::ReadJsonFile(exported)["profilename"].asString(), "Game");

  // Another data folder: the exported profile is imported there, twice,
  // and the keyboard follows the switches between it and the first profile.
  // The keyboard goes there with its own keys, so that the new folder
  // learns where they are.
  ASSERT_NO_FATAL_FAILURE(Choose(1));
  EXPECT_EQ(KeyOf(a), (KeyCode{0x20, 0, 0x04}));
  halvorn::test::TempDir otherData;
  // setenv changes the variable process-wide, so the restarted window uses the empty folder, where
  // only Profile1 is created.
  setenv("XDG_DATA_HOME", otherData.Path().c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(Restart());
  ASSERT_EQ(ListNames(), std::vector<std::string>{"Profile1"});
  dialogs_.Answer(exported);
  ASSERT_TRUE(driver_->Click("device_import_btn"));
  // Importing the same file twice keeps both copies, the second named with "(1)" appended, and
  // neither becomes current.
  dialogs_.Answer(exported);
  ASSERT_TRUE(driver_->Click("device_import_btn"));
  EXPECT_EQ(dialogs_.Requests().back().mode, dui::FileDialogMode::kOpen);
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"Profile1", "Game", "Game(1)"}));
  EXPECT_EQ(ComboNames(), ListNames());
  EXPECT_EQ(Combo()->GetCurSel(), 0);
  // Game and Game(1) both carry effect 5 and the changed key, while Profile1 has the defaults, so
  // each switch must visibly reach the firmware.
  ASSERT_NO_FATAL_FAILURE(Choose(1));
  EXPECT_EQ(EffectByte(), EffectValue(5));
  EXPECT_EQ(KeyOf(a), (KeyCode{0x10, 0x01, 0x00}));
  ASSERT_NO_FATAL_FAILURE(Choose(0));
  EXPECT_EQ(KeyOf(a), (KeyCode{0x20, 0, 0x04}));
  ASSERT_NO_FATAL_FAILURE(Choose(2));
  EXPECT_EQ(EffectByte(), EffectValue(5));
  EXPECT_EQ(KeyOf(a), (KeyCode{0x10, 0x01, 0x00}));

  // A switch the keyboard fails is told, not passed over.
  const size_t told = boxes_.Boxes().size();
  // With failReport set in the firmware's faults, the next switch fails and the page shows
  // message_text_7 exactly once.
  sim::FirmwareFaults faults;
  faults.failReport = 1;
  Firmware().SetFaults(faults);
  ASSERT_NO_FATAL_FAILURE(Choose(0));
  ASSERT_EQ(boxes_.Boxes().size(), told + 1);
  EXPECT_EQ(LastBox(), Text("message_text_7"));
}

// Files that are empty, binary, not a JSON object, have wrong member types, or exceed
// kMaxJsonFileBytes are refused as no profile. A well-formed profile of another device is refused
// as such. Every refusal leaves the list with only Profile1.
TEST_F(ProfileStrip, WhatIsNoProfileOfThisKeyboardIsRefusedAndResetAsksBeforeItTouchesAnything) {
  ASSERT_NO_FATAL_FAILURE(StartWithMenu());
  halvorn::test::TempDir elsewhere;
  const auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(elsewhere.Path() / name, std::ios::binary) << bytes;
    return elsewhere.Path() / name;
  };
  // A real profile of another device, read from the shipped mouse file beside the keyboard's
  // default, with its name and id replaced.
  Json::Value mouse = profiles::ReadJsonFile(keyboard_->DefaultProfilePath().parent_path() / "mouse.Json");
  ASSERT_TRUE(mouse.isObject());
  mouse["profilename"] = "Mouse";
  mouse["profileUUID"] = "2026_01_01_00_00_00_000";
  ASSERT_TRUE(profiles::WriteJsonFile(elsewhere.Path() / "Mouse.json", mouse));
  struct Refused {
    std::filesystem::path file;
    const char* message;
  };
  const Refused refused[] = {
      {write("empty.json", ""), "profile_not_a_profile"},
      {write("binary.json", std::string("\x00\xFF\x13{", 4)), "profile_not_a_profile"},
      {write("array.json", "[1,2]"), "profile_not_a_profile"},
      {write("types.json", R"({"profilename": 7, "profileUUID": "x"})"), "profile_not_a_profile"},
      {write("huge.json", R"({"profilename": "a", "profileUUID": "b", "n": 1)" +
                              std::string(profiles::kMaxJsonFileBytes, ' ') + "}"),
       "profile_not_a_profile"},
      {elsewhere.Path() / "Mouse.json", "profile_other_device"},
  };
  for (const Refused& file : refused) {
    SCOPED_TRACE(file.file.filename().string());
    dialogs_.Answer(file.file);
    ASSERT_TRUE(driver_->Click("device_import_btn"));
    EXPECT_EQ(LastBox(), Text(file.message));
    EXPECT_EQ(ListNames(), std::vector<std::string>{"Profile1"});
  }

  // Reset: declined, the colour picker's file and the profile stay; agreed,
  // both start again from what the program ships, and so does the keyboard.
  ASSERT_NO_FATAL_FAILURE(MarkCurrentProfile(5));
  // The colour picker's file sits in the parent of the data folder. Writing "{}" makes it exist,
  // so that a reset can be seen removing it.
  const std::filesystem::path colours = keyboard_->DataFolderPath()->parent_path() / windows::kColourOptionFileName;
  std::ofstream(colours) << "{}";
  // A cancelled reset shows message_text_22 and keeps both the file and effect 5. A confirmed
  // reset deletes the file and puts the shipped effect and key code back on the keyboard, with the
  // list still holding only Profile1.
  ASSERT_NO_FATAL_FAILURE(Answered("device_reset_btn", "cancel_btn"));
  EXPECT_EQ(LastBox(), Text("message_text_22"));
  EXPECT_TRUE(std::filesystem::exists(colours));
  EXPECT_EQ(EffectByte(), EffectValue(5));
  ASSERT_NO_FATAL_FAILURE(Answered("device_reset_btn"));
  EXPECT_FALSE(std::filesystem::exists(colours));
  EXPECT_NE(keyboard_->GetLightRecord().selectItem, 5);
  EXPECT_EQ(EffectByte(), EffectValue(keyboard_->GetLightRecord().selectItem));
  EXPECT_EQ(KeyOf(PositionOf(0x04)), (KeyCode{0x20, 0, 0x04}));
  EXPECT_EQ(ListNames(), std::vector<std::string>{"Profile1"});
}

// Two adds and a rename give three profiles. The list file is then cut off mid-string so it no
// longer parses, yet after a restart the list and the combo must still show the same three names.
TEST_F(ProfileStrip, ADamagedListLosesNoProfileTheWindowShows) {
  ASSERT_NO_FATAL_FAILURE(StartWithMenu());
  for (int n = 0; n < 2; ++n) ASSERT_NO_FATAL_FAILURE(Answered("device_add_btn"));
  ASSERT_NO_FATAL_FAILURE(Rename("Game"));
  const std::vector<std::string> names = ListNames();
  // Half written, as by a crash of another program.
  const std::filesystem::path list = *keyboard_->DataFolderPath() / profiles::kProfileListFile;
  // Truncation rewrites the whole file with only the opening of its first entry.
  std::ofstream(list, std::ios::trunc) << R"({"profilelist": [{"profilename": "Ga)";
  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_EQ(ListNames(), names);
  EXPECT_EQ(ComboNames(), names);
}

}  // namespace
}  // namespace halvorn::app::test
