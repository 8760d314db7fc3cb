// The profile list of a device folder: a list that is lost or damaged is
// made again from the profiles whose files are there, so that none is lost.
#include "profiles/profile_list.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "profiles/file_helpers.h"
#include "profiles/json_file.h"
#include "support/temp_dir.h"

namespace halvorn::profiles {
namespace {

namespace fs = std::filesystem;
using test::MovedAside;
using test::Slurp;
using test::Spit;

// Writes a profile file named by the identity plus ".Json", whose profileUUID repeats that
// identity, with a one-element Device array. The decoy 2026 file below stores a different
// identity, and the rebuilt list leaves it out.
void WriteProfile(const fs::path& folder, const std::string& identity, const std::string& name) {
  Spit(folder / (identity + ".Json"),
       R"({"profilename": ")" + name + R"(", "profileUUID": ")" + identity + R"(", "Device": [{}]})");
}

// Each pass uses a fresh folder with two real profiles and three decoys. The list is then either
// missing (the empty string writes no file) or one of four bad lists: cut off, not JSON, a number
// as profilelist, or an empty profilelist. Every pass must end with the same two-entry list.
TEST(ProfileList, ALostOrDamagedListIsMadeAgainFromTheProfilesThatExist) {
  const std::string damaged[] = {"", "{\"profilelist\": [", "not json", R"({"profilelist": 7})",
                                 R"({"profilelist": []})"};
  for (const std::string& contents : damaged) {
    SCOPED_TRACE(contents);
    test::TempDir dir;
    WriteProfile(dir.Path(), "2025_08_04_08_34_04_123", "Game");
    WriteProfile(dir.Path(), "2024_01_02_03_04_05_006", "Work");
    // Not profiles of their own name: another file, a copy under another
    // identity, the keyboard's key map.
    Spit(dir.Path() / "notes.Json", "{}");
    Spit(dir.Path() / "2026_01_01_00_00_00_000.Json", R"({"profilename": "X", "profileUUID": "elsewhere"})");
    Spit(dir.Path() / "KeyMap.json", R"({"profilename": "no", "profileUUID": "KeyMap"})");
    if (!contents.empty()) Spit(dir.Path() / kProfileListFile, contents);

    // The defaults path names no file, so both entries can only come from the profile files in the
    // folder.
    const auto selected = SelectedProfileFile(dir.Path(), dir.Path() / "missing-defaults.Json");
    ASSERT_TRUE(selected);
    // Entries are ordered by identity. "2024_01_02..." sorts before "2025_08_04...", so Work,
    // although written second, becomes entry 0 and is the one selected.
    EXPECT_EQ(*selected, dir.Path() / "2024_01_02_03_04_05_006.Json") << "the oldest first";
    const Json::Value list = ReadJsonFile(dir.Path() / kProfileListFile);
    ASSERT_EQ(list["profilelist"].size(), 2u);
    EXPECT_EQ(list["profilelist"][0]["profilename"].asString(), "Work");
    EXPECT_EQ(list["profilelist"][1]["profilename"].asString(), "Game");
    EXPECT_EQ(list["profilelist"][1]["profileUUID"].asString(), "2025_08_04_08_34_04_123");
    // The selection is reset to 0, so it points at Work.
    EXPECT_EQ(list["profileselect"].asInt(), 0);
    // A list that cannot be read is kept aside, never written over; one
    // that reads but lists nothing is written anew.
    const bool wasDamaged = contents == "{\"profilelist\": [" || contents == "not json";
    EXPECT_EQ(MovedAside(dir.Path() / kProfileListFile).size(), wasDamaged ? 1u : 0u);
  }
}

// With no profile file in the folder and a readable defaults file, one profile is created and its
// path returned.
TEST(ProfileList, WithoutAnyProfileTheListStartsWithTheFirstFromTheDefaults) {
  test::TempDir dir;
  Spit(dir.Path() / "defaults.Json", R"({"Device": [{"LightInfo": {}}]})");
  const auto selected = SelectedProfileFile(dir.Path(), dir.Path() / "defaults.Json");
  ASSERT_TRUE(selected);
  const Json::Value profile = ReadJsonFile(*selected);
  EXPECT_EQ(profile["profilename"].asString(), kFirstProfileName);
  // The new file's stem equals its profileUUID, the same agreement the rebuild relies on.
  EXPECT_EQ(selected->stem().string(), profile["profileUUID"].asString());
  EXPECT_TRUE(profile["Device"].isArray());
}

// A device folder with the shipped-defaults stand-in beside it.
class ProfileOperations : public ::testing::Test {
 protected:
  // The defaults set Light to 4, so the reset checks can tell a default apart from the 1 that the
  // tests write in.
  void SetUp() override { Spit(defaults_.Path() / "defaults.Json", R"({"Device": [{"LightInfo": {"Light": 4}}]})"); }
  // Builds a new ProfileListFile on each call, so Names() and ExpectListAndFilesAgree see what
  // earlier calls left on disk rather than the test's own list object.
  ProfileListFile List() { return ProfileListFile(dir_.Path(), defaults_.Path() / "defaults.Json"); }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const ProfileEntry& entry : List().Entries()) names.push_back(entry.name);
    return names;
  }
  // Every entry's file is there and says the entry's name and identity.
  void ExpectListAndFilesAgree() {
    for (const ProfileEntry& entry : List().Entries()) {
      const Json::Value profile = ReadJsonFile(List().FileOf(entry));
      EXPECT_EQ(profile["profilename"].asString(), entry.name);
      EXPECT_EQ(profile["profileUUID"].asString(), entry.identity);
    }
  }

