#include "profiles/profile_list.h"

#include <json/value.h>

#include "platform/debug_output.h"
#include "profiles/app_folders.h"
#include "profiles/document_fields.h"
#include "profiles/json_file.h"

namespace halvorn::profiles {

namespace {

std::filesystem::path ProfileFile(const std::filesystem::path& folder, const std::string& identity) {
  return folder / (identity + ".Json");
}

// Starts the list with its first profile, written from the default file.
std::optional<Json::Value> StartList(const std::filesystem::path& deviceFolder, const std::filesystem::path& defaultFile) {
  const std::string identity = MakeTimeStamp();
  Json::Value document = ReadJsonFile(defaultFile);
  if (!document.isObject()) document = Json::Value(Json::objectValue);
  document["profilename"] = kFirstProfileName;
  document["profileUUID"] = identity;
  if (!WriteJsonFile(ProfileFile(deviceFolder, identity), document)) return std::nullopt;

  Json::Value list(Json::objectValue);
  Json::Value entry(Json::objectValue);
  entry["profilename"] = kFirstProfileName;
  entry["profileUUID"] = identity;
  entry["profileislink"] = 0;
  entry["profilelinkmame"] = "";
  list["profilelist"].append(entry);
  list["profileselect"] = 0;
  if (!WriteJsonFile(deviceFolder / kProfileListFile, list)) return std::nullopt;
  return list;
}

}  // namespace

std::optional<std::filesystem::path> SelectedProfileFile(const std::filesystem::path& deviceFolder,
                                                         const std::filesystem::path& defaultFile) {
  std::optional<Json::Value> list = ReadJsonObjectMovingDamagedAside(deviceFolder / kProfileListFile);
  if (!list) return std::nullopt;
  const Json::Value* profiles = &MemberOf(*list, "profilelist");
  if (!profiles->isArray() || profiles->empty()) {
    list = StartList(deviceFolder, defaultFile);
    if (!list) return std::nullopt;
    profiles = &(*list)["profilelist"];
  }
  // A selection that names no entry (a hand-edited file) selects the first.
  const auto index = static_cast<Json::ArrayIndex>(
      WholeNumberOf(MemberOf(*list, "profileselect"), 0, static_cast<int64_t>(profiles->size()) - 1).value_or(0));
  const Json::Value& entry = (*profiles)[index];
  const Json::Value& identity = entry.isObject() ? entry["profileUUID"] : Json::Value::nullSingleton();
  if (!identity.isString() || !IsPlainFolderName(identity.asString())) {
    DebugOutput("profile list: the selected profile has no usable identity");
    return std::nullopt;
  }
  return ProfileFile(deviceFolder, identity.asString());
}

}  // namespace halvorn::profiles
