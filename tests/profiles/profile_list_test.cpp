// The profile list of a device folder: a list that is lost or damaged is
// made again from the profiles whose files are there, so that none is lost.
#include "profiles/profile_list.h"

#include <gtest/gtest.h>

#include <string>

#include "profiles/file_helpers.h"
#include "profiles/json_file.h"
#include "support/temp_dir.h"

namespace halvorn::profiles {
namespace {

namespace fs = std::filesystem;
using test::MovedAside;
using test::Spit;

void WriteProfile(const fs::path& folder, const std::string& identity, const std::string& name) {
  Spit(folder / (identity + ".Json"),
       R"({"profilename": ")" + name + R"(", "profileUUID": ")" + identity + R"(", "Device": [{}]})");
}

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

    const auto selected = SelectedProfileFile(dir.Path(), dir.Path() / "missing-defaults.Json");
    ASSERT_TRUE(selected);
    EXPECT_EQ(*selected, dir.Path() / "2024_01_02_03_04_05_006.Json") << "the oldest first";
    const Json::Value list = ReadJsonFile(dir.Path() / kProfileListFile);
    ASSERT_EQ(list["profilelist"].size(), 2u);
    EXPECT_EQ(list["profilelist"][0]["profilename"].asString(), "Work");
    EXPECT_EQ(list["profilelist"][1]["profilename"].asString(), "Game");
    EXPECT_EQ(list["profilelist"][1]["profileUUID"].asString(), "2025_08_04_08_34_04_123");
    EXPECT_EQ(list["profileselect"].asInt(), 0);
    // A list that cannot be read is kept aside, never written over; one
    // that reads but lists nothing is written anew.
    const bool wasDamaged = contents == "{\"profilelist\": [" || contents == "not json";
    EXPECT_EQ(MovedAside(dir.Path() / kProfileListFile).size(), wasDamaged ? 1u : 0u);
  }
}

TEST(ProfileList, WithoutAnyProfileTheListStartsWithTheFirstFromTheDefaults) {
  test::TempDir dir;
  Spit(dir.Path() / "defaults.Json", R"({"Device": [{"LightInfo": {}}]})");
  const auto selected = SelectedProfileFile(dir.Path(), dir.Path() / "defaults.Json");
  ASSERT_TRUE(selected);
  const Json::Value profile = ReadJsonFile(*selected);
  EXPECT_EQ(profile["profilename"].asString(), kFirstProfileName);
  EXPECT_EQ(selected->stem().string(), profile["profileUUID"].asString());
  EXPECT_TRUE(profile["Device"].isArray());
}

}  // namespace
}  // namespace halvorn::profiles
