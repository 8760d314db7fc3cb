// What the preview shows: button colours for the page and the frame of the
// per-key colour stream.
#include <algorithm>

#include "devices/lighting/device_lighting.h"
#include "devices/lighting/led_record.h"

namespace halvorn::devices {

LedPreview DeviceLighting::PreviewOf(size_t position) const {
  const uint32_t record = LedColour(position);
  return {ButtonColour(record), RecordLevel(record)};
}

ColourFrame DeviceLighting::BuildColourFrame(size_t positions) const {
  ColourFrame frame;
  const size_t count = std::min(positions, kMaxLedPositions);
  // Positions the device has beyond the page's LEDs stay dark.
  const size_t lit = std::min(count, LedCount());
  for (size_t p = 0; p < lit; ++p) {
    const uint32_t record = records_[p].load(std::memory_order_relaxed);
    const uint8_t level = RecordLevel(record);
    frame.bytes[3 * p] = ScaleLevel(RecordRed(record), level);
    frame.bytes[3 * p + 1] = ScaleLevel(RecordGreen(record), level);
    frame.bytes[3 * p + 2] = ScaleLevel(RecordBlue(record), level);
  }
  frame.size = 3 * count;
  return frame;
}

}  // namespace halvorn::devices
