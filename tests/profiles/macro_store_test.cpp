/*
 * Exercises MacroStore against a temporary device folder: adding, importing, exporting, renaming,
 * saving and deleting macros, plus the free functions that read the macro index and macro files.
 * Each MacroStoreTest makes a fresh store over the same folder through Store(), so steps share
 * state only through the files. A scripted Prompts object answers questions and records messages.
 * The delete tests add three profiles and a ProfileList.ini, so a deletion must rewrite macro
 * references in every listed profile before the index and the macro file change, and must put
 * every file back when a profile write fails.
 */
#include "profiles/macro_store.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <regex>

#include "platform/debug_output.h"
#include "profiles/file_helpers.h"
#include "profiles/json_file.h"
#include "profiles/profile_data.h"
#include "support/temp_dir.h"

namespace halvorn::profiles {
namespace {

namespace fs = std::filesystem;
using test::MovedAside;
using test::Slurp;
using test::Spit;

// Answers questions from a script and keeps every text id shown.
struct Prompts {
  // Builds the two callbacks the store takes. The first records the question's text id and returns
  // the next scripted answer, or false once the script is used up, so an unscripted question
  // counts as declined. The second only records the message id. Both capture this, so the Prompts
  // object must outlive every store made from it.
  MacroPrompts Make() {
    return {[this](const std::string& id) {
              asked.push_back(id);
              if (answers.empty()) return false;
              const bool answer = answers.front();
              answers.pop_front();
              return answer;
            },
            [this](const std::string& id) { told.push_back(id); }};
  }
  std::deque<bool> answers;
  std::vector<std::string> asked, told;
};

// Parses with the project's parser and marks the test failed, without stopping it, when the text
// is not valid JSON; the value is returned even then.
Json::Value Parse(std::string_view text) {
  JsonDocument document = ParseJsonDocument(text);
  EXPECT_EQ(document.status, JsonDocument::Status::kOk) << text;
  return document.value;
}

// "macro.config" with the given names; identities "id_<name>".
void WriteIndex(const fs::path& folder, const std::vector<std::string>& names) {
  Json::Value index;
  index["MacroInfo"] = Json::Value(Json::arrayValue);
  for (const std::string& name : names) {
    Json::Value entry;
    entry["MacroName"] = name;
    entry["Guid"] = "id_" + name;
    index["MacroInfo"].append(entry);
  }
  // An ASSERT inside a void helper only leaves the helper, so the calling test keeps running after
  // a failed write.
  ASSERT_TRUE(WriteJsonFile(folder / kMacroIndexFile, index));
}

std::vector<std::string> Names(const std::vector<MacroEntry>& list) {
  std::vector<std::string> names;
  for (const MacroEntry& entry : list) names.push_back(entry.name);
  return names;
}

// The device folder is a folder of its own, so that tests can see whether
// anything beside it is touched.
class MacroStoreTest : public ::testing::Test {
 protected:
  // Only the device folder is created here. The temporary directory member is built before the
  // constructor body runs, so its path already exists.
  MacroStoreTest() { fs::create_directory(Folder()); }
  // Each call builds a new store that sees only what is on disk, which is how the tests check that
  // a change was written rather than kept in memory.
  MacroStore Store() { return MacroStore(Folder(), prompts_.Make()); }
  fs::path Folder() const { return dir_.Path() / "device"; }

