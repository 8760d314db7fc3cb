/*
 * Reads and writes the mouse's groups of the profile document through field tables, each pairing a
 * document member name with a record member so that ReadFields and WriteFields walk one list in
 * either direction. Getters refresh a cached copy in the object from profileDocument_ and return
 * it. Setters update that copy and write into the document in place, leaving other members of the
 * touched groups as they are. Nothing here reaches the disk; the document is stored by the base
 * class.
 */
#include "profiles/mouse_profile_data.h"

#include <algorithm>

#include "profiles/document_fields.h"

namespace halvorn::profiles {
namespace {

using StageByte = FieldKey<DpiStage, uint8_t>;
// One table serves both reading and writing, so the member names used in each direction always
// match; the key texts are the document's member names exactly as spelled.
constexpr StageByte kStageByteFields[] = {
    {"StageActive", &DpiStage::active}, {"StageXY", &DpiStage::xy},        {"StageColorR", &DpiStage::red},
    {"StageColorG", &DpiStage::green},  {"StageColorB", &DpiStage::blue},
};
using StageWord = FieldKey<DpiStage, uint16_t>;
constexpr StageWord kStageWordFields[] = {
    {"StageDPIX", &DpiStage::dpiX},
    {"StageDPIY", &DpiStage::dpiY},
};

using SystemField = FieldKey<MouseSystemStages, uint16_t>;
constexpr SystemField kSystemStageFields[] = {
    {"DoubleClickTime", &MouseSystemStages::doubleClickTime},
    {"MouseSpeed", &MouseSystemStages::mouseSpeed},
    {"PointerPrecision", &MouseSystemStages::pointerPrecision},
    {"ScorllPage", &MouseSystemStages::scrollPage},
    {"WheelScorlllinse", &MouseSystemStages::wheelScrollLines},
};
// "ReportStages" holds its own "StageActive", unrelated to the one under "DPIStages", so it gets a
// separate one-entry table read from and written to that group.
constexpr SystemField kReportStageFields[] = {
    {"StageActive", &MouseSystemStages::reportStage},
};

using CorrectField = FieldKey<CorrectInfoEntry, uint8_t>;
constexpr CorrectField kCorrectFields[] = {
    {"CorrectPixThresh", &CorrectInfoEntry::pixThresh},
    {"CorrectMinSq", &CorrectInfoEntry::minSq},
    {"CorrectSelect", &CorrectInfoEntry::select},
};

}  // namespace

std::vector<DpiStage> CMouseProfiledata::GetDpiStages() {
  const Json::Value& group = MemberOf(profileDocument_, "DPIStages");
  if (!group.isObject()) return dpiStages_;
  activeDpiStage_ = FieldOf<int32_t>(MemberOf(group, "StageActive"));
  const Json::Value& stages = MemberOf(group, "StageDPIs");
  if (!stages.isArray()) return dpiStages_;
  // Example: 5 stored stages and a document of 3: stages 0-2 are replaced, stored stages 3-4 stay,
  // and the list still has 5.
  const Json::ArrayIndex count = std::min<Json::ArrayIndex>(stages.size(), kMaxDpiStages);
  for (Json::ArrayIndex i = 0; i < count; ++i) {
    DpiStage stage;
    ReadFields(stages[i], stage, kStageByteFields);
    ReadFields(stages[i], stage, kStageWordFields);
    if (i < dpiStages_.size()) {
      dpiStages_[i] = stage;
    } else {
      dpiStages_.push_back(stage);
    }
  }
  return dpiStages_;
}

void CMouseProfiledata::SetDpiStages(const std::vector<DpiStage>& stages) {
  // Example: 12 stages given with a limit of 8 keep only the first 8; the document's list is not
  // shortened, so elements past them stay in the file.
  dpiStages_.assign(stages.begin(), stages.begin() + static_cast<ptrdiff_t>(std::min(stages.size(), kMaxDpiStages)));
  Json::Value& list = AsArray(AsObject(AsObject(profileDocument_)["DPIStages"])["StageDPIs"]);
  for (Json::ArrayIndex i = 0; i < dpiStages_.size(); ++i) {
    WriteFields(list[i], dpiStages_[i], kStageByteFields);
    WriteFields(list[i], dpiStages_[i], kStageWordFields);
  }
}

void CMouseProfiledata::SetActiveDpiStage(int stage) {
  activeDpiStage_ = stage;
  AsObject(AsObject(profileDocument_)["DPIStages"])["StageActive"] = stage;
}

MouseSystemStages CMouseProfiledata::GetMouseSystemStages() {
  // Reset first so a missing group yields a default record rather than the values of the previous
  // read.
  systemStages_ = {};
  const Json::Value& system = MemberOf(profileDocument_, "SystemStages");
  if (system.isObject()) ReadFields(system, systemStages_, kSystemStageFields);
  const Json::Value& report = MemberOf(profileDocument_, "ReportStages");
  if (report.isObject()) ReadFields(report, systemStages_, kReportStageFields);
  return systemStages_;
}

void CMouseProfiledata::SetMouseSystemStages(const MouseSystemStages& stages) {
  systemStages_ = stages;
  Json::Value& document = AsObject(profileDocument_);
  WriteFields(document["SystemStages"], stages, kSystemStageFields);
  WriteFields(document["ReportStages"], stages, kReportStageFields);
}

std::vector<CorrectInfoEntry> CMouseProfiledata::GetCorrectInfo() {
  const Json::Value& list = MemberOf(profileDocument_, "CorrectInfo");
  // A missing or non-array "CorrectInfo" leaves the cached list empty.
  correctInfo_.clear();
  if (list.isArray()) {
    const Json::ArrayIndex count = std::min<Json::ArrayIndex>(list.size(), kMaxCorrectEntries);
    correctInfo_.resize(count);
    for (Json::ArrayIndex i = 0; i < count; ++i) {
      ReadFields(list[i], correctInfo_[i], kCorrectFields);
      // The name is text, which the numeric table cannot hold, so it is read on its own.
      correctInfo_[i].name = TextOf(MemberOf(list[i], "CorrectName"));
    }
  }
  return correctInfo_;
}

}  // namespace halvorn::profiles
