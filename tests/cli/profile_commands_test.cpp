// halvornctl profiles and profile-* against the data folder, and profile-use
// against the simulated keyboard. The file commands must leave the keyboard
// alone: they run with one plugged in and send it nothing.
#include <gtest/gtest.h>
#include <json/json.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "devices/keyboard/quenlo_keyboard_device.h"
#include "keyboard_run_fixture.h"
#include "profiles/json_file.h"
#include "profiles/profile_list.h"

namespace halvorn::cli {
namespace {

class ProfileCommands : public KeyboardRunTest {
 protected:
  // `profiles` as lines.
  std::vector<std::string> Listed() {
    // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions that
    // return void; on a failure the program's stderr is attached to the message.
    EXPECT_EQ(Run({"profiles"}), 0) << err_.str();
    // Each line has the index right-aligned in two places, then "*" for the current profile or a
    // space, then the name, as in " 0 * Profile1".
    return OutputLines();
  }
  // The list of the data folder, as the program reads it.
  profiles::ProfileListFile List() const {
    // A device object that is not attached to anything, used only for its paths. Built anew on
    // each call, so the paths follow XDG_DATA_HOME as it is at that moment; the import steps below
    // rely on this when they switch it to another folder.
    devices::CQuenloKeyboardDevice keyboard;
    keyboard.SetFolderName("keyboard");
    return profiles::ProfileListFile(*keyboard.DataFolderPath(), keyboard.DefaultProfilePath());
  }
  std::filesystem::path DefaultFile() const {
    devices::CQuenloKeyboardDevice keyboard;
    keyboard.SetFolderName("keyboard");
    return keyboard.DefaultProfilePath();
  }
  // Reads the simulated firmware's settings memory, so it shows what the keyboard was actually
  // sent rather than what any profile file holds.
  uint8_t EffectByte() const { return Firmware().Memory().settings.at(1); }  // block 0, byte 1
};

using ProfileFiles = ProfileCommands;

// One sequence in which each step works on the list the earlier steps left. Names are matched in
// any letter case, and renaming a profile to its own name in another case is allowed.
TEST_P(ProfileFiles, ListIsKeptByName) {
  // A fresh data folder holds one profile, Profile1, at index 0 and current.
  EXPECT_EQ(Listed(), (std::vector<std::string>{" 0 * Profile1"}));
  Done({"profile-new", "Game"});
  Done({"profile-copy", "GAME", "Game 2"});  // NAME in any letter case
  Done({"profile-rename", "game 2", "Work"});
  Done({"profile-rename", "work", "WORK"});  // its own name in another case
  // New and copied profiles are appended, so the copy renamed to WORK stays at index 2.
  EXPECT_EQ(Listed(), (std::vector<std::string>{" 0 * Profile1", " 1   Game", " 2   WORK"}));
  // The copy is the profile's file under the new name.
  const auto entries = List().Entries();
  // Game's file is kept as read here; the export check below compares against it, and Game is not
  // changed in between.
  Json::Value game = profiles::ReadJsonFile(List().FileOf(entries[1]));
  Json::Value copy = profiles::ReadJsonFile(List().FileOf(entries[2]));
  EXPECT_EQ(copy["profilename"].asString(), "WORK");
  // The copy carries the source's device settings, while its profilename follows the renames.
  EXPECT_EQ(copy["Device"], game["Device"]);

  // With --json, each row has index, name and current.
  ASSERT_EQ(Run({"profiles", "--json"}), 0) << err_.str();
  const Json::Value rows = Printed();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2]["index"], 2);
  EXPECT_EQ(rows[2]["name"], "WORK");
  EXPECT_EQ(rows[0]["current"], true);
  EXPECT_EQ(rows[1]["current"], false);

  // Reset: a damaged profile is the default file's again, its name kept.
  Json::Value damaged = copy;
  // The empty device list stands for the damage.
  damaged["Device"] = Json::Value(Json::arrayValue);
  ASSERT_TRUE(profiles::WriteJsonFile(List().FileOf(entries[2]), damaged));
  // "work" reaches WORK through case-insensitive matching. The reset takes Device from the default
  // file and leaves profilename alone.
  Done({"profile-reset", "work"});
  copy = profiles::ReadJsonFile(List().FileOf(entries[2]));
  EXPECT_EQ(copy["Device"], profiles::ReadJsonFile(DefaultFile())["Device"]);
  EXPECT_EQ(copy["profilename"].asString(), "WORK");

