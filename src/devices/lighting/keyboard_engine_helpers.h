// Small helpers the keyboard engine's effect files share.
#pragma once

#include <cstdint>

#include "devices/lighting/keyboard_lighting_tables.h"
#include "devices/lighting/lighting_tables.h"
#include "profiles/profile_records.h"

namespace halvorn::devices::keyboard_lighting {

// The record at a place of the column grid; kEmptyPlace outside it.
inline uint8_t RecordAt(int column, int row) {
  if (column < 0 || row < 0 || column >= static_cast<int>(kColumns) || row >= static_cast<int>(kRows)) {
    return kEmptyPlace;
  }
  return kColumnGrid[static_cast<size_t>(column)][static_cast<size_t>(row)];
}

inline Rgb FixedColour(const profiles::LightInfoRecord& light) { return {light.red, light.green, light.blue}; }
inline uint8_t Scale(const profiles::LightInfoRecord& light) { return BrightnessLevel(light.light); }
inline bool Forward(const profiles::LightInfoRecord& light) { return light.fx != 0; }

// `value` moved on by `step`, 0 once it reaches `period`.
inline uint8_t Advance(unsigned value, unsigned step, unsigned period) {
  const unsigned next = value + step;
  return static_cast<uint8_t>(next >= period ? 0 : next);
}

}  // namespace halvorn::devices::keyboard_lighting
