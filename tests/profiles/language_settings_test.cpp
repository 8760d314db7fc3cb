/*
 * Tests reading the language list and the stored language choice. ReadLanguageConfig keeps
 * well-formed entries in file order and skips entries with a string id, non-object entries, and
 * absolute file paths or paths that climb out with "..". It fails on anything but an object with a
 * Language array, and it never moves the installation's file. ReadLanguageIndex maps the id stored
 * under kLanguageValueName to that entry's position in the kept list, falling back to 0.
 * WriteLanguageId reports success only once its key exists.
 */
#include "profiles/language_settings.h"

#include <gtest/gtest.h>

#include "platform/debug_output.h"
#include "profiles/file_helpers.h"
#include "profiles/json_file.h"
#include "support/temp_dir.h"

namespace halvorn::profiles {
namespace {

// English, Simplified Chinese and Korean, with entries of the wrong shape
// between them that the program must pass over.
constexpr const char* kLanguages = R"json({"Language": [
  {"Language_ID": 520, "Language_name": "English", "Language_file": "lang/en.xml", "Language_text": "English"},
  {"Language_ID": "1031", "Language_name": "German", "Language_file": "lang/de.xml", "Language_text": "Deutsch"},
  7,
  {"Language_ID": 2052, "Language_name": "Chinese (Simplified)", "Language_file": "lang/zh_CN.xml",
   "Language_text": "简体中文"},
  {"Language_ID": 1041, "Language_name": "Escaping", "Language_file": "../../secret.xml", "Language_text": "x"},
  {"Language_ID": 1036, "Language_name": "French", "Language_file": "/etc/fr.xml", "Language_text": "x"},
  {"Language_ID": 1042, "Language_name": "Korean", "Language_file": "lang/ko.xml", "Language_text": "한국어"},
  {"Language_ID": 520, "Language_name": "English again", "Language_file": "lang/en2.xml", "Language_text": "x"}
]})json";

TEST(LanguageSettings, ConfigKeepsWellFormedEntriesInOrder) {
  test::TempDir dir;
  test::Spit(dir.Path() / kLanguageConfigFile, kLanguages);
  const std::optional<std::vector<LanguageEntry>> entries = ReadLanguageConfig(dir.Path());
  ASSERT_TRUE(entries);
  std::vector<std::string> names;
  for (const LanguageEntry& entry : *entries) names.push_back(entry.name);
  // The second 520 entry is kept: the entry's shape and its path decide what is dropped, not a
  // repeated id.
  EXPECT_EQ(names, (std::vector<std::string>{"English", "Chinese (Simplified)", "Korean", "English again"}));
  EXPECT_EQ((*entries)[1].id, 2052);
  EXPECT_EQ((*entries)[1].file, "lang/zh_CN.xml");
  EXPECT_EQ((*entries)[1].text, "简体中文");

  // Empty text, a truncated object, a top-level array, a Language member that is not an array and
  // a misnamed member each make the read fail.
  for (const char* bytes : {"", "{\"Language\": ", "[]", "{\"Language\": {}}", "{\"Lang\": []}"}) {
    test::Spit(dir.Path() / kLanguageConfigFile, bytes);
    EXPECT_FALSE(ReadLanguageConfig(dir.Path())) << bytes;
  }
  // The file belongs to the installation: read, never moved.
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / kLanguageConfigFile));
  EXPECT_TRUE(test::MovedAside(dir.Path() / kLanguageConfigFile).empty());
  // A directory without the file yields no list.
  EXPECT_FALSE(ReadLanguageConfig(dir.Path() / "absent"));
}

TEST(LanguageSettings, IndexOfTheStoredLanguage) {
  test::TempDir dir;
  const auto defaults = dir.Path() / "DefaultData";
  const auto empty = dir.Path() / "NoDefaults";
  std::filesystem::create_directories(defaults);
  test::Spit(defaults / kLanguageConfigFile, kLanguages);
  struct Case {
    const char* what;
    std::optional<uint32_t> stored;
    std::filesystem::path defaults;
    int index;
  };
  // An id whose entry was skipped, an unknown id, one beyond int range or a missing defaults file
  // all give index 0. Otherwise the index counts only kept entries, so Korean is 2.
  const Case cases[] = {
      {"nothing stored: English", std::nullopt, defaults, 0},
      {"English", 520, defaults, 0},
      {"Chinese, after a malformed entry", 2052, defaults, 1},
      {"Korean, past entries left out", 1042, defaults, 2},
      {"an entry left out", 1031, defaults, 0},
      {"unknown", 9999, defaults, 0},
      {"beyond int", 0xFFFFFFFF, defaults, 0},
      {"no Language.config", 2052, empty, 0},
  };
  for (const Case& c : cases) {
    test::TempDir config;
    // Each case uses a fresh store, so no stored value carries over to the next case.
    RegistryStore store(config.Path());
    if (c.stored) {
      ASSERT_TRUE(store.WriteDword(kLanguageValueName, *c.stored));
    }
    EXPECT_EQ(ReadLanguageIndex(store, c.defaults), c.index) << c.what;
  }
}

TEST(LanguageSettings, WritingTheIdSaysSoOnlyWhenStored) {
  test::TempDir dir;
  RegistryStore store(dir.Path() / "key");
  DebugCapture capture;
  // Before CreateKey the value cannot be stored, so the write fails and prints no success line.
  EXPECT_FALSE(WriteLanguageId(store, 2052));
  EXPECT_FALSE(capture.Contains("写成功！"));
  ASSERT_TRUE(store.CreateKey());
  EXPECT_TRUE(WriteLanguageId(store, 2052));
  // Once the key exists, the success line is the only debug output and the DWORD reads back
  // unchanged.
  EXPECT_EQ(capture.Lines(), std::vector<std::string>{"写成功！"});
  EXPECT_EQ(store.ReadDword(kLanguageValueName), 2052u);
}

TEST(LanguageSettings, ShippedConfigOffersEnglishThenChineseInTheWrittenLayout) {
  // HALVORN_DEFAULT_DATA_DIR names the shipped defaults directory.
  const std::filesystem::path defaults = HALVORN_DEFAULT_DATA_DIR;
  const std::optional<std::vector<LanguageEntry>> entries = ReadLanguageConfig(defaults);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  const LanguageEntry& english = (*entries)[0];
  const LanguageEntry& chinese = (*entries)[1];
  EXPECT_EQ(english.id, 520);
  EXPECT_EQ(english.name, "English");
  EXPECT_EQ(english.file, "lang/en.xml");
  EXPECT_EQ(english.text, "English");
  EXPECT_EQ(chinese.id, 2052);
  EXPECT_EQ(chinese.name, "Chinese (Simplified)");
  EXPECT_EQ(chinese.file, "lang/zh_CN.xml");
  EXPECT_EQ(chinese.text, "简体中文");
  // Byte for byte what WriteJsonFile makes of it.
  const std::string shipped = test::Slurp(defaults / kLanguageConfigFile);
  // Restyling the parsed text must reproduce the raw bytes, so any change in spacing or member
  // order in the shipped file fails here.
  EXPECT_EQ(shipped, StyledJsonText(ParseJsonDocument(shipped).value));
}

}  // namespace
}  // namespace halvorn::profiles
