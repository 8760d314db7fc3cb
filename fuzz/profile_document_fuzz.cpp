// Fuzzes a profile file's bytes through what every device does with it: Load,
// every Get of every record kind, a Set of each key group and Save, then the
// saved file read back; and the same bytes as a default file, which a reset
// only reads. Input: the profile file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_folder.h"
#include "profiles/json_file.h"
#include "profiles/keyboard_profile_data.h"
#include "profiles/mouse_profile_data.h"
#include "profiles/vo6533_profile_data.h"

namespace {

using namespace halvorn::profiles;
namespace fs = std::filesystem;

using halvorn::fuzz::Require;

// The default file every record falls back on lives in the scratch folder.
const fs::path& Folder() {
  static const fs::path& folder = []() -> const fs::path& {
    const fs::path& scratch = halvorn::fuzz::ScratchFolder();
    std::ofstream(scratch / "defaults.Json")
        << R"({"Device": [{"LightInfo": {"Light": 4}, "KeyList": [{"Assignment": 1, "DefaultAssignment": 1}]}]})";
    return scratch;
  }();
  return folder;
}

// Writes the input as p.Json into the folder, which holds nothing else but
// the default file.
fs::path WriteInput(std::string_view bytes) {
  const fs::path profile = Folder() / "p.Json";
  for (const auto& entry : fs::directory_iterator(Folder())) {
    if (entry.path().filename() != "defaults.Json") fs::remove_all(entry.path());
  }
  std::ofstream(profile, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return profile;
}

size_t FilesInFolder() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Folder())) ++count;
  return count;
}

// Loads the input as a profile of `record`, leaving the folder as it was found.
template <typename Record>
Json::Value LoadInput(Record& record, std::string_view bytes) {
  const fs::path profile = WriteInput(bytes);
  record.SetDefaultProfilePath(Folder() / "defaults.Json");
  record.SetProfilePath(profile);
  return record.Load(profile);
}

void CheckShared(CBasicProfiledata& record, const Json::Value& loaded) {
  Require(loaded.isNull() || loaded.isObject());
  Require(record.GetLightList().size() <= kMaxLedPositions);
  const std::vector<KeyListEntry> keys = record.GetKeyList();
  Require(keys.size() <= kMaxKeyPositions);
  for (size_t i = 0; i < keys.size(); ++i) Require(keys[i].position == i && keys[i].defaultPosition == i);
  record.GetLightInfo();
  record.GetAudioLightInfo();
  // Reading added nothing.
  Require(record.ProfileDocument() == loaded);
}

// Stores a change and checks the file holds exactly the document.
void SaveAndReread(CBasicProfiledata& record) {
  LightInfoRecord light = record.GetLightInfo();
  light.multiColor = 7;
  record.SetLightInfo(light);
  std::vector<KeyListEntry> keys = record.GetKeyList();
  if (!keys.empty()) keys[0].type ^= 1;
  record.SetKeyList(keys);
  Require(record.Save());
  const Json::Value saved = ReadJsonFile(record.GetProfilePath());
  // Compared as text: jsoncpp's == tells an array with holes from the same
  // array read back with nulls in them.
  Require(saved.isObject() && StyledJsonText(saved["Device"][0]) == StyledJsonText(record.ProfileDocument()));
  Require(saved["Device"][0]["LightInfo"]["MultiColor"] == 1);
}

}  // namespace

// The folder is made before the first input and removed when the run ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // As a default file: taken or not, never changed, moved or repaired.
  CKeyboardProfiledata reset;
  const fs::path defaults = WriteInput(bytes);
  reset.SetDefaultProfilePath(defaults);
  const Json::Value before = reset.ProfileDocument();
  const bool taken = reset.LoadDefaultDocument();
  Require(taken ? reset.ProfileDocument().isObject() : reset.ProfileDocument() == before);
  std::ifstream in(defaults, std::ios::binary);
  Require(std::string(std::istreambuf_iterator<char>(in), {}) == bytes && FilesInFolder() == 2);

  CKeyboardProfiledata keyboard;
  CheckShared(keyboard, LoadInput(keyboard, bytes));
  const std::vector<KeyListEntry> standard = keyboard.GetKeyList();
  std::vector<KeyListEntry> function = keyboard.GetFunctionKeyList();
  Require(function.size() <= kMaxKeyPositions);
  for (size_t i = 0; i < function.size(); ++i) Require(function[i].position == i && function[i].defaultPosition == i);
  Require(keyboard.ProfileDocument().isMember("FunctionKeyList") || function.size() == standard.size());
  if (!function.empty()) function.back().code1 ^= 1;
  keyboard.SetFunctionKeyList(function);
  keyboard.GetSystemStages();
  const int group = keyboard.GetCustomLightGroup();
  Require(keyboard.GetCustomLightColors(group & 3, 8).size() == 8);
  keyboard.SetCustomLightColors({0x01020304}, 1);
  keyboard.SetSystemStages({1, 2, 3, 4, 5, 6, {}});
  SaveAndReread(keyboard);
  Require(keyboard.GetFunctionKeyList() == function);

  CMouseProfiledata mouse;
  CheckShared(mouse, LoadInput(mouse, bytes));
  std::vector<DpiStage> stages = mouse.GetDpiStages();
  Require(stages.size() <= kMaxDpiStages);
  Require(mouse.GetCorrectInfo().size() <= kMaxCorrectEntries);
  mouse.GetMouseSystemStages();
  stages.push_back({1, 0, 800, 800, 1, 2, 3});
  mouse.SetDpiStages(stages);
  mouse.SetActiveDpiStage(mouse.GetActiveDpiStage() + 1);
  mouse.SetMouseSystemStages({1, 2, 3, 4, 5, 6});
  SaveAndReread(mouse);

  CVo6533Profiledata headset;
  CheckShared(headset, LoadInput(headset, bytes));
  headset.GetSystemSetStages();
  for (int type = 0; type <= 14; ++type) Require(headset.GetEqValues(type).size() == (type == 13 ? 0u : 10u));
  const std::vector<std::string> names = headset.GetCustomEqNames();
  Require(names.size() <= kMaxUserEqualizers);
  const int user = headset.GetSystemSetStages().customEqSelectIndex;
  const std::vector<int32_t> bands = headset.GetCustomEqValues(user);
  Require(bands.empty() || bands.size() == kEqualizerBands);
  headset.RemoveCustomEqValues(0);
  headset.SetCustomEqNames(names);
  headset.SetCustomEqValues(1, {1, 2, 3});
  headset.SetEqValues(user, {4, 5, 6});
  SaveAndReread(headset);
  return 0;
}