  // Export, then import into another user's data folder, twice.
  const test::TempDir exported, otherHome;
  const std::filesystem::path file = exported.Path() / "Game.Json";
  Done({"profile-export", "game", file.string()});
  // The export writes the profile's JSON as it is on disk.
  EXPECT_EQ(profiles::ReadJsonFile(file), game);
  // From here on the commands and List() use the other folder, which starts with only Profile1.
  setenv("XDG_DATA_HOME", otherHome.Path().c_str(), 1);
  Done({"profile-import", file.string()});
  // Import prints the name it gave the profile.
  EXPECT_EQ(out_.str(), "Game\n");
  Done({"profile-import", file.string()});
  // Game now exists, so the second import of the same file is named Game(1).
  EXPECT_EQ(out_.str(), "Game(1)\n");
  EXPECT_EQ(Listed(), (std::vector<std::string>{" 0 * Profile1", " 1   Game", " 2   Game(1)"}));
  EXPECT_EQ(profiles::ReadJsonFile(List().FileOf(List().Entries()[1]))["Device"], game["Device"]);
  // Points the commands back at the first folder before the deletes, which act on WORK and
  // Profile1 there.
  setenv("XDG_DATA_HOME", home_.Path().c_str(), 1);

  // Delete down to the last profile, whose file stays.
  Done({"profile-delete", "Profile1"});
  Done({"profile-delete", "WORK"});
  EXPECT_FALSE(std::filesystem::exists(List().FileOf(entries[0])));
  EXPECT_FALSE(std::filesystem::exists(List().FileOf(entries[2])));
  // The one profile left is renumbered to index 0.
  EXPECT_EQ(Listed(), (std::vector<std::string>{" 0 * Game"}));
  // Deleting the only profile is refused with exit 2, and its file is kept.
  EXPECT_EQ(Run({"profile-delete", "Game"}), 2);
  EXPECT_NE(err_.str().find("the only profile is not deleted"), std::string::npos) << err_.str();
  EXPECT_TRUE(std::filesystem::exists(List().FileOf(entries[1])));
}

TEST_P(ProfileFiles, FiftyProfilesAreTheMost) {
  // Together with Profile1 these 49 new profiles make 50.
  for (int n = 2; n <= 50; ++n) Done({"profile-new", "P" + std::to_string(n)});
  const test::TempDir exported;
  const std::filesystem::path file = exported.Path() / "x.Json";
  Done({"profile-export", "P2", file.string()});
  // Every command that would add a profile is refused once there are 50: new, copy and import.
  for (const std::vector<std::string>& refused : std::vector<std::vector<std::string>>{
           {"profile-new", "P51"}, {"profile-copy", "P2", "P51"}, {"profile-import", file.string()}}) {
    SCOPED_TRACE(refused[0]);
    EXPECT_EQ(Run(refused), 2);
    // rfind with position 0 can only match at the start, so this checks that the message begins
    // with the command's name.
    EXPECT_EQ(err_.str().rfind("halvornctl " + refused[0] + ": the keyboard has 50 profiles, the most it keeps", 0), 0u)
        << err_.str();
  }
  const auto listed = Listed();
  ASSERT_EQ(listed.size(), 50u);
  // Two-digit indices fill the index column, so the 50th profile reads "49   P50" with no leading
  // space.
  EXPECT_EQ(listed.back(), "49   P50");
}

// None of the refused lines may change the list or create the export target.
TEST_P(ProfileFiles, BadCommandLinesChangeNothing) {
  const test::TempDir files;
  const std::filesystem::path notAProfile = files.Path() / "list.Json";
  const std::filesystem::path garbage = files.Path() / "garbage.Json";
  const std::filesystem::path hostile = files.Path() / "hostile.Json";
  { std::ofstream(notAProfile) << "[1, 2, 3]"; }
  { std::ofstream(garbage) << "\x01\xff{\"profilename\": "; }
  // A profile's members, but its device list is not a list.
  { std::ofstream(hostile) << R"({"profilename": "x", "profileUUID": "../../x", "Device": 7})"; }
  // A mouse's profile: its DPI stages are no keyboard's.
  const std::filesystem::path mouse = files.Path() / "mouse.Json";
  { std::ofstream(mouse) << R"({"profilename": "m", "profileUUID": "a", "Device": [{"DPIStages": []}]})"; }
  // Game exists so that copy, rename and duplicate-name cases have a real profile to work on.
  Done({"profile-new", "Game"});
  // These cover empty and blank names, names that clash in another case ("GAME", "profile1"),
  // wrong argument counts, unknown names, a prefix that is not a name ("Gam"), import files that
  // are no keyboard profile, and --json where it does not apply.
  const std::vector<std::vector<std::string>> lines = {
      {"profile-new", ""},
      {"profile-new", "   "},
      {"profile-new", "GAME"},
      {"profile-new"},
      {"profile-new", "a", "b"},
      {"profile-copy", "Game", "profile1"},
      {"profile-copy", "Game", " "},
      {"profile-copy", "nope", "New"},
      {"profile-rename", "nope", "New"},
      {"profile-rename", "Game", "Profile1"},
      {"profile-rename", "Game", ""},
      {"profile-delete", "nope"},
      {"profile-delete", "Gam"},
      {"profile-reset", "nope"},
      {"profile-export", "nope", (files.Path() / "out.Json").string()},
      {"profile-import", notAProfile.string()},
      {"profile-import", garbage.string()},
      {"profile-import", hostile.string()},
      {"profile-import", mouse.string()},
      {"profile-use", "nope"},
      {"profile-use"},
      {"profiles", "extra"},
      {"profile-new", "x", "--json"},
  };
  for (const auto& line : lines) ExpectRefused(line, line[0]);
  EXPECT_EQ(Listed(), (std::vector<std::string>{" 0 * Profile1", " 1   Game"}));
  EXPECT_FALSE(std::filesystem::exists(files.Path() / "out.Json"));

  // Files that cannot be read or written: exit 1.
  const std::vector<std::vector<std::string>> failing = {
      {"profile-import", (files.Path() / "missing.Json").string()},
      {"profile-import", files.Path().string()},
      {"profile-export", "Game", (files.Path() / "no" / "folder.Json").string()},
  };
  for (const auto& line : failing) {
    SCOPED_TRACE(line.back());
    EXPECT_EQ(Run(line), 1);
    EXPECT_EQ(err_.str().rfind("halvornctl " + line[0] + ": ", 0), 0u) << err_.str();
    // The count covers the run just made; a file command must send the keyboard nothing even when
    // it fails.
    EXPECT_EQ(Firmware().Counters().commands, 0u);
  }
  EXPECT_EQ(Listed(), (std::vector<std::string>{" 0 * Profile1", " 1   Game"}));
}

