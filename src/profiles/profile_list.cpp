#include "profiles/profile_list.h"

#include <json/value.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/debug_output.h"
#include "profiles/app_folders.h"
#include "profiles/document_fields.h"
#include "profiles/json_file.h"

namespace halvorn::profiles {

namespace {

std::filesystem::path ProfileFile(const std::filesystem::path& folder, const std::string& identity) {
  return folder / (identity + ".Json");
}

// "profilelist" entries.
Json::Value ListEntry(const std::string& name, const std::string& identity) {
  Json::Value entry(Json::objectValue);
  entry["profilename"] = name;
  entry["profileUUID"] = identity;
  entry["profileislink"] = 0;
  entry["profilelinkmame"] = "";
  return entry;
}

// The list of the profile files in the folder, oldest identity (a time
// stamp) first: what a lost or damaged list is made again from, so that
// no profile disappears with it. Only files that are profiles of their own
// name count; a null value when there are none.
Json::Value ListOfProfileFiles(const std::filesystem::path& deviceFolder) {
  std::vector<std::pair<std::string, std::string>> found;  // identity, name
  std::error_code error;
  for (const auto& file : std::filesystem::directory_iterator(deviceFolder, error)) {
    const std::filesystem::path& path = file.path();
    const std::string identity = path.stem().string();
    if (path.extension() != ".Json" || !IsPlainFolderName(identity) || !file.is_regular_file(error)) continue;
    const Json::Value document = ReadJsonFile(path);
    const Json::Value& name = MemberOf(document, "profilename");
    const Json::Value& stored = MemberOf(document, "profileUUID");
    if (!name.isString() || !stored.isString() || stored.asString() != identity) continue;
    found.emplace_back(identity, name.asString());
  }
  if (found.empty()) return Json::Value();
  std::sort(found.begin(), found.end());
  if (found.size() > kMaxProfiles) found.resize(kMaxProfiles);
  Json::Value list(Json::objectValue);
  list["profilelist"] = Json::Value(Json::arrayValue);
  for (const auto& [identity, name] : found) list["profilelist"].append(ListEntry(name, identity));
  list["profileselect"] = 0;
  return list;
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
  list["profilelist"].append(ListEntry(kFirstProfileName, identity));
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
    // The list is missing, was damaged (and kept aside) or holds nothing:
    // the profiles that exist make it again; only without any is it started.
    if (Json::Value rebuilt = ListOfProfileFiles(deviceFolder); !rebuilt.isNull()) {
      DebugPrintf("profile list: made again from %u profile files", rebuilt["profilelist"].size());
      if (!WriteJsonFile(deviceFolder / kProfileListFile, rebuilt)) return std::nullopt;
      list = std::move(rebuilt);
    } else {
      list = StartList(deviceFolder, defaultFile);
    }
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
