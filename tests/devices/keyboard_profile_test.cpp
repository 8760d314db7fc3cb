// The keyboard's profile as the device object keeps it: both key layers
// loaded and saved with the profile file, a macro sweep over the other
// profiles that leaves them alone, and a reset from the shipped defaults
// that only reads the defaults folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "devices/keyboard/quenlo_keyboard_device.h"
#include "platform/user_folders.h"
#include "profiles/app_folders.h"
#include "profiles/file_helpers.h"
#include "profiles/json_file.h"
#include "profiles/macro_store.h"
#include "profiles/product.h"
#include "profiles/profile_list.h"
#include "support/temp_dir.h"

namespace halvorn::devices {
namespace {

namespace fs = std::filesystem;
using profiles::KeyListEntry;
using test::Slurp;

Json::Value Parse(std::string_view text) {
  profiles::JsonDocument document = profiles::ParseJsonDocument(text);
  EXPECT_EQ(document.status, profiles::JsonDocument::Status::kOk) << text;
  return document.value;
}

void WriteJson(const fs::path& file, std::string_view text) {
  ASSERT_TRUE(profiles::WriteJsonFile(file, Parse(text)));
}

constexpr uint32_t kKeyA = 0x200004, kKeyB = 0x200005, kKeyF1 = 0x20003A;
uint32_t Macro(uint8_t index) { return 0x700000u | index << 8; }

// A keyboard device object with no keyboard attached. Its data folder is a
// temporary XDG_DATA_HOME; its folder name is this process's own, so that
// its default file beside the test program is too.
class KeyboardProfile : public ::testing::Test {
 protected:
  KeyboardProfile() : folderName_("keyboard-profile-test-" + std::to_string(getpid())) {
    setenv("XDG_DATA_HOME", home_.Path().c_str(), 1);
    fs::create_directories(DefaultFile().parent_path());
    device_.SetFolderName(folderName_);
    device_.SetKeyCount(static_cast<int>(kKeyboardKeyPositions));
    device_.SetLedCount(static_cast<int>(kKeyboardKeyPositions));
  }
  ~KeyboardProfile() override {
    std::error_code ignored;
    fs::remove(DefaultFile(), ignored);
    unsetenv("XDG_DATA_HOME");
  }

  fs::path DefaultFile() const { return profiles::DefaultsFolder(ProgramFolder()) / (folderName_ + ".Json"); }
  fs::path Folder() const { return home_.Path() / profiles::kProductTitle / folderName_; }
  fs::path ProfilePath(const std::string& id) const { return Folder() / (id + ".Json"); }
  Json::Value Device(const std::string& id) const { return profiles::ReadJsonFile(ProfilePath(id))["Device"][0]; }

  // Profiles p1 (selected) and p2, and macros m0 to m2.
  void WriteFolder() {
    fs::create_directories(Folder());
    WriteJson(Folder() / profiles::kProfileListFile, R"({"profileselect": 0, "profilelist": [
        {"profilename": "One", "profileUUID": "p1"}, {"profilename": "Two", "profileUUID": "p2"}]})");
    WriteJson(Folder() / profiles::kMacroIndexFile, R"({"MacroInfo": [{"MacroName": "m0", "Guid": "g0"},
        {"MacroName": "m1", "Guid": "g1"}, {"MacroName": "m2", "Guid": "g2"}]})");
    // Key 0 defaults to A, key 1 to F1.
    WriteJson(ProfilePath("p1"), R"({"profilename": "One", "Device": [{
        "KeyList": [{"Assignment": 7340544, "DefaultAssignment": 2097156},
                    {"Assignment": 2097210, "DefaultAssignment": 2097210}],
        "FunctionKeyList": [{"Assignment": 7340288, "DefaultAssignment": 2097156},
                            {"Assignment": 2097157, "DefaultAssignment": 2097210}]}]})");
    // From before the function layer.
    WriteJson(ProfilePath("p2"), R"({"profilename": "Two", "Device": [{
        "KeyList": [{"Assignment": 7340032, "DefaultAssignment": 2097156},
                    {"Assignment": 7340544, "DefaultAssignment": 2097210}]}]})");
  }
  void Select(int index) {
    Json::Value list = profiles::ReadJsonFile(Folder() / profiles::kProfileListFile);
    list["profileselect"] = index;
    ASSERT_TRUE(profiles::WriteJsonFile(Folder() / profiles::kProfileListFile, list));
  }
  // Deletes macro `index` the way the macro editor does, through the device's record.
  void DeleteMacro(size_t index) {
    profiles::MacroStore store(Folder(), {[](const std::string&) { return true; }, {}});
    ASSERT_EQ(store.DeleteMacro(index, "p1", device_.Profile()).outcome,
              profiles::DeleteMacroResult::Outcome::kDeleted);
  }
  static std::vector<uint32_t> Assignments(const std::vector<KeyListEntry>& keys) {
    std::vector<uint32_t> codes;
    for (const KeyListEntry& key : keys) codes.push_back(uint32_t{key.type} << 16 | key.code1 << 8 | key.code2);
    return codes;
  }
  static std::vector<uint32_t> Assignments(const Json::Value& layer) {
    std::vector<uint32_t> codes;
    for (const Json::Value& key : layer) codes.push_back(key["Assignment"].asUInt());
    return codes;
  }

  test::TempDir home_;
  std::string folderName_;
  CQuenloKeyboardDevice device_;
};

