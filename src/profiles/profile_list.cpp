#include "profiles/profile_list.h"

#include <json/value.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

#include "platform/debug_output.h"
#include "profiles/app_folders.h"
#include "profiles/document_fields.h"
#include "profiles/json_file.h"
#include "profiles/macro_store.h"

namespace halvorn::profiles {

namespace {

constexpr const char* kProfileListKey = "profilelist";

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

namespace {

constexpr const char* kNameKey = "profilename";
constexpr const char* kIdentityKey = "profileUUID";
// Device-document members a reset keeps from the profile.
constexpr const char* kKeptThroughReset[] = {"CustomEQNameInfo", "CustomEQHzValueInfo"};

// A profile document: an object whose device documents are a list.
bool IsProfileDocument(const Json::Value& document) {
  return document.isObject() && (!document.isMember("Device") || document["Device"].isArray());
}

// The members of a profile's first device document.
std::set<std::string> DeviceMembers(const Json::Value& document) {
  std::set<std::string> members;
  const Json::Value& devices = MemberOf(document, "Device");
  if (!devices.isArray() || devices.empty() || !devices[0].isObject()) return members;
  for (const std::string& name : devices[0].getMemberNames()) members.insert(name);
  return members;
}

// Whether the document is the profile of another kind of device: its device
// document holds a member that only the other kinds' default files (the
// ".Json" files beside this kind's) hold. Members no default knows (a newer
// program's) do not count.
bool IsOtherKindsProfile(const Json::Value& document, const std::filesystem::path& defaultFile) {
  const std::set<std::string> own = DeviceMembers(ReadJsonFile(defaultFile));
  if (own.empty()) return false;  // nothing to tell by
  std::set<std::string> others;
  std::error_code error;
  for (const auto& file : std::filesystem::directory_iterator(defaultFile.parent_path(), error)) {
    if (file.path().extension() != ".Json" || file.path() == defaultFile) continue;
    for (const std::string& name : DeviceMembers(ReadJsonFile(file.path()))) {
      if (!own.contains(name)) others.insert(name);
    }
  }
  const std::set<std::string> imported = DeviceMembers(document);
  return std::any_of(imported.begin(), imported.end(), [&](const std::string& name) { return others.contains(name); });
}

}  // namespace

bool SameProfileName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

bool IsBlankProfileName(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

ProfileListFile::ProfileListFile(std::filesystem::path deviceFolder, std::filesystem::path defaultFile)
    : folder_(std::move(deviceFolder)), defaultFile_(std::move(defaultFile)) {}

std::optional<Json::Value> ProfileListFile::ReadList() const {
  auto usable = [](const Json::Value& list) {
    return list.isObject() && list.isMember(kProfileListKey) && list[kProfileListKey].isArray() &&
           !list[kProfileListKey].empty();
  };
  Json::Value list = ReadJsonFile(folder_ / kProfileListFile);
  if (usable(list)) return list;
  // None yet, or none that reads: made (again) first.
  SelectedProfileFile(folder_, defaultFile_);
  list = ReadJsonFile(folder_ / kProfileListFile);
  if (!usable(list)) return std::nullopt;
  return list;
}

std::vector<ProfileEntry> ProfileListFile::Entries() const {
  std::vector<ProfileEntry> entries;
  const auto list = ReadList();
  if (!list) return entries;
  for (const Json::Value& entry : (*list)[kProfileListKey]) {
    const Json::Value& name = MemberOf(entry, kNameKey);
    const Json::Value& identity = MemberOf(entry, kIdentityKey);
    entries.push_back(
        {name.isString() ? name.asString() : std::string(), identity.isString() ? identity.asString() : std::string()});
  }
  return entries;
}

int ProfileListFile::Selected() const {
  const auto list = ReadList();
  if (!list) return -1;
  const auto count = static_cast<int64_t>((*list)[kProfileListKey].size());
  return static_cast<int>(WholeNumberOf(MemberOf(*list, "profileselect"), 0, count - 1).value_or(0));
}

std::filesystem::path ProfileListFile::FileOf(const ProfileEntry& entry) const {
  return ProfileFile(folder_, entry.identity);
}

ProfileResult ProfileListFile::Select(int index) {
  auto list = ReadList();
  if (!list) return ProfileResult::kNotWritten;
  const auto count = static_cast<int>((*list)[kProfileListKey].size());
  if (index < 0 || index >= count) return ProfileResult::kNoProfile;
  (*list)["profileselect"] = index;
  return WriteJsonFile(folder_ / kProfileListFile, *list) ? ProfileResult::kDone : ProfileResult::kNotWritten;
}

bool ProfileListFile::NameTaken(const std::vector<ProfileEntry>& entries, const std::string& name, int except) const {
  for (size_t i = 0; i < entries.size(); ++i) {
    if (static_cast<int>(i) != except && SameProfileName(entries[i].name, name)) return true;
  }
  return false;
}

std::string ProfileListFile::NewIdentity(const std::vector<ProfileEntry>& entries) const {
  // Two profiles made in the same millisecond get the next free stamp.
  return NextFreeStamp(MakeTimeStamp(), [&](const std::string& stamp) {
    std::error_code error;
    return std::filesystem::exists(ProfileFile(folder_, stamp), error) ||
           std::any_of(entries.begin(), entries.end(), [&](const ProfileEntry& e) { return e.identity == stamp; });
  });
}

ProfileResult ProfileListFile::Append(Json::Value document, const std::string& name) {
  auto list = ReadList();
  if (!list) return ProfileResult::kNotWritten;
  const std::vector<ProfileEntry> entries = Entries();
  if (entries.size() >= kMaxProfiles) return ProfileResult::kListFull;
  const std::string identity = NewIdentity(entries);
  if (!document.isObject()) document = Json::Value(Json::objectValue);
  document[kNameKey] = name;
  document[kIdentityKey] = identity;
  // The file first: a list never names a profile that is not there.
  if (!WriteJsonFile(ProfileFile(folder_, identity), document)) return ProfileResult::kNotWritten;
  (*list)[kProfileListKey].append(ListEntry(name, identity));
  if (!WriteJsonFile(folder_ / kProfileListFile, *list)) {
    std::error_code error;
    std::filesystem::remove(ProfileFile(folder_, identity), error);
    return ProfileResult::kNotWritten;
  }
  return ProfileResult::kDone;
}

ProfileResult ProfileListFile::Add() {
  const std::vector<ProfileEntry> entries = Entries();
  if (entries.size() >= kMaxProfiles) return ProfileResult::kListFull;
  std::string name;
  for (int n = 1; name.empty() || NameTaken(entries, name, -1); ++n) name = "Profile" + std::to_string(n);
  return Append(ReadJsonFile(defaultFile_), name);
}

ProfileResult ProfileListFile::Copy(int index) {
  const std::vector<ProfileEntry> entries = Entries();
  if (index < 0 || index >= static_cast<int>(entries.size())) return ProfileResult::kNoProfile;
  if (entries.size() >= kMaxProfiles) return ProfileResult::kListFull;
  const Json::Value source = ReadJsonFile(FileOf(entries[static_cast<size_t>(index)]));
  if (!IsProfileDocument(source)) return ProfileResult::kUnreadable;
  std::string name = entries[static_cast<size_t>(index)].name + " copy";
  while (NameTaken(entries, name, -1)) name += " copy";
  return Append(source, name);
}

ProfileResult ProfileListFile::Import(const std::filesystem::path& file) {
  const std::vector<ProfileEntry> entries = Entries();
  if (entries.size() >= kMaxProfiles) return ProfileResult::kListFull;
  const Json::Value document = ReadJsonFile(file);
  // Only a profile: an object with its name and identity, and a device list.
  if (!IsProfileDocument(document) || !MemberOf(document, kNameKey).isString() ||
      !MemberOf(document, kIdentityKey).isString()) {
    return ProfileResult::kNotAProfile;
  }
  if (IsOtherKindsProfile(document, defaultFile_)) return ProfileResult::kOtherDevice;
  std::string name = file.stem().string();
  if (IsBlankProfileName(name)) name = kFirstProfileName;
  for (int k = 1; NameTaken(entries, name, -1); ++k) name += "(" + std::to_string(k) + ")";
  return Append(document, name);
}

ProfileResult ProfileListFile::Export(int index, const std::filesystem::path& file) const {
  const std::vector<ProfileEntry> entries = Entries();
  if (index < 0 || index >= static_cast<int>(entries.size())) return ProfileResult::kNoProfile;
  Json::Value source = ReadJsonFile(FileOf(entries[static_cast<size_t>(index)]));
  // Nothing to export is no reason to write "null" over the user's file.
  if (!IsProfileDocument(source)) return ProfileResult::kUnreadable;
  source[kNameKey] = entries[static_cast<size_t>(index)].name;  // the list's, should the file's lag
  return WriteJsonFile(file, source) ? ProfileResult::kDone : ProfileResult::kNotWritten;
}

ProfileResult ProfileListFile::Delete(int index) {
  auto list = ReadList();
  if (!list) return ProfileResult::kNotWritten;
  Json::Value& profiles = (*list)[kProfileListKey];
  if (index < 0 || index >= static_cast<int>(profiles.size())) return ProfileResult::kNoProfile;
  if (profiles.size() < 2) return ProfileResult::kLastProfile;
  const Json::Value& identity = MemberOf(profiles[static_cast<Json::ArrayIndex>(index)], kIdentityKey);
  const std::string removed = identity.isString() ? identity.asString() : std::string();
  Json::Value gone;
  profiles.removeIndex(static_cast<Json::ArrayIndex>(index), &gone);
  (*list)["profileselect"] = index == 0 ? 0 : index - 1;
  if (!WriteJsonFile(folder_ / kProfileListFile, *list)) return ProfileResult::kNotWritten;
  // Only a plain name reaches a path: a hand-made identity ("../x") is
  // dropped from the list, its file left alone.
  if (IsPlainFolderName(removed)) {
    std::error_code error;
    std::filesystem::remove(ProfileFile(folder_, removed), error);
  }
  return ProfileResult::kDone;
}

ProfileResult ProfileListFile::Reset(int index) {
  const std::vector<ProfileEntry> entries = Entries();
  if (index < 0 || index >= static_cast<int>(entries.size())) return ProfileResult::kNoProfile;
  const ProfileEntry& entry = entries[static_cast<size_t>(index)];
  if (!IsPlainFolderName(entry.identity)) return ProfileResult::kUnreadable;
  Json::Value document = ReadJsonFile(defaultFile_);
  if (!document.isObject()) document = Json::Value(Json::objectValue);
  document[kNameKey] = entry.name;
  document[kIdentityKey] = entry.identity;
  // The user's own equalisers (a headset's) outlive a reset.
  const Json::Value current = ReadJsonFile(FileOf(entry));
  const Json::Value& kept = ElementOf(MemberOf(current, "Device"), 0);
  if (kept.isObject() && ElementOf(MemberOf(document, "Device"), 0).isObject()) {
    Json::Value& fresh = document["Device"][0];
    for (const char* member : kKeptThroughReset) {
      if (kept.isMember(member)) fresh[member] = kept[member];
    }
  }
  return WriteJsonFile(FileOf(entry), document) ? ProfileResult::kDone : ProfileResult::kNotWritten;
}

ProfileResult ProfileListFile::Rename(int index, const std::string& name) {
  if (IsBlankProfileName(name)) return ProfileResult::kNameBlank;
  auto list = ReadList();
  if (!list) return ProfileResult::kNotWritten;
  const std::vector<ProfileEntry> entries = Entries();
  if (index < 0 || index >= static_cast<int>(entries.size())) return ProfileResult::kNoProfile;
  if (NameTaken(entries, name, index)) return ProfileResult::kNameTaken;
  const ProfileEntry& entry = entries[static_cast<size_t>(index)];
  // The list names the profiles: it is written first. The profile file's
  // copy of the name follows; when that write is cut short the copy lags
  // until the profile is next loaded (see MendFileName) or exported.
  Json::Value& stored = (*list)[kProfileListKey][static_cast<Json::ArrayIndex>(index)];
  if (stored.isObject()) {
    stored[kNameKey] = name;
  } else {
    stored = ListEntry(name, entry.identity);
  }
  if (!WriteJsonFile(folder_ / kProfileListFile, *list)) return ProfileResult::kNotWritten;
  WriteFileName(entry.identity, name);
  return ProfileResult::kDone;
}

void ProfileListFile::WriteFileName(const std::string& identity, const std::string& name) const {
  if (!IsPlainFolderName(identity)) return;
  const std::filesystem::path file = ProfileFile(folder_, identity);
  Json::Value document = ReadJsonFile(file);
  if (!document.isObject() || (document[kNameKey].isString() && document[kNameKey].asString() == name)) return;
  document[kNameKey] = name;
  if (!WriteJsonFile(file, document)) DebugOutput("profile list: the profile file keeps its old name for now");
}

bool ProfileListFile::MendFileName(int index, const std::string& nameInFile) const {
  const std::vector<ProfileEntry> entries = Entries();
  if (index < 0 || index >= static_cast<int>(entries.size())) return false;
  const ProfileEntry& entry = entries[static_cast<size_t>(index)];
  if (entry.name == nameInFile) return false;
  WriteFileName(entry.identity, entry.name);
  return true;
}

}  // namespace halvorn::profiles
