/*
 * Tests the keyboard, mouse and headset profile records and the light-name readers against small
 * JSON documents. Loaded writes one device element into a profile file in a temporary folder and
 * loads it; each test then checks what the getters read from present, missing and malformed
 * members. After setters and Save, the tests read the file back to check what was written. They
 * also check that members only the file knows survive a save, that some reads fill gaps in the
 * document, and that out-of-range indexes neither read nor write.
 */
#include <gtest/gtest.h>
#include <json/reader.h>

#include "profiles/file_helpers.h"
#include "profiles/json_file.h"
#include "profiles/keyboard_profile_data.h"
#include "profiles/light_names.h"
#include "profiles/mouse_profile_data.h"
#include "profiles/vo6533_profile_data.h"
#include "support/temp_dir.h"

namespace halvorn::profiles {
namespace {

using test::Slurp;
using test::Spit;

// The parse result is not checked, so every caller passes well-formed text.
Json::Value Parse(const std::string& text) {
  Json::Value value;
  Json::Reader().parse(text, value);
  return value;
}

// Loads `device` (one device document) as a profile; no default file.
template <typename Record>
struct Loaded {
  // The element becomes Device[0] of a profile named "P". SetProfilePath runs before Load, so the
  // argument-less Save in SavedDevice writes back to this same file.
  explicit Loaded(const std::string& device) {
    Spit(Profile(), R"({"profilename": "P", "Device": [)" + device + "]}");
    record.SetProfilePath(Profile());
    record.Load(Profile());
  }
  std::filesystem::path Profile() const { return dir.Path() / "p.Json"; }
  // Reads back only Device[0] of the file Save wrote, so assertions see what reached disk rather
  // than the record's in-memory document.
  Json::Value SavedDevice() {
    EXPECT_TRUE(record.Save());
    return ReadJsonFile(Profile())["Device"][0];
  }
  // Members are destroyed in reverse order, so the record goes before the temporary folder that
  // holds its file.
  test::TempDir dir;
  Record record;
};

TEST(KeyboardProfileData, SystemStagesAreWordsAndMembersOnlyTheFileHasSurvive) {
  // PollingRate 65537 is 0x10001, so read as a 16-bit word it comes out as 1; "Later" is a member
  // the record does not know.
  Loaded<CKeyboardProfiledata> profile(R"({"SystemStages": {"Repeat": 3, "RepeatDelay": 2, "Key6Flag": 1,
      "PollingRate": 65537, "WFlag": 0, "WinFlag": 1, "Later": 9}})");
  KeyboardSystemStages stages = profile.record.GetSystemStages();
  EXPECT_EQ(stages, (KeyboardSystemStages{3, 2, 1, 1, 0, 1, {0, 0, 0}}));
  stages.repeat = 12;
  stages.unstored[0] = 5;
  profile.record.SetSystemStages(stages);
  const Json::Value saved = profile.SavedDevice()["SystemStages"];
  EXPECT_EQ(saved["Repeat"], 12);
  EXPECT_EQ(saved["Later"], 9);
  // Seven members: the six the record reads plus "Later". Setting unstored[0] to 5 adds no member
  // to the file.
  EXPECT_EQ(saved.size(), 7u);

  // With no "SystemStages" and no "CustomLightMode", the getters return a value-initialised struct
  // and group 0.
  Loaded<CKeyboardProfiledata> empty("{}");
  EXPECT_EQ(empty.record.GetSystemStages(), KeyboardSystemStages{});
  EXPECT_EQ(empty.record.GetCustomLightGroup(), 0);
}

