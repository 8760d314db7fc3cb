// From spectra to the band levels the music lighting follows: how much the
// sound changed, per band, as a running level. The main window keeps one of
// these for its life and feeds it every spectrum; every third spectrum the
// selected keyboard gets its 25 levels and the selected mouse its 9.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "audio/spectrum.h"

namespace halvorn::audio {

inline constexpr size_t kKeyboardBands = 25;
inline constexpr size_t kMouseBands = 10;
// The mouse gets bands 1-9: band 0 is not sent.
inline constexpr size_t kMouseLevelsSent = kMouseBands - 1;

using KeyboardLevels = std::array<int32_t, kKeyboardBands>;
using MouseLevels = std::array<int32_t, kMouseLevelsSent>;

// Which rows of the device slot table a spectrum updates the bands for.
enum class BandKind { kNone, kKeyboard, kMouse };

class MusicBands {
 public:
  struct Delivery {
    std::optional<KeyboardLevels> keyboard;
    std::optional<MouseLevels> mouse;
  };

  // One spectrum. The change spectrum |S - P| updates the bands once per
  // slot row of their kind (each band from the first four of its five
  // values: level = (level + sum) / 4); the levels are handed out once
  // their kind's counter passes 2.
  Delivery Update(const Spectrum& spectrum, std::span<const BandKind> rows);

  std::span<const int32_t, kKeyboardBands> KeyboardBands() const { return keyboard_; }
  std::span<const int32_t, kMouseBands> MouseBands() const { return mouse_; }

 private:
  Spectrum previous_{};
  std::array<int32_t, kKeyboardBands> keyboard_{};
  std::array<int32_t, kMouseBands> mouse_{};
  uint32_t keyboardCounter_ = 0;
  uint32_t mouseCounter_ = 0;
};

}  // namespace halvorn::audio
