/*
 * Keeps one device's document of a profile file, whose "Device" array holds a document per device
 * at deviceIndex_. Loading moves that element out into a member document and remembers the rest of
 * the file together with a stat stamp, so Store can put the document back and write the whole file
 * without parsing it again while the file on disk is unchanged. The getters and setters translate
 * the document's groups to records through field tables and cache what they read. Light effects
 * come from a separate light config document and the "<Guid>.light" files in its folder.
 */
#include "profiles/profile_data.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/debug_output.h"
#include "profiles/app_folders.h"
#include "profiles/document_fields.h"
#include "profiles/json_file.h"
#include "profiles/key_lists.h"
#include "profiles/light_names.h"

namespace halvorn::profiles {
namespace {

using LightField = FieldKey<LightInfoRecord, uint8_t>;
constexpr LightField kLightInfoFields[] = {
    {"SelectItem", &LightInfoRecord::selectItem},  {"Light", &LightInfoRecord::light},
    {"Speed", &LightInfoRecord::speed},            {"Fx", &LightInfoRecord::fx},
    {"MultiColor", &LightInfoRecord::multiColor, true},
    {"Red", &LightInfoRecord::red},                {"Green", &LightInfoRecord::green},
    {"Blue", &LightInfoRecord::blue},              {"ZZCCLedMode", &LightInfoRecord::zzccLedMode},
    {"CustomGroup", &LightInfoRecord::customGroup}, {"OldLedmode", &LightInfoRecord::oldLedMode},
    {"SideMode", &LightInfoRecord::sideMode},      {"SideSpeed", &LightInfoRecord::sideSpeed},
    {"SideColor", &LightInfoRecord::sideColor},    {"MLed", &LightInfoRecord::mLed},
};

using AudioField = FieldKey<AudioLightInfoRecord, uint8_t>;
constexpr AudioField kAudioLightInfoFields[] = {
    {"AudioMode", &AudioLightInfoRecord::audioMode},
    {"BkColorR", &AudioLightInfoRecord::bkRed},
    {"BkColorG", &AudioLightInfoRecord::bkGreen},
    {"BkColorB", &AudioLightInfoRecord::bkBlue},
    {"FgColorR", &AudioLightInfoRecord::fgRed},
    {"FgColorG", &AudioLightInfoRecord::fgGreen},
    {"FgColorB", &AudioLightInfoRecord::fgBlue},
    {"7ColorFlags", &AudioLightInfoRecord::sevenColorFlags, true},
    {"ColorTypeFlags", &AudioLightInfoRecord::colorTypeFlags, true},
};

using LightListField = FieldKey<LightListEntry, uint8_t>;
constexpr LightListField kLightListFields[] = {
    {"LEDREGMode", &LightListEntry::regMode},
    {"LEDBrightness", &LightListEntry::brightness},
    {"LEDSpeed", &LightListEntry::speed},
    {"LEDDirection", &LightListEntry::direction, true},
    {"LEDMultiColor", &LightListEntry::multiColor, true},
    {"red", &LightListEntry::red},
    {"green", &LightListEntry::green},
    {"blue", &LightListEntry::blue},
};

// In an effect file direction and multicolour are plain numbers.
using StepByte = FieldKey<LedEffectStep, uint8_t>;
constexpr StepByte kStepByteFields[] = {
    {"LEDREGMode", &LedEffectStep::regMode},     {"LEDBrightness", &LedEffectStep::brightness},
    {"LEDSpeed", &LedEffectStep::speed},         {"LEDDirection", &LedEffectStep::direction},
    {"LEDMultiColor", &LedEffectStep::multiColor}, {"red", &LedEffectStep::red},
    {"green", &LedEffectStep::green},            {"blue", &LedEffectStep::blue},
};
using StepInt = FieldKey<LedEffectStep, int32_t>;
constexpr StepInt kStepIntFields[] = {
    {"Time", &LedEffectStep::time},
    {"Cyle", &LedEffectStep::cycle},
};

constexpr const char* kEffectFileExtension = ".light";

// At least the length of the value's styled text: every value on a line of
// its own, indented three spaces a level, every byte of a text escaped.
uintmax_t StyledLengthBound(const Json::Value& value, uintmax_t depth = 0) {
  uintmax_t length = 3 * depth + 32;  // indent, the longest number, punctuation
  const char* begin = nullptr;
  const char* end = nullptr;
  // getString gives the text's byte range, so embedded NULs are counted too.
  if (value.isString() && value.getString(&begin, &end)) length += 6 * static_cast<uintmax_t>(end - begin);
  const bool object = value.isObject();
  if (object || value.isArray()) {
    for (auto member = value.begin(); member != value.end(); ++member) {
      if (object) {
        const char* nameEnd = nullptr;
        const char* name = member.memberName(&nameEnd);
        // A member name is escaped like a text; the 8 covers its quotes, the colon and the
        // spacing.
        length += 6 * static_cast<uintmax_t>(nameEnd - name) + 8;
      }
      length += StyledLengthBound(*member, depth + 1);
    }
  }
  return length;
}

}  // namespace

void CBasicProfiledata::SetProfilePath(const std::filesystem::path& path) {
  if (!path.empty()) profilePath_ = path;
}

void CBasicProfiledata::SetDefaultProfilePath(const std::filesystem::path& path) {
  if (!path.empty()) defaultProfilePath_ = path;
}

void CBasicProfiledata::SetDeviceIndex(int index) {
  // An out-of-range index keeps the previous one.
  if (index < 0 || static_cast<size_t>(index) >= kMaxDeviceIndex) {
    DebugPrintf("profile: device index %d ignored", index);
    return;
  }
  // The remembered file lacks the device document of the old index only.
  if (index != deviceIndex_) knownFile_ = {};
  deviceIndex_ = index;
}

Json::Value CBasicProfiledata::Load(const std::filesystem::path& path) {
  return LoadInto(profileDocument_, path, &profileName_);
}

Json::Value CBasicProfiledata::LoadSecondary(const std::filesystem::path& path) {
  return LoadInto(secondaryDocument_, path);
}

// The profile name is read from the file's top-level "profilename" and is empty when it is
// missing, not text, or the file cannot be read.
Json::Value CBasicProfiledata::LoadInto(Json::Value& document, const std::filesystem::path& path, std::string* name) {
  const auto index = static_cast<Json::ArrayIndex>(deviceIndex_);
  // Stamped before reading, so a file that changes between the stat and the read is not
  // remembered: RememberFile finds the stamps differ.
  const std::optional<FileStamp> read = StampOf(path);
  std::optional<Json::Value> file = ReadJsonObjectMovingDamagedAside(path);
  if (name) {
    const Json::Value& stored = file ? MemberOf(*file, "profilename") : Json::Value::nullSingleton();
    *name = stored.isString() ? stored.asString() : std::string();
  }
  if (file && ElementOf(MemberOf(*file, "Device"), index).isObject()) {
    Json::Value& stored = (*file)["Device"][index];
    // The element is moved out rather than copied, and its slot nulled so the remembered rest
    // holds no second copy; Store swaps the document back into that slot.
    document.swap(stored);
    stored = Json::Value();
    RememberFile(path, std::move(*file), read.value_or(FileStamp{}));
    return document;
  }
  // No device document: the default one stands in, and is written back so
  // that the file is whole from now on.
  document = DefaultDeviceDocument();
  if (!file) {
    DebugPrintf("%s: damaged and kept; its defaults are not stored", path.c_str());
    return document;
  }
  // An index past the end grows the array; slots before it become null.
  Json::Value& stored = AsArray((*file)["Device"])[index];
  stored = document;
  // Only a file that was written is remembered, with its slot emptied as on the read path.
  if (WriteJsonFile(path, *file)) {
    stored = Json::Value();
    RememberFile(path, std::move(*file));
  }
  return document;
}

// A null value means there is no default; LoadDefaultDocument then keeps the current document.
Json::Value CBasicProfiledata::DefaultDeviceDocument() const {
  // Read only: the defaults folder is the program's, never repaired or moved aside.
  const Json::Value defaults = ReadJsonFile(defaultProfilePath_);
  const Json::Value& document = ElementOf(MemberOf(defaults, "Device"), static_cast<Json::ArrayIndex>(deviceIndex_));
  if (document.isObject()) return document;
  DebugPrintf("%s: no default device document", defaultProfilePath_.c_str());
  return Json::Value();
}

bool CBasicProfiledata::LoadDefaultDocument() {
  Json::Value document = DefaultDeviceDocument();
  if (document.isNull()) return false;
  profileDocument_.swap(document);
  return true;
}

Json::Value CBasicProfiledata::LoadLightConfig(const std::filesystem::path& path) {
  // The folder is kept to resolve "<Guid>.light" files in LoadCustomEffect.
  lightConfigDocument_ = ReadJsonFile(path);
  lightConfigFolder_ = path.parent_path();
  return lightConfigDocument_;
}

bool CBasicProfiledata::Save() { return Store(profileDocument_, profilePath_); }

bool CBasicProfiledata::SaveDocument(const Json::Value& document, const std::filesystem::path& path) {
  // Store swaps its argument into the file for the time of the write, so a const document is
  // copied first.
  Json::Value copy = document;
  return Store(copy, path);
}

bool CBasicProfiledata::SaveSecondary(const std::filesystem::path& path) { return Store(secondaryDocument_, path); }

// Uses the remembered rest when it is for this path and unchanged on disk, otherwise reads the
// file again; the document goes into its slot only while the file is written and is swapped back
// afterwards, so the caller keeps it whether or not the write succeeds.
bool CBasicProfiledata::Store(Json::Value& document, const std::filesystem::path& path) {
  if (path.empty()) return false;
  // The cache is emptied even when it is not used, so a failed Store makes the next one read the
  // file again.
  Json::Value file = TakeKnownFile(path);
  if (file.isNull()) {
    std::optional<Json::Value> read = ReadJsonObjectMovingDamagedAside(path);
    if (!read) return false;
    file = std::move(*read);
  }
  Json::Value& stored = AsArray(file["Device"])[static_cast<Json::ArrayIndex>(deviceIndex_)];
  stored.swap(document);
  // A compact file of many small elements can grow past the read limit in
  // the styled layout; written, it would be refused at the next load.
  const bool fits = StyledLengthBound(file) <= kMaxJsonFileBytes || StyledJsonText(file).size() <= kMaxJsonFileBytes;
  if (!fits) DebugPrintf("%s: not written: too large to be read again", path.c_str());
  const bool written = fits && WriteJsonFile(path, file);
  stored.swap(document);
  if (!written) return false;
  // After the swap back the slot holds the previous element; nulling it gives the remembered rest
  // the same form Load leaves it in.
  stored = Json::Value();
  RememberFile(path, std::move(file));
  return true;
}

bool CBasicProfiledata::WriteDocument(const Json::Value& document, const std::filesystem::path& path) {
  // This document replaces the whole file, so the remembered rest of it no longer applies.
  if (knownFile_.path == path) knownFile_ = {};
  return WriteJsonFile(path, document);
}

// Device, inode, size and both times in nanoseconds must all match for a file to count as
// unchanged. Example: tv_sec 2 and tv_nsec 5 give 2000000005.
std::optional<CBasicProfiledata::FileStamp> CBasicProfiledata::StampOf(const std::filesystem::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  constexpr int64_t kNanoseconds = 1'000'000'000;
  return FileStamp{info.st_dev, info.st_ino, static_cast<uint64_t>(info.st_size),
                   info.st_mtim.tv_sec * kNanoseconds + info.st_mtim.tv_nsec,
                   info.st_ctim.tv_sec * kNanoseconds + info.st_ctim.tv_nsec};
}

void CBasicProfiledata::RememberFile(const std::filesystem::path& path, Json::Value rest,
                                     std::optional<FileStamp> read) {
  const std::optional<FileStamp> now = StampOf(path);
  // A file that cannot be stat'ed, or that changed since it was read, is forgotten rather than
  // remembered.
  if (!now || (read && *read != *now)) {
    knownFile_ = {};
    return;
  }
  knownFile_ = {path, *now, std::move(rest)};
}

Json::Value CBasicProfiledata::TakeKnownFile(const std::filesystem::path& path) {
  // The remembered rest is handed out at most once; the cache is empty after every call.
  KnownFile known = std::move(knownFile_);
  knownFile_ = {};
  // A stat failure gives nullopt, which never equals the remembered stamp.
  if (known.path.empty() || known.path != path || StampOf(path) != known.stamp) return Json::Value();
  return std::move(known.rest);
}

LightInfoRecord CBasicProfiledata::GetLightInfo() {
  const Json::Value& group = MemberOf(profileDocument_, "LightInfo");
  // Starts from fallbackLightInfo_, which is also what a missing group yields.
  lightInfo_ = fallbackLightInfo_;
  if (group.isObject()) ReadFields(group, lightInfo_, kLightInfoFields);
  return lightInfo_;
}

void CBasicProfiledata::SetLightInfo(const LightInfoRecord& record) {
  lightInfo_ = record;
  // The group is rebuilt from scratch, so members of "LightInfo" not in the table are dropped from
  // the document.
  Json::Value group(Json::objectValue);
  WriteFields(group, record, kLightInfoFields);
  AsObject(profileDocument_)["LightInfo"] = std::move(group);
}

AudioLightInfoRecord CBasicProfiledata::GetAudioLightInfo() {
  const Json::Value& group = MemberOf(profileDocument_, "AudioLightInfo");
  audioLightInfo_ = {};
  if (group.isObject()) ReadFields(group, audioLightInfo_, kAudioLightInfoFields);
  return audioLightInfo_;
}

void CBasicProfiledata::SetAudioLightInfo(const AudioLightInfoRecord& record) {
  audioLightInfo_ = record;
  // As for "LightInfo", members outside the table are dropped.
  Json::Value group(Json::objectValue);
  WriteFields(group, record, kAudioLightInfoFields);
  AsObject(profileDocument_)["AudioLightInfo"] = std::move(group);
}

std::vector<LightListEntry> CBasicProfiledata::GetLightList() {
  const Json::Value& list = MemberOf(profileDocument_, "LightList");
  lightList_.clear();
  if (list.isArray()) {
    const Json::ArrayIndex count = std::min<Json::ArrayIndex>(list.size(), kMaxLedPositions);
    lightList_.resize(count);
    for (Json::ArrayIndex i = 0; i < count; ++i) {
      // Such an entry keeps present at 0, telling it apart from one read from the file.
      if (!list[i].isObject()) continue;  // not there: every field 0
      ReadFields(list[i], lightList_[i], kLightListFields);
      lightList_[i].present = 1;
    }
  }
  return lightList_;
}

std::vector<LedEffectStep> CBasicProfiledata::LoadCustomEffect() {
  // Without a light config, the previously loaded steps are returned unchanged.
  if (lightConfigDocument_.isNull()) return effectSteps_;
  // The effect is LightInfo[device][selectItem] of the config, using the cached lightInfo_, so its
  // selection is the one GetLightInfo or SetLightInfo last set.
  const Json::Value& effect = ElementOf(
      ElementOf(MemberOf(lightConfigDocument_, "LightInfo"), static_cast<Json::ArrayIndex>(deviceIndex_)),
      lightInfo_.selectItem);
  const std::string guid = TextOf(MemberOf(effect, "Guid"));
  // Only a plain name is joined to lightConfigFolder_, so the Guid cannot reach outside that
  // folder.
  if (!IsPlainFolderName(guid)) {
    if (!guid.empty()) DebugPrintf("light effect %d: Guid \"%s\" is not a file name", lightInfo_.selectItem, guid.c_str());
    return effectSteps_;
  }
  const Json::Value file = ReadJsonFile(lightConfigFolder_ / (guid + kEffectFileExtension));
  if (file.isNull()) return effectSteps_;
  const Json::Value& list = MemberOf(file, "LEDEffectList");
  // A file without a list gives zero steps and clears the previous ones, unlike the earlier
  // returns, which keep them.
  const Json::ArrayIndex count = list.isArray() ? std::min<Json::ArrayIndex>(list.size(), kMaxEffectSteps) : 0;
  effectSteps_.assign(count, LedEffectStep{});
  for (Json::ArrayIndex i = 0; i < count; ++i) {
    ReadFields(list[i], effectSteps_[i], kStepByteFields);
    ReadFields(list[i], effectSteps_[i], kStepIntFields);
  }
  return effectSteps_;
}

std::vector<std::string> CBasicProfiledata::UserEffectNames() const {
  LightNameLists lists;
  // The names come from the light config for the current device index.
  ReadUserLightNames(lightConfigDocument_, deviceIndex_, lists);
  return lists.userEffectNames;
}

std::vector<KeyListEntry> CBasicProfiledata::GetKeyList() {
  keyList_ = ReadKeyList(profileDocument_);
  return keyList_;
}

void CBasicProfiledata::SetKeyList(const std::vector<KeyListEntry>& list) {
  keyList_ = list;
  WriteKeyList(profileDocument_, list);
}

// The secondary document is loaded by LoadSecondary and stored by SaveSecondary, so another
// profile's key list can be changed without touching profileDocument_.
std::vector<KeyListEntry> CBasicProfiledata::GetSecondaryKeyList() {
  secondaryKeyList_ = ReadKeyList(secondaryDocument_);
  return secondaryKeyList_;
}

void CBasicProfiledata::SetSecondaryKeyList(const std::vector<KeyListEntry>& list) {
  secondaryKeyList_ = list;
  WriteKeyList(secondaryDocument_, list);
}

std::optional<std::vector<KeyListEntry>> CBasicProfiledata::GetSecondaryFunctionKeyList() const {
  return StoredFunctionKeyList(secondaryDocument_);
}

void CBasicProfiledata::SetSecondaryFunctionKeyList(const std::vector<KeyListEntry>& list) {
  WriteFunctionKeyList(secondaryDocument_, list);
}

}  // namespace halvorn::profiles
