#include "profiles/profile_data.h"

#include <algorithm>

#include "platform/debug_output.h"
#include "profiles/app_folders.h"
#include "profiles/document_fields.h"
#include "profiles/json_file.h"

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

std::vector<KeyListEntry> ReadKeyList(const Json::Value& document) {
  const Json::Value& list = MemberOf(document, "KeyList");
  std::vector<KeyListEntry> entries;
  if (!list.isArray()) return entries;
  const Json::ArrayIndex count = std::min<Json::ArrayIndex>(list.size(), kMaxKeyPositions);
  entries.reserve(count);
  for (Json::ArrayIndex i = 0; i < count; ++i) {
    const uint32_t assignment = FieldOf<uint32_t>(MemberOf(list[i], "Assignment"));
    const uint32_t fallback = FieldOf<uint32_t>(MemberOf(list[i], "DefaultAssignment"));
    const auto position = static_cast<uint16_t>(i);
    entries.push_back({position, static_cast<uint8_t>(assignment >> 16), static_cast<uint8_t>(assignment >> 8),
                       static_cast<uint8_t>(assignment), position, static_cast<uint8_t>(fallback >> 16),
                       static_cast<uint8_t>(fallback >> 8), static_cast<uint8_t>(fallback)});
  }
  return entries;
}

// "DefaultAssignment" comes from the default file only and is never written.
void WriteKeyList(Json::Value& document, const std::vector<KeyListEntry>& entries) {
  Json::Value& list = AsArray(AsObject(document)["KeyList"]);
  const size_t count = std::min(entries.size(), kMaxKeyPositions);
  for (size_t i = 0; i < count; ++i) {
    const KeyListEntry& entry = entries[i];
    AsObject(list[static_cast<Json::ArrayIndex>(i)])["Assignment"] =
        (entry.type << 16) | (entry.code1 << 8) | entry.code2;
  }
}

}  // namespace

void CBasicProfiledata::SetProfilePath(const std::filesystem::path& path) {
  if (!path.empty()) profilePath_ = path;
}

void CBasicProfiledata::SetDefaultProfilePath(const std::filesystem::path& path) {
  if (!path.empty()) defaultProfilePath_ = path;
}

void CBasicProfiledata::SetDeviceIndex(int index) {
  if (index < 0 || static_cast<size_t>(index) >= kMaxDeviceIndex) {
    DebugPrintf("profile: device index %d ignored", index);
    return;
  }
  deviceIndex_ = index;
}

Json::Value CBasicProfiledata::Load(const std::filesystem::path& path) { return LoadInto(profileDocument_, path); }

Json::Value CBasicProfiledata::LoadSecondary(const std::filesystem::path& path) {
  return LoadInto(secondaryDocument_, path);
}

Json::Value CBasicProfiledata::LoadInto(Json::Value& document, const std::filesystem::path& path) {
  const auto index = static_cast<Json::ArrayIndex>(deviceIndex_);
  std::optional<Json::Value> file = ReadJsonObjectMovingDamagedAside(path);
  if (file) {
    const Json::Value& stored = ElementOf(MemberOf(*file, "Device"), index);
    if (stored.isObject()) {
      document = stored;
      return document;
    }
  }
  // No device document: the default one stands in, and is written back so
  // that the file is whole from now on.
  const Json::Value defaults = ReadJsonFile(defaultProfilePath_);
  const Json::Value& fallback = ElementOf(MemberOf(defaults, "Device"), index);
  document = fallback.isObject() ? fallback : Json::Value();
  if (document.isNull()) DebugPrintf("%s: no default device document", defaultProfilePath_.c_str());
  if (!file) {
    DebugPrintf("%s: damaged and kept; its defaults are not stored", path.c_str());
    return document;
  }
  AsArray((*file)["Device"])[index] = document;
  WriteJsonFile(path, *file);
  return document;
}

Json::Value CBasicProfiledata::LoadLightConfig(const std::filesystem::path& path) {
  lightConfigDocument_ = ReadJsonFile(path);
  lightConfigFolder_ = path.parent_path();
  return lightConfigDocument_;
}

bool CBasicProfiledata::Save() { return SaveDocument(profileDocument_, profilePath_); }

bool CBasicProfiledata::SaveDocument(const Json::Value& document, const std::filesystem::path& path) {
  if (path.empty()) return false;
  std::optional<Json::Value> file = ReadJsonObjectMovingDamagedAside(path);
  if (!file) return false;
  AsArray((*file)["Device"])[static_cast<Json::ArrayIndex>(deviceIndex_)] = document;
  return WriteJsonFile(path, *file);
}

bool CBasicProfiledata::SaveSecondary(const std::filesystem::path& path) {
  return SaveDocument(secondaryDocument_, path);
}

bool CBasicProfiledata::WriteDocument(const Json::Value& document, const std::filesystem::path& path) {
  return WriteJsonFile(path, document);
}

LightInfoRecord CBasicProfiledata::GetLightInfo() {
  const Json::Value& group = MemberOf(profileDocument_, "LightInfo");
  lightInfo_ = fallbackLightInfo_;
  if (group.isObject()) ReadFields(group, lightInfo_, kLightInfoFields);
  return lightInfo_;
}

void CBasicProfiledata::SetLightInfo(const LightInfoRecord& record) {
  lightInfo_ = record;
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
      if (!list[i].isObject()) continue;  // not there: every field 0
      ReadFields(list[i], lightList_[i], kLightListFields);
      lightList_[i].present = 1;
    }
  }
  return lightList_;
}

std::vector<LedEffectStep> CBasicProfiledata::LoadCustomEffect() {
  if (lightConfigDocument_.isNull()) return effectSteps_;
  const Json::Value& effect = ElementOf(
      ElementOf(MemberOf(lightConfigDocument_, "LightInfo"), static_cast<Json::ArrayIndex>(deviceIndex_)),
      lightInfo_.selectItem);
  const std::string guid = TextOf(MemberOf(effect, "Guid"));
  if (!IsPlainFolderName(guid)) {
    if (!guid.empty()) DebugPrintf("light effect %d: Guid \"%s\" is not a file name", lightInfo_.selectItem, guid.c_str());
    return effectSteps_;
  }
  const Json::Value file = ReadJsonFile(lightConfigFolder_ / (guid + kEffectFileExtension));
  if (file.isNull()) return effectSteps_;
  const Json::Value& list = MemberOf(file, "LEDEffectList");
  const Json::ArrayIndex count = list.isArray() ? std::min<Json::ArrayIndex>(list.size(), kMaxEffectSteps) : 0;
  effectSteps_.assign(count, LedEffectStep{});
  for (Json::ArrayIndex i = 0; i < count; ++i) {
    ReadFields(list[i], effectSteps_[i], kStepByteFields);
    ReadFields(list[i], effectSteps_[i], kStepIntFields);
  }
  return effectSteps_;
}

std::vector<KeyListEntry> CBasicProfiledata::GetKeyList() {
  keyList_ = ReadKeyList(profileDocument_);
  return keyList_;
}

void CBasicProfiledata::SetKeyList(const std::vector<KeyListEntry>& list) {
  keyList_ = list;
  WriteKeyList(profileDocument_, list);
}

std::vector<KeyListEntry> CBasicProfiledata::GetSecondaryKeyList() {
  secondaryKeyList_ = ReadKeyList(secondaryDocument_);
  return secondaryKeyList_;
}

void CBasicProfiledata::SetSecondaryKeyList(const std::vector<KeyListEntry>& list) {
  secondaryKeyList_ = list;
  WriteKeyList(secondaryDocument_, list);
}

}  // namespace halvorn::profiles
