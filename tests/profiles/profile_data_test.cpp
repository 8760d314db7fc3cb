/*
 * Checks CBasicProfiledata, which holds one device document of a JSON profile in memory, fills it
 * from the profile or from a default file, and writes it back. It also checks the field readers
 * used for this. ProfileFolder pairs a record with a temporary folder holding a small default
 * file, keyboard.Json, and the profile path 1234.Json. Each test writes the profile text, calls
 * Load, uses gets, sets and Save, then reads the stored file back. A secondary document, the
 * user-made light effects, number conversions and UTF-8 mending are covered too.
 */
#include "profiles/profile_data.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include "platform/debug_output.h"
#include "profiles/document_fields.h"
#include "profiles/file_helpers.h"
#include "profiles/json_file.h"
#include "support/temp_dir.h"

namespace halvorn::profiles {
namespace {

using test::MovedAside;
using test::Slurp;
using test::Spit;

// Uses jsoncpp's own reader rather than the project's parser and ignores its result, so bad text
// gives null; only well-formed literals are passed in.
Json::Value Parse(const std::string& text) {
  Json::Value value;
  Json::Reader().parse(text, value);
  return value;
}

// A profile folder with a small default file beside it.
class ProfileFolder {
 public:
  ProfileFolder() {
    // The default device has one LightInfo and one key. The paths are set but nothing is loaded,
    // so each test decides what the profile file holds first.
    Spit(DefaultFile(), R"({"Device": [{"LightInfo": {"Light": 4, "Red": 255}, "KeyList": [
                             {"Assignment": 65540, "DefaultAssignment": 65540}]}]})");
    record.SetDefaultProfilePath(DefaultFile());
    record.SetProfilePath(Profile());
  }
  std::filesystem::path DefaultFile() const { return dir.Path() / "keyboard.Json"; }
  std::filesystem::path Profile() const { return dir.Path() / "1234.Json"; }
  Json::Value DefaultDevice() const { return ReadJsonFile(DefaultFile())["Device"][0]; }
  Json::Value Stored() const { return ReadJsonFile(Profile()); }

  test::TempDir dir;
  CBasicProfiledata record;
};

TEST(ProfileData, AMissingProfileIsCreatedFromTheDefaultDocument) {
  ProfileFolder folder;
  // With no profile file, Load returns the default device and writes a new profile holding it as
  // Device[0].
  const Json::Value document = folder.record.Load(folder.Profile());
  EXPECT_EQ(document, folder.DefaultDevice());
  EXPECT_EQ(folder.record.ProfileDocument(), document);
  Json::Value expected;
  expected["Device"][0] = folder.DefaultDevice();
  EXPECT_EQ(folder.Stored(), expected);
  // Written in the one layout: keys ascending, one final line feed.
  const std::string text = Slurp(folder.Profile());
  EXPECT_EQ(text, StyledJsonText(expected));
  EXPECT_EQ(text.back(), '\n');
  EXPECT_LT(text.find("\"Light\""), text.find("\"Red\""));
}

TEST(ProfileData, AProfileWithoutADeviceDocumentIsRepairedAndKeepsItsName) {
  // None of these leaves an object in Device[0]: an empty array, null, an object instead of an
  // array, a string, a number, a nested array.
  for (const char* device : {"[]", "[null]", "{}", "\"x\"", "[5]", "[[1]]"}) {
    ProfileFolder folder;
    Spit(folder.Profile(), std::string(R"({"profilename": "Evening", "profileUUID": "1234", "Device": )") + device +
                               R"(, "extra": [1, 2]})");
    EXPECT_EQ(folder.record.Load(folder.Profile()), folder.DefaultDevice()) << device;
    const Json::Value stored = folder.Stored();
    Json::Value repaired(Json::arrayValue);
    repaired.append(folder.DefaultDevice());
    EXPECT_EQ(stored["Device"], repaired) << device;
    EXPECT_EQ(stored["profilename"], "Evening") << device;
    EXPECT_EQ(stored["profileUUID"], "1234") << device;
    EXPECT_EQ(stored["extra"], Parse("[1, 2]")) << device;
    // Repair keeps the other members and moves nothing aside, unlike damaged JSON.
    EXPECT_TRUE(MovedAside(folder.Profile()).empty()) << device;
  }
}

