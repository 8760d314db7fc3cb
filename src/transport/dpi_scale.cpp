#include "transport/dpi_scale.h"

#include <algorithm>

namespace halvorn {

DpiScale DpiScale::From(const DeviceInformation& information) {
  const auto& b = information.bytes;
  DpiScale scale;
  scale.lowest = static_cast<uint32_t>(b[14] | b[15] << 8);
  scale.step = b[11];
  // Without a step there is no scale to move along: index 0 only.
  scale.highestIndex = scale.step == 0 ? 0 : b[12];
  scale.twoSegments = static_cast<uint16_t>(b[9] | b[10] << 8) == kTwoSegmentSensor;
  return scale;
}

uint32_t DpiScale::DpiOf(int index) const {
  index = std::clamp(index, 0, highestIndex);
  if (twoSegments && index > kSecondSegmentIndex) {
    return lowest + kSecondSegmentIndex * step +
           static_cast<uint32_t>(index - kSecondSegmentIndex) * kSecondSegmentStep;
  }
  return lowest + static_cast<uint32_t>(index) * step;
}

int DpiScale::IndexOf(uint32_t dpi) const {
  if (dpi <= lowest || step == 0) return 0;
  // The second segment starts where the first one's last index is.
  const uint32_t secondFrom = lowest + kSecondSegmentIndex * step;
  int64_t index = 0;
  if (twoSegments && dpi > secondFrom) {
    index = kSecondSegmentIndex + (dpi - secondFrom) / kSecondSegmentStep;
  } else {
    index = (dpi - lowest) / step;
  }
  return static_cast<int>(std::min<int64_t>(index, highestIndex));
}

}  // namespace halvorn