TEST_F(KeyboardProfile, TheFunctionLayerIsLoadedAndSavedWithItsProfileAndSweptButNeverTakenFromAnother) {
  WriteFolder();
  ASSERT_TRUE(device_.LoadProfile());
  EXPECT_EQ(Assignments(device_.FunctionKeyList()), (std::vector<uint32_t>{Macro(1), kKeyB}));
  EXPECT_EQ(Assignments(device_.CurrentKeyList()), (std::vector<uint32_t>{Macro(2), kKeyF1}));

  // The sweep goes through every profile, p2 last; the current profile's
  // layers come from its own file afterwards, swept like the standard layer.
  DeleteMacro(0);
  EXPECT_EQ(Assignments(Device("p1")["FunctionKeyList"]), (std::vector<uint32_t>{Macro(0), kKeyB}));
  EXPECT_FALSE(Device("p2").isMember("FunctionKeyList"));
  ASSERT_TRUE(device_.LoadProfile());
  EXPECT_EQ(Assignments(device_.FunctionKeyList()), (std::vector<uint32_t>{Macro(0), kKeyB}));
  EXPECT_EQ(Assignments(device_.CurrentKeyList()), (std::vector<uint32_t>{Macro(1), kKeyF1}));

  // Macros gone from the list: references in either layer become the
  // key's default, in the profile file too.
  WriteJson(Folder() / profiles::kMacroIndexFile, R"({"MacroInfo": []})");
  device_.MacrosChanged();
  EXPECT_EQ(Assignments(device_.FunctionKeyList()), (std::vector<uint32_t>{kKeyA, kKeyB}));
  EXPECT_EQ(Assignments(Device("p1")["FunctionKeyList"]), (std::vector<uint32_t>{kKeyA, kKeyB}));
  EXPECT_EQ(Assignments(Device("p1")["KeyList"]), (std::vector<uint32_t>{kKeyA, kKeyF1}));
  EXPECT_EQ(profiles::ReadJsonFile(ProfilePath("p1"))["profilename"], "One");

  // A profile from before the function layer: nothing remapped on it.
  Select(1);
  ASSERT_TRUE(device_.LoadProfile());
  EXPECT_EQ(Assignments(device_.FunctionKeyList()), (std::vector<uint32_t>{kKeyA, kKeyF1}));
  EXPECT_EQ(device_.FunctionKeyList()[1].defaultCode2, 0x3A);
}

TEST_F(KeyboardProfile, AnyNumberInTheProfileListSelectsAProfileThere) {
  WriteFolder();
  for (const char* select : {"1e19", "18446744073709551615", "9223372036854775808", "-1e19", "2", "1.5"}) {
    Json::Value list = profiles::ReadJsonFile(Folder() / profiles::kProfileListFile);
    list["profileselect"] = Parse(std::string("[") + select + "]")[0];
    ASSERT_TRUE(profiles::WriteJsonFile(Folder() / profiles::kProfileListFile, list));
    ASSERT_TRUE(device_.LoadProfile()) << select;
    EXPECT_EQ(device_.Profile().GetProfilePath(), ProfilePath("p1")) << select;
  }
}

TEST_F(KeyboardProfile, TheResetOnlyReadsTheDefaultsFolder) {
  constexpr const char* kUsable = R"({
   "Device" : [
      {
         "FunctionKeyList" : [ { "Assignment" : 2097156, "DefaultAssignment" : 2097156 } ],
         "KeyList" : [ { "Assignment" : 2097156, "DefaultAssignment" : 2097156 } ],
         "LightInfo" : { "Light" : 2 }
      }
   ]
}
)";
  struct Case {
    const char* defaults;
    bool usable;
  };
  const Case cases[] = {
      {kUsable, true},
      {"{\"profilename\": \"no device document\"}\n", false},
      {"{\"Device\": [{\"KeyList\": ", false},  // damaged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defaults);
    fs::remove_all(Folder());
    WriteFolder();
    test::Spit(DefaultFile(), c.defaults);
    ASSERT_TRUE(device_.LoadProfile());
    const std::string profileBefore = Slurp(ProfilePath("p1"));

    device_.ResetToDefaults();
    EXPECT_EQ(Slurp(DefaultFile()), c.defaults);
    std::vector<fs::path> defaultsFolder;
    for (const auto& entry : fs::directory_iterator(DefaultFile().parent_path())) {
      if (entry.path().filename().string().rfind(folderName_, 0) == 0) defaultsFolder.push_back(entry.path());
    }
    EXPECT_EQ(defaultsFolder, std::vector<fs::path>{DefaultFile()});
    if (c.usable) {
      EXPECT_EQ(Device("p1"), Parse(kUsable)["Device"][0]);
      EXPECT_EQ(profiles::ReadJsonFile(ProfilePath("p1"))["profilename"], "One");
      EXPECT_EQ(Assignments(device_.CurrentKeyList()), std::vector<uint32_t>{kKeyA});
      EXPECT_EQ(Assignments(device_.FunctionKeyList()), std::vector<uint32_t>{kKeyA});
      EXPECT_EQ(device_.GetLightRecord().light, 2);
    } else {
      EXPECT_EQ(Slurp(ProfilePath("p1")), profileBefore);
      EXPECT_EQ(Assignments(device_.FunctionKeyList()), (std::vector<uint32_t>{Macro(1), kKeyB}));
    }
  }
}

}  // namespace
}  // namespace halvorn::devices