  // dir_ is the device folder, and defaults_ keeps defaults.Json apart from the profiles.
  test::TempDir dir_, defaults_;
};

// The first List() call on an empty folder leaves one profile, Profile1. After it is renamed
// "profile2", Add takes the lowest free ProfileN. Profile1 is free, then Profile2 counts as taken
// because names compare without regard to case, so the next is Profile3. New entries go to the
// end.
TEST_F(ProfileOperations, NamesFollowTheRulesAndTheListHoldsFifty) {
  ProfileListFile list = List();
  ASSERT_EQ(Names(), (std::vector<std::string>{"Profile1"}));
  ASSERT_EQ(list.Rename(0, "profile2"), ProfileResult::kDone);
  EXPECT_EQ(list.Add(), ProfileResult::kDone);  // Profile1 is free again
  EXPECT_EQ(list.Add(), ProfileResult::kDone);  // profile2 is taken in any case
  EXPECT_EQ(Names(), (std::vector<std::string>{"profile2", "Profile1", "Profile3"}));
  ASSERT_EQ(list.Rename(2, "Game"), ProfileResult::kDone);
  // Copying entry 2 twice first gives "Game copy". The second copy finds that name taken and
  // appends " copy" again.
  EXPECT_EQ(list.Copy(2), ProfileResult::kDone);
  EXPECT_EQ(list.Copy(2), ProfileResult::kDone);
  EXPECT_EQ(Names().back(), "Game copy copy");
  // A name of spaces only is blank, and "GAME" clashes with "Game". Entry 2 may take its own name
  // again without clashing with itself.
  EXPECT_EQ(list.Rename(0, "  "), ProfileResult::kNameBlank);
  EXPECT_EQ(list.Rename(0, "GAME"), ProfileResult::kNameTaken);
  EXPECT_EQ(list.Rename(2, "Game"), ProfileResult::kDone) << "its own name again";
  while (List().Entries().size() < kMaxProfiles) ASSERT_EQ(list.Add(), ProfileResult::kDone);
  // Once the list holds kMaxProfiles entries, both Add and Copy are refused.
  EXPECT_EQ(list.Add(), ProfileResult::kListFull);
  EXPECT_EQ(list.Copy(0), ProfileResult::kListFull);
  // Made within the same milliseconds, fifty files, fifty identities.
  std::set<std::string> identities;
  for (const ProfileEntry& entry : List().Entries()) identities.insert(entry.identity);
  // The set drops duplicates, so its size equals kMaxProfiles only if every identity is distinct.
  EXPECT_EQ(identities.size(), kMaxProfiles);
  ExpectListAndFilesAgree();
}