TEST(ProfileData, WithoutADefaultFileTooEveryGetFallsBackAndTheFirstSetMakesADocument) {
  ProfileFolder folder;
  std::filesystem::remove(folder.DefaultFile());
  Spit(folder.Profile(), R"({"profilename": "Evening", "Device": []})");
  // Without defaults, Load returns null and stores Device as [null], keeping the name.
  EXPECT_TRUE(folder.record.Load(folder.Profile()).isNull());
  EXPECT_EQ(folder.Stored(), Parse(R"({"profilename": "Evening", "Device": [null]})"));

  // Gets on a null document return default records and empty lists.
  EXPECT_EQ(folder.record.GetLightInfo(), LightInfoRecord{});
  EXPECT_EQ(folder.record.GetAudioLightInfo(), AudioLightInfoRecord{});
  EXPECT_TRUE(folder.record.GetLightList().empty());
  EXPECT_TRUE(folder.record.GetKeyList().empty());
  EXPECT_TRUE(folder.record.ProfileDocument().isNull());

  LightInfoRecord light;
  light.light = 3;
  folder.record.SetLightInfo(light);
  // The first set turns the null document into an object, so Save has something to write.
  ASSERT_TRUE(folder.record.ProfileDocument().isObject());
  ASSERT_TRUE(folder.record.Save());
  EXPECT_EQ(folder.Stored()["Device"][0]["LightInfo"]["Light"], 3);
  EXPECT_EQ(folder.Stored()["profilename"], "Evening");
}

TEST(ProfileData, GetsAddNothingToTheDocument) {
  ProfileFolder folder;
  Spit(folder.Profile(), R"({"Device": [{"LightInfo": {"Light": 2}}]})");
  folder.record.Load(folder.Profile());
  const Json::Value before = folder.record.ProfileDocument();
  folder.record.GetLightInfo();
  folder.record.GetAudioLightInfo();
  folder.record.GetLightList();
  folder.record.GetKeyList();
  EXPECT_EQ(folder.record.ProfileDocument(), before);
  ASSERT_TRUE(folder.record.Save());
  // A get that created members would leave null values in the saved text, so none may appear.
  EXPECT_EQ(Slurp(folder.Profile()).find("null"), std::string::npos);
}

TEST(ProfileData, LightInfoIsCutToBytesAndFlagsAreWrittenAsZeroOrOne) {
  ProfileFolder folder;
  Spit(folder.Profile(), R"({"Device": [{"LightInfo": {
      "SelectItem": 3, "Light": 256, "Speed": 2, "Fx": 1, "MultiColor": 5, "Red": 10, "Green": 20, "Blue": 30,
      "ZZCCLedMode": 4, "CustomGroup": 5, "OldLedmode": 6, "SideMode": 7, "SideSpeed": 8, "SideColor": 9,
      "MLed": 511, "Unknown": 1}}]})");
  folder.record.Load(folder.Profile());
  // Light 256 is cut to its low byte, 0. MultiColor 5 is a flag and reads 1. MLed 511 is cut to
  // 255. The unknown member is not read.
  LightInfoRecord expected{3, 0, 2, 1, 1, 10, 20, 30, {0, 0, 0}, 4, 5, 6, 7, 8, 9, 255};
  EXPECT_EQ(folder.record.GetLightInfo(), expected);

  expected.unstored[1] = 99;  // not carried by the document
  folder.record.SetLightInfo(expected);
  ASSERT_TRUE(folder.record.Save());
  // The saved LightInfo holds exactly the 15 members the record carries. The unstored value is not
  // among them, so a new record reads it back as 0.
  const Json::Value light = folder.Stored()["Device"][0]["LightInfo"];
  EXPECT_EQ(light["MultiColor"], 1);
  EXPECT_EQ(light["Light"], 0);
  EXPECT_EQ(light.size(), 15u);  // replaced whole: "Unknown" is gone
  CBasicProfiledata again;
  again.Load(folder.Profile());
  expected.unstored[1] = 0;
  EXPECT_EQ(again.GetLightInfo(), expected);
}