TEST(KeyboardProfileData, CustomColourGroupsAreFilledInWhereTheFileLacksLeds) {
  // Row 0 holds a full colour, a null, a bare number and an object with only Red 300. Five colours
  // are asked for, one more than the row has.
  Loaded<CKeyboardProfiledata> profile(R"({"CustomLightMode": {"CustomLightModeGroupIndex": 2, "LightColorInfo": [
      [{"Red": 1, "Green": 2, "Blue": 3, "Alpha": 255}, null, 7, {"Red": 300}]]}})");
  EXPECT_EQ(profile.record.GetCustomLightGroup(), 2);
  // A colour packs red in the low byte, then green, blue and alpha, so 1,2,3,255 gives 0xFF030201.
  // Red 300 keeps its low byte, 300 - 256 = 44 = 0x2C, with alpha 0. The null, the number and the
  // missing fifth entry read as 0.
  EXPECT_EQ(profile.record.GetCustomLightColors(0, 5),
            (std::vector<CustomColor>{0xFF030201, 0, 0, 0x2C, 0}));
  // The read also rewrote the row: each element that was not an object, or was missing, is now an
  // all-zero colour.
  const Json::Value zero = Parse(R"({"Red": 0, "Green": 0, "Blue": 0, "Alpha": 0})");
  Json::Value row = profile.record.ProfileDocument()["CustomLightMode"]["LightColorInfo"][0];
  ASSERT_EQ(row.size(), 5u);
  EXPECT_EQ(row[1], zero);
  EXPECT_EQ(row[2], zero);
  EXPECT_EQ(row[3], Parse(R"({"Red": 300})"));  // present: left as it is
  EXPECT_EQ(row[4], zero);

  // A group the file lacks altogether.
  EXPECT_EQ(profile.record.GetCustomLightColors(3, 2), (std::vector<CustomColor>{0, 0}));
  // Reading group 3 created it in the document and filled it with zero colours.
  EXPECT_EQ(profile.record.ProfileDocument()["CustomLightMode"]["LightColorInfo"][3][1], zero);

  // Out of range: nothing read, nothing written.
  const Json::Value before = profile.record.ProfileDocument();
  EXPECT_TRUE(profile.record.GetCustomLightColors(-1, 2).empty());
  EXPECT_TRUE(profile.record.GetCustomLightColors(1000000, 2).empty());
  EXPECT_TRUE(profile.record.GetCustomLightColors(0, 1000000).empty());
  profile.record.SetCustomLightColors({1, 2}, 1000000);
  EXPECT_EQ(profile.record.ProfileDocument(), before);

  // 0x80FFEE01 unpacks as red 0x01, green 0xEE = 238, blue 0xFF = 255 and alpha 0x80 = 128.
  // Writing two colours leaves the rest of the five-entry row in place.
  profile.record.SetCustomLightColors({0x80FFEE01, 0x00000002}, 0);
  profile.record.SetCustomLightGroup(1);
  const Json::Value saved = profile.SavedDevice()["CustomLightMode"];
  EXPECT_EQ(saved["LightColorInfo"][0][0], Parse(R"({"Red": 1, "Green": 238, "Blue": 255, "Alpha": 128})"));
  EXPECT_EQ(saved["LightColorInfo"][0][1]["Red"], 2);
  EXPECT_EQ(saved["LightColorInfo"][0].size(), 5u);
  EXPECT_EQ(saved["CustomLightModeGroupIndex"], 1);
}

