// The tables the lighting effects share. The colour wheel and the breathing
// curve are built by formula at compile time; the others are plain data.
// Every lookup goes through a function that clamps its index, because the
// indexes come from profiles and devices.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace halvorn::devices {

struct Rgb {
  uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
};

inline constexpr size_t kWheelColours = 192;     // distinct colours on the wheel
inline constexpr size_t kWheelEntries = 256;     // the first 64 repeat, so any byte is an index
inline constexpr size_t kBreathingLevels = 128;  // one rise and fall
inline constexpr size_t kWaveLevels = 96;
inline constexpr size_t kPaletteColours = 4;
inline constexpr size_t kSpeedSteps = 5;  // brightness and speed both run 0-4

// Level 0-255 for brightness 0-4.
inline constexpr std::array<uint8_t, kSpeedSteps> kBrightnessScale = {0, 80, 135, 195, 255};
// Blink period for speed 0-4 in units of 200 ms; also the pass counts of
// the user-made effect player and the per-LED effects.
inline constexpr std::array<uint8_t, kSpeedSteps> kSpeedUnits = {8, 6, 4, 2, 1};
inline constexpr uint32_t kBlinkUnitMs = 200;

inline constexpr std::array<Rgb, kPaletteColours> kFourColourPalette = {
    Rgb{0, 255, 180}, Rgb{0, 255, 0}, Rgb{255, 255, 255}, Rgb{255, 0, 0}};

namespace detail {

// 1 at the start of a sixth of the wheel, 255 at its end.
constexpr uint8_t WheelRamp(size_t k) { return static_cast<uint8_t>(1 + (254 * k + 15) / 31); }

constexpr std::array<Rgb, kWheelEntries> MakeColourWheel() {
  std::array<Rgb, kWheelEntries> wheel{};
  for (size_t i = 0; i < kWheelColours; ++i) {
    const uint8_t up = WheelRamp(i % 32);
    const uint8_t down = static_cast<uint8_t>(255 - up);
    switch (i / 32) {
      case 0: wheel[i] = {255, up, 0}; break;     // red -> yellow
      case 1: wheel[i] = {down, 255, 0}; break;   // yellow -> green
      case 2: wheel[i] = {0, 255, up}; break;     // green -> cyan
      case 3: wheel[i] = {0, down, 255}; break;   // cyan -> blue
      case 4: wheel[i] = {up, 0, 255}; break;     // blue -> magenta
      default: wheel[i] = {255, 0, down}; break;  // magenta -> red
    }
  }
  for (size_t i = kWheelColours; i < kWheelEntries; ++i) wheel[i] = wheel[i - kWheelColours];
  return wheel;
}

// 0-10 one by one, then 53 steps (8 of 2, 8 of 3, 9 each of 4, 5 and 6,
// 10 of 7) up to 255, held for one more entry and mirrored back to 0.
constexpr std::array<uint8_t, kBreathingLevels> MakeBreathingCurve() {
  constexpr std::array<std::pair<int, int>, 6> runs = {
      std::pair{2, 8}, std::pair{3, 8}, std::pair{4, 9}, std::pair{5, 9}, std::pair{6, 9}, std::pair{7, 10}};
  std::array<uint8_t, kBreathingLevels> curve{};
  size_t i = 0;
  for (; i <= 10; ++i) curve[i] = static_cast<uint8_t>(i);
  int level = 10;
  for (auto [step, count] : runs) {
    for (int n = 0; n < count; ++n) {
      level += step;
      curve[i++] = static_cast<uint8_t>(level);
    }
  }
  for (size_t j = 0; j < kBreathingLevels / 2; ++j) curve[kBreathingLevels - 1 - j] = curve[j];
  return curve;
}

}  // namespace detail

inline constexpr std::array<Rgb, kWheelEntries> kColourWheel = detail::MakeColourWheel();
inline constexpr std::array<uint8_t, kBreathingLevels> kBreathingCurve = detail::MakeBreathingCurve();
static_assert(kBreathingCurve[63] == 255 && kBreathingCurve[64] == 255 && kBreathingCurve[127] == 0);

inline constexpr std::array<uint8_t, kWaveLevels> kWaveCurve = [] {
  constexpr std::array<uint8_t, kWaveLevels / 2> rise = {
      22,  24,  27,  30,  33,  36,  39,  42,  45,  49,  53,  57,  61,  65,  69,  73,
      77,  81,  85,  89,  94,  99,  104, 109, 114, 119, 124, 129, 134, 140, 146, 152,
      158, 164, 170, 176, 182, 188, 194, 200, 206, 213, 220, 227, 234, 241, 248, 255};
  std::array<uint8_t, kWaveLevels> curve{};
  for (size_t i = 0; i < rise.size(); ++i) {
    curve[i] = rise[i];
    curve[kWaveLevels - 1 - i] = rise[i];
  }
  return curve;
}();

// Clamped lookups.
constexpr uint8_t BrightnessLevel(uint8_t brightness) {
  return kBrightnessScale[std::min<size_t>(brightness, kSpeedSteps - 1)];
}
constexpr uint8_t SpeedUnits(uint8_t speed) { return kSpeedUnits[std::min<size_t>(speed, kSpeedSteps - 1)]; }
constexpr uint32_t BlinkPeriodMs(uint8_t speed) { return SpeedUnits(speed) * kBlinkUnitMs; }
constexpr Rgb WheelColour(size_t index) { return kColourWheel[std::min(index, kWheelEntries - 1)]; }
constexpr uint8_t BreathingLevel(size_t phase) { return kBreathingCurve[std::min(phase, kBreathingLevels - 1)]; }
constexpr uint8_t WaveLevel(size_t index) { return kWaveCurve[std::min(index, kWaveLevels - 1)]; }
constexpr Rgb PaletteColour(size_t index) { return kFourColourPalette[std::min(index, kPaletteColours - 1)]; }

// The next phase of a cycle of `period` phases: forward by `step` (0 once
// the period is reached) with direction set, backward (period - step once
// it would fall below 0) with direction clear. A phase left out of range by
// another effect's longer cycle starts the cycle again.
constexpr uint8_t StepPhase(bool direction, uint8_t period, uint8_t phase, uint8_t step) {
  if (direction) {
    const int next = phase + step;
    return next >= period ? 0 : static_cast<uint8_t>(next);
  }
  const int next = phase - step;
  if (next < 0 || next >= period) return static_cast<uint8_t>(std::max(0, period - step));
  return static_cast<uint8_t>(next);
}

}  // namespace halvorn::devices
