// The headset's profile record: the shared record plus its audio settings
// ("SystemSetStages") and equalizers: the fixed presets' rows
// ("EQHzValueInfo") and the user equalizers' names and rows
// ("CustomEQNameInfo", "CustomEQHzValueInfo").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "profiles/profile_data.h"

namespace halvorn::profiles {

// The equalizer type whose values are a user equalizer's, not a preset row.
inline constexpr int kUserEqualizerType = 13;

class CVo6533Profiledata : public CBasicProfiledata {
 public:
  SystemSetStagesRecord GetSystemSetStages();
  void SetSystemSetStages(const SystemSetStagesRecord& stages);

  // Equalizer type t reads row t of "EQHzValueInfo" for t = 1 to 12, row 1
  // for 0 and any other value; the user type (13) has no row: an empty list,
  // and setting it writes nothing. A missing row is written as ten zero bands
  // and read as zeros.
  std::vector<int32_t> GetEqValues(int type);
  // Writes the first ten values (fewer when fewer are given).
  void SetEqValues(int type, const std::vector<int32_t>& values);

  // Names are UTF-8; a name that is not is stored with U+FFFD in place of
  // each bad byte. An empty list stores an empty array.
  std::vector<std::string> GetCustomEqNames();
  void SetCustomEqNames(const std::vector<std::string>& names);
  // Row `index` of "CustomEQHzValueInfo", as GetEqValues does it. An index
  // outside 0 .. kMaxUserEqualizers - 1 reads as an empty list and is never
  // written.
  std::vector<int32_t> GetCustomEqValues(int index);
  void SetCustomEqValues(int index, const std::vector<int32_t>& values);
  // Removes the row, so that the rows stay in step with the names after a
  // user equalizer is deleted. False when there was no such row.
  bool RemoveCustomEqValues(int index);

 private:
  SystemSetStagesRecord systemSetStages_;
};

}  // namespace halvorn::profiles
