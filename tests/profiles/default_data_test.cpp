// The defaults shipped in DefaultData. HALVORN_REWRITE_DEFAULT_DATA=1 writes
// them from default_documents.h instead of checking them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "profiles/default_documents.h"
#include "profiles/file_helpers.h"
#include "profiles/json_file.h"
#include "profiles/keyboard_profile_data.h"
#include "profiles/light_names.h"
#include "profiles/mouse_profile_data.h"
#include "profiles/vo6533_profile_data.h"
#include "support/temp_dir.h"

namespace halvorn::profiles {
namespace {

namespace fs = std::filesystem;
using test::Slurp;

// The macro names the DefaultData folder that these tests check and, in rewrite mode, overwrite.
const fs::path kDefaults = HALVORN_DEFAULT_DATA_DIR;

TEST(DefaultData, ShippedFilesAreTheBuiltDocumentsInTheWritersLayout) {
  // Only presence is tested, so any value, even empty or "0", turns rewriting on.
  const bool rewrite = std::getenv("HALVORN_REWRITE_DEFAULT_DATA") != nullptr;
  for (const test::defaults::DefaultFile& file : test::defaults::DefaultFiles()) {
    SCOPED_TRACE(file.name);
    const fs::path path = kDefaults / file.name;
    const Json::Value built = file.build();
    if (rewrite) {
      // The rewrite comes before the checks, so in rewrite mode they confirm the freshly written
      // file.
      ASSERT_TRUE(WriteJsonFile(path, built));
    }
    const std::string text = Slurp(path);
    // This is an exact byte comparison with the styled text, so a different layout or key order
    // fails even if the JSON means the same thing.
    EXPECT_EQ(text, StyledJsonText(built));
    // Reading the file back and styling it again must reproduce it byte for byte, which makes the
    // round trip stable.
    EXPECT_EQ(StyledJsonText(ReadJsonFile(path)), text);  // as WriteJsonFile writes it
  }
}

// A device kind's default document, loaded the way a device loads a new profile.
template <typename Record>
struct DefaultProfile {
  // The defaults come from "<folder>.Json". The profile path names a file the fresh scratch folder
  // does not yet hold, so Load starts like a device with no saved profile.
  explicit DefaultProfile(const char* folder) {
    record.SetDefaultProfilePath(kDefaults / (std::string(folder) + ".Json"));
    record.SetProfilePath(dir.Path() / "new.Json");
    device = record.Load(record.GetProfilePath());
  }
  void ExpectKeys(std::initializer_list<const char*> keys) const {
    for (const char* key : keys) EXPECT_TRUE(device.isMember(key)) << key;
  }
  test::TempDir dir;
  Record record;
  // This holds the document Load returned, which later checks compare against ProfileDocument.
  Json::Value device;
};

// The menu position a device kind's light record names maps back to the code
// the fresh device holds.
int32_t CodeOfSelectedEffect(int lightTable, uint8_t selectItem) {
  LightNameLists lists;
  // The light-name table chosen by lightTable maps menu positions to effect codes and visibility.
  // The selected position must be in range and shown in the menu.
  EXPECT_TRUE(LoadDefaultLightNames(kDefaults / kDefaultLightFile, lightTable, lists));
  EXPECT_LT(selectItem, lists.effectValues.size());
  EXPECT_TRUE(lists.effectVisible.at(selectItem));
  // at() throws instead of reading past the end when the EXPECTs above have already failed.
  return lists.effectValues.at(selectItem);
}

TEST(DefaultData, EachKindFindsEveryKeyItReadsWithTheFreshDevicesValues) {
  DefaultProfile<CKeyboardProfiledata> keyboard(kKeyboardFolder);
  keyboard.ExpectKeys(
      {"LightInfo", "LightList", "AudioLightInfo", "KeyList", "FunctionKeyList", "SystemStages", "CustomLightMode"});
  const LightInfoRecord keyboardLight = keyboard.record.GetLightInfo();
  EXPECT_EQ(CodeOfSelectedEffect(test::defaults::kKeyboardLightTable, keyboardLight.selectItem), 0);
  EXPECT_EQ(keyboardLight.light, 4);
  EXPECT_EQ(keyboardLight.speed, 2);
  EXPECT_EQ(keyboardLight.sideSpeed, 2);
  const std::vector<KeyListEntry> keys = keyboard.record.GetKeyList();
  // The keyboard default lists 126 keys, and entries 0 and 120 are compared in full.
  ASSERT_EQ(keys.size(), 126u);
  EXPECT_EQ(keys[0], (KeyListEntry{0, 0x20, 0, 0x29, 0, 0x20, 0, 0x29}));        // Esc
  EXPECT_EQ(keys[120], (KeyListEntry{120, 0xD0, 0xA2, 1, 120, 0xD0, 0xA2, 1}));  // M1
  // By default the function-key layer is identical to the key list.
  EXPECT_EQ(keyboard.record.GetFunctionKeyList(), keys);
  // Custom light 3 holds 126 colours, all 0xFFFFFFFF.
  EXPECT_EQ(keyboard.record.GetCustomLightColors(3, 126), std::vector<CustomColor>(126, 0xFFFFFFFF));
  EXPECT_EQ(keyboard.record.ProfileDocument(), keyboard.device);  // nothing had to be filled in
  EXPECT_EQ(keyboard.record.GetSystemStages().pollingRate, 0);

  DefaultProfile<CMouseProfiledata> mouse(kMouseFolder);
  mouse.ExpectKeys({"LightInfo", "LightList", "AudioLightInfo", "KeyList", "DPIStages", "SystemStages",
                    "ReportStages", "CorrectInfo"});
  const LightInfoRecord mouseLight = mouse.record.GetLightInfo();
  EXPECT_EQ(CodeOfSelectedEffect(test::defaults::kMouseLightTable, mouseLight.selectItem), 0);
  EXPECT_EQ((std::array{mouseLight.red, mouseLight.green, mouseLight.blue}), (std::array<uint8_t, 3>{255, 0, 0}));
  const std::vector<DpiStage> stages = mouse.record.GetDpiStages();
  ASSERT_EQ(stages.size(), 5u);
  const uint16_t sliderIndices[] = {2, 6, 14, 30, 55};  // 400, 800, 1600, 3200, 6400 DPI
  // dpiX holds the slider index, not the DPI value itself.
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(stages[i].dpiX, sliderIndices[i]);
  EXPECT_EQ(mouse.record.GetActiveDpiStage(), 1);
  EXPECT_EQ(mouse.record.GetMouseSystemStages().reportStage, 3);
  EXPECT_EQ(mouse.record.GetKeyList().size(), 11u);
  for (const CorrectInfoEntry& entry : mouse.record.GetCorrectInfo()) EXPECT_EQ(entry.select, 0);

  DefaultProfile<CBasicProfiledata> pad(kMousePadFolder);
  pad.ExpectKeys({"LightInfo", "LightList"});
  EXPECT_EQ(CodeOfSelectedEffect(test::defaults::kMousePadLightTable, pad.record.GetLightInfo().selectItem), 0);

  DefaultProfile<CVo6533Profiledata> headset(kHeadsetFolder);
  headset.ExpectKeys({"LightInfo", "LightList", "SystemSetStages", "EQHzValueInfo", "CustomEQNameInfo",
                      "CustomEQHzValueInfo"});
  EXPECT_EQ(CodeOfSelectedEffect(test::defaults::kHeadsetLightTable, headset.record.GetLightInfo().selectItem), 0);
  // Presets 1 and 12 each give ten EQ band values, including negative ones.
  EXPECT_EQ(headset.record.GetEqValues(1), (std::vector<int32_t>{7, 11, 2, -3, -1, 4, 9, 12, 9, 5}));
  EXPECT_EQ(headset.record.GetEqValues(12), (std::vector<int32_t>{2, 1, -2, -4, -8, 4, 12, 16, 18, 15}));
  EXPECT_EQ(headset.record.ProfileDocument(), headset.device);  // every preset row is there
  EXPECT_EQ(headset.record.GetSystemSetStages().micInValue, 100);
}

}  // namespace
}  // namespace halvorn::profiles