TEST(ProfileData, AudioLightAndLightListRecords) {
  ProfileFolder folder;
  Spit(folder.Profile(), R"({"Device": [{
      "AudioLightInfo": {"AudioMode": 2, "BkColorR": 1, "BkColorG": 2, "BkColorB": 3, "FgColorR": 4,
                         "FgColorG": 5, "FgColorB": 6, "7ColorFlags": 9, "ColorTypeFlags": true},
      "LightList": [{"LEDREGMode": 3, "LEDBrightness": 4, "LEDSpeed": 1, "LEDDirection": 2,
                     "LEDMultiColor": 0, "red": 7, "green": 8, "blue": 9}, null, 12]}]})");
  folder.record.Load(folder.Profile());
  // 7ColorFlags 9 and ColorTypeFlags true both read as flag 1.
  EXPECT_EQ(folder.record.GetAudioLightInfo(), (AudioLightInfoRecord{2, 1, 2, 3, 4, 5, 6, 1, 1}));
  // The null and 12 entries read as default entries but keep their positions.
  const std::vector<LightListEntry> expected = {{3, 4, 1, 1, 0, 7, 8, 9, 1}, {}, {}};
  EXPECT_EQ(folder.record.GetLightList(), expected);

  folder.record.SetAudioLightInfo({1, 0, 0, 0, 0, 0, 0, 0, 1});
  ASSERT_TRUE(folder.record.Save());
  // Flags are written as 0 or 1.
  EXPECT_EQ(folder.Stored()["Device"][0]["AudioLightInfo"]["ColorTypeFlags"], 1);
  EXPECT_EQ(folder.Stored()["Device"][0]["AudioLightInfo"]["7ColorFlags"], 0);
}

TEST(ProfileData, KeyAssignmentsRoundTripAndTheDefaultsAreNeverWritten) {
  ProfileFolder folder;
  Spit(folder.Profile(), R"({"Device": [{"KeyList": [
      {"Assignment": 66051, "DefaultAssignment": 2097193}, {"Assignment": 2097152}, "broken"]}]})");
  folder.record.Load(folder.Profile());
  const std::vector<KeyListEntry> read = folder.record.GetKeyList();
  // An assignment packs type, code1 and code2 into three bytes: 66051 is 0x010203 and 2097193 is
  // 0x200029. A key without DefaultAssignment reads default 0, and the string entry reads as an
  // empty key at position 2.
  const std::vector<KeyListEntry> expected = {
      {0, 1, 2, 3, 0, 0x20, 0, 0x29}, {1, 0x20, 0, 0, 1, 0, 0, 0}, {2, 0, 0, 0, 2, 0, 0, 0}};
  EXPECT_EQ(read, expected);

  std::vector<KeyListEntry> changed = read;
  changed[0].code2 = 4;
  changed[0].defaultType = 0x70;  // the default stays what the file says
  folder.record.SetKeyList(changed);
  ASSERT_TRUE(folder.record.Save());
  const Json::Value keys = folder.Stored()["Device"][0]["KeyList"];
  // Only the assignment changes, 0x010204 being 66052. DefaultAssignment is copied from the file
  // where it existed and never added where it did not.
  EXPECT_EQ(keys[0], Parse(R"({"Assignment": 66052, "DefaultAssignment": 2097193})"));
  EXPECT_EQ(keys[1], Parse(R"({"Assignment": 2097152})"));
  EXPECT_EQ(keys[2], Parse(R"({"Assignment": 0})"));
}

TEST(ProfileData, SavingReplacesOnlyTheDeviceDocument) {
  ProfileFolder folder;
  Spit(folder.Profile(), R"({"profilename": "Evening", "Device": [{"LightInfo": {"Light": 1}}, {"second": 2}]})");
  folder.record.Load(folder.Profile());
  // Zeroes Device[0]'s light info. The second device document and profilename must survive.
  folder.record.SetLightInfo({});
  ASSERT_TRUE(folder.record.Save());
  const Json::Value stored = folder.Stored();
  EXPECT_EQ(stored["profilename"], "Evening");
  EXPECT_EQ(stored["Device"][1], Parse(R"({"second": 2})"));
  EXPECT_EQ(stored["Device"][0]["LightInfo"]["Light"], 0);

  // The whole file becomes the document.
  ASSERT_TRUE(folder.record.WriteDocument(Parse(R"({"a": 1})"), folder.Profile()));
  EXPECT_EQ(folder.Stored(), Parse(R"({"a": 1})"));

  // The caller learns that nothing reached the disk.
  EXPECT_FALSE(folder.record.SaveDocument(folder.record.ProfileDocument(), folder.dir.Path() / "no" / "x.Json"));
  CBasicProfiledata pathless;
  EXPECT_FALSE(pathless.Save());
}