  test::TempDir dir_;
  Prompts prompts_;
};

// ---- Names, identities and the limit ------------------------------------------

TEST_F(MacroStoreTest, AddTakesTheFirstFreeNameRegardlessOfCaseAndANewIdentity) {
  // Macro_2 counts as taken even though it differs in case, so the first add gets index 2 and
  // macro_3, and the second gets index 3 and macro_4.
  WriteIndex(Folder(), {"macro_1", "Macro_2"});
  MacroStore store = Store();
  ASSERT_EQ(store.AddMacro(), 2u);
  ASSERT_EQ(store.AddMacro(), 3u);
  const auto list = store.LoadMacroList();
  EXPECT_EQ(Names(list), (std::vector<std::string>{"macro_1", "Macro_2", "macro_3", "macro_4"}));
  // Two identities made within the same millisecond still differ.
  const std::regex stamp(R"(\d{4}_\d\d_\d\d_\d\d_\d\d_\d\d_\d{3})");
  EXPECT_TRUE(std::regex_match(list[2].identity, stamp)) << list[2].identity;
  EXPECT_TRUE(std::regex_match(list[3].identity, stamp)) << list[3].identity;
  EXPECT_NE(list[2].identity, list[3].identity);
  // The file comes with the first save.
  EXPECT_FALSE(fs::exists(MacroFilePath(Folder(), list[2].identity)));
}

TEST_F(MacroStoreTest, ImportAppendsSuffixesToThePreviousAttemptAndCopiesTheBytes) {
  const fs::path source = Folder() / "in" / "A.mac";
  fs::create_directory(Folder() / "in");
  // Copied byte for byte, their identity and layout included.
  const std::string bytes = "{ \"Events\" : [ {\"Type\": 10, \"Button\": 4} ], \"Guid\" : \"theirs\" }\n";
  Spit(source, bytes);
  MacroStore store = Store();
  // Each import of the same file returns the new entry's index. The second try is named A_1 and
  // the third A_1_2, because a clash extends the name already tried rather than counting up from
  // A.
  for (size_t i = 0; i < 3; ++i) ASSERT_EQ(store.ImportMacro(source), i);
  const auto list = store.LoadMacroList();
  EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "A_1", "A_1_2"}));
  // Every copy gets its own identity and its own file, although the source carries a Guid of its
  // own.
  std::set<std::string> identities;
  for (const MacroEntry& entry : list) {
    identities.insert(entry.identity);
    EXPECT_EQ(Slurp(MacroFilePath(Folder(), entry.identity)), bytes);
  }
  EXPECT_EQ(identities.size(), 3u);

  const fs::path exported = Folder() / "out.mac";
  // Index 3 is one past the three entries, so that export fails. An import from a missing source
  // fails without adding an entry.
  EXPECT_TRUE(store.ExportMacro(1, exported));
  EXPECT_EQ(Slurp(exported), bytes);
  EXPECT_FALSE(store.ExportMacro(3, exported));
  EXPECT_FALSE(store.ImportMacro(Folder() / "in" / "missing.mac"));
  EXPECT_EQ(store.LoadMacroList().size(), 3u);
}

TEST_F(MacroStoreTest, AFileThatIsNoMacroIsNotImported) {
  fs::create_directory(Folder() / "in");
  // Holds 251 events, one more than a macro may hold, in otherwise valid JSON.
  std::string tooMany = R"({"Events": [)";
  for (int i = 0; i < 251; ++i) tooMany += std::string(i ? "," : "") + R"({"Type": 1, "Button": 1})";
  tooMany += "]}";
  // Each is refused for one reason: empty, not text, not an object, no Events, Events not an
  // array, a Type above 127, an element that is not an object, a Type beyond 64 bits, cut-off
  // JSON, and too many events.
  const std::string refused[] = {
      "",
      "\x01\x02\xff",
      "[1, 2]",
      R"({"Guid": "x"})",
      R"({"Events": {"0": {"Type": 1}}})",
      R"({"Events": [{"Type": 128}]})",
      R"({"Events": [{"Type": 1}, "not an event"]})",
      R"({"Events": [{"Type": 18446744073709551617}]})",
      R"({"Events": [{"Type": 1})",
      tooMany,
  };
  MacroStore store = Store();
  for (const std::string& bytes : refused) {
    SCOPED_TRACE(bytes.substr(0, 40));
    // The same path is overwritten each round, so each refusal rests on its own bytes alone.
    Spit(Folder() / "in" / "x.mac", bytes);
    EXPECT_FALSE(store.ImportMacro(Folder() / "in" / "x.mac"));
  }
  EXPECT_TRUE(store.LoadMacroList().empty());
  EXPECT_EQ(prompts_.told, std::vector<std::string>(std::size(refused), "macro_not_a_macro"));
}

TEST_F(MacroStoreTest, TheFiftyFirstMacroIsRefusedByAddAndImport) {
  std::vector<std::string> names;
  for (int i = 0; i < 50; ++i) names.push_back("m" + std::to_string(i));
  // Exactly 50 entries fill the list. The index text is kept to show that neither refusal rewrites
  // it.
  WriteIndex(Folder(), names);
  const std::string before = Slurp(Folder() / kMacroIndexFile);
  Spit(Folder() / "B.mac", R"({"Events": []})");
  MacroStore store = Store();
  EXPECT_FALSE(store.AddMacro());
  EXPECT_FALSE(store.ImportMacro(Folder() / "B.mac"));
  // Add and import both report the full list with the same message id.
  EXPECT_EQ(prompts_.told, (std::vector<std::string>{"message_text_30", "message_text_30"}));
  EXPECT_EQ(Slurp(Folder() / kMacroIndexFile), before);
}

