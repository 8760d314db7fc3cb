// Fuzzes the readers of the lighting-name files: the input is read as
// "default_light.json" and as "torva_light.config" for every light table, and
// as the light configuration and the effect file of a user-made effect.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_folder.h"
#include "profiles/json_file.h"
#include "profiles/light_names.h"
#include "profiles/profile_data.h"

namespace {

using namespace halvorn::profiles;
namespace fs = std::filesystem;

using halvorn::fuzz::Require;
using halvorn::fuzz::WriteBytes;
const fs::path& Folder() { return halvorn::fuzz::ScratchFolder(); }

}  // namespace

// The folder is made before the first input and removed when the run ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const JsonDocument document = ParseJsonDocument(bytes);
  if (document.status == JsonDocument::Status::kOk) {
    for (int table = -1; table <= 4; ++table) {
      LightNameLists lists;
      lists.areaNames = {"kept"};
      ReadDefaultLightNames(document.value, table, lists);
      ReadUserLightNames(document.value, table, lists);
      Require(lists.effectNames.size() <= kMaxLightNames && lists.areaNames.size() <= kMaxLightNames &&
              lists.userEffectNames.size() <= kMaxLightNames);
      Require(lists.effectVisible.size() == lists.effectNames.size() &&
              lists.effectValues.size() == lists.effectNames.size());
      for (const uint8_t visible : lists.effectVisible) Require(visible <= 1);
    }
  }

  // The same bytes as a light configuration naming effects, and as the
  // effect file "abc.light" that a configuration may name.
  const fs::path config = Folder() / kLightConfigFile;
  WriteBytes(config, bytes);
  WriteBytes(Folder() / "abc.light", bytes);
  WriteBytes(Folder() / "named.config", R"({"LightInfo": [[{"Guid": "abc"}]]})");
  CBasicProfiledata record;
  for (const fs::path& file : {config, Folder() / "named.config"}) {
    record.LoadLightConfig(file);
    for (const int item : {0, 1, 2, size > 0 ? int{data[0]} : 0}) {
      LightInfoRecord light;
      light.selectItem = static_cast<uint8_t>(item);
      record.SetLightInfo(light);
      Require(record.LoadCustomEffect().size() <= kMaxEffectSteps);
    }
  }
  return 0;
}
