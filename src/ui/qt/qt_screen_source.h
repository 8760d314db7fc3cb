// The screen sampler's source under Qt: the screen a window is on (by its
// own origin, whichever place it has on the desktop), read with Qt's screen
// grab. Platforms that cannot read the screen — Wayland without a portal,
// the offscreen platform, whose grab shows only the program's own windows —
// give no size, so the sampler sends nothing.
#pragma once

#include <functional>

#include "audio/screen_source.h"

class QWidget;

namespace dui {

class QtScreenSource : public halvorn::audio::IScreenSource {
 public:
  // window: the window whose screen is read, looked up at every pass (it
  // may be made later, or moved to another screen); null: the primary screen.
  explicit QtScreenSource(std::function<QWidget*()> window);

  std::optional<halvorn::audio::ScreenSize> Size() override;
  std::optional<halvorn::audio::ScreenPixels> Grab(const halvorn::audio::ScreenRect& region) override;

 private:
  std::function<QWidget*()> window_;
};

}  // namespace dui
