// The names in the effect menus of a device kind: the built-in effects and
// lighting areas of "default_light.json" (shipped in DefaultData) and the
// user-made effects of "torva_light.config" (in the device folder). Both
// files hold one list per light table; a device reads the list of its own
// light table index.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace halvorn::profiles {

inline constexpr const char* kDefaultLightFile = "default_light.json";
inline constexpr const char* kLightConfigFile = "torva_light.config";

struct LightNameLists {
  // The built-in effects in menu order: a light record's "SelectItem" is a
  // position in these lists, the value the device's own code of the effect.
  std::vector<std::string> effectNames;
  std::vector<uint8_t> effectVisible;
  std::vector<int32_t> effectValues;
  std::vector<std::string> areaNames;
  std::vector<std::string> userEffectNames;
};

// Rebuilds the built-in effect lists from "DefaultLightName"[lightTable] and
// the area names from "AreaLightName"[lightTable]; each list is replaced only
// when its source array is there. An element that is not an object gives an
// empty name (hidden, value 0), so that positions stay as in the file. At
// most kMaxLightNames entries are read.
void ReadDefaultLightNames(const Json::Value& document, int lightTable, LightNameLists& lists);
// Rebuilds the user-made effect names from "LightInfo"[lightTable] when it is
// there.
void ReadUserLightNames(const Json::Value& document, int lightTable, LightNameLists& lists);

// The same from the files; false (lists unchanged) when a file is missing or
// not JSON.
bool LoadDefaultLightNames(const std::filesystem::path& file, int lightTable, LightNameLists& lists);
bool LoadUserLightNames(const std::filesystem::path& file, int lightTable, LightNameLists& lists);

// The effect menu by "SelectItem": each built-in effect that is shown, and
// where none is, the user-made effect at that position; an empty name is
// no item to choose.
std::vector<std::string> EffectMenu(const LightNameLists& builtIn, const std::vector<std::string>& userEffects);

}  // namespace halvorn::profiles
