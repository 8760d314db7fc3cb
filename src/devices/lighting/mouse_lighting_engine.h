// The mouse's lighting engine: the window's preview of the effects the mouse
// runs itself, drawn frame by frame into the device's 16 LED records, and
// the reactive effect's answer to the clicks the mouse reports.
//
// Threads: the light thread draws frames, a synchronisation thread reports
// clicks and the main thread starts effects, all without a lock. Every byte
// that more than one of them touches is atomic; a click may land between two
// steps of a frame, and the first frame after a start may mix old and new
// state. Only clicks draw random numbers, from a generator of their own.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>

#include "devices/lighting/device_lighting.h"
#include "devices/lighting/lighting_tables.h"
#include "profiles/profile_records.h"

namespace halvorn::devices {

namespace mouse_lighting {

inline constexpr size_t kLeds = 16;
inline constexpr size_t kColumns = 7;
inline constexpr size_t kColumnPlaces = 3;
inline constexpr uint8_t kNoLed = 0xFF;

// The LEDs of each column of the waves, front to back; kNoLed is an empty place.
inline constexpr std::array<std::array<uint8_t, kColumnPlaces>, kColumns> kColumnLeds = {{
    {0, 15, 13},
    {1, kNoLed, 12},
    {2, kNoLed, 11},
    {3, kNoLed, 10},
    {4, kNoLed, 9},
    {5, kNoLed, 8},
    {6, 14, 7},
}};

constexpr bool EveryLedInOneColumnPlace() {
  std::array<int, kLeds> seen{};
  for (const auto& column : kColumnLeds) {
    for (uint8_t led : column) {
      if (led == kNoLed) continue;
      if (led >= kLeds) return false;
      ++seen[led];
    }
  }
  for (int count : seen) {
    if (count != 1) return false;
  }
  return true;
}
static_assert(EveryLedInOneColumnPlace());

}  // namespace mouse_lighting

class MouseLightingEngine {
 public:
  // The mouse's light modes (light.selectItem).
  static constexpr int kColourWave = 0;
  static constexpr int kSpectrum = 1;
  static constexpr int kBreathing = 2;
  static constexpr int kStatic = 3;
  static constexpr int kBlinking = 4;
  static constexpr int kColumnBreathingWave = 5;
  static constexpr int kReactive = 6;
  static constexpr int kFourColourBreathing = 7;
  static constexpr int kFourColourBlinking = 8;
  static constexpr int kColumnBreathingWaveFast = 9;
  static constexpr int kOff = 10;
  static constexpr int kMusic = 11;
  static constexpr int kFirstUserEffect = 12;

  // An LED's phase in the reactive effect.
  static constexpr uint8_t kIdle = 0;
  static constexpr uint8_t kRising = 1;
  static constexpr uint8_t kFalling = 2;

  // random(bound): a number 0 ... bound - 1.
  using RandomSource = std::function<uint32_t(uint32_t bound)>;

  explicit MouseLightingEngine(DeviceLighting& lighting);
  MouseLightingEngine(const MouseLightingEngine&) = delete;
  MouseLightingEngine& operator=(const MouseLightingEngine&) = delete;

  // Restarts the click generator from `seed`, so that a run can be repeated.
  void Seed(uint32_t seed);
  // Replaces the click generator (null restores it). Not while clicks are
  // reported; the source must be safe for the threads that then call it.
  void SetRandomSource(RandomSource source);

  // A new mode: every LED idle and dark in the reactive effect, the wave
  // positions at 0, the columns dark and the ring's one marker just before
  // the first column the direction reaches.
  void Start(const profiles::LightInfoRecord& light);

  // One frame of light.selectItem. The music mode and modes without a frame
  // of their own leave the records as they are.
  void Frame(const profiles::LightInfoRecord& light);

  // A click reported by the mouse: in the reactive mode every LED lights
  // fully and takes a random wheel colour; other modes ignore it.
  void Click(const profiles::LightInfoRecord& light);

  // Modes 0-11 have frames; the user-made effects (12 and above) play on
  // every tick through DeviceLighting::RunUserEffect.
  static bool HasFrame(int mode);
  // Ticks of 1/64 s between two frames of `mode` at `speed` (0-4, outside
  // clamped). The music mode draws every second tick, the user-made effects
  // on every tick.
  static uint8_t FrameThreshold(int mode, int speed);

  // --- state; 0 for an LED or column out of range
  // The colour wave's position: 0-191 in colour, 0-95 in the fixed colour.
  uint8_t Position() const { return Load(position_); }
  // The wheel colour the next column the column waves light takes.
  uint8_t WheelPosition() const { return Load(wheelPosition_); }
  uint8_t LedPhase(size_t led) const;
  uint8_t LedLevel(size_t led) const;
  uint8_t LedWheel(size_t led) const { return Get(ledWheel_, led); }
  uint8_t ColumnLevel(size_t column) const;
  uint8_t ColumnWheel(size_t column) const { return Get(columnWheel_, column); }
  bool ColumnMarked(size_t column) const { return Get(ring_, column) != 0; }

 private:
  template <size_t N>
  using Bytes = std::array<std::atomic<uint8_t>, N>;

  template <size_t N>
  static uint8_t Get(const Bytes<N>& bytes, size_t i) {
    return i < N ? bytes[i].load(std::memory_order_relaxed) : 0;
  }
  static uint8_t Load(const std::atomic<uint8_t>& byte) { return byte.load(std::memory_order_relaxed); }
  static void Store(std::atomic<uint8_t>& byte, uint8_t value) { byte.store(value, std::memory_order_relaxed); }

  uint32_t ClickRandom(uint32_t bound);

  void DrawColumn(size_t column, Rgb colour, uint8_t level);
  void PlaceMarker(bool forward);
  void RotateRing(bool forward);

  void ColourWave(const profiles::LightInfoRecord& light);
  void ColumnBreathingWave(const profiles::LightInfoRecord& light);
  void Reactive(const profiles::LightInfoRecord& light);

  DeviceLighting& lighting_;

  std::atomic<uint8_t> position_{0};
  std::atomic<uint8_t> wheelPosition_{0};
  // Phase (high byte) and level of each LED in the reactive effect.
  std::array<std::atomic<uint16_t>, mouse_lighting::kLeds> ledState_;
  Bytes<mouse_lighting::kLeds> ledWheel_;
  // The column waves' ring: a set byte marks a column the next frame lights.
  // The device's own ring runs over LED positions and longer than seven
  // places, so the columns keep a ring of their own.
  Bytes<mouse_lighting::kColumns> ring_;
  Bytes<mouse_lighting::kColumns> columnWheel_;
  // The column levels are the reaction levels 0-6 of a lighting of the
  // engine's own, so that they fade by the device's fade table.
  DeviceLighting columnLevels_;

  RandomSource randomSource_;
  std::mutex clickRandomMutex_;  // cable and receiver may both report clicks
  std::minstd_rand clickRandom_;
};

}  // namespace halvorn::devices
