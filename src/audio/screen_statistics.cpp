#include "audio/screen_statistics.h"

#include <algorithm>
#include <cmath>

namespace halvorn::audio {

ScreenSamplePlan PlanScreenSample(int width, int height) {
  ScreenSamplePlan plan;
  if (width <= 0 || height <= 0) return plan;
  const int64_t w = width;
  const int64_t h = height;
  const int64_t offsetX = 2 * (w / 10);
  const int64_t offsetY = 2 * (h / 10);
  const int64_t count = (w - 4 * (w / 10)) * (h - 4 * (h / 10));
  // A screen under 20 pixels a side would give a step of 0: one pixel at a
  // time instead.
  const int64_t step = std::max<int64_t>((w / 20) * (h / 20), 1);

  // Flat index i of the bottom-up picture is row h - 1 - i / w from the top,
  // column i % w; the screen's pixel (x - offsetX, y - offsetY) lies there.
  int64_t top = h;
  int64_t bottom = -1;
  for (int64_t index = count - 1; index >= 0; index -= step) {
    const int64_t x = index % w;
    const int64_t y = h - 1 - index / w;
    SamplePoint point;
    if (x >= offsetX && y >= offsetY) {
      point = {false, static_cast<int>(x - offsetX), static_cast<int>(y - offsetY)};
      top = std::min(top, y - offsetY);
      bottom = std::max(bottom, y - offsetY);
    }
    plan.points.push_back(point);
  }
  if (bottom >= top) {
    plan.region = {0, static_cast<int>(top), static_cast<int>(w - offsetX), static_cast<int>(bottom - top + 1)};
    for (SamplePoint& point : plan.points) {
      if (!point.black) point.y -= static_cast<int>(top);
    }
  }
  return plan;
}

ScreenStatistics ComputeScreenStatistics(const ScreenSamplePlan& plan, std::span<const uint32_t> pixels) {
  ScreenStatistics statistics{};
  const int64_t count = static_cast<int64_t>(plan.points.size());
  if (count == 0) return statistics;
  std::vector<uint32_t> colours;
  colours.reserve(plan.points.size());
  for (const SamplePoint& point : plan.points) {
    const size_t at =
        static_cast<size_t>(point.y) * static_cast<size_t>(plan.region.width) + static_cast<size_t>(point.x);
    colours.push_back(point.black || at >= pixels.size() ? 0 : pixels[at]);
  }
  for (int channel = 0; channel < 3; ++channel) {
    const int shift = 16 - 8 * channel;  // red, green, blue
    int64_t sum = 0;
    for (uint32_t colour : colours) sum += (colour >> shift) & 0xFF;
    const int64_t mean = sum / count;
    int64_t squares = 0;
    for (uint32_t colour : colours) {
      const int64_t difference = static_cast<int64_t>((colour >> shift) & 0xFF) - mean;
      squares += difference * difference;
    }
    // One sample has no spread (and no divisor).
    const int64_t variance = count > 1 ? squares / (count - 1) : 0;
    statistics[channel] = static_cast<int32_t>(mean);
    statistics[3 + channel] = static_cast<int32_t>(std::sqrt(static_cast<double>(variance)));
  }
  return statistics;
}

}  // namespace halvorn::audio