TEST(KeyboardProfileData, TheFunctionLayerIsSavedWithTheProfileAndWithoutOneEveryKeyIsAtItsDefault) {
  // A file from before the function layer.
  Loaded<CKeyboardProfiledata> old(R"({"KeyList": [{"Assignment": 7340288, "DefaultAssignment": 2097193},
                                                   {"Assignment": 2097210}]})");
  // With no stored layer, each function key is its standard key's default, not its assignment. Key
  // 0 takes 0x200029 for both halves and ignores its own 0x700100. Key 1 has no default, so it is
  // all zeros, and its assignment 2097210 is not used.
  const std::vector<KeyListEntry> defaults = {{0, 0x20, 0, 0x29, 0, 0x20, 0, 0x29}, {1, 0, 0, 0, 1, 0, 0, 0}};
  EXPECT_EQ(old.record.GetFunctionKeyList(), defaults);
  // The fallback layer is built on each read and not added to the document.
  EXPECT_FALSE(old.record.ProfileDocument().isMember("FunctionKeyList"));  // reading adds nothing

  std::vector<KeyListEntry> keys = defaults;
  // Saved as (0x70 << 16) | (3 << 8) = 7340800, with the default half 0, 0, 0 giving
  // DefaultAssignment 0.
  keys[1] = {1, 0x70, 3, 0, 1, 0, 0, 0};
  old.record.SetFunctionKeyList(keys);
  const Json::Value saved = old.SavedDevice();
  EXPECT_EQ(saved["FunctionKeyList"], Parse(R"([{"Assignment": 2097193, "DefaultAssignment": 2097193},
                                                {"Assignment": 7340800, "DefaultAssignment": 0}])"));
  EXPECT_EQ(saved["KeyList"][0]["Assignment"], 7340288);  // the standard layer is its own
  // A fresh record loaded from the saved file gets the edited layer back. Its standard key 1 still
  // has type 0x20, from its own assignment 2097210 = 0x20003A.
  CKeyboardProfiledata again;
  again.Load(old.Profile());
  EXPECT_EQ(again.GetFunctionKeyList(), keys);
  EXPECT_EQ(again.GetKeyList()[1].type, 0x20);

  // A stored layer: a default the element lacks is the standard layer's, an
  // assignment it lacks (or that is no number) is that default.
  Loaded<CKeyboardProfiledata> stored(R"({"KeyList": [{"DefaultAssignment": 2097193}, {"DefaultAssignment": 5}],
      "FunctionKeyList": [{"Assignment": 7340288}, {"DefaultAssignment": 6}, "broken", {"Assignment": "x"}]})");
  // Key 0 keeps its assignment 0x700100 and borrows the standard default 0x200029. Key 1 has only
  // its own default 6, which is also used as its assignment. The string element and the text
  // assignment at 2 and 3 have no standard key to borrow from, so they read as zeros with only
  // their index set.
  EXPECT_EQ(stored.record.GetFunctionKeyList(), (std::vector<KeyListEntry>{{0, 0x70, 1, 0, 0, 0x20, 0, 0x29},
                                                                           {1, 0, 0, 6, 1, 0, 0, 6},
                                                                           {2, 0, 0, 0, 2, 0, 0, 0},
                                                                           {3, 0, 0, 0, 3, 0, 0, 0}}));
  // Neither list is present, so the function layer is empty rather than filled in.
  Loaded<CKeyboardProfiledata> empty("{}");
  EXPECT_TRUE(empty.record.GetFunctionKeyList().empty());
}

TEST(MouseProfileData, DocumentStagesMergeIntoTheStoredList) {
  // StageDPIX 65542 is 0x10006, so it reads as 6 in 16 bits. The second stage has only StageActive
  // and StageDPIX; its other fields read 0.
  Loaded<CMouseProfiledata> profile(R"({"DPIStages": {"StageActive": 1, "StageDPIs": [
      {"StageActive": 1, "StageXY": 0, "StageDPIX": 65542, "StageDPIY": 6, "StageColorR": 255, "StageColorG": 0,
       "StageColorB": 9},
      {"StageActive": 0, "StageDPIX": 14}]}})");
  // The stored list is set before the reload. Loading then overwrites only as many stages as the
  // file lists.
  const DpiStage old{1, 1, 100, 100, 1, 1, 1};
  profile.record.SetDpiStages({old, old, old, old});
  profile.record.Load(profile.Profile());  // the document as the file has it, the stored list as set
  const std::vector<DpiStage> merged = profile.record.GetDpiStages();
  // The file's two stages replace the first two stored ones; stages 3 and 4 remain the ones set
  // before.
  const std::vector<DpiStage> expected = {{1, 0, 6, 6, 255, 0, 9}, {0, 0, 14, 0, 0, 0, 0}, old, old};
  EXPECT_EQ(merged, expected);
  EXPECT_EQ(profile.record.GetActiveDpiStage(), 1);

  // No "DPIStages": the stored list and the active stage stay.
  Loaded<CMouseProfiledata> bare("{}");
  bare.record.SetActiveDpiStage(3);
  bare.record.Load(bare.Profile());
  EXPECT_TRUE(bare.record.GetDpiStages().empty());
  EXPECT_EQ(bare.record.GetActiveDpiStage(), 3);

  // The one-stage list replaces element 0 of the file's StageDPIs, and element 1 is written back
  // as the file had it.
  profile.record.SetDpiStages({{1, 1, 2, 3, 4, 5, 6}});
  profile.record.SetActiveDpiStage(0);
  const Json::Value saved = profile.SavedDevice()["DPIStages"];
  EXPECT_EQ(saved["StageActive"], 0);
  EXPECT_EQ(saved["StageDPIs"][0], Parse(R"({"StageActive": 1, "StageXY": 1, "StageDPIX": 2, "StageDPIY": 3,
      "StageColorR": 4, "StageColorG": 5, "StageColorB": 6})"));
  EXPECT_EQ(saved["StageDPIs"][1]["StageDPIX"], 14);  // beyond the list: as the file had it
}