// Three Adds make four entries, and Select(9) is out of range. The expected selections pin how
// Delete moves them. Removing the selected last of four leaves 2 selected. Removing entry 0 while
// 2 is selected then leaves 0.
TEST_F(ProfileOperations, DeleteSelectExportImportAndReset) {
  ProfileListFile list = List();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(list.Add(), ProfileResult::kDone);
  const std::vector<ProfileEntry> four = list.Entries();
  ASSERT_EQ(four.size(), 4u);
  EXPECT_EQ(list.Select(9), ProfileResult::kNoProfile);
  ASSERT_EQ(list.Select(3), ProfileResult::kDone);
  ASSERT_EQ(list.Delete(3), ProfileResult::kDone);
  EXPECT_EQ(list.Selected(), 2);
  // four[3] was copied before the delete, so FileOf still names the removed entry's file.
  EXPECT_FALSE(fs::exists(list.FileOf(four[3])));
  ASSERT_EQ(list.Delete(0), ProfileResult::kDone);
  EXPECT_EQ(list.Selected(), 0);

  // Export and import elsewhere: the name follows the file; taken names get (k).
  test::TempDir elsewhere;
  const fs::path exported = elsewhere.Path() / "Game.json";
  ASSERT_EQ(list.Export(0, exported), ProfileResult::kDone);
  ProfileListFile other(elsewhere.Path() / "device", defaults_.Path() / "defaults.Json");
  fs::create_directories(elsewhere.Path() / "device");
  ASSERT_EQ(other.Import(exported), ProfileResult::kDone);
  ASSERT_EQ(other.Import(exported), ProfileResult::kDone);
  ASSERT_EQ(other.Import(exported), ProfileResult::kDone);
  std::vector<std::string> imported;
  for (const ProfileEntry& entry : other.Entries()) imported.push_back(entry.name);
  // other starts with its own Profile1. Each import takes its name from the file stem, Game, not
  // from the name stored inside. A taken name grows by appending: Game is taken, so the second
  // becomes Game(1), and Game(1) is taken too, so the third becomes Game(1)(2) rather than
  // Game(2).
  EXPECT_EQ(imported, (std::vector<std::string>{"Profile1", "Game", "Game(1)", "Game(1)(2)"}));

  // Reset keeps name and identity, takes the defaults.
  const ProfileEntry first = list.Entries()[0];
  Json::Value changed = ReadJsonFile(list.FileOf(first));
  changed["Device"][0]["LightInfo"]["Light"] = 1;
  // Light is changed to 1 straight in the file. Reset must bring back the defaults' 4 while
  // keeping the profile's name.
  ASSERT_TRUE(WriteJsonFile(list.FileOf(first), changed));
  ASSERT_EQ(list.Reset(0), ProfileResult::kDone);
  const Json::Value reset = ReadJsonFile(list.FileOf(first));
  EXPECT_EQ(reset["Device"][0]["LightInfo"]["Light"].asInt(), 4);
  EXPECT_EQ(reset["profilename"].asString(), first.name);

  while (list.Entries().size() > 1) ASSERT_EQ(list.Delete(0), ProfileResult::kDone);
  // After deleting from the front down to one entry, the last one cannot be deleted.
  EXPECT_EQ(list.Delete(0), ProfileResult::kLastProfile);
  ExpectListAndFilesAgree();
}

// Each refused file goes to the same path: an empty file, bytes that are not JSON, a JSON array,
// an object without profileUUID, a number as name, and a Device that is an object. The list keeps
// its single entry.
TEST_F(ProfileOperations, WhatIsNoProfileIsRefusedAndNothingIsWrittenOverForIt) {
  ProfileListFile list = List();
  test::TempDir elsewhere;
  const std::string refused[] = {"",
                                 "\x01\x02\xff",
                                 "[1, 2]",
                                 R"({"profilename": "x"})",
                                 R"({"profilename": 7, "profileUUID": "a"})",
                                 R"({"profilename": "x", "profileUUID": "a", "Device": {"not": "a list"}})"};
  for (const std::string& contents : refused) {
    SCOPED_TRACE(contents);
    Spit(elsewhere.Path() / "x.json", contents);
    EXPECT_EQ(list.Import(elsewhere.Path() / "x.json"), ProfileResult::kNotAProfile);
  }
  EXPECT_EQ(list.Entries().size(), 1u);
  // A profile whose file is gone: the user's export target stays as it was.
  Spit(elsewhere.Path() / "keep.json", "mine");
  // Once the only profile's file is removed, Export fails with kUnreadable, and the target still
  // holds "mine".
  fs::remove(list.FileOf(list.Entries()[0]));
  EXPECT_EQ(list.Export(0, elsewhere.Path() / "keep.json"), ProfileResult::kUnreadable);
  EXPECT_EQ(Slurp(elsewhere.Path() / "keep.json"), "mine");
  // An identity from a hand-edited list never reaches a path.
  Spit(dir_.Path() / kProfileListFile, R"({"profilelist": [{"profilename": "a", "profileUUID": "../../victim"},
      {"profilename": "b", "profileUUID": "2025_01_01_00_00_00_000"}, "not an entry"], "profileselect": 99})");
  // victim.Json lies in a folder of its own. It must still exist after Delete(0) removes the entry
  // whose identity holds "../" parts.
  Spit(elsewhere.Path() / "victim.Json", "{}");
  // A selection of 99 lies past the end and reads as 0.
  EXPECT_EQ(list.Selected(), 0);
  EXPECT_EQ(list.Rename(2, "c"), ProfileResult::kDone);
  EXPECT_EQ(list.Delete(0), ProfileResult::kDone);
  EXPECT_TRUE(fs::exists(elsewhere.Path() / "victim.Json"));
  // The list kept its three positions. Rename(2) reached the slot that held a plain string, and
  // Delete(0) removed "a", leaving b and c.
  EXPECT_EQ(Names(), (std::vector<std::string>{"b", "c"}));
}