TEST(ProfileData, WhatOthersWroteToTheFileSinceTheLastSaveSurvivesTheNext) {
  ProfileFolder folder;
  Spit(folder.Profile(), R"({"profilename": "Evening", "Device": [{"LightInfo": {"Light": 1}}]})");
  folder.record.Load(folder.Profile());
  for (const char* name : {"Morning", "Evening", "Nightly"}) {  // same length: only the version tells
    Json::Value renamed = folder.Stored();
    renamed["profilename"] = name;
    // Another writer renames the profile between saves. Save keeps the new name and replaces only
    // Device[0].
    ASSERT_TRUE(WriteJsonFile(folder.Profile(), renamed));
    LightInfoRecord light = folder.record.GetLightInfo();
    ++light.light;
    folder.record.SetLightInfo(light);
    ASSERT_TRUE(folder.record.Save());
    EXPECT_EQ(folder.Stored()["profilename"], name);
    EXPECT_EQ(folder.Stored()["Device"][0], folder.record.ProfileDocument());
  }
}

TEST(ProfileData, ADamagedFileIsMovedAsideNeverOverwritten) {
  ProfileFolder folder;
  Spit(folder.Profile(), R"({"Device": [{"LightInfo": )");
  // The cut-off profile is moved aside with its text intact, and a fresh profile is written from
  // the defaults.
  EXPECT_EQ(folder.record.Load(folder.Profile()), folder.DefaultDevice());
  ASSERT_EQ(MovedAside(folder.Profile()).size(), 1u);
  EXPECT_EQ(Slurp(MovedAside(folder.Profile())[0]), R"({"Device": [{"LightInfo": )");
  EXPECT_EQ(folder.Stored()["Device"][0], folder.DefaultDevice());

  // Damaged between load and save: moved aside again, then written.
  Spit(folder.Profile(), "garbage");
  // Save checks the file again: garbage written after Load becomes a second moved-aside copy
  // rather than being overwritten.
  ASSERT_TRUE(folder.record.Save());
  EXPECT_EQ(MovedAside(folder.Profile()).size(), 2u);
  EXPECT_EQ(folder.Stored()["Device"][0], folder.DefaultDevice());
}

TEST(ProfileData, TheSecondaryDocumentIsIndependentOfTheCurrentOne) {
  ProfileFolder folder;
  folder.record.Load(folder.Profile());
  const auto other = folder.dir.Path() / "5678.Json";
  Spit(other, R"({"profilename": "Other", "Device": [{"KeyList": [{"Assignment": 7340288, "DefaultAssignment": 4}]}]})");
  // The secondary document has its own key list. Changing it and calling SaveSecondary leaves the
  // current document and 1234.Json as they were.
  folder.record.LoadSecondary(other);
  std::vector<KeyListEntry> keys = folder.record.GetSecondaryKeyList();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].type, 0x70);
  EXPECT_EQ(keys[0].code1, 1);
  // Resets key 0 to its default: 7340288 is type 0x70, code1 1, and DefaultAssignment 4 gives the
  // new assignment 4.
  keys[0] = {0, keys[0].defaultType, keys[0].defaultCode1, keys[0].defaultCode2, 0, 0, 0, 4};
  folder.record.SetSecondaryKeyList(keys);
  ASSERT_TRUE(folder.record.SaveSecondary(other));

  const Json::Value stored = ReadJsonFile(other);
  EXPECT_EQ(stored["Device"][0]["KeyList"][0]["Assignment"], 4);
  EXPECT_EQ(stored["profilename"], "Other");
  EXPECT_EQ(folder.record.GetKeyList()[0].code2, 4);  // the current profile's own list
  EXPECT_EQ(folder.Stored()["Device"][0], folder.DefaultDevice());
}

