/*
 * Decodes the headset's LED register writes into two colour planes, one per target, and counts
 * each accepted write.
 */
#include "sim/headset_leds.h"

#include <algorithm>

namespace halvorn::sim {

bool HeadsetLeds::Apply(std::span<const uint8_t> report) {
  constexpr size_t kValues = 4, kFirstGroup = 7;
  // The report needs at least 11 bytes: values start at byte 4, and the first group holds 7 LEDs.
  if (report.size() < kValues + kFirstGroup || report[0] != kLedReportId) return false;
  const uint8_t target = report[1], reg = report[2];
  if ((target != 0x22 && target != 0x44) || reg < 0xAA || reg > 0xAF) return false;

  Plane& plane = targets_[target == 0x44 ? 1 : 0];
  // Register 0xAE gives (4 % 3) = green, in the second group, so 6 values from bytes 4-9 land on
  // LEDs 7-12.
  const int channel = (reg - 0xAA) % 3;
  auto& values = channel == 0 ? plane.red : channel == 1 ? plane.green : plane.blue;
  const bool secondGroup = reg >= 0xAD;
  const size_t first = secondGroup ? kFirstGroup : 0;
  const size_t count = secondGroup ? kHeadsetLedCount - kFirstGroup : kFirstGroup;
  std::copy_n(report.begin() + kValues, count, values.begin() + first);
  ++reports_;
  return true;
}

}  // namespace halvorn::sim
