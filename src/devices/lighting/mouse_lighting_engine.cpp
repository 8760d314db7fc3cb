// The mouse's preview effects, their start and the reactive effect's clicks.
#include "devices/lighting/mouse_lighting_engine.h"

#include <algorithm>

#include "devices/lighting/led_record.h"

namespace halvorn::devices {

using namespace mouse_lighting;
using profiles::LightInfoRecord;

namespace {

constexpr uint8_t kWheelPeriod = static_cast<uint8_t>(kWheelColours);
constexpr uint8_t kWavePeriod = static_cast<uint8_t>(kWaveLevels);
constexpr unsigned kWaveOffset = 1;      // of column 0 from the position
constexpr unsigned kWaveColumnStep = 7;  // wheel or curve entries between two columns
constexpr unsigned kRingWheelStep = 12;  // wheel entries between two columns the ring lights
constexpr uint8_t kReactiveStep = 15;    // level gained or lost per frame
constexpr uint8_t kMusicFrameTicks = 2;

Rgb FixedColour(const LightInfoRecord& light) { return {light.red, light.green, light.blue}; }
uint8_t Scale(const LightInfoRecord& light) { return BrightnessLevel(light.light); }
bool Forward(const LightInfoRecord& light) { return light.fx != 0; }

// The reactive effect's state of one LED in one word, so that a click and a
// frame never mix the phase of one with the level of the other.
constexpr uint16_t PackLed(uint8_t phase, uint8_t level) { return static_cast<uint16_t>(phase << 8 | level); }
constexpr uint8_t PhaseOf(uint16_t state) { return static_cast<uint8_t>(state >> 8); }
constexpr uint8_t LevelOf(uint16_t state) { return static_cast<uint8_t>(state); }

// Rising adds a step up to full, then falls; falling loses a step down to
// dark, then idles. A phase left by nothing the engine knows idles.
constexpr uint16_t ReactiveStep(uint16_t state) {
  const uint8_t level = LevelOf(state);
  switch (PhaseOf(state)) {
    case MouseLightingEngine::kRising: {
      const uint8_t next = static_cast<uint8_t>(std::min(255, level + kReactiveStep));
      return PackLed(next == 255 ? MouseLightingEngine::kFalling : MouseLightingEngine::kRising, next);
    }
    case MouseLightingEngine::kFalling: {
      const uint8_t next = static_cast<uint8_t>(level > kReactiveStep ? level - kReactiveStep : 0);
      return PackLed(next == 0 ? MouseLightingEngine::kIdle : MouseLightingEngine::kFalling, next);
    }
    default:
      return PackLed(MouseLightingEngine::kIdle, level);
  }
}

}  // namespace

MouseLightingEngine::MouseLightingEngine(DeviceLighting& lighting) : lighting_(lighting) {
  for (auto& state : ledState_) state.store(0, std::memory_order_relaxed);
  for (auto& wheel : ledWheel_) Store(wheel, 0);
  for (auto& byte : columnWheel_) Store(byte, 0);
  PlaceMarker(true);
  Seed(std::random_device{}());
}

void MouseLightingEngine::Seed(uint32_t seed) {
  std::lock_guard lock(clickRandomMutex_);
  clickRandom_.seed(seed);
}

void MouseLightingEngine::SetRandomSource(RandomSource source) { randomSource_ = std::move(source); }

uint32_t MouseLightingEngine::ClickRandom(uint32_t bound) {
  if (randomSource_) return randomSource_(bound) % bound;
  std::lock_guard lock(clickRandomMutex_);
  return static_cast<uint32_t>(clickRandom_() % bound);
}

uint8_t MouseLightingEngine::LedPhase(size_t led) const {
  return led < kLeds ? PhaseOf(ledState_[led].load(std::memory_order_relaxed)) : 0;
}

uint8_t MouseLightingEngine::LedLevel(size_t led) const {
  return led < kLeds ? LevelOf(ledState_[led].load(std::memory_order_relaxed)) : 0;
}

uint8_t MouseLightingEngine::ColumnLevel(size_t column) const {
  return column < kColumns ? columnLevels_.ReactionLevel(column) : 0;
}

// --- start -------------------------------------------------------------------------

void MouseLightingEngine::Start(const LightInfoRecord& light) {
  for (auto& state : ledState_) state.store(0, std::memory_order_relaxed);
  for (auto& wheel : ledWheel_) Store(wheel, 0);
  for (auto& wheel : columnWheel_) Store(wheel, 0);
  Store(position_, 0);
  Store(wheelPosition_, 0);
  columnLevels_.ClearReactionState();
  PlaceMarker(Forward(light));
}

// One marker, one place before the column the first frame lights.
void MouseLightingEngine::PlaceMarker(bool forward) {
  for (auto& entry : ring_) Store(entry, 0);
  Store(ring_[forward ? kColumns - 1 : 0], 1);
}

// --- frames --------------------------------------------------------------------------

bool MouseLightingEngine::HasFrame(int mode) { return mode >= 0 && mode < kFirstUserEffect; }

uint8_t MouseLightingEngine::FrameThreshold(int mode, int speed) {
  if (!HasFrame(mode)) return 1;
  if (mode == kMusic) return kMusicFrameTicks;
  const uint8_t ticks = SpeedUnits(static_cast<uint8_t>(std::clamp(speed, 0, 4)));
  // The slower column wave takes twice as long over each frame.
  return mode == kColumnBreathingWave ? static_cast<uint8_t>(2 * ticks) : ticks;
}

void MouseLightingEngine::Frame(const LightInfoRecord& light) {
  switch (light.selectItem) {
    case kColourWave:
      ColourWave(light);
      break;
    case kSpectrum:
      lighting_.RenderSpectrum(light);
      break;
    case kBreathing:
      lighting_.RenderBreathing(light);
      break;
    case kStatic:
      lighting_.RenderStatic(light);
      break;
    case kBlinking:
      lighting_.RenderBlinking(light);
      break;
    case kColumnBreathingWave:
    case kColumnBreathingWaveFast:
      ColumnBreathingWave(light);
      break;
    case kReactive:
      Reactive(light);
      break;
    case kFourColourBreathing:
      lighting_.RenderFourColourBreathing(light);
      break;
    case kFourColourBlinking:
      lighting_.RenderFourColourBlinking(light);
      break;
    case kOff:
      lighting_.RenderOff();
      break;
    default:
      break;  // the music frames are streamed as they come; the user-made effects play themselves
  }
}

void MouseLightingEngine::DrawColumn(size_t column, Rgb colour, uint8_t level) {
  for (uint8_t led : kColumnLeds[column]) {
    if (led != kNoLed) lighting_.SetLedColour(led, LedRecord(colour, level));
  }
}

// 0: the wheel (or the wave curve of the fixed colour) across the columns,
// seven steps apart, one step on per frame.
void MouseLightingEngine::ColourWave(const LightInfoRecord& light) {
  const bool wheel = light.multiColor != 0;
  const uint8_t period = wheel ? kWheelPeriod : kWavePeriod;
  const uint8_t position = StepPhase(Forward(light), period, Position(), 1);
  Store(position_, position);
  const uint8_t scale = Scale(light);
  for (size_t c = 0; c < kColumns; ++c) {
    const size_t k = (position + kWaveOffset + kWaveColumnStep * c) % period;
    if (wheel) {
      DrawColumn(c, WheelColour(k), scale);
    } else {
      DrawColumn(c, FixedColour(light), ScaleLevel(scale, WaveLevel(k)));
    }
  }
}

// The marker moves one column; a ring a start raced into losing its marker
// gets a new one.
void MouseLightingEngine::RotateRing(bool forward) {
  std::array<uint8_t, kColumns> ring;
  for (size_t c = 0; c < kColumns; ++c) ring[c] = Load(ring_[c]);
  if (std::none_of(ring.begin(), ring.end(), [](uint8_t entry) { return entry != 0; })) {
    ring.fill(0);
    ring[forward ? kColumns - 1 : 0] = 1;
  }
  if (forward) {
    std::rotate(ring.rbegin(), ring.rbegin() + 1, ring.rend());
  } else {
    std::rotate(ring.begin(), ring.begin() + 1, ring.end());
  }
  for (size_t c = 0; c < kColumns; ++c) Store(ring_[c], ring[c]);
}

// 5 and 9: the marker runs round the columns, lighting each fully as it
// passes; behind it the columns fade. In colour a column takes the next
// wheel colour as the marker lights it and keeps it while it fades.
void MouseLightingEngine::ColumnBreathingWave(const LightInfoRecord& light) {
  RotateRing(Forward(light));
  const bool wheel = light.multiColor != 0;
  for (size_t c = 0; c < kColumns; ++c) {
    if (Load(ring_[c]) == 0) continue;
    columnLevels_.SetReactionLevel(c, 255);
    if (!wheel) continue;
    const uint8_t w = WheelPosition();
    Store(columnWheel_[c], w);
    Store(wheelPosition_, static_cast<uint8_t>((w + kRingWheelStep) % kWheelColours));
  }
  const uint8_t scale = Scale(light);
  for (size_t c = 0; c < kColumns; ++c) {
    const uint8_t level = columnLevels_.FadeStep(c, light.selectItem);
    DrawColumn(c, wheel ? WheelColour(Load(columnWheel_[c])) : FixedColour(light), ScaleLevel(level, scale));
  }
}

// 6: each LED a click lit rises to full, then falls back to dark.
void MouseLightingEngine::Reactive(const LightInfoRecord& light) {
  const uint8_t scale = Scale(light);
  for (size_t led = 0; led < kLeds; ++led) {
    // A click between the load and the exchange wins: the step is taken
    // again from the click's state.
    uint16_t state = ledState_[led].load(std::memory_order_acquire);
    uint16_t next = ReactiveStep(state);
    while (!ledState_[led].compare_exchange_weak(state, next, std::memory_order_acq_rel, std::memory_order_acquire)) {
      next = ReactiveStep(state);
    }
    const Rgb colour = light.multiColor ? WheelColour(Load(ledWheel_[led])) : FixedColour(light);
    lighting_.SetLedColour(led, LedRecord(colour, ScaleLevel(LevelOf(next), scale)));
  }
}

// --- clicks --------------------------------------------------------------------------

void MouseLightingEngine::Click(const LightInfoRecord& light) {
  if (light.selectItem != kReactive) return;
  for (size_t led = 0; led < kLeds; ++led) {
    Store(ledWheel_[led], static_cast<uint8_t>(ClickRandom(kWheelColours)));
    ledState_[led].store(PackLed(kRising, 255), std::memory_order_release);
  }
}

}  // namespace halvorn::devices