// StampAfter adds one millisecond and carries through seconds, days, months and years, leap day
// included. A stamp that names no real date, lacks the millisecond part or has trailing text
// yields nullopt.
TEST(MacroIdentity, TakesTheNextFreeMillisecond) {
  EXPECT_EQ(StampAfter("2025_08_04_08_34_04_123"), "2025_08_04_08_34_04_124");
  EXPECT_EQ(StampAfter("2025_12_31_23_59_59_999"), "2026_01_01_00_00_00_000");
  EXPECT_EQ(StampAfter("2024_02_28_23_59_59_999"), "2024_02_29_00_00_00_000");
  EXPECT_EQ(StampAfter("2025_02_30_00_00_00_000"), std::nullopt);
  EXPECT_EQ(StampAfter("2025_08_04_08_34_04"), std::nullopt);
  EXPECT_EQ(StampAfter("2025_08_04_08_34_04_123x"), std::nullopt);

  test::TempDir dir;
  Spit(MacroFilePath(dir.Path(), "2025_08_04_08_34_04_999"), "{}");
  Spit(MacroFilePath(dir.Path(), "2025_08_04_08_34_05_000"), "{}");
  const auto taken = [&](const std::string& stamp) { return fs::exists(MacroFilePath(dir.Path(), stamp)); };
  // Files for 04_999 and 05_000 exist, so starting from 04_999 steps twice to 05_001. 04_998 is
  // free and comes back as given.
  EXPECT_EQ(NextFreeStamp("2025_08_04_08_34_04_999", taken), "2025_08_04_08_34_05_001");
  EXPECT_EQ(NextFreeStamp("2025_08_04_08_34_04_998", taken), "2025_08_04_08_34_04_998");
}

TEST_F(MacroStoreTest, ADamagedIndexIsMovedAsideBeforeANewOneIsWritten) {
  const fs::path index = Folder() / kMacroIndexFile;
  // Three kinds of damage: cut-off JSON, a root that is not an object, and a MacroInfo that is not
  // an array.
  for (const char* damaged : {"{ \"MacroInfo\": [", "[1, 2]", "{\"MacroInfo\": \"x\"}"}) {
    SCOPED_TRACE(damaged);
    fs::remove(index);
    // Each round starts with no index and no moved-aside copies, so the single copy counted below
    // belongs to this round.
    for (const fs::path& old : MovedAside(index)) fs::remove(old);
    Spit(index, damaged);
    // A damaged index reads as an empty list, so the next add lands at index 0 under the first
    // default name. By then the damaged text sits unchanged in exactly one moved-aside file.
    EXPECT_TRUE(Store().LoadMacroList().empty());
    ASSERT_EQ(Store().AddMacro(), 0u);
    const auto aside = MovedAside(index);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(Slurp(aside[0]), damaged);
    EXPECT_EQ(Names(Store().LoadMacroList()), std::vector<std::string>{"macro_1"});
  }
  // Too large to be ours: moved aside too, never read.
  fs::remove(index);
  for (const fs::path& old : MovedAside(index)) fs::remove(old);
  test::MakeOversized(index, kMaxMacroFileBytes);
  EXPECT_TRUE(Store().LoadMacroList().empty());
  ASSERT_EQ(Store().AddMacro(), 0u);
  EXPECT_EQ(MovedAside(index).size(), 1u);
}

TEST_F(MacroStoreTest, RenameChangesOnlyTheName) {
  WriteIndex(Folder(), {"a", "b"});
  MacroStore store = Store();
  // Index 2 is past the two entries, so that rename fails. Identities stay as they were.
  EXPECT_TRUE(store.RenameMacro(1, "Combo"));
  EXPECT_FALSE(store.RenameMacro(2, "x"));
  EXPECT_EQ(store.LoadMacroList(), (std::vector<MacroEntry>{{"a", "id_a"}, {"Combo", "id_b"}}));
}

// ---- What is read from the files ------------------------------------------------

