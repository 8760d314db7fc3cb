// The mouse's profile record: the shared record plus the DPI stages
// ("DPIStages"), the pointer settings ("SystemStages", "ReportStages") and
// the correction entries ("CorrectInfo").
#pragma once

#include <cstdint>
#include <vector>

#include "profiles/profile_data.h"

namespace halvorn::profiles {

class CMouseProfiledata : public CBasicProfiledata {
 public:
  // Merges the document's stages into the stored list: stage i of the
  // document replaces stored stage i or is appended; the stored list never
  // shrinks (and never grows past kMaxDpiStages). "DPIStages"."StageActive"
  // becomes the active stage. Without "DPIStages" nothing changes.
  std::vector<DpiStage> GetDpiStages();
  // Stores the list (its first kMaxDpiStages stages) and writes each stage.
  void SetDpiStages(const std::vector<DpiStage>& stages);
  int GetActiveDpiStage() const { return activeDpiStage_; }
  void SetActiveDpiStage(int stage);

  MouseSystemStages GetMouseSystemStages();
  void SetMouseSystemStages(const MouseSystemStages& stages);

  std::vector<CorrectInfoEntry> GetCorrectInfo();

 private:
  std::vector<DpiStage> dpiStages_;
  int activeDpiStage_ = 0;
  MouseSystemStages systemStages_;
  std::vector<CorrectInfoEntry> correctInfo_;
};

}  // namespace halvorn::profiles
