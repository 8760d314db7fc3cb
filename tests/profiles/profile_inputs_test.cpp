// Profile files as they may be found on disk, read by every record kind.
#include <gtest/gtest.h>
#include <json/reader.h>

#include <functional>

#include "profiles/file_helpers.h"
#include "profiles/json_file.h"
#include "profiles/keyboard_profile_data.h"
#include "profiles/mouse_profile_data.h"
#include "profiles/vo6533_profile_data.h"
#include "support/temp_dir.h"

namespace halvorn::profiles {
namespace {

namespace fs = std::filesystem;
using test::MovedAside;
using test::Slurp;
using test::Spit;

// Everything the three device kinds read from a profile.
struct Readings {
  Json::Value loaded;
  LightInfoRecord light;
  AudioLightInfoRecord audio;
  std::vector<LightListEntry> lightList;
  std::vector<KeyListEntry> keys;
  KeyboardSystemStages keyboardStages;
  std::vector<CustomColor> colours;
  int colourGroup = 0;
  std::vector<DpiStage> stages;
  int activeStage = 0;
  MouseSystemStages mouseStages;
  std::vector<CorrectInfoEntry> correction;
  SystemSetStagesRecord headsetStages;
  std::vector<int32_t> presetBands;
  std::vector<std::string> userEqNames;
  std::vector<int32_t> userBands;
};

// Points a record at the fixture's default file and the file under test, loads it, then reads the
// getters every record kind shares. The three kinds call this in turn and each overwrites these
// shared fields, so the checks see the headset record's reading of them.
void ReadShared(CBasicProfiledata& record, const fs::path& file, const fs::path& defaults, Readings& readings) {
  record.SetDefaultProfilePath(defaults);
  record.SetProfilePath(file);
  readings.loaded = record.Load(file);
  readings.light = record.GetLightInfo();
  readings.audio = record.GetAudioLightInfo();
  readings.lightList = record.GetLightList();
  readings.keys = record.GetKeyList();
}

// Three separate records load the same path in order: keyboard, mouse, headset. Whatever the first
// load does to a missing or damaged file is what the next two read, and the kKept check compares
// with the last load's result.
Readings ReadEverything(const fs::path& file, const fs::path& defaults) {
  Readings readings;
  CKeyboardProfiledata keyboard;
  ReadShared(keyboard, file, defaults, readings);
  readings.keyboardStages = keyboard.GetSystemStages();
  readings.colourGroup = keyboard.GetCustomLightGroup();
  // Asks for four colours from index 0; with no usable custom light block the checks expect four
  // zero colours.
  readings.colours = keyboard.GetCustomLightColors(0, 4);

  CMouseProfiledata mouse;
  ReadShared(mouse, file, defaults, readings);
  readings.stages = mouse.GetDpiStages();
  readings.activeStage = mouse.GetActiveDpiStage();
  readings.mouseStages = mouse.GetMouseSystemStages();
  readings.correction = mouse.GetCorrectInfo();

  CVo6533Profiledata headset;
  ReadShared(headset, file, defaults, readings);
  readings.headsetStages = headset.GetSystemSetStages();
  readings.presetBands = headset.GetEqValues(1);
  readings.userEqNames = headset.GetCustomEqNames();
  readings.userBands = headset.GetCustomEqValues(0);
  return readings;
}

// Joins count copies of element with commas, e.g. Repeated("0", 3) gives "0,0,0". A count of 0 or
// less still returns one copy, since text starts as element. Repeated("0", 1000000) is 1999999
// characters long.
std::string Repeated(const std::string& element, int count) {
  std::string text = element;
  for (int i = 1; i < count; ++i) text += "," + element;
  return text;
}

enum class Outcome {
  kCreated,   // missing: written as the default document
  kRefused,   // damaged: moved aside, the default document written in its place
  kRepaired,  // no device document: the default one put in, the rest of the file kept
  kKept,      // read as it is, the file untouched
};

// Writes a profile named "P" whose device document is the given text.
std::function<void(const fs::path&)> WithDevice(const std::string& document) {
  // The text is pasted between the brackets, so "" gives "Device": [] and "null" gives [null]. The
  // profile name lets the kRepaired and kKept checks see that the rest of the file survives.
  return [document](const fs::path& file) { Spit(file, R"({"profilename": "P", "Device": [)" + document + "]}"); };
}

// Every file below is read by every record, then changed and saved; the
// folder and the default file are the fixture's.
struct Case {
  const char* name;
  std::function<void(const fs::path&)> make;
  Outcome outcome;
  // Optional extra assertions on what was read; left empty when the outcome checks are enough.
  std::function<void(const Readings&)> check = {};
  // Written in the styled layout, some files would grow past the read
  // limit: their saves are refused and the file stays as it was.
  bool fitsWhenWritten = true;
};

class ProfileInputs : public ::testing::Test {
 protected:
  // The default file holds one device document with a light value, one key and one DPI stage.
  // defaultDevice holds it as read back, so a load's result can be compared with it exactly.
  void SetUp() override {
    defaults = dir.Path() / "defaults.Json";
    Spit(defaults,
         R"({"Device": [{"LightInfo": {"Light": 4}, "KeyList": [{"Assignment": 1, "DefaultAssignment": 1}],
                                   "DPIStages": {"StageActive": 0, "StageDPIs": [{"StageDPIX": 6}]}}]})");
    defaultDevice = ReadJsonFile(defaults)["Device"][0];
  }

  // Builds the case's file, reads it with all three records, checks the outcome and any extra
  // checks, then checks that one change can still be saved.
  void Check(const Case& c) {
    SCOPED_TRACE(c.name);
    // Each case gets its own file in the shared folder, named after the case, so cases run in one
    // loop never read each other's files.
    const fs::path file = dir.Path() / (std::string(c.name) + ".Json");
    c.make(file);
    // A path left missing or made a directory has no text; only kKept compares against before.
    const std::string before = fs::is_regular_file(file) ? Slurp(file) : "";
    const Readings readings = ReadEverything(file, defaults);

    // Read after all three loads, so this is what the file became, not what the case wrote.
    Json::Value written = ReadJsonFile(file);
    switch (c.outcome) {
      case Outcome::kCreated:
      case Outcome::kRefused:
        // A damaged file must leave exactly one set-aside copy and a missing one none. Either way
        // the file afterwards holds only the Device member with the default document, so a damaged
        // file's other members are not carried over.
        EXPECT_EQ(MovedAside(file).size(), c.outcome == Outcome::kRefused ? 1u : 0u);
        EXPECT_EQ(readings.loaded, defaultDevice);
        EXPECT_EQ(written.getMemberNames(), std::vector<std::string>{"Device"});
        EXPECT_EQ(written["Device"][0], defaultDevice);
        break;
      // The file parsed but had no usable device document: the default one goes in, and its other
      // members, such as the profile name "P", stay.
      case Outcome::kRepaired:
        EXPECT_TRUE(MovedAside(file).empty());
        EXPECT_EQ(readings.loaded, defaultDevice);
        EXPECT_EQ(written["Device"][0], defaultDevice);
        EXPECT_EQ(written["profilename"], "P");
        break;
      // Reading a usable file must not rewrite it. The bytes stay identical, byte order mark
      // included, even where values read out of range come back changed in the readings.
      case Outcome::kKept:
        EXPECT_TRUE(MovedAside(file).empty());
        EXPECT_EQ(Slurp(file), before);
        EXPECT_EQ(readings.loaded, written["Device"][0]);
        break;
    }
    if (c.check) c.check(readings);

    // Whatever was found, the next change is stored and the rest stays.
    CKeyboardProfiledata record;
    // A fresh keyboard record reloads the file as the reads left it and changes only the light
    // speed. This checks saving apart from loading.
    record.SetDefaultProfilePath(defaults);
    record.SetProfilePath(file);
    record.Load(file);
    LightInfoRecord light = record.GetLightInfo();
    light.speed = 3;
    record.SetLightInfo(light);
    // For files that would pass the read limit once rewritten in the styled layout, Save must
    // return false and leave the bytes as they were found.
    if (!c.fitsWhenWritten) {
      const std::string found = Slurp(file);
      EXPECT_FALSE(record.Save());
      EXPECT_EQ(Slurp(file), found);
      return;
    }
    // After a save the new speed must be there. For repaired and kept files the profile name must
    // also survive; created and refused files have none to keep.
    ASSERT_TRUE(record.Save());
    const Json::Value saved = ReadJsonFile(file);
    EXPECT_EQ(saved["Device"][0]["LightInfo"]["Speed"], 3);
    if (c.outcome == Outcome::kRepaired || c.outcome == Outcome::kKept) {
      EXPECT_EQ(saved["profilename"], "P");
    }
  }

  test::TempDir dir;
  fs::path defaults;
  Json::Value defaultDevice;
};