TEST(ProfileData, TheDefaultDocumentIsTakenWithoutTouchingTheDefaultFile) {
  struct Case {
    const char* defaults;  // nullptr: no default file
    bool usable;
  };
  // Only a default file whose Device[0] is an object counts as usable. No Device, a null first
  // element, damaged text and a missing file do not.
  const Case cases[] = {
      {R"({"Device": [{"LightInfo": {"Light": 3}}]})", true},
      {R"({"profilename": "no device document"})", false},
      {R"({"Device": [null, {"LightInfo": {}}]})", false},
      {R"({"Device": [{"LightInfo": )", false},  // damaged
      {nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defaults ? c.defaults : "no default file");
    ProfileFolder folder;
    if (c.defaults) {
      Spit(folder.DefaultFile(), c.defaults);
    } else {
      std::filesystem::remove(folder.DefaultFile());
    }
    Spit(folder.Profile(), R"({"profilename": "Evening", "Device": [{"LightInfo": {"Light": 1}}]})");
    const Json::Value mine = folder.record.Load(folder.Profile());

    // The in-memory document is replaced only when the defaults are usable; otherwise the loaded
    // one stays. The default file is neither changed nor moved aside, even when damaged.
    EXPECT_EQ(folder.record.LoadDefaultDocument(), c.usable);
    EXPECT_EQ(folder.record.ProfileDocument(), c.usable ? Parse(c.defaults)["Device"][0] : mine);
    if (c.defaults) {
      EXPECT_EQ(Slurp(folder.DefaultFile()), c.defaults);
    } else {
      EXPECT_FALSE(std::filesystem::exists(folder.DefaultFile()));
    }
    EXPECT_TRUE(MovedAside(folder.DefaultFile()).empty());
    ASSERT_TRUE(folder.record.Save());
    EXPECT_EQ(folder.Stored()["Device"][0], folder.record.ProfileDocument());
    EXPECT_EQ(folder.Stored()["profilename"], "Evening");
  }
}

TEST(ProfileData, PathsAndDeviceIndex) {
  CBasicProfiledata record;
  record.SetProfilePath("/a/b.Json");
  // An empty path is ignored, and device indexes below 0 or too large are ignored, so 1 stays.
  record.SetProfilePath("");
  EXPECT_EQ(record.GetProfilePath(), "/a/b.Json");
  record.SetDeviceIndex(1);
  record.SetDeviceIndex(-1);
  record.SetDeviceIndex(1 << 30);  // would make "Device" a billion elements long
  EXPECT_EQ(record.GetDeviceIndex(), 1);
}

TEST(ProfileData, TheUserMadeEffectIsReadBesideTheLightConfiguration) {
  test::TempDir dir;
  const auto config = dir.Path() / "torva_light.config";
  // Entries 1 to 5 cannot give a file: a path, a slash, a dot-dot name, a non-string Guid and a
  // Guid with no file. Entries 6 and 7 name the overlong and the empty effect.
  Spit(config, R"({"LightInfo": [[{"LightName": "Mine", "Guid": "abc"}, {"Guid": "../abc"}, {"Guid": "a/b"},
                                  {"Guid": ".."}, {"Guid": 5}, {"Guid": "missing"}, {"Guid": "long"},
                                  {"Guid": "empty"}]]})");
  Spit(dir.Path() / "abc.light", R"({"LEDEffectList": [{"LEDREGMode": 1, "LEDBrightness": 4, "LEDSpeed": 2,
      "LEDDirection": 1, "LEDMultiColor": 3, "red": 255, "green": 0, "blue": 7, "Time": 1500, "Cyle": -1}, {}]})");
  std::string many = R"({"LEDEffectList": [{})";
  for (int i = 0; i < 1000; ++i) many += ",{}";
  Spit(dir.Path() / "long.light", many + "]}");
  Spit(dir.Path() / "empty.light", "{}");

  CBasicProfiledata record;
  EXPECT_TRUE(record.LoadCustomEffect().empty());  // nothing loaded yet
  record.LoadLightConfig(config);
  // Found beside the configuration, not in the test's current folder.
  const std::vector<LedEffectStep> expected = {{1, 4, 2, 1, 3, 255, 0, 7, 1500, -1}, {}};
  // Before any light info is set, the Mine entry's abc.light is read. That gives two steps, the
  // second with every field 0, and Cyle keeps its value of -1.
  EXPECT_EQ(record.LoadCustomEffect(), expected);

  DebugCapture capture;
  LightInfoRecord light;
  // Entries whose Guid gives no usable file, and item 40 past the list, give the same steps as the
  // first entry. The path-like Guid is reported on the debug output.
  for (uint8_t item : {1, 2, 3, 4, 5, 40}) {
    light.selectItem = item;
    record.SetLightInfo(light);
    EXPECT_EQ(record.LoadCustomEffect(), expected) << int{item};
  }
  EXPECT_TRUE(capture.Contains("\"../abc\" is not a file name"));

  light.selectItem = 6;
  record.SetLightInfo(light);
  // long.light's 1001 steps are cut to kMaxEffectSteps, and the empty file gives none.
  EXPECT_EQ(record.LoadCustomEffect().size(), kMaxEffectSteps);
  light.selectItem = 7;
  record.SetLightInfo(light);
  EXPECT_TRUE(record.LoadCustomEffect().empty());
}

