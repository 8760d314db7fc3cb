// Numbers a hand-edited or hostile file may hold, through every reader that
// takes a number from a JSON document: none may throw, and each reads a sane
// value or none at all.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "profiles/document_fields.h"
#include "profiles/file_helpers.h"
#include "profiles/json_file.h"
#include "profiles/language_settings.h"
#include "profiles/macro_store.h"
#include "profiles/profile_list.h"
#include "profiles/registry_store.h"
#include "support/temp_dir.h"

namespace halvorn::profiles {
namespace {

namespace fs = std::filesystem;
using test::MovedAside;
using test::Spit;

// Unlike a bare parse, this fails the test if the text does not parse, so each case reaches the
// readers.
Json::Value Parse(const std::string& text) {
  JsonDocument document = ParseJsonDocument(text);
  EXPECT_EQ(document.status, JsonDocument::Status::kOk) << text;
  return document.value;
}

// One row per number text, with what each reader must give for it.
struct HostileNumber {
  const char* json;
  // The index of p0-p2 expected as selected. Every number that is not exactly 1 or 2 here expects
  // profile 0.
  unsigned selected;              // of three profiles
  std::optional<uint32_t> dword;  // a registry value
  std::optional<int> languageId;
  std::optional<uint8_t> macroType;
  uint16_t delay;  // a macro event's "Delay" and "Button"
  uint8_t button;
};

// For "1e3": the registry and language readers accept 1000, the macro type rejects it, the delay
// keeps it and the button clamps it to 255. "1.5" truncates to 1 for the delay and button. "\"1\""
// gives a delay of 1 and a button of 0.
const HostileNumber kHostileNumbers[] = {
    {"1", 1, 1, 1, 1, 1, 1},
    {"2.0", 2, 2, 2, 2, 2, 2},
    {"1e19", 0, {}, {}, {}, 65535, 255},
    {"-1e19", 0, {}, {}, {}, 0, 0},
    {"18446744073709551616", 0, {}, {}, {}, 65535, 255},
    {"18446744073709551615", 0, {}, {}, {}, 65535, 255},
    {"9223372036854775808", 0, {}, {}, {}, 65535, 255},
    {"-9223372036854775809", 0, {}, {}, {}, 0, 0},
    {"4294967295", 0, 4294967295u, {}, {}, 65535, 255},
    {"4294967296", 0, {}, {}, {}, 65535, 255},
    {"1.5", 0, {}, {}, {}, 1, 1},
    {"1e3", 0, 1000, 1000, {}, 1000, 255},
    {"-0", 0, 0, 0, 0, 0, 0},
    {"-1", 0, {}, -1, {}, 0, 0},
    {"true", 0, {}, {}, {}, 0, 0},
    {"\"1\"", 0, {}, {}, {}, 1, 0},  // a delay is stored as text
    {"null", 0, {}, {}, {}, 0, 0},
};

TEST(HostileNumbers, EveryReaderTakesThemWithoutThrowing) {
  test::TempDir dir;
  const fs::path list = dir.Path() / kProfileListFile;
  for (const HostileNumber& c : kHostileNumbers) {
    SCOPED_TRACE(c.json);
    const std::string n = c.json;

    // The list names three profiles. Whatever the selection number is, the list file must parse
    // and must not be moved aside.
    Spit(list, R"({"profilelist": [{"profileUUID": "p0"}, {"profileUUID": "p1"}, {"profileUUID": "p2"}],
                  "profileselect": )" + n + "}");
    std::optional<fs::path> selected;
    EXPECT_NO_THROW(selected = SelectedProfileFile(dir.Path(), dir.Path() / "defaults.Json"));
    EXPECT_EQ(selected, dir.Path() / ("p" + std::to_string(c.selected) + ".Json"));
    EXPECT_TRUE(MovedAside(list).empty());

    // An empty optional expects the registry reader to refuse the value.
    EXPECT_EQ(DwordFromStore(Parse(R"({"LANGUAGE": )" + n + "}"), "LANGUAGE"), c.dword);

    const auto languages = LanguageEntriesFrom(Parse(R"({"Language": [{"Language_ID": )" + n +
                                                     R"(, "Language_name": "en", "Language_file": "en.xml",
                                                        "Language_text": "English"}]})"));
    ASSERT_TRUE(languages);
    EXPECT_EQ(languages->empty() ? std::nullopt : std::optional<int>(languages->front().id), c.languageId);

