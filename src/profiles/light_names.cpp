/*
 * Reads the effect and area name lists of one light table out of a parsed light document, and
 * merges built-in and user-made effect names into one effect menu. TableList picks element
 * lightTable of a top-level member and keeps it only when it is an array. Names turns each of its
 * first NameCount elements into a "LightName" text. The Read functions fill LightNameLists from a
 * document, and the Load functions first read the file and stop when nothing usable came back.
 * EffectMenu then combines filled lists with the user names position by position.
 */
#include "profiles/light_names.h"

#include <algorithm>

#include "profiles/document_fields.h"
#include "profiles/json_file.h"
#include "profiles/profile_records.h"

namespace halvorn::profiles {
namespace {

// The list of one light table; null unless it is an array.
const Json::Value& TableList(const Json::Value& document, const char* key, int lightTable) {
  // Returned by reference, so a static null takes the place of a missing table; callers test
  // isArray on the result.
  static const Json::Value kNull;
  // A negative index would wrap when cast to ArrayIndex, so it is refused before the cast.
  if (lightTable < 0) return kNull;
  const Json::Value& list = ElementOf(MemberOf(document, key), static_cast<Json::ArrayIndex>(lightTable));
  return list.isArray() ? list : kNull;
}

Json::ArrayIndex NameCount(const Json::Value& list) {
  // Caps every per-table loop at kMaxLightNames, so the names, visible flags and values of
  // ReadDefaultLightNames come out the same length.
  return std::min<Json::ArrayIndex>(list.size(), kMaxLightNames);
}

std::vector<std::string> Names(const Json::Value& list) {
  std::vector<std::string> names;
  for (Json::ArrayIndex i = 0; i < NameCount(list); ++i) names.push_back(TextOf(MemberOf(list[i], "LightName")));
  return names;
}

}  // namespace

void ReadDefaultLightNames(const Json::Value& document, int lightTable, LightNameLists& lists) {
  if (const Json::Value& effects = TableList(document, "DefaultLightName", lightTable); effects.isArray()) {
    lists.effectNames = Names(effects);
    // The flags and values are rebuilt from scratch alongside the names, so position i of all
    // three lists describes the same effect.
    lists.effectVisible.clear();
    lists.effectValues.clear();
    for (Json::ArrayIndex i = 0; i < NameCount(effects); ++i) {
      lists.effectVisible.push_back(FlagOf(MemberOf(effects[i], "visible")));
      lists.effectValues.push_back(FieldOf<int32_t>(MemberOf(effects[i], "value")));
    }
  }
  if (const Json::Value& areas = TableList(document, "AreaLightName", lightTable); areas.isArray()) {
    lists.areaNames = Names(areas);
  }
}

void ReadUserLightNames(const Json::Value& document, int lightTable, LightNameLists& lists) {
  if (const Json::Value& effects = TableList(document, "LightInfo", lightTable); effects.isArray()) {
    lists.userEffectNames = Names(effects);
  }
}

bool LoadDefaultLightNames(const std::filesystem::path& file, int lightTable, LightNameLists& lists) {
  const Json::Value document = ReadJsonFile(file);
  // ReadJsonFile gives null for a file it could not use, and the lists are then left as they were.
  if (document.isNull()) return false;
  ReadDefaultLightNames(document, lightTable, lists);
  return true;
}

bool LoadUserLightNames(const std::filesystem::path& file, int lightTable, LightNameLists& lists) {
  const Json::Value document = ReadJsonFile(file);
  if (document.isNull()) return false;
  ReadUserLightNames(document, lightTable, lists);
  return true;
}

std::vector<std::string> EffectMenu(const LightNameLists& builtIn, const std::vector<std::string>& userEffects) {
  // The menu is as long as the longer list: 12 built-in and 15 user names give 15 positions, and a
  // position with neither name stays empty.
  std::vector<std::string> menu(std::max(builtIn.effectNames.size(), userEffects.size()));
  for (size_t i = 0; i < menu.size(); ++i) {
    // A position with no visibility flag counts as hidden, so the user effect there is taken
    // instead.
    const bool shown = i < builtIn.effectNames.size() && i < builtIn.effectVisible.size() && builtIn.effectVisible[i];
    if (shown && !builtIn.effectNames[i].empty()) {
      menu[i] = builtIn.effectNames[i];
    } else if (i < userEffects.size()) {
      menu[i] = userEffects[i];
    }
  }
  return menu;
}

}  // namespace halvorn::profiles