TEST(MouseProfileData, SystemSettingsAndCorrectionEntries) {
  // The second CorrectInfo element is a bare number.
  Loaded<CMouseProfiledata> profile(R"({"SystemStages": {"DoubleClickTime": 500, "MouseSpeed": 10,
      "PointerPrecision": 1, "ScorllPage": 0, "WheelScorlllinse": 3, "Later": 1},
      "CorrectInfo": [{"CorrectPixThresh": 4, "CorrectMinSq": 2, "CorrectSelect": 1, "CorrectName": "Cloth"}, 5]})");
  // The sixth field is the report stage. "ReportStages" is absent here, so it reads 0.
  EXPECT_EQ(profile.record.GetMouseSystemStages(), (MouseSystemStages{500, 10, 1, 0, 3, 0}));
  // The bare number reads as a value-initialised entry.
  const std::vector<CorrectInfoEntry> entries = {{4, 2, 1, "Cloth"}, {}};
  EXPECT_EQ(profile.record.GetCorrectInfo(), entries);

  // The fourth field is written as "ScorllPage" and the sixth as ReportStages' only member; the
  // unknown "Later" is kept.
  profile.record.SetMouseSystemStages({400, 12, 0, 1, 5, 3});
  const Json::Value saved = profile.SavedDevice();
  EXPECT_EQ(saved["ReportStages"], Parse(R"({"StageActive": 3})"));
  EXPECT_EQ(saved["SystemStages"]["Later"], 1);
  EXPECT_EQ(saved["SystemStages"]["ScorllPage"], 1);

  // Without "SystemStages" the five desktop fields read 0, while the report stage still comes from
  // "ReportStages".
  Loaded<CMouseProfiledata> reportOnly(R"({"ReportStages": {"StageActive": 2}})");
  EXPECT_EQ(reportOnly.record.GetMouseSystemStages(), (MouseSystemStages{0, 0, 0, 0, 0, 2}));
}