TEST(MacroList, IdentitiesThatAreNoPlainFileNamesNameNoFileButKeepTheirPlace) {
  // Collects debug output so the test can check that rejected entries are reported by their
  // position.
  DebugCapture capture;
  const Json::Value index = Parse(R"({"MacroInfo": [
      {"MacroName": "up", "Guid": "../../escape"},
      {"MacroName": "slash", "Guid": "a/b"},
      {"MacroName": "empty", "Guid": ""},
      {"MacroName": "nul", "Guid": "a\u0000b"},
      {"MacroName": "number", "Guid": 7},
      null,
      {"MacroName": 5, "Guid": "2025_08_04_08_34_04_123"}]})");
  // Every entry keeps its slot, as profiles refer to macros by position. A path-like, empty,
  // NUL-holding or non-string Guid becomes an empty identity. A null entry becomes an empty entry.
  // A non-string name becomes empty while its valid stamp is kept.
  EXPECT_EQ(MacroListFrom(index), (std::vector<MacroEntry>{{"up", ""},
                                                           {"slash", ""},
                                                           {"empty", ""},
                                                           {"nul", ""},
                                                           {"number", ""},
                                                           {"", ""},
                                                           {"", "2025_08_04_08_34_04_123"}}));
  EXPECT_TRUE(capture.Contains("macro 0:"));
  EXPECT_TRUE(capture.Contains("macro 5:"));

  Json::Value many;
  // The 70 entries are cut to the first kMaxMacros. A root that is not an object, or a MacroInfo
  // that is not an array, gives no entries.
  for (int i = 0; i < 70; ++i) many["MacroInfo"][i]["Guid"] = "g" + std::to_string(i);
  EXPECT_EQ(MacroListFrom(many).size(), kMaxMacros);
  EXPECT_TRUE(MacroListFrom(Parse("[]")).empty());
  EXPECT_TRUE(MacroListFrom(Parse(R"({"MacroInfo": {"a": 1}})")).empty());
}

TEST(MacroEvents, EveryValueIsCheckedAndClamped) {
  test::TempDir dir;
  // One fixture file; each event shows one rule.
  const fs::path file = dir.Path() / "bad.mac";
  Spit(file, R"({"Version": 64, "Events": [
      {"Action": "down", "Button": 4, "Type": 10, "Delay": "300"},
      {"Action": "up", "Button": 4, "Type": 10, "Delay": "abc"},
      {"Action": "up", "Button": 4, "Type": 10, "Delay": "-1"},
      {"Action": "up", "Button": 4, "Type": 10, "Delay": "70000"},
      {"Action": "up", "Button": 4, "Type": 10, "Delay": "99999999999999999999999"},
      {"Action": "up", "Button": 4, "Type": 10, "Delay": 300},
      {"Action": "up", "Button": 4, "Type": 10, "Delay": -5},
      {"Action": "up", "Button": 4, "Type": 10, "Delay": 1e30},
      {"Action": "up", "Button": 4, "Type": 10, "Delay": " 12"},
      {"Action": "up", "Button": 4, "Type": 10},
      null,
      7,
      {"Action": "down", "Button": 300, "Type": 4, "Delay": "1"},
      {"Action": "down", "Button": -3, "Type": 5, "Delay": "2"},
      {"Action": "down", "Button": "4", "Type": 10, "Delay": "3"},
      {"Action": "down", "Button": 2.7, "Type": 1, "Delay": "4"},
      {"Action": "down", "Button": 4, "Type": 128, "Delay": "5"},
      {"Action": "down", "Button": 4, "Type": -1, "Delay": "5"},
      {"Action": "down", "Button": 4, "Type": "10", "Delay": "5"},
      {"Action": "down", "Button": 4, "Type": 9.5, "Delay": "5"},
      {"Action": "down", "Button": 4, "Delay": "5"},
      {"Action": "DOWN", "Button": 1, "Type": 127, "Delay": "6"},
      {"Action": true, "Button": 1, "Type": 1, "Delay": "7"}]})");
  // Each record reads as delay, type, down, button. The delay comes from decimal text or a number
  // and is clamped to 0..65535; unparsable text, a leading space or a missing delay gives 0. Down
  // is set only for the exact lowercase "down". The button is clamped to 0..255, a string button
  // reads as 0, and 2.7 reads as 2.
  const std::vector<MacroEventRecord> expected = {
      {300, 10, true, 4},   {0, 10, false, 4},     {0, 10, false, 4},    {65535, 10, false, 4},
      {65535, 10, false, 4}, {300, 10, false, 4},  {0, 10, false, 4},    {65535, 10, false, 4},
      {0, 10, false, 4},    {0, 10, false, 4},
      // null and 7 are not events; Type out of its 7 bits, not a whole number or missing neither
      {1, 4, true, 255},    {2, 5, true, 0},       {3, 10, true, 0},     {4, 1, true, 2},
      {6, 127, false, 1},   {7, 1, false, 1},
  };
  EXPECT_EQ(LoadMacroEvents(file), expected);

  // Leading zeros are accepted. Values above 65535 saturate rather than wrap, so 65536 gives
  // 65535, not 0.
  EXPECT_EQ(ParseDelayText(""), 0);
  EXPECT_EQ(ParseDelayText("007"), 7);
  EXPECT_EQ(ParseDelayText("65535"), 65535);
  EXPECT_EQ(ParseDelayText("65536"), 65535);

  // A list longer than a macro can be is read up to the limit; files that
  // are not ours give nothing.
  Json::Value many;
  for (int i = 0; i < 400; ++i) many["Events"][i] = Parse(R"({"Action": "up", "Button": 1, "Type": 1})");
  // The 400 events are cut to the first kMaxMacroEvents.
  EXPECT_EQ(MacroEventsFrom(many).size(), kMaxMacroEvents);
  EXPECT_TRUE(MacroEventsFrom(Parse(R"({"Events": {"0": {"Type": 1}}})")).empty());
  EXPECT_TRUE(LoadMacroEvents(dir.Path() / "missing.mac").empty());
  test::MakeOversized(dir.Path() / "huge.mac", kMaxMacroFileBytes);
  EXPECT_TRUE(LoadMacroEvents(dir.Path() / "huge.mac").empty());
}