TEST_F(ProfileOperations, TheListNamesTheProfilesAndAFileBehindItIsMendedOrExportedUnderTheListsName) {
  ProfileListFile list = List();
  ASSERT_EQ(list.Rename(0, "Game"), ProfileResult::kDone);
  ExpectListAndFilesAgree();
  // A rename cut short after the list was written: the file says the old name.
  const fs::path file = list.FileOf(list.Entries()[0]);
  Json::Value behind = ReadJsonFile(file);
  behind["profilename"] = "Profile1";
  ASSERT_TRUE(WriteJsonFile(file, behind));
  test::TempDir elsewhere;
  // Export takes the name from the list, so out.json says Game although the profile file says
  // Profile1.
  ASSERT_EQ(list.Export(0, elsewhere.Path() / "out.json"), ProfileResult::kDone);
  EXPECT_EQ(ReadJsonFile(elsewhere.Path() / "out.json")["profilename"].asString(), "Game");
  // MendFileName is given a name read from the file. Given Game, the list's own name, it does
  // nothing and returns false. Given the stale Profile1, it returns true, and the list and the
  // file agree again.
  EXPECT_FALSE(list.MendFileName(0, "Game")) << "the same name needs nothing";
  EXPECT_TRUE(list.MendFileName(0, "Profile1"));
  ExpectListAndFilesAgree();
}

// mouse.Json and pad.Json sit beside defaults.Json. A Device holding DPIStages is refused as
// another kind's, since the mouse defaults have that key and this kind's lack it. Keys this kind
// also has pass, and so does a key no defaults file mentions. The two accepted imports become x
// and x(1).
TEST_F(ProfileOperations, AnotherKindsProfileIsNotImported) {
  // The other kinds' defaults lie beside this kind's.
  Spit(defaults_.Path() / "mouse.Json", R"({"Device": [{"LightInfo": {}, "DPIStages": []}]})");
  Spit(defaults_.Path() / "pad.Json", R"({"Device": [{"LightInfo": {}}]})");
  test::TempDir elsewhere;
  struct Case {
    const char* device;
    ProfileResult result;
  };
  const Case cases[] = {
      {R"({"LightInfo": {}, "DPIStages": []})", ProfileResult::kOtherDevice},  // the mouse's
      {R"({"LightInfo": {}})", ProfileResult::kDone},                          // only what this kind has too
      {R"({"LightInfo": {}, "SomethingNewer": 1})", ProfileResult::kDone},     // no default knows it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    Spit(elsewhere.Path() / "x.json",
         std::string(R"({"profilename": "x", "profileUUID": "a", "Device": [)") + c.device + "]}");
    // A new list object is built per case, so each import reads the list left by the one before.
    EXPECT_EQ(List().Import(elsewhere.Path() / "x.json"), c.result);
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"Profile1", "x", "x(1)"}));
}

// Replaces the fixture defaults with ones that also hold both equaliser keys as empty arrays.
// After Reset, Light is back to 4, while both equaliser keys keep the user's values rather than
// the defaults' empty arrays.
TEST_F(ProfileOperations, AResetKeepsTheUsersOwnEqualisersAndNothingElse) {
  Spit(defaults_.Path() / "defaults.Json",
       R"({"Device": [{"LightInfo": {"Light": 4}, "CustomEQNameInfo": [], "CustomEQHzValueInfo": []}]})");
  ProfileListFile list = List();
  const fs::path file = list.FileOf(list.Entries()[0]);
  Json::Value mine = ReadJsonFile(file);
  mine["Device"][0]["LightInfo"]["Light"] = 1;
  mine["Device"][0]["CustomEQNameInfo"] = "Studio";
  mine["Device"][0]["CustomEQHzValueInfo"][0] = 3;
  ASSERT_TRUE(WriteJsonFile(file, mine));
  ASSERT_EQ(list.Reset(0), ProfileResult::kDone);
  const Json::Value reset = ReadJsonFile(file)["Device"][0];
  EXPECT_EQ(reset["LightInfo"]["Light"].asInt(), 4);
  EXPECT_EQ(reset["CustomEQNameInfo"].asString(), "Studio");
  EXPECT_EQ(reset["CustomEQHzValueInfo"][0].asInt(), 3);
  ExpectListAndFilesAgree();
}

}  // namespace
}  // namespace halvorn::profiles