TEST(HeadsetProfileData, EqualizerTypesSelectTheirRows) {
  // Rows: 0 is empty, 1 has two bands, 2 is null and 3 has ten.
  Loaded<CVo6533Profiledata> profile(R"({"EQHzValueInfo": [[], [{"value": 7}, {"value": -3}], null,
      [{"value": 1}, {"value": 2}, {"value": 3}, {"value": 4}, {"value": 5}, {"value": 6}, {"value": 7},
       {"value": 8}, {"value": 9}, {"value": 10}]]})");
  // A short row is padded with zeros to ten bands.
  const std::vector<int32_t> row1 = {7, -3, 0, 0, 0, 0, 0, 0, 0, 0};
  // Types 0, 14 and -1 all read row 1. As unsigned, -1 is far past the rows.
  EXPECT_EQ(profile.record.GetEqValues(0), row1);
  EXPECT_EQ(profile.record.GetEqValues(14), row1);
  EXPECT_EQ(profile.record.GetEqValues(-1), row1);  // compared unsigned
  EXPECT_EQ(profile.record.GetEqValues(3), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_TRUE(profile.record.GetEqValues(kUserEqualizerType).empty());

  // A missing row reads as zeros and is written as zero bands.
  EXPECT_EQ(profile.record.GetEqValues(2), std::vector<int32_t>(10, 0));
  EXPECT_EQ(profile.record.ProfileDocument()["EQHzValueInfo"][2].size(), 10u);
  EXPECT_EQ(profile.record.ProfileDocument()["EQHzValueInfo"][2][9], Parse(R"({"value": 0})"));

  // Setting the user type changes nothing in the document.
  const Json::Value before = profile.record.ProfileDocument();
  profile.record.SetEqValues(kUserEqualizerType, {1, 2, 3});
  EXPECT_EQ(profile.record.ProfileDocument(), before);
  // Eleven values for row 12 are cut to ten. Row 12 is created even though the file listed only
  // four rows.
  profile.record.SetEqValues(12, {5, -5, 5, -5, 5, -5, 5, -5, 5, -5, 99});
  const Json::Value saved = profile.SavedDevice()["EQHzValueInfo"];
  EXPECT_EQ(saved[12].size(), 10u);
  EXPECT_EQ(saved[12][1]["value"], -5);
}

TEST(HeadsetProfileData, UserEqualizersStayInStepWithTheirNames) {
  // MicMoniterValue -1 is read back unchanged, and the name 5 is not text, so it reads as an empty
  // name.
  Loaded<CVo6533Profiledata> profile(R"({"SystemSetStages": {"MagicEnable": 1, "MagicType": 4, "EqType": 13,
      "CustomEqSeletIndex": 1, "MicInSelect": 1, "MicInValue": 80, "MicMoniterSelect": 0, "MicMoniterValue": -1},
      "CustomEQNameInfo": [{"Name": "Bass"}, {"Name": 5}], "CustomEQHzValueInfo": [[{"value": 1}], [{"value": 2}]]})");
  EXPECT_EQ(profile.record.GetSystemSetStages(), (SystemSetStagesRecord{1, 4, 13, 1, 1, 80, 0, -1}));
  EXPECT_EQ(profile.record.GetCustomEqNames(), (std::vector<std::string>{"Bass", ""}));
  EXPECT_EQ(profile.record.GetCustomEqValues(1)[0], 2);
  EXPECT_TRUE(profile.record.GetCustomEqValues(-1).empty());
  EXPECT_TRUE(profile.record.GetCustomEqValues(1 << 30).empty());

  // Removing index 0 shifts the old row 1 to index 0, which the saved [0][0] of 2 shows. Index 5
  // is past the list, so it is refused.
  EXPECT_TRUE(profile.record.RemoveCustomEqValues(0));
  EXPECT_FALSE(profile.record.RemoveCustomEqValues(5));
  // The invalid byte is saved as U+FFFD, so the file still serialises.
  profile.record.SetCustomEqNames({"Voice \xe9"});  // not UTF-8: would make the file unwritable
  profile.record.SetCustomEqValues(1, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4});
  profile.record.SetSystemSetStages({0, 1, 0, 0, 1, 100, 1, 50});
  Json::Value saved = profile.SavedDevice();
  EXPECT_EQ(saved["CustomEQNameInfo"], Parse(R"([{"Name": "Voice \ufffd"}])"));
  EXPECT_EQ(saved["CustomEQHzValueInfo"][0][0]["value"], 2);
  EXPECT_EQ(saved["CustomEQHzValueInfo"][1][9]["value"], 4);
  EXPECT_EQ(saved["SystemSetStages"]["MicInValue"], 100);

  // An empty name list is saved as an empty array, not dropped.
  profile.record.SetCustomEqNames({});
  saved = profile.SavedDevice();
  EXPECT_EQ(saved["CustomEQNameInfo"], Json::Value(Json::arrayValue));
  EXPECT_TRUE(profile.record.GetCustomEqNames().empty());
}