TEST(DocumentFields, NumbersAreCutToTheFieldAndOtherTypesReadAsZero) {
  struct Case {
    const char* json;
    uint8_t byte;
    uint16_t word;
    int32_t integer;
    uint8_t flag;
  };
  // Whole numbers keep their low bits for each field: 256 is byte 0 and -1 is 255. Fractions drop
  // toward zero, so -2.5 gives -2 and byte 254. Numbers outside the 64-bit range read as 0, and
  // true reads as 1. Strings, arrays, objects and null read as 0. A flag is 1 for any nonzero
  // number or true.
  const Case cases[] = {
      {"7", 7, 7, 7, 1},
      {"256", 0, 256, 256, 1},
      {"-1", 255, 65535, -1, 1},
      {"4294967296", 0, 0, 0, 1},
      {"4294967297", 1, 1, 1, 1},
      {"18446744073709551615", 255, 65535, -1, 1},
      {"5.9", 5, 5, 5, 1},
      {"-2.5", 254, 65534, -2, 1},
      {"1e3", 232, 1000, 1000, 1},
      {"1e19", 0, 0, -1981284352, 1},  // its low 64 bits
      {"-1e19", 0, 0, 0, 1},
      {"18446744073709551616", 0, 0, 0, 1},
      {"-9223372036854775809", 0, 0, 0, 1},
      {"-0", 0, 0, 0, 0},
      {"1e30", 0, 0, 0, 1},
      {"-1e30", 0, 0, 0, 1},
      {"0", 0, 0, 0, 0},
      {"true", 1, 1, 1, 1},
      {"false", 0, 0, 0, 0},
      {"\"12\"", 0, 0, 0, 0},
      {"[1]", 0, 0, 0, 0},
      {"{\"a\": 1}", 0, 0, 0, 0},
      {"null", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Json::Value value = Parse(std::string("[") + c.json + "]")[0];
    EXPECT_EQ(FieldOf<uint8_t>(value), c.byte) << c.json;
    EXPECT_EQ(FieldOf<uint16_t>(value), c.word) << c.json;
    EXPECT_EQ(FieldOf<int32_t>(value), c.integer) << c.json;
    EXPECT_EQ(FlagOf(value), c.flag) << c.json;
  }
  // Reading through anything that is not an object or array adds nothing.
  const Json::Value text("x");
  EXPECT_TRUE(ElementOf(MemberOf(text, "a"), 3).isNull());
  EXPECT_TRUE(MemberOf(Parse("[1]"), "a").isNull());
  EXPECT_TRUE(ElementOf(Parse("{\"a\": 1}"), 0).isNull());
  EXPECT_EQ(TextOf(Json::Value(5)), "");
}

TEST(DocumentFields, BrokenUtf8IsMendedNotDropped) {
  // Valid sequences pass unchanged. Each byte that cannot start or continue a valid sequence
  // becomes U+FFFD, so an encoded surrogate gives three and a cut-off sequence gives one per byte.
  EXPECT_EQ(ValidUtf8("caf\xc3\xa9 \xf0\x9f\x98\x80"), "caf\xc3\xa9 \xf0\x9f\x98\x80");
  EXPECT_EQ(ValidUtf8("caf\xe9!"), "caf\xef\xbf\xbd!");
  EXPECT_EQ(ValidUtf8("\xed\xa0\x80"), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");  // a surrogate
  EXPECT_EQ(ValidUtf8("\xc0\xaf"), "\xef\xbf\xbd\xef\xbf\xbd");                  // overlong '/'
  EXPECT_EQ(ValidUtf8("ab\xe2\x82"), "ab\xef\xbf\xbd\xef\xbf\xbd");              // cut short
}

}  // namespace
}  // namespace halvorn::profiles
