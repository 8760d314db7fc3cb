// Where the screen sampler reads the screen: the screen the program's main
// window is on. The Qt backend reads it with Qt's screen grab; tests give
// pictures of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "audio/screen_statistics.h"

namespace halvorn::audio {

struct ScreenSize {
  int width = 0;
  int height = 0;
};

struct ScreenPixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top down
};

class IScreenSource {
 public:
  virtual ~IScreenSource() = default;
  // Main thread. The screen's size in pixels; nullopt when this desktop
  // does not let the program read the screen.
  virtual std::optional<ScreenSize> Size() = 0;
  // Main thread. The pixels of region (relative to the screen's origin);
  // nullopt when they cannot be read.
  virtual std::optional<ScreenPixels> Grab(const ScreenRect& region) = 0;
};

}  // namespace halvorn::audio