TEST(LightNames, ListsAreRebuiltOnlyFromTheirOwnTable) {
  // Table 1 holds a hidden entry, an entry whose "visible" is the number 1, and a bare number. Its
  // area list is not an array.
  const Json::Value defaults = Parse(R"({
      "DefaultLightName": [[{"LightName": "Wave", "visible": true, "value": 0}],
                           [{"LightName": "Hidden", "visible": false, "value": 255},
                            {"LightName": "Column wave", "visible": 1, "value": 0}, 3]],
      "AreaLightName": [[{"LightName": "Body"}], "not a list"]})");
  LightNameLists lists;
  lists.areaNames = {"kept"};
  ReadDefaultLightNames(defaults, 1, lists);
  // The bare number gives an empty name, visibility 0 and value 0. The area list is not an array,
  // so the area names set beforehand stay.
  EXPECT_EQ(lists.effectNames, (std::vector<std::string>{"Hidden", "Column wave", ""}));
  EXPECT_EQ(lists.effectVisible, (std::vector<uint8_t>{0, 1, 0}));
  EXPECT_EQ(lists.effectValues, (std::vector<int32_t>{255, 0, 0}));
  EXPECT_EQ(lists.areaNames, (std::vector<std::string>{"kept"}));

  // Table indexes 7 and -1 are past both tables, so every list stays as it was.
  ReadDefaultLightNames(defaults, 7, lists);  // no such table: nothing changes
  EXPECT_EQ(lists.effectNames.size(), 3u);
  ReadDefaultLightNames(defaults, -1, lists);
  EXPECT_EQ(lists.effectNames.size(), 3u);

  const Json::Value config = Parse(R"({"LightInfo": [[], [{"LightName": "Mine", "Guid": "abc"}]]})");
  ReadUserLightNames(config, 1, lists);
  EXPECT_EQ(lists.userEffectNames, (std::vector<std::string>{"Mine"}));
  // Table 0 is empty, so the user names read earlier are cleared.
  ReadUserLightNames(config, 0, lists);
  EXPECT_TRUE(lists.userEffectNames.empty());

  // The file has 1001 entries, the last an empty object, and the names are capped at
  // kMaxLightNames.
  test::TempDir dir;
  std::string many = R"({"LightInfo": [[)";
  for (int i = 0; i < 1000; ++i) many += R"({"LightName": "x"},)";
  Spit(dir.Path() / kLightConfigFile, many + "{}]]}");
  ASSERT_TRUE(LoadUserLightNames(dir.Path() / kLightConfigFile, 0, lists));
  EXPECT_EQ(lists.userEffectNames.size(), kMaxLightNames);
  // No default light file was written to this folder, so loading it fails.
  EXPECT_FALSE(LoadDefaultLightNames(dir.Path() / kDefaultLightFile, 0, lists));
}

// A user name shows where the built-in entry is empty or hidden (0 and 2). "Under wave" loses to
// the shown "Wave", and Static wins over an empty user name. The menu runs to the longer list, so
// 4 is empty and 5 is "Five".
TEST(LightNames, TheMenuShowsAUserMadeEffectWhereNoBuiltInEffectIs) {
  LightNameLists builtIn;
  builtIn.effectNames = {"", "Wave", "Hidden", "Static"};
  builtIn.effectVisible = {0, 1, 0, 1};
  // Position 0 and 2 have no shown built-in effect, 5 is past them all.
  const std::vector<std::string> mine = {"Zero", "Under wave", "Two", "", "", "Five"};
  EXPECT_EQ(EffectMenu(builtIn, mine), (std::vector<std::string>{"Zero", "Wave", "Two", "Static", "", "Five"}));
  // Without user names, hidden built-in entries show as empty text.
  EXPECT_EQ(EffectMenu(builtIn, {}), (std::vector<std::string>{"", "Wave", "", "Static"}));
}

}  // namespace
}  // namespace halvorn::profiles
