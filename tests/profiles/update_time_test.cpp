/*
 * Tests the stored update date. ReadUpdateTime returns the text under updatelasttime.value when it
 * is a valid date. Otherwise it stores today's date and returns it, moving the file aside only
 * when it is not JSON. WriteUpdateTime checks its date, changes only that value, and fails for a
 * folder that does not exist.
 */
#include "profiles/update_time.h"

#include <gtest/gtest.h>

#include <regex>

#include "profiles/file_helpers.h"
#include "profiles/json_file.h"
#include "support/temp_dir.h"

namespace halvorn::profiles {
namespace {

std::string StoredValue(const std::filesystem::path& folder) {
  return ReadJsonFile(folder / kUpdateTimeFile)["updatelasttime"]["value"].asString();
}

TEST(UpdateTime, AMissingDateIsTodayAndIsStored) {
  const std::string today = TodayUpdateDate();
  // The date has a four-digit year, then a month and a day without leading zeros.
  EXPECT_TRUE(std::regex_match(today, std::regex(R"(\d{4}-[1-9]\d?-[1-9]\d?)"))) << today;

  struct Case {
    const char* what;
    const char* bytes;  // nullptr: no file
    bool movedAside;
  };
  // The five readable files without a usable date are rewritten in place with today. Only the
  // empty file and the non-JSON one are moved aside.
  const Case cases[] = {
      {"no file", nullptr, false},
      {"no value", R"({"updatelasttime": {}, "other": 1})", false},
      {"not a date", R"({"updatelasttime": {"value": "yesterday"}})", false},
      {"a number", R"({"updatelasttime": {"value": 20190307}})", false},
      {"not an object", R"({"updatelasttime": "2019-3-7"})", false},
      {"empty", "", true},
      {"not JSON", "updatelasttime=2019-3-7", true},
  };
  for (const Case& c : cases) {
    test::TempDir folder;
    if (c.bytes) test::Spit(folder.Path() / kUpdateTimeFile, c.bytes);
    const std::string read = ReadUpdateTime(folder.Path());
    // Midnight may pass between the two calls.
    EXPECT_TRUE(read == today || read == TodayUpdateDate()) << c.what << ": " << read;
    EXPECT_EQ(StoredValue(folder.Path()), read) << c.what;
    EXPECT_EQ(test::MovedAside(folder.Path() / kUpdateTimeFile).size(), c.movedAside ? 1u : 0u) << c.what;
  }
}

TEST(UpdateTime, AStoredDateIsKeptAsWritten) {
  test::TempDir dir;
  const std::string stored = R"({"updatelasttime": {"value": "2019-3-7"}, "other": [1]})";
  test::Spit(dir.Path() / kUpdateTimeFile, stored);
  EXPECT_EQ(ReadUpdateTime(dir.Path()), "2019-3-7");
  EXPECT_EQ(test::Slurp(dir.Path() / kUpdateTimeFile), stored);  // not rewritten

  ASSERT_TRUE(WriteUpdateTime(dir.Path(), "2020-12-31"));
  EXPECT_EQ(ReadUpdateTime(dir.Path()), "2020-12-31");
  EXPECT_EQ(ReadJsonFile(dir.Path() / kUpdateTimeFile)["other"][0], 1);
  // Each date is refused: a wrong separator, month 13, day 0, a trailing space, no year, a
  // five-digit year, and no day. The stored date stays 2020-12-31.
  for (const char* bad : {"", "2020/1/2", "2020-13-1", "2020-1-0", "2020-1-2 ", "-1-1", "20201-1-1", "2020-1"}) {
    EXPECT_FALSE(WriteUpdateTime(dir.Path(), bad)) << bad;
  }
  EXPECT_EQ(ReadUpdateTime(dir.Path()), "2020-12-31");
  EXPECT_FALSE(WriteUpdateTime(dir.Path() / "absent", "2020-1-2"));
}

}  // namespace
}  // namespace halvorn::profiles