// ---- Saving ---------------------------------------------------------------------

TEST_F(MacroStoreTest, SaveKeepsEveryEventNormalisesEveryRowAndRefusesMoreThan250) {
  WriteIndex(Folder(), {"a"});
  // 253 rows, three of them without an event: 250 events.
  std::vector<MacroRow> rows(253, MacroRow{R"({"Action":"down","Button":4,"Type":10})", "5"});
  // The row's empty delay wins over the event's own Delay of 999: both become 0 after saving.
  rows[0] = {R"({"Action":"down","Button":4,"Type":10,"Delay":"999"})", ""};
  rows[1] = {"", "12"};                                      // no event: left out
  rows[2] = {"not json", "12"};                              // left out
  rows[3] = {"[1]", "007"};                                  // not an object: left out
  rows[4] = {R"({"Action":"up","Button":4,"Type":10})", "70000"};
  rows[5] = {R"({"Action":"up","Button":4,"Type":10})", "abc"};
  MacroStore store = Store();
  // Save rewrites the given rows in place. Event text is serialised again with sorted keys and the
  // row's delay put into it. Delay text is normalised: 007 to 7, 70000 to 65535, abc to 0.
  ASSERT_TRUE(store.SaveMacro(0, rows));
  EXPECT_TRUE(prompts_.told.empty());

  // No row is removed, even those left out of the file.
  ASSERT_EQ(rows.size(), 253u);
  EXPECT_EQ(rows[0], (MacroRow{R"({"Action":"down","Button":4,"Delay":"0","Type":10})", "0"}));
  EXPECT_EQ(rows[1], (MacroRow{"", "12"}));
  EXPECT_EQ(rows[3], (MacroRow{"[1]", "7"}));
  EXPECT_EQ(rows[4].delay, "65535");
  EXPECT_EQ(rows[5].delay, "0");

  const Json::Value saved = ReadJsonFile(MacroFilePath(Folder(), "id_a"));
  EXPECT_EQ(saved["MacroName"], "a");
  EXPECT_EQ(saved["Guid"], "id_a");
  EXPECT_EQ(saved["Version"], 64);
  const Json::Value& events = saved["Events"];
  // 253 rows give 250 events once the three rows without an object are skipped. So events[1] is
  // row 4 with its clamped delay 65535, and events[249] is the last row.
  ASSERT_EQ(events.size(), 250u);  // no holes
  EXPECT_EQ(events[0], Parse(rows[0].event));
  EXPECT_EQ(events[1]["Delay"], "65535");
  EXPECT_EQ(events[249]["Delay"], "5");
  for (const Json::Value& event : events) EXPECT_TRUE(event.isObject());
  EXPECT_EQ(LoadMacroEvents(MacroFilePath(Folder(), "id_a")).size(), 250u);

  // One event more: refused and told; the file and the rows stay as they were.
  const std::string before = test::Slurp(MacroFilePath(Folder(), "id_a"));
  // One more valid row on top of the normalised 253 makes 251 events, one over the limit.
  std::vector<MacroRow> more = rows;
  more.push_back(MacroRow{R"({"Action":"up","Button":4,"Type":10})", "70000"});
  const std::vector<MacroRow> asGiven = more;
  EXPECT_FALSE(store.SaveMacro(0, more));
  EXPECT_EQ(prompts_.told, std::vector<std::string>{"message_text_17"});
  EXPECT_EQ(more, asGiven);
  EXPECT_EQ(test::Slurp(MacroFilePath(Folder(), "id_a")), before);

  // A short macro says nothing.
  std::vector<MacroRow> few(2, MacroRow{R"({"Action":"up","Button":1,"Type":1})", ""});
  // Two events at index 0 save with no message. Index 1 names no macro and fails.
  ASSERT_TRUE(store.SaveMacro(0, few));
  EXPECT_EQ(prompts_.told.size(), 1u);
  EXPECT_FALSE(store.SaveMacro(1, few));
}

