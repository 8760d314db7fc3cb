// One frame of each lighting effect for a full 170-LED device, and the
// preview frame built from it.
#include <benchmark/benchmark.h>

#include <functional>

#include "devices/lighting/device_lighting.h"
#include "platform/tick_clock.h"

namespace {

using halvorn::devices::DeviceLighting;
using halvorn::devices::kMaxLedPositions;
using halvorn::profiles::LedEffectStep;
using halvorn::profiles::LightInfoRecord;
using halvorn::profiles::LightListEntry;

// Every benchmark renders from this one record, so the effects are timed on the same input: light
// 4, speed 4, fx 1, multicolour, colour 200/100/50.
LightInfoRecord Light() {
  LightInfoRecord light;
  light.light = 4;
  light.speed = 4;
  light.fx = 1;
  light.multiColor = 1;
  light.red = 200;
  light.green = 100;
  light.blue = 50;
  return light;
}

// The clock moves 20 ms a frame, so the blinking effects flip on the way.
void RunFrames(benchmark::State& state, const std::function<void(DeviceLighting&, const LightInfoRecord&)>& frame) {
  // The clock starts at 0 and only moves when the loop advances it, so each run sees the same
  // sequence of times.
  halvorn::ScopedManualClock clock(0);
  DeviceLighting lighting;
  lighting.SetLedCount(kMaxLedPositions);
  const LightInfoRecord light = Light();
  for (auto _ : state) {
    frame(lighting, light);
    clock.Advance(20);
    // Reading the last LED's colour keeps the frame's work from being optimised away.
    benchmark::DoNotOptimize(lighting.LedColour(kMaxLedPositions - 1));
  }
}

void BM_Breathing(benchmark::State& s) { RunFrames(s, [](auto& l, auto& r) { l.RenderBreathing(r); }); }
void BM_FourColourBreathing(benchmark::State& s) {
  RunFrames(s, [](auto& l, auto& r) { l.RenderFourColourBreathing(r); });
}
void BM_Static(benchmark::State& s) { RunFrames(s, [](auto& l, auto& r) { l.RenderStatic(r); }); }
void BM_Spectrum(benchmark::State& s) { RunFrames(s, [](auto& l, auto& r) { l.RenderSpectrum(r); }); }
void BM_Blinking(benchmark::State& s) { RunFrames(s, [](auto& l, auto& r) { l.RenderBlinking(r); }); }
void BM_FourColourBlinking(benchmark::State& s) {
  RunFrames(s, [](auto& l, auto& r) { l.RenderFourColourBlinking(r); });
}
// RenderOff takes no record, so the lambda ignores the second argument.
void BM_Off(benchmark::State& s) { RunFrames(s, [](auto& l, auto&) { l.RenderOff(); }); }
BENCHMARK(BM_Breathing);
BENCHMARK(BM_FourColourBreathing);
BENCHMARK(BM_Static);
BENCHMARK(BM_Spectrum);
BENCHMARK(BM_Blinking);
BENCHMARK(BM_FourColourBlinking);
BENCHMARK(BM_Off);

// The player with one step of the given type; range(1) is the multicolour flag.
void BM_UserEffectStep(benchmark::State& state) {
  LedEffectStep step;
  step.regMode = static_cast<uint8_t>(state.range(0));
  step.brightness = 4;
  step.speed = 4;
  step.multiColor = static_cast<uint8_t>(state.range(1));
  step.red = 10;
  step.time = 500;
  // The mutable flag loads the two identical steps on the first iteration only, so later
  // iterations time RunUserEffect alone.
  RunFrames(state, [&, loaded = false](auto& l, auto& r) mutable {
    if (!loaded) l.LoadUserEffect({step, step});
    loaded = true;
    l.RunUserEffect(r);
  });
}
// Each pair is {regMode, multiColor}; type 3 is not among the cases.
BENCHMARK(BM_UserEffectStep)
    ->ArgNames({"type", "multi"})
    ->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({2, 1})->Args({4, 0})->Args({4, 1})->Args({5, 0});

// Every LED its own effect, the five types in turn.
void BM_PerLedEffects(benchmark::State& state) {
  std::vector<LightListEntry> list(kMaxLedPositions);
  for (size_t i = 0; i < list.size(); ++i) {
    // regMode and speed cycle through 0 to 4 along the list, and multiColor alternates. For
    // example, LED 7 gets mode 2, speed 2 and multicolour 1.
    list[i].regMode = static_cast<uint8_t>(i % 5);
    list[i].brightness = 4;
    list[i].speed = static_cast<uint8_t>(i % 5);
    list[i].multiColor = static_cast<uint8_t>(i % 2);
    list[i].red = 90;
    list[i].present = 1;
  }
  // The list is loaded once; every other iteration times ApplyPerLedEffects only.
  RunFrames(state, [&, loaded = false](auto& l, auto&) mutable {
    if (!loaded) l.LoadPerLedEffects(list);
    loaded = true;
    l.ApplyPerLedEffects();
  });
}
BENCHMARK(BM_PerLedEffects);

// There is no manual clock here, and the spectrum is rendered once before the loop, so only
// building the preview frame is timed.
void BM_PreviewFrame(benchmark::State& state) {
  DeviceLighting lighting;
  lighting.SetLedCount(kMaxLedPositions);
  lighting.RenderSpectrum(Light());
  for (auto _ : state) {
    auto frame = lighting.BuildColourFrame(kMaxLedPositions);
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_PreviewFrame);

}  // namespace
