/*
 * Tests a store of named unsigned 32-bit values kept as one JSON object in the file that
 * StoreFile() names inside a key folder. Reads and writes fail quietly until CreateKey makes the
 * folder. A write replaces one name and keeps the rest, and it is skipped when the same integer is
 * already stored. Only integers from 0 to 0xFFFFFFFF read as values. A file that is not a JSON
 * object is moved aside, and the store starts empty.
 */
#include "profiles/registry_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/debug_output.h"
#include "profiles/file_helpers.h"
#include "profiles/json_file.h"
#include "support/temp_dir.h"

namespace halvorn::profiles {
namespace {

TEST(RegistryStore, TheKeyIsNeverCreatedByReadingOrWriting) {
  test::TempDir dir;
  const auto config = dir.Path() / "config";
  RegistryStore store(config / "product");
  DebugCapture capture;
  EXPECT_FALSE(store.ReadDword("LANGUAGE"));
  EXPECT_FALSE(store.WriteDword("LANGUAGE", 2052));
  // config is only the key folder's parent, so its absence shows that not even the parent folder
  // is made by a failed read or write.
  EXPECT_FALSE(std::filesystem::exists(config));
  EXPECT_TRUE(capture.Lines().empty());  // silently

  ASSERT_TRUE(store.CreateKey());
  EXPECT_TRUE(std::filesystem::is_directory(config / "product"));
  ASSERT_TRUE(store.WriteDword("LANGUAGE", 2052));
  ASSERT_TRUE(store.WriteDword("Other", 0xFFFFFFFF));
  ASSERT_TRUE(store.WriteDword("LANGUAGE", 520));  // replaces, keeps "Other"
  const RegistryStore reopened(config / "product");
  EXPECT_EQ(reopened.ReadDword("LANGUAGE"), 520u);
  EXPECT_EQ(reopened.ReadDword("Other"), 0xFFFFFFFFu);
  EXPECT_FALSE(reopened.ReadDword("language"));  // names are exact
  // Three writes over two names leave two members, because the second LANGUAGE write replaced the
  // first.
  EXPECT_EQ(ReadJsonFile(store.StoreFile()).size(), 2u);
}

// Writing what is stored already writes nothing (each start stores the
// language it applies); a value stored in another form is written as a value.
TEST(RegistryStore, AValueStoredAsItIsIsNotWrittenAgain) {
  test::TempDir dir;
  RegistryStore store(dir.Path());
  test::Spit(store.StoreFile(), R"({"LANGUAGE": 520, "whole": 7.0, "text": "9"})");
  // Returns the store file's inode. The same inode means the file was left untouched, and a new
  // one means another file was put in its place.
  const auto fileId = [&] {
    struct stat info {};
    EXPECT_EQ(stat(store.StoreFile().c_str(), &info), 0);
    return info.st_ino;
  };
  const auto original = fileId();
  ASSERT_TRUE(store.WriteDword("LANGUAGE", 520));
  EXPECT_EQ(fileId(), original);
  // "whole" holds 7.0 and "text" holds "9", so an equal number stored in another form is
  // rewritten. LANGUAGE changes from 520 to 2052.
  for (const auto& [name, value] : {std::pair{"whole", 7u}, {"text", 9u}, {"LANGUAGE", 2052u}}) {
    const auto before = fileId();
    ASSERT_TRUE(store.WriteDword(name, value));
    EXPECT_NE(fileId(), before) << name;  // written anew: a temporary file renamed over it
    EXPECT_EQ(store.ReadDword(name), value) << name;
  }
}

TEST(RegistryStore, OnlyIntegersInDwordRangeAreValues) {
  test::TempDir dir;
  RegistryStore store(dir.Path());
  test::Spit(store.StoreFile(), R"({"zero": 0, "max": 4294967295, "whole": 7.0, "negative": -1,
    "over": 4294967296, "text": "5", "fraction": 1.5, "flag": true, "list": [1], "none": null})");
  // 7.0 reads as 7 because it is whole. -1 and 4294967296 lie just outside the range. Strings,
  // fractions, booleans, arrays, null and a missing name all read as nothing.
  const std::pair<const char*, std::optional<uint32_t>> cases[] = {
      {"zero", 0},        {"max", 0xFFFFFFFF},     {"whole", 7},          {"negative", std::nullopt},
      {"over", std::nullopt}, {"text", std::nullopt}, {"fraction", std::nullopt}, {"flag", std::nullopt},
      {"list", std::nullopt}, {"none", std::nullopt}, {"absent", std::nullopt},
  };
  for (const auto& [name, value] : cases) EXPECT_EQ(store.ReadDword(name), value) << name;
  EXPECT_TRUE(test::MovedAside(store.StoreFile()).empty());  // odd values do not make the file damaged
}

TEST(RegistryStore, ADamagedStoreIsMovedAsideAndStartedAfresh) {
  test::TempDir dir;
  RegistryStore store(dir.Path());
  // The four cases are an empty file, a cut-off object, a top-level array and binary bytes. Each
  // read returns nothing and takes the file away, and all four moved-aside copies are kept.
  for (const std::string& bytes : {std::string(), std::string("{\"LANGUAGE\": 20"), std::string("[2052]"),
                                   std::string("\0\1\2", 3)}) {
    test::Spit(store.StoreFile(), bytes);
    EXPECT_FALSE(store.ReadDword("LANGUAGE"));
    EXPECT_FALSE(std::filesystem::exists(store.StoreFile()));
  }
  EXPECT_EQ(test::MovedAside(store.StoreFile()).size(), 4u);

  test::Spit(store.StoreFile(), "{not json");
  // A write over a damaged file first moves it aside, then starts from an empty object, so
  // LANGUAGE is the only member written.
  ASSERT_TRUE(store.WriteDword("LANGUAGE", 2052));
  EXPECT_EQ(test::Slurp(store.StoreFile()), "{\n   \"LANGUAGE\" : 2052\n}\n");
  EXPECT_EQ(test::MovedAside(store.StoreFile()).size(), 5u);
}

}  // namespace
}  // namespace halvorn::profiles