// ---- Deleting -----------------------------------------------------------------------

uint32_t Code(uint8_t type, uint8_t code1, uint8_t code2 = 0) { return type << 16 | code1 << 8 | code2; }

// A device folder with macros m0..m3 (files saved), three profiles and their
// list; "p1" is the current profile.
class DeleteMacroTest : public MacroStoreTest {
 protected:
  void SetUp() override {
    // Every macro gets a file so the test can see which one is removed. The profile list names p1,
    // p2 twice, a path outside the folder, a missing profile and p3.
    WriteIndex(Folder(), {"m0", "m1", "m2", "m3"});
    for (const char* name : {"m0", "m1", "m2", "m3"}) Spit(MacroFilePath(Folder(), std::string("id_") + name), "{}");
    // Key 0: macro 2 (default: key A); key 1: macro 3 (0x71); key 2: macro 1;
    // key 3: not a macro, code 1 = 3.
    WriteProfile("p1", {Code(0x70, 2), Code(0x71, 3, 9), Code(0x70, 1), Code(0x02, 3)});
    WriteProfile("p2", {Code(0x71, 3), Code(0x70, 0)});
    WriteProfile("p3", {Code(0x70, 2), Code(0x70, 2)});
    // The only assignment here equals Code(0x70, 2), a reference to macro 2, so a deletion that
    // followed ../outside would change this file.
    Spit(dir_.Path() / "outside.Json", R"({"Device": [{"KeyList": [{"Assignment": 7340544}]}]})");
    Spit(Folder() / "ProfileList.ini", R"({"profileselect": 0, "profilelist": [
        {"profilename": "One", "profileUUID": "p1"},
        {"profilename": "Two", "profileUUID": "p2"},
        {"profilename": "Outside", "profileUUID": "../outside"},
        {"profilename": "Again", "profileUUID": "p2"},
        {"profilename": "Gone", "profileUUID": "missing"},
        {"profilename": "Three", "profileUUID": "p3"}]})");
  }

  void WriteProfile(const std::string& id, const std::vector<uint32_t>& assignments) {
    Json::Value profile;
    profile["profileUUID"] = id;
    profile["other"] = "kept";
    for (size_t i = 0; i < assignments.size(); ++i) {
      Json::Value& key = profile["Device"][0]["KeyList"][Json::ArrayIndex(i)];
      key["Assignment"] = assignments[i];
      // Key i gets the default Code(0x02, 4 + i), so a cleared reference shows which key's default
      // was used.
      key["DefaultAssignment"] = Code(0x02, 4 + uint8_t(i));
    }
    ASSERT_TRUE(WriteJsonFile(ProfilePath(id), profile));
  }

  fs::path ProfilePath(const std::string& id) const { return Folder() / (id + ".Json"); }

  std::vector<uint32_t> Assignments(const std::string& id) const {
    std::vector<uint32_t> codes;
    const Json::Value profile = ReadJsonFile(ProfilePath(id));
    for (const Json::Value& key : profile["Device"][0]["KeyList"]) {
      codes.push_back(key["Assignment"].asUInt());
    }
    return codes;
  }

  // Name and content of every file directly in the device folder. Comparing two snapshots also
  // catches new moved-aside or temporary files.
  std::map<fs::path, std::string> AllFiles() const {
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::directory_iterator(Folder())) files[entry.path()] = Slurp(entry.path());
    return files;
  }

  // DeleteMacro reads and writes profiles through this record; FailingProfileData below swaps in a
  // failing write.
  CBasicProfiledata data_;
};

