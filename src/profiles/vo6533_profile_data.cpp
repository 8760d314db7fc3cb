/*
 * Reads and writes the headset's audio settings and equalizer rows in profileDocument_. The
 * SystemSetStages members map to record fields through kSystemSetStageFields with ReadFields and
 * WriteFields. An equalizer row is an array of objects, each with a "value" member. Preset rows
 * are chosen by type through PresetRow and user rows by index through UserRow, and both go through
 * ReadBands and WriteBands. systemSetStages_ holds the last record read or set.
 */
#include "profiles/vo6533_profile_data.h"

#include <algorithm>
#include <optional>

#include "platform/debug_output.h"
#include "profiles/document_fields.h"

namespace halvorn::profiles {
namespace {

using StageField = FieldKey<SystemSetStagesRecord, int32_t>;
// The names must match the document's keys exactly as spelled there, misspellings included.
constexpr StageField kSystemSetStageFields[] = {
    {"MagicEnable", &SystemSetStagesRecord::magicEnable},
    {"MagicType", &SystemSetStagesRecord::magicType},
    {"EqType", &SystemSetStagesRecord::eqType},
    {"CustomEqSeletIndex", &SystemSetStagesRecord::customEqSelectIndex},
    {"MicInSelect", &SystemSetStagesRecord::micInSelect},
    {"MicInValue", &SystemSetStagesRecord::micInValue},
    {"MicMoniterSelect", &SystemSetStagesRecord::micMonitorSelect},
    {"MicMoniterValue", &SystemSetStagesRecord::micMonitorValue},
};

constexpr const char* kPresetRows = "EQHzValueInfo";
constexpr const char* kUserRows = "CustomEQHzValueInfo";
constexpr const char* kUserNames = "CustomEQNameInfo";

std::optional<Json::ArrayIndex> PresetRow(int type) {
  // The cast to unsigned turns a negative type into a huge value, which falls to row 1. For
  // example, -1 gives row 1, 7 gives row 7, and 13 gives no row; row 0 is never chosen.
  const auto t = static_cast<uint32_t>(type);
  if (t == kUserEqualizerType) return std::nullopt;
  return t >= 1 && t <= 12 ? t : 1;
}

std::optional<Json::ArrayIndex> UserRow(int index) {
  // The upper bound stops an index from growing the rows array through WriteBands. For example,
  // index 64 is logged and ignored.
  if (index < 0 || static_cast<size_t>(index) >= kMaxUserEqualizers) {
    DebugPrintf("profile: user equalizer %d ignored", index);
    return std::nullopt;
  }
  return static_cast<Json::ArrayIndex>(index);
}

// The document is non-const because a read of a missing row adds that row, so GetEqValues can
// change the document.
std::vector<int32_t> ReadBands(Json::Value& document, const char* key, Json::ArrayIndex row) {
  const Json::Value& bands = ElementOf(MemberOf(document, key), row);
  std::vector<int32_t> values(kEqualizerBands, 0);
  if (bands.isArray()) {
    for (Json::ArrayIndex i = 0; i < kEqualizerBands; ++i) values[i] = FieldOf<int32_t>(MemberOf(ElementOf(bands, i), "value"));
    return values;
  }
  // A row that is not there is stored as flat bands.
  Json::Value& written = AsArray(AsArray(AsObject(document)[key])[row]);
  for (Json::ArrayIndex i = 0; i < kEqualizerBands; ++i) AsObject(written[i])["value"] = 0;
  return values;
}

void WriteBands(Json::Value& document, const char* key, Json::ArrayIndex row, const std::vector<int32_t>& values) {
  Json::Value& bands = AsArray(AsArray(AsObject(document)[key])[row]);
  // Values past the tenth are ignored. When fewer are given, the remaining bands keep their stored
  // values.
  const auto count = static_cast<Json::ArrayIndex>(std::min(values.size(), kEqualizerBands));
  for (Json::ArrayIndex i = 0; i < count; ++i) AsObject(bands[i])["value"] = values[i];
}

}  // namespace

SystemSetStagesRecord CVo6533Profiledata::GetSystemSetStages() {
  const Json::Value& group = MemberOf(profileDocument_, "SystemSetStages");
  // The record is reset before reading, so a missing or non-object group yields zeros rather than
  // the previous values.
  systemSetStages_ = {};
  if (group.isObject()) ReadFields(group, systemSetStages_, kSystemSetStageFields);
  return systemSetStages_;
}

void CVo6533Profiledata::SetSystemSetStages(const SystemSetStagesRecord& stages) {
  systemSetStages_ = stages;
  WriteFields(AsObject(profileDocument_)["SystemSetStages"], stages, kSystemSetStageFields);
}

std::vector<int32_t> CVo6533Profiledata::GetEqValues(int type) {
  const std::optional<Json::ArrayIndex> row = PresetRow(type);
  return row ? ReadBands(profileDocument_, kPresetRows, *row) : std::vector<int32_t>{};
}

void CVo6533Profiledata::SetEqValues(int type, const std::vector<int32_t>& values) {
  if (const std::optional<Json::ArrayIndex> row = PresetRow(type)) WriteBands(profileDocument_, kPresetRows, *row, values);
}

std::vector<std::string> CVo6533Profiledata::GetCustomEqNames() {
  const Json::Value& list = MemberOf(profileDocument_, kUserNames);
  std::vector<std::string> names;
  if (!list.isArray()) return names;
  // At most kMaxUserEqualizers names are read, however long the stored array is.
  const Json::ArrayIndex count = std::min<Json::ArrayIndex>(list.size(), kMaxUserEqualizers);
  for (Json::ArrayIndex i = 0; i < count; ++i) names.push_back(TextOf(MemberOf(list[i], "Name")));
  return names;
}

void CVo6533Profiledata::SetCustomEqNames(const std::vector<std::string>& names) {
  // The array is rebuilt from scratch, so any stored names beyond the given list are dropped.
  Json::Value list(Json::arrayValue);
  const size_t count = std::min(names.size(), kMaxUserEqualizers);
  for (size_t i = 0; i < count; ++i) {
    Json::Value entry(Json::objectValue);
    entry["Name"] = ValidUtf8(names[i]);
    list.append(std::move(entry));
  }
  AsObject(profileDocument_)[kUserNames] = std::move(list);
}

std::vector<int32_t> CVo6533Profiledata::GetCustomEqValues(int index) {
  const std::optional<Json::ArrayIndex> row = UserRow(index);
  return row ? ReadBands(profileDocument_, kUserRows, *row) : std::vector<int32_t>{};
}

void CVo6533Profiledata::SetCustomEqValues(int index, const std::vector<int32_t>& values) {
  if (const std::optional<Json::ArrayIndex> row = UserRow(index)) WriteBands(profileDocument_, kUserRows, *row, values);
}

bool CVo6533Profiledata::RemoveCustomEqValues(int index) {
  const Json::Value& rows = MemberOf(profileDocument_, kUserRows);
  // The bounds are checked first because removeIndex needs an existing element. Removing an
  // element shifts the later rows down by one; for example, removing 1 of 3 moves row 2 to index
  // 1.
  if (index < 0 || !rows.isArray() || static_cast<Json::ArrayIndex>(index) >= rows.size()) return false;
  Json::Value removed;
  return profileDocument_[kUserRows].removeIndex(static_cast<Json::ArrayIndex>(index), &removed);
}

}  // namespace halvorn::profiles