// The file commands do not need the keyboard: one transport is enough.
INSTANTIATE_TEST_SUITE_P(Files, ProfileFiles, ::testing::Values("keyboard"));

using ProfileUse = ProfileCommands;

// Setting effect 5 changes both the keyboard and the current profile, Profile1.
TEST_P(ProfileUse, KeyboardFollowsTheCurrentProfile) {
  ASSERT_EQ(Run({"effect", "5"}), 0) << err_.str();
  const uint8_t effect5 = EffectByte();
  ASSERT_EQ(Run({"profile-new", "B"}), 0) << err_.str();
  EXPECT_EQ(EffectByte(), effect5);  // a new profile is not sent

  // "b" finds B in any case. The switch prints nothing on err.
  ASSERT_EQ(Run({"profile-use", "b"}), 0) << err_.str();
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(Listed(), (std::vector<std::string>{" 0   Profile1", " 1 * B"}));
  ASSERT_EQ(Run({"get", "--json"}), 0) << err_.str();
  const Json::Value defaults = Printed();
  // B was made from the defaults, so both what get reports and the keyboard's memory differ from
  // effect 5.
  EXPECT_NE(defaults["effect"], 5);
  const uint8_t defaultEffect = EffectByte();
  EXPECT_NE(defaultEffect, effect5);

  // Switching back sends Profile1's stored settings again, which shows that its file kept the
  // effect set at the start.
  ASSERT_EQ(Run({"profile-use", "PROFILE1"}), 0) << err_.str();
  EXPECT_EQ(EffectByte(), effect5);
  ASSERT_EQ(Run({"get", "--json"}), 0) << err_.str();
  EXPECT_EQ(Printed()["effect"], 5);
  EXPECT_EQ(Listed().front(), " 0 * Profile1");
}

TEST_P(ProfileUse, AKeyboardThatFailsTheSwitchIsExitOne) {
  ASSERT_EQ(Run({"profile-new", "B"}), 0) << err_.str();
  ASSERT_EQ(Run({"profile-use", "B"}), 0) << err_.str();
  // Commands counted for the profile-use run alone; attaching is the count for a plain get run.
  const auto reports = static_cast<int>(Firmware().Counters().commands);
  ASSERT_EQ(Run({"get"}), 0) << err_.str();
  const auto attaching = static_cast<int>(Firmware().Counters().commands);
  // The failing report must come after every report that attaching needs, so that it belongs to
  // the switch itself.
  ASSERT_GT(reports - 1, attaching);
  // A report of the switch itself, long after the attaching ones, fails.
  EXPECT_EQ(RunFailingReport({"profile-use", "B"}, reports - 1), 1);
  EXPECT_EQ(err_.str().rfind("halvornctl profile-use: failed with result", 0), 0u) << err_.str();
}

INSTANTIATE_TEST_SUITE_P(Transport, ProfileUse, ::testing::Values("keyboard", "keyboard-receiver"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // Gives the two instantiations readable test names instead of numbers.
                           return std::string(info.param) == "keyboard" ? "Cable" : "Receiver";
                         });

}  // namespace
}  // namespace halvorn::cli