TEST_F(DeleteMacroTest, RewritesEveryProfileOnceThenTheIndexThenRemovesTheFile) {
  // The first question comes with any deletion; the second comes because the current profile p1
  // uses macro 2.
  prompts_.answers = {true, true};
  DebugCapture capture;
  const DeleteMacroResult result = Store().DeleteMacro(2, "p1", data_);
  EXPECT_EQ(result.outcome, DeleteMacroResult::Outcome::kDeleted);
  EXPECT_TRUE(result.currentProfileChanged);
  EXPECT_EQ(prompts_.asked, (std::vector<std::string>{"message_text_4", "message_text_2"}));

  // 2 -> the key's default, 3 -> 2, lower macros and other types unchanged;
  // p2 is listed twice but rewritten once.
  EXPECT_EQ(Assignments("p1"), (std::vector<uint32_t>{Code(0x02, 4), Code(0x71, 2, 9), Code(0x70, 1), Code(0x02, 3)}));
  EXPECT_EQ(Assignments("p2"), (std::vector<uint32_t>{Code(0x71, 2), Code(0x70, 0)}));
  // Both p3 keys referred to macro 2, and each falls back to its own default, Code(0x02, 4) and
  // Code(0x02, 5).
  EXPECT_EQ(Assignments("p3"), (std::vector<uint32_t>{Code(0x02, 4), Code(0x02, 5)}));
  EXPECT_EQ(ReadJsonFile(ProfilePath("p1"))["other"], "kept");
  // The missing and the outside profiles are neither created nor changed, and the outside one is
  // reported on the debug output.
  EXPECT_FALSE(fs::exists(ProfilePath("missing")));
  EXPECT_EQ(Slurp(dir_.Path() / "outside.Json"), R"({"Device": [{"KeyList": [{"Assignment": 7340544}]}]})");
  EXPECT_TRUE(capture.Contains("a profile without a usable identity is left out"));

  // m3's file stays under id_m3 although its index drops to 2, so identities do not follow
  // positions.
  EXPECT_EQ(Names(Store().LoadMacroList()), (std::vector<std::string>{"m0", "m1", "m3"}));
  EXPECT_FALSE(fs::exists(MacroFilePath(Folder(), "id_m2")));
  EXPECT_TRUE(fs::exists(MacroFilePath(Folder(), "id_m3")));
}

TEST_F(DeleteMacroTest, DecliningEitherQuestionChangesNoFile) {
  const auto before = AllFiles();
  // The first round declines the first question. The second accepts it and declines the second.
  // Each stops asking at the first no.
  for (const std::deque<bool>& answers : {std::deque<bool>{false}, std::deque<bool>{true, false}}) {
    prompts_.answers = answers;
    prompts_.asked.clear();
    const DeleteMacroResult result = Store().DeleteMacro(2, "p1", data_);
    EXPECT_EQ(result.outcome, DeleteMacroResult::Outcome::kDeclined);
    EXPECT_FALSE(result.currentProfileChanged);
    EXPECT_EQ(prompts_.asked.size(), answers.size());
    EXPECT_EQ(AllFiles(), before);
  }
}

TEST_F(DeleteMacroTest, AMacroTheCurrentProfileDoesNotUseIsDeletedAfterOneQuestion) {
  prompts_.answers = {true};
  const DeleteMacroResult result = Store().DeleteMacro(0, "p1", data_);
  EXPECT_EQ(result.outcome, DeleteMacroResult::Outcome::kDeleted);
  EXPECT_TRUE(result.currentProfileChanged);  // its references moved down
  EXPECT_EQ(prompts_.asked, std::vector<std::string>{"message_text_4"});
  // p2's key 1 referred to macro 0 and takes its default Code(0x02, 5); its reference to macro 3
  // moves down to 2.
  EXPECT_EQ(Assignments("p2"), (std::vector<uint32_t>{Code(0x71, 2), Code(0x02, 5)}));
  ASSERT_EQ(Assignments("p1").size(), 4u);
  EXPECT_EQ(Assignments("p1")[2], Code(0x70, 0));
}

