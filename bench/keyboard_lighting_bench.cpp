// One frame of each keyboard effect over all 170 LED records, and the key
// reactions of the spreading glow (25) and the diagonal ripple (8).
#include <benchmark/benchmark.h>

#include <array>

#include "devices/lighting/device_lighting.h"
#include "devices/lighting/keyboard_lighting_engine.h"
#include "devices/lighting_test_support.h"
#include "platform/tick_clock.h"

namespace {

using halvorn::devices::DeviceLighting;
using halvorn::devices::KeyboardLightingEngine;
using halvorn::devices::kMaxLedPositions;
using halvorn::profiles::LightInfoRecord;

// Full brightness and speed, forward, in colour: the effects draw their
// wheel colours and random colours where they have them.
LightInfoRecord Light(int effect) {
  LightInfoRecord light = halvorn::devices::testing::Light(4, 4, 1, 1, {200, 100, 50});
  light.selectItem = static_cast<uint8_t>(effect);
  light.zzccLedMode = 2;
  return light;
}

// The reactive effects get a key press every 16 frames, so that their
// fronts and glows stay on the keyboard; the clock moves 20 ms a frame, so
// the blinking effects flip on the way.
void BM_Frame(benchmark::State& state) {
  const int effect = static_cast<int>(state.range(0));
  halvorn::ScopedManualClock clock(0);
  DeviceLighting lighting;
  lighting.SetLedCount(kMaxLedPositions);
  KeyboardLightingEngine engine(lighting);
  engine.Seed(1);
  const LightInfoRecord light = Light(effect);
  engine.Start(light, true);
  const std::array<int32_t, 6> statistics = {30, 140, 220, 4, 4, 4};
  unsigned frame = 0;
  for (auto _ : state) {
    if (++frame % 16 == 0) engine.KeyEvent(static_cast<int>(frame / 16 % 126), KeyboardLightingEngine::kKeyPress, light);
    engine.Frame(light, statistics);
    clock.Advance(20);
    benchmark::DoNotOptimize(lighting.LedColour(kMaxLedPositions - 1));
  }
}
BENCHMARK(BM_Frame)->ArgName("effect")->DenseRange(1, 30);

// One frame of the music effect (29) in each of its seven styles, the
// levels swinging between quiet and loud bands as music does; the beats
// of the ripple style come with every third frame's levels, as they do.
void BM_MusicFrame(benchmark::State& state) {
  halvorn::ScopedManualClock clock(0);
  DeviceLighting lighting;
  lighting.SetLedCount(kMaxLedPositions);
  KeyboardLightingEngine engine(lighting);
  const LightInfoRecord light = Light(29);
  engine.Start(light, true);
  halvorn::profiles::AudioLightInfoRecord music;
  music.audioMode = static_cast<uint8_t>(state.range(0));
  music.fgRed = 250;
  music.bkBlue = 40;
  music.sevenColorFlags = 1;
  std::array<int32_t, KeyboardLightingEngine::kMusicBands> levels;
  unsigned frame = 0;
  for (auto _ : state) {
    ++frame;
    for (size_t b = 0; b < levels.size(); ++b) levels[b] = static_cast<int32_t>((frame * 37 + b * 101) % 2400);
    if (frame % 3 == 0) engine.MusicBeat(levels);
    engine.MusicFrame(light, music, levels);
    benchmark::DoNotOptimize(lighting.LedColour(kMaxLedPositions - 1));
  }
}
BENCHMARK(BM_MusicFrame)->ArgName("style")->DenseRange(0, 6);

void BM_PressAndRelease(benchmark::State& state) {
  const LightInfoRecord light = Light(static_cast<int>(state.range(0)));
  DeviceLighting lighting;
  lighting.SetLedCount(kMaxLedPositions);
  KeyboardLightingEngine engine(lighting);
  engine.Start(light, true);
  for (auto _ : state) {
    engine.KeyEvent(64, KeyboardLightingEngine::kKeyPress, light);
    engine.KeyEvent(64, KeyboardLightingEngine::kKeyRelease, light);
    benchmark::DoNotOptimize(lighting.ReactionLevel(64));
  }
}
BENCHMARK(BM_PressAndRelease)->ArgName("effect")->Arg(25)->Arg(8);

}  // namespace
