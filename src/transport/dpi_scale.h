// A mouse's DPI scale, as its information block gives it: the DPI stages
// keep slider indices, and the page shows and takes DPI values. Index 0 is
// the lowest DPI and each index one step more; a sensor with the two-segment
// scale goes on in 200-DPI steps past index 48. The two directions are
// exact inverses: every index gives back itself through its DPI.
#pragma once

#include <cstdint>

#include "transport/device_commands.h"

namespace halvorn {

// The sensor model code (bytes 9-10) of the two-segment scale.
inline constexpr uint16_t kTwoSegmentSensor = 0x3325;
// Where its second segment starts, and that segment's step.
inline constexpr int kSecondSegmentIndex = 48;
inline constexpr uint32_t kSecondSegmentStep = 200;

struct DpiScale {
  uint32_t lowest = 0;   // the DPI of index 0 (bytes 14-15)
  uint32_t step = 0;     // DPI per index (byte 11)
  int highestIndex = 0;  // byte 12; 0 without a step
  bool twoSegments = false;

  static DpiScale From(const DeviceInformation& information);

  // The DPI of an index, which is held to 0 .. highestIndex.
  uint32_t DpiOf(int index) const;
  // The highest index whose DPI is not above dpi: a DPI between two steps
  // goes down to the lower, one below the lowest gives 0, one above the
  // highest gives the highest index.
  int IndexOf(uint32_t dpi) const;
  uint32_t HighestDpi() const { return DpiOf(highestIndex); }
};

}  // namespace halvorn