TEST_F(DeleteMacroTest, TheFunctionLayerIsSweptByTheSameRulesWhereAProfileHasOne) {
  // p1: a function layer with its own defaults; p3: one whose defaults come from "KeyList"; p2: none.
  for (const char* id : {"p1", "p3"}) {
    Json::Value profile = ReadJsonFile(ProfilePath(id));
    Json::Value& layer = profile["Device"][0]["FunctionKeyList"];
    // Layer key 0 refers to macro 2, key 1 to macro 3 through type 0x71, and key 2 to macro 0.
    layer[0]["Assignment"] = Code(0x70, 2);
    layer[1]["Assignment"] = Code(0x71, 3, 1);
    layer[2]["Assignment"] = Code(0x70, 0);
    if (std::string(id) == "p1") layer[0]["DefaultAssignment"] = Code(0x02, 9);
    ASSERT_TRUE(WriteJsonFile(ProfilePath(id), profile));
  }
  const auto layer = [&](const std::string& id) {
    std::vector<uint32_t> codes;
    const Json::Value profile = ReadJsonFile(ProfilePath(id));
    for (const Json::Value& key : profile["Device"][0]["FunctionKeyList"]) {
      codes.push_back(key["Assignment"].asUInt());
    }
    return codes;
  };
  prompts_.answers = {true, true};
  const DeleteMacroResult result = Store().DeleteMacro(2, "p1", data_);
  EXPECT_EQ(result.outcome, DeleteMacroResult::Outcome::kDeleted);
  EXPECT_EQ(layer("p1"), (std::vector<uint32_t>{Code(0x02, 9), Code(0x71, 2, 1), Code(0x70, 0)}));
  // p3's layer key 0 has no default of its own, so it takes KeyList key 0's default, Code(0x02,
  // 4).
  EXPECT_EQ(layer("p3"), (std::vector<uint32_t>{Code(0x02, 4), Code(0x71, 2, 1), Code(0x70, 0)}));
  EXPECT_FALSE(ReadJsonFile(ProfilePath("p2"))["Device"][0].isMember("FunctionKeyList"));
  EXPECT_EQ(Assignments("p1")[0], Code(0x02, 4));  // the standard layer as before

  // Used by the current profile's function layer only: still asked about.
  prompts_.answers = {true, false};
  prompts_.asked.clear();
  const auto before = AllFiles();
  // After the first deletion p3's KeyList holds only defaults. Macro 0 is now referenced by its
  // function layer alone, and that still brings the second question.
  EXPECT_EQ(Store().DeleteMacro(0, "p3", data_).outcome, DeleteMacroResult::Outcome::kDeclined);
  EXPECT_EQ(prompts_.asked, (std::vector<std::string>{"message_text_4", "message_text_2"}));
  EXPECT_EQ(AllFiles(), before);
}

// A profile record whose writes to one file fail.
class FailingProfileData : public CBasicProfiledata {
 public:
  explicit FailingProfileData(fs::path failing) : failing_(std::move(failing)) {}
  // Fails only for the chosen path and otherwise writes as the base class does.
  bool SaveSecondary(const fs::path& path) override {
    return path != failing_ && CBasicProfiledata::SaveSecondary(path);
  }

 private:
  fs::path failing_;
};

TEST_F(DeleteMacroTest, AProfileThatCannotBeWrittenPutsTheOthersBack) {
  const auto before = AllFiles();
  prompts_.answers = {true, true};
  FailingProfileData failing(ProfilePath("p3"));  // the last one rewritten
  // p1 and p2 are already rewritten when p3's write fails. All files, the index and the macro file
  // included, must match the snapshot afterwards.
  const DeleteMacroResult result = Store().DeleteMacro(2, "p1", failing);
  EXPECT_EQ(result.outcome, DeleteMacroResult::Outcome::kFailed);
  EXPECT_FALSE(result.currentProfileChanged);
  EXPECT_EQ(AllFiles(), before);
}

}  // namespace
}  // namespace halvorn::profiles