    // A type alone decides whether an event is made at all; type 10 with the odd delay and button
    // must still give one.
    const auto typed = MacroEventFrom(Parse(R"({"Type": )" + n + "}"));
    EXPECT_EQ(typed ? std::optional<uint8_t>(typed->type) : std::nullopt, c.macroType);
    const auto event = MacroEventFrom(Parse(R"({"Type": 10, "Delay": )" + n + R"(, "Button": )" + n + "}"));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->delayMs, c.delay);
    EXPECT_EQ(event->button, c.button);
  }
}

// 1e400 overflows a double, so the file does not parse. It is moved aside once, and a fresh list
// selects a profile file that exists.
TEST(HostileNumbers, AListWhoseNumberDoesNotParseIsMovedAsideAndStartedAgain) {
  test::TempDir dir;
  const fs::path list = dir.Path() / kProfileListFile;
  Spit(list, R"({"profilelist": [{"profileUUID": "p0"}], "profileselect": 1e400})");
  const std::optional<fs::path> selected = SelectedProfileFile(dir.Path(), dir.Path() / "defaults.Json");
  ASSERT_TRUE(selected);
  EXPECT_TRUE(fs::exists(*selected));
  EXPECT_EQ(MovedAside(list).size(), 1u);
}

// WholeNumberOf answers only for a whole number inside the range. ClampedNumberOf truncates toward
// zero and clamps, so -7.9 becomes 0. Neither takes booleans, text, arrays or null.
TEST(HostileNumbers, RangedReadersTellAMissingOrUnusableNumberFromAPresentOne) {
  struct Case {
    const char* json;
    std::optional<int64_t> whole;    // 0 .. 100
    std::optional<int64_t> clamped;  // 0 .. 100
  };
  const Case cases[] = {
      {"7", 7, 7},           {"100", 100, 100},    {"101", {}, 100},   {"-1", {}, 0},
      {"7.9", {}, 7},        {"-7.9", {}, 0},      {"7e1", 70, 70},    {"-0", 0, 0},
      {"1e19", {}, 100},     {"-1e19", {}, 0},
      {"18446744073709551615", {}, 100},           {"-9223372036854775809", {}, 0},
      {"true", {}, {}},      {"\"7\"", {}, {}},    {"[7]", {}, {}},    {"null", {}, {}},
  };
  for (const Case& c : cases) {
    const Json::Value value = Parse(std::string("[") + c.json + "]")[0];
    EXPECT_EQ(WholeNumberOf(value, 0, 100), c.whole) << c.json;
    EXPECT_EQ(ClampedNumberOf(value, 0, 100), c.clamped) << c.json;
  }
  // The parser refuses 1e400; a document built in memory may still hold it.
  const Json::Value infinity(std::numeric_limits<double>::infinity());
  EXPECT_EQ(WholeNumberOf(infinity, 0, 100), std::nullopt);
  EXPECT_EQ(ClampedNumberOf(infinity, 0, 100), 100);
  EXPECT_EQ(ClampedNumberOf(Json::Value(-infinity.asDouble()), 0, 100), 0);
  EXPECT_EQ(ClampedNumberOf(Json::Value(std::numeric_limits<double>::quiet_NaN()), 0, 100), 0);
  EXPECT_EQ(NumberOf(infinity), 0);
  EXPECT_EQ(WholeNumberOf(Parse("[-9223372036854775808]")[0], INT64_MIN, INT64_MAX), INT64_MIN);
  EXPECT_EQ(WholeNumberOf(Parse("[9223372036854775807]")[0], INT64_MIN, INT64_MAX), INT64_MAX);
}

}  // namespace
}  // namespace halvorn::profiles
