// The colours of the screen as six numbers: the mean and the spread of the
// red, green and blue of about 144 pixels spread over it.
//
// The pixels are those the lighting has always looked at: the screen, less
// its right and bottom fifth, is placed at a fifth of the width and height
// into a picture of the screen's size (black elsewhere), and that picture's
// rows, bottom row first, are read as one flat array from index
// (W - 4[W/10]) x (H - 4[H/10]) - 1 down to 0 in steps of [W/20] x [H/20].
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace halvorn::audio {

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Where one sample comes from: a pixel of the grabbed region, or the black
// around the placed screen.
struct SamplePoint {
  bool black = true;
  int x = 0;  // in the region
  int y = 0;
};

struct ScreenSamplePlan {
  ScreenRect region;  // what to grab, relative to the screen's origin
  std::vector<SamplePoint> points;
};

// The plan for a screen of width x height pixels; no points for an empty
// screen.
ScreenSamplePlan PlanScreenSample(int width, int height);

// Mean red, green, blue, then spread red, green, blue.
using ScreenStatistics = std::array<int32_t, 6>;

// pixels: the region's pixels as 0x00RRGGBB, rows top down.
ScreenStatistics ComputeScreenStatistics(const ScreenSamplePlan& plan, std::span<const uint32_t> pixels);

}  // namespace halvorn::audio