TEST_F(ProfileInputs, NoFileCrashesOrLosesWhatItHolds) {
  const std::string valid = R"({"profilename": "P", "Device": [{"LightInfo": {"Light": 2, "Red": 9}}]})";
  // bytes(text) builds a maker that writes text exactly as given, for files WithDevice cannot
  // express.
  const auto bytes = [](std::string text) { return [text](const fs::path& file) { Spit(file, text); }; };
  const Case cases[] = {
      {"missing", [](const fs::path&) {}, Outcome::kCreated},
      {"empty", bytes(""), Outcome::kRefused},
      {"directory", [](const fs::path& file) { fs::create_directory(file); }, Outcome::kRefused},
      {"truncated", bytes(valid.substr(0, valid.size() / 2)), Outcome::kRefused},
      {"byte order mark", bytes("\xEF\xBB\xBF" + valid), Outcome::kKept,
       [](const Readings& r) { EXPECT_EQ(r.light.red, 9); }},
      {"NUL byte", bytes(R"({"Device": [)" + std::string(1, '\0') + "{}]}"), Outcome::kRefused},
      {"NUL in a name", bytes(R"({"Device": [{"Light)" + std::string(1, '\0') + R"(Info": {}}]})"), Outcome::kRefused},
      {"2000 deep", bytes(R"({"Device": [)" + std::string(2000, '[') + std::string(2000, ']') + "]}"),
       Outcome::kRefused},
      {"100 MB",
       [](const fs::path& file) {
         Spit(file, "{");
         // Extending the file fills it with zero bytes: "{" followed by NULs up to 100 << 20 =
         // 104857600 bytes.
         fs::resize_file(file, 100 << 20);  // sparse: no space taken
       },
       Outcome::kRefused},
      {"top level array", bytes("[" + valid + "]"), Outcome::kRefused},
      {"top level text", bytes("\"Device\""), Outcome::kRefused},
      {"not UTF-8",
       bytes(R"({"profilename": "caf)"
             "\xE9"
             R"(", "Device": [{}]})"),
       Outcome::kRefused},
      {"Device []", WithDevice(""), Outcome::kRepaired},
      {"Device [null]", WithDevice("null"), Outcome::kRepaired},
      {"Device {}", bytes(R"({"profilename": "P", "Device": {}})"), Outcome::kRepaired},
      {"Device \"x\"", bytes(R"({"profilename": "P", "Device": "x"})"), Outcome::kRepaired},
      {"numbers beyond their fields",
       WithDevice(
           R"({"LightInfo": {"Light": 4294967296, "Speed": 1e30, "Fx": -1, "Red": 7, "MultiColor": 1e30},
                  "KeyList": [{"Assignment": -1, "DefaultAssignment": 4294967296}],
                  "DPIStages": {"StageActive": 1e30, "StageDPIs": [{"StageDPIX": -1, "StageDPIY": 65537}]},
                  "SystemSetStages": {"MicInValue": 4294967295, "MagicType": -1e30}})"),
       Outcome::kKept,
       [](const Readings& r) {
         // Out-of-range numbers are expected to read as set values rather than fail. Light
         // 4294967296 and Speed 1e30 read as 0, Fx -1 as 255, MultiColor 1e30 as 1, and the
         // in-range Red 7 is kept.
         EXPECT_EQ(r.light.light, 0);
         EXPECT_EQ(r.light.speed, 0);
         EXPECT_EQ(r.light.fx, 255);
         EXPECT_EQ(r.light.red, 7);
         EXPECT_EQ(r.light.multiColor, 1);
         ASSERT_EQ(r.keys.size(), 1u);
         // Assignment -1 and DefaultAssignment 4294967296 in the file are expected to give this
         // mixture of 0 and 255 across the entry's eight fields.
         EXPECT_EQ(r.keys[0], (KeyListEntry{0, 255, 255, 255, 0, 0, 0, 0}));
         EXPECT_EQ(r.activeStage, 0);
         ASSERT_EQ(r.stages.size(), 1u);
         // DPI -1 reads as 65535 and 65537 as 1, matching their low 16 bits. The headset's
         // 4294967295 reads as -1, which has the same 32 bits.
         EXPECT_EQ(r.stages[0].dpiX, 65535);
         EXPECT_EQ(r.stages[0].dpiY, 1);
         EXPECT_EQ(r.headsetStages.micInValue, -1);
         EXPECT_EQ(r.headsetStages.magicType, 0);
       }},
      {"key groups of the wrong type",
       WithDevice(
           R"({"LightInfo": [], "AudioLightInfo": "x", "LightList": {}, "KeyList": 5, "SystemStages": [1],
                  "CustomLightMode": "x", "DPIStages": [], "ReportStages": 1, "CorrectInfo": {},
                  "SystemSetStages": "x", "EQHzValueInfo": {}, "CustomEQNameInfo": "x",
                  "CustomEQHzValueInfo": 7})"),
       Outcome::kKept,
       [](const Readings& r) {
         // Each group given with the wrong JSON type reads as empty or default, while the file is
         // kept untouched. Both equaliser getters still return ten zero bands.
         EXPECT_EQ(r.light, LightInfoRecord{});
         EXPECT_EQ(r.audio, AudioLightInfoRecord{});
         EXPECT_TRUE(r.lightList.empty());
         EXPECT_TRUE(r.keys.empty());
         EXPECT_EQ(r.keyboardStages, KeyboardSystemStages{});
         EXPECT_EQ(r.colours, std::vector<CustomColor>(4, 0));
         EXPECT_TRUE(r.stages.empty());
         EXPECT_EQ(r.mouseStages, MouseSystemStages{});
         EXPECT_TRUE(r.correction.empty());
         EXPECT_EQ(r.headsetStages, SystemSetStagesRecord{});
         EXPECT_EQ(r.presetBands, std::vector<int32_t>(10, 0));
         EXPECT_TRUE(r.userEqNames.empty());
         EXPECT_EQ(r.userBands, std::vector<int32_t>(10, 0));
       }},
      {"members of the wrong type",
       WithDevice(
           R"({"LightInfo": {"Light": "4", "MultiColor": [], "Red": {}, "Green": null, "Blue": true},
                  "LightList": [5, {"LEDREGMode": "1", "red": [2]}],
                  "KeyList": [{"Assignment": "x"}, [], null, {"Assignment": 3.5}],
                  "CustomLightMode": {"CustomLightModeGroupIndex": "2", "LightColorInfo": [{"a": 1}]},
                  "DPIStages": {"StageActive": "1", "StageDPIs": [5, "x", {"StageDPIX": {}}]},
                  "CorrectInfo": [{"CorrectName": 7, "CorrectSelect": "1"}],
                  "EQHzValueInfo": [0, "row"], "CustomEQNameInfo": [{"Name": []}],
                  "CustomEQHzValueInfo": [[{"value": "3"}]]})"),
       Outcome::kKept,
       [](const Readings& r) {
         // Wrong-typed members are not converted: "4" does not read as 4. The key with Assignment
         // 3.5 is expected to show 3 in code2.
         EXPECT_EQ(r.light, (LightInfoRecord{0, 0, 0, 0, 0, 0, 0, 1}));
         // The list entry that is a bare number reads as an all-default entry. The second entry
         // keeps its place, with only its last field read as 1.
         EXPECT_EQ(r.lightList, (std::vector<LightListEntry>{{}, {0, 0, 0, 0, 0, 0, 0, 0, 1}}));
         EXPECT_EQ(r.keys.size(), 4u);
         EXPECT_EQ(r.keys[3].code2, 3);
         EXPECT_EQ(r.colourGroup, 0);
         // Three stage entries of wrong types still read as three default stages, so the array's
         // length is kept even when its members are not objects.
         EXPECT_EQ(r.stages, std::vector<DpiStage>(3));
         EXPECT_EQ(r.correction, std::vector<CorrectInfoEntry>(1));
         EXPECT_EQ(r.userEqNames, std::vector<std::string>{""});
         EXPECT_EQ(r.userBands, std::vector<int32_t>(10, 0));
       }},
  };

  for (const Case& c : cases) Check(c);
}

// Apart, as they take long under the sanitizers: arrays far past their
// fields' limits are cut to them.
TEST_F(ProfileInputs, AMillionEntriesAreCutToTheirLimits) {
  // Only the DPI case is marked as not fitting when written, so its save must fail and leave the
  // file as found; the keys case must save. Both expect the array read back cut to its named
  // limit.
  const Case cases[] = {
      {"a million DPI stages", WithDevice(R"({"DPIStages": {"StageDPIs": [)" + Repeated("0", 1000000) + "]}}"),
       Outcome::kKept, [](const Readings& r) { EXPECT_EQ(r.stages.size(), kMaxDpiStages); }, false},
      {"a million keys", WithDevice(R"({"KeyList": [)" + Repeated("0", 1000000) + "]}"), Outcome::kKept,
       [](const Readings& r) { EXPECT_EQ(r.keys.size(), kMaxKeyPositions); }},
  };
  // Each case writes its own file in the shared folder, so the two million-entry files exist side
  // by side until the fixture ends.
  for (const Case& c : cases) Check(c);
}

}  // namespace
}  // namespace halvorn::profiles
