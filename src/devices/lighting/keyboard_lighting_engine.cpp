// The keyboard's built-in effects, their start and the key reactions.
#include "devices/lighting/keyboard_lighting_engine.h"

#include <algorithm>

#include "devices/lighting/keyboard_engine_helpers.h"

namespace halvorn::devices {

using namespace keyboard_lighting;
using profiles::LightInfoRecord;

namespace {

constexpr uint8_t kWheelPeriod = static_cast<uint8_t>(kWheelColours);
constexpr uint8_t kBreathingPeriod = static_cast<uint8_t>(kBreathingLevels);
constexpr uint8_t kPulsePeriod = 128;  // the column pulse plays the curve's first 128 steps
constexpr uint8_t kScanPeriod = static_cast<uint8_t>(kScanSteps);
constexpr uint8_t kTrailEnd = 170;
constexpr uint8_t kTrailLevel = 254;

// Where the fountain and the bouncing fronts start over.
constexpr size_t kFountainColumn = 9;
constexpr size_t kFirstCornerColumn = 1;
constexpr size_t kLastCornerColumn = 22;
constexpr uint8_t kTopRow = 0x01;
constexpr uint8_t kBelowGrid = 0x40;  // row 6: moves with the fronts but lights nothing

// The intro's stages and the records it watches.
enum IntroStage : uint8_t { kIntroGroupsStage, kIntroPairsStage, kIntroWaveStart, kIntroWave, kIntroWaveEnd };
constexpr uint8_t kIntroPairSteps = 31;
constexpr size_t kIntroPairsLast = 72;  // the pairs are over once it has faded out
constexpr size_t kIntroWaveKey = 52;
constexpr size_t kIntroWaveCorner = 105;

// The neighbour rings of a place in the column grid, as the spread of
// effect 25 raises them on a press and lowers them on a release.
enum Ring : uint8_t { kNear, kMid, kFar };
struct Neighbour {
  int column, row;
  Ring ring;
};
constexpr std::array<Neighbour, 12> kNeighbours = {{
    {0, -1, kNear}, {0, 1, kNear},  {-1, 0, kNear}, {1, 0, kNear}, {-1, -1, kMid}, {-1, 1, kMid},
    {1, -1, kMid},  {1, 1, kMid},   {0, -2, kMid},  {0, 2, kMid},  {-2, 0, kFar},  {2, 0, kFar},
}};
constexpr std::array<uint8_t, 3> kPressRaise = {150, 90, 60};
constexpr std::array<uint8_t, 3> kReleaseDrop = {15, 90, 90};

uint8_t PulseLevel(size_t step) { return kPulseCurve[std::min(step, kPulseSteps - 1)]; }

uint8_t SaturatingAdd(uint8_t level, uint8_t add) { return static_cast<uint8_t>(std::min(255, level + add)); }
uint8_t SaturatingSub(uint8_t level, uint8_t sub) { return static_cast<uint8_t>(level > sub ? level - sub : 0); }

}  // namespace

KeyboardLightingEngine::KeyboardLightingEngine(DeviceLighting& lighting) : lighting_(lighting) {
  for (Bytes* bytes : {&colourIndex_, &keyState_, &held_, &secondPhase_}) {
    for (auto& byte : *bytes) Store(byte, 0);
  }
  for (auto& front : fronts_) {
    for (auto& byte : front) Store(byte, 0);
  }
  Seed(std::random_device{}());
}

void KeyboardLightingEngine::Seed(uint32_t seed) {
  frameRandom_.seed(seed);
  std::lock_guard lock(keyRandomMutex_);
  keyRandom_.seed(seed ^ 0x5bd1e995u);
}

void KeyboardLightingEngine::SetRandomSource(RandomSource source) { randomSource_ = std::move(source); }

uint32_t KeyboardLightingEngine::FrameRandom(uint32_t bound) {
  if (randomSource_) return randomSource_(bound) % bound;
  return static_cast<uint32_t>(frameRandom_() % bound);
}

uint32_t KeyboardLightingEngine::KeyRandom(uint32_t bound) {
  if (randomSource_) return randomSource_(bound) % bound;
  std::lock_guard lock(keyRandomMutex_);
  return static_cast<uint32_t>(keyRandom_() % bound);
}

uint8_t KeyboardLightingEngine::Front(size_t front, size_t column) const {
  return front < kFronts && column < kColumns ? Load(fronts_[front][column]) : 0;
}

// --- effect start ----------------------------------------------------------------

void KeyboardLightingEngine::Start(const LightInfoRecord& light, bool fromLoad) {
  Reset();
  switch (light.selectItem) {
    case 13: SeedFronts(kFountainColumn, kBelowGrid); break;
    case 15: PhaseSeed(); break;
    case 16: SeedFronts(kFirstCornerColumn, kTopRow); break;
    case 20: break;  // the device shows the custom colours
    case 22: SecondPhaseSeed(); break;
    default: ColourIndexPattern(); break;
  }
  if (!fromLoad) return;
  Store(position_, 0);
  if (light.selectItem == 24) {
    for (auto& index : colourIndex_) Store(index, 0);
  }
}

void KeyboardLightingEngine::Reset() {
  Store(position_, 0);
  Store(stepCounter_, 0);
  // Held flags and second phases too: a key whose release was lost, or a
  // phase left from an earlier pulse wave, must not outlive the effect.
  for (Bytes* bytes : {&colourIndex_, &keyState_, &held_, &secondPhase_}) {
    for (auto& byte : *bytes) Store(byte, 0);
  }
  lighting_.ClearReactionState();
  for (auto& front : fronts_) {
    for (auto& byte : front) Store(byte, 0);
  }
  peakFlags_.store(~0u, std::memory_order_relaxed);
}

// Spreads the records round the wheel: 33, 66, 99, 132, 165, 6, 39, ...
void KeyboardLightingEngine::ColourIndexPattern() {
  unsigned s = 0;
  for (auto& index : colourIndex_) {
    s = s < 160 ? s + 33 : s - 159;
    Store(index, static_cast<uint8_t>(s));
  }
}

void KeyboardLightingEngine::PhaseSeed() {
  for (size_t c = 0; c < kColumns; ++c) {
    for (size_t r = 0; r < kRows; ++r) {
      const uint8_t record = kColumnGrid[c][r];
      if (record >= kDrawnRecords) continue;
      lighting_.SetReactionLevel(record, kPhaseTable[c][r]);
      Store(colourIndex_[record], static_cast<uint8_t>(6 * c));
    }
  }
}

// The second grid read in groups of 7 bytes; each group starts its phases
// 8 steps further back and each byte 35 steps behind the one before.
void KeyboardLightingEngine::SecondPhaseSeed() {
  constexpr size_t kGroup = 7;
  for (size_t g = 0; g < kSecondGridBytes / kGroup; ++g) {
    int a = 192 - 8 * static_cast<int>(g);
    for (size_t k = 0; k < kGroup; ++k) {
      a -= 35;
      if (a < 0) a += 193;
      const uint8_t record = kSecondColumnGrid[kGroup * g + k];
      if (record == kEmptyPlace) continue;
      Store(secondPhase_[record], static_cast<uint8_t>(a));
      Store(colourIndex_[record], static_cast<uint8_t>(kGroup * g));
    }
  }
}

void KeyboardLightingEngine::SeedFronts(size_t column, uint8_t bit) {
  for (auto& front : fronts_) front[column].fetch_or(bit, std::memory_order_relaxed);
}

// --- frames ---------------------------------------------------------------------

bool KeyboardLightingEngine::HasFrame(int effect) { return (effect >= 1 && effect <= 18) || (effect >= 20 && effect <= 30); }

uint8_t KeyboardLightingEngine::FrameThreshold(int effect, int speed) {
  if (effect == 29) return 2;
  const size_t s = static_cast<size_t>(std::clamp(speed, 0, 4));
  for (const FrameThresholdRow& row : kFrameThresholds) {
    if (row.effect == effect) return row.ticks[s];
  }
  return kFrameThresholds.back().ticks[s];
}

void KeyboardLightingEngine::Frame(const LightInfoRecord& light, std::span<const int32_t> screenStatistics) {
  switch (light.selectItem) {
    case 1: ColumnWave(light); break;
    case 2: ColumnPulseWave(light); break;
    case 3: OrderWave(light); break;
    case 4: lighting_.RenderSpectrum(light); break;
    case 5: ColumnBreathing(light); break;
    case 6: Static(light); break;
    case 7: case 25: KeyGlow(light); break;
    case 8: Ripple(light, true); break;
    case 9: Ripple(light, false); break;
    case 10: Sparkle(light); break;
    case 11: RainbowDrift(light); break;
    case 12: RowWave(light); break;
    case 13: Fountain(light); break;
    case 14: Intro(light); break;
    case 15: PhaseWave(light); break;
    case 16: BouncingFronts(light); break;
    case 17: PresetColour(light); break;
    case 18: AreaRainbow(light); break;
    case 20: CustomColours(light); break;
    case 21: Trail(light); break;
    case 22: PulseWave(light); break;
    case 23: lighting_.RenderBlinking(light); break;
    case 24: Scan(light); break;
    case 26: lighting_.RenderFourColourBreathing(light); break;
    case 27: lighting_.RenderFourColourBlinking(light); break;
    case 28: lighting_.RenderOff(); break;
    case 30: ScreenColour(light, screenStatistics); break;
    default: break;  // the music effects and the user-made effects draw themselves
  }
}

Rgb KeyboardLightingEngine::ColourOf(size_t record, const LightInfoRecord& light) const {
  return light.multiColor ? WheelColour(Load(colourIndex_[record])) : FixedColour(light);
}

void KeyboardLightingEngine::DrawColumn(size_t column, Rgb colour, uint8_t level) {
  for (uint8_t record : kColumnGrid[column]) {
    if (record != kEmptyPlace) Draw(record, colour, level);
  }
}

void KeyboardLightingEngine::DrawReactive(size_t record, const LightInfoRecord& light, uint8_t scale) {
  Draw(record, ColourOf(record, light), ScaleLevel(lighting_.ReactionLevel(record), scale));
}

void KeyboardLightingEngine::FadeAndDraw(size_t record, const LightInfoRecord& light, uint8_t scale) {
  lighting_.FadeStep(record, light.selectItem);
  DrawReactive(record, light, scale);
}

void KeyboardLightingEngine::LightUp(size_t record, bool multiColour) {
  lighting_.SetReactionLevel(record, 255);
  if (multiColour) Store(colourIndex_[record], static_cast<uint8_t>(FrameRandom(kWheelColours)));
}

template <typename F>
void KeyboardLightingEngine::ForKeyOrder(F&& f) {
  for (size_t i = 0; i < kKeyOrderRecords; ++i) f(static_cast<size_t>(kKeyOrder[i]));
}

template <typename DrawTarget>
void KeyboardLightingEngine::Wave(const LightInfoRecord& light, size_t targets, const WaveSteps& steps,
                                  DrawTarget draw) {
  const bool wheel = light.multiColor != 0;
  const unsigned period = wheel ? kWheelColours : static_cast<unsigned>(steps.curve.size());
  const unsigned step = wheel ? steps.wheelStep : steps.curveStep;
  const uint8_t position = StepPhase(Forward(light), static_cast<uint8_t>(period), Position(), 1);
  Store(position_, position);
  const uint8_t scale = Scale(light);
  unsigned k = (position + steps.offset) % period;
  for (size_t i = 0; i < targets; ++i, k = k + step >= period ? k + step - period : k + step) {
    if (wheel) {
      draw(i, WheelColour(k), scale);
    } else {
      draw(i, FixedColour(light), ScaleLevel(steps.curve[k], scale));
    }
  }
}

// 1: the wheel (or the wave curve) across the columns, seven steps apart.
void KeyboardLightingEngine::ColumnWave(const LightInfoRecord& light) {
  Wave(light, kColumns, {1, 7, kWaveCurve, 7}, [&](size_t c, Rgb colour, uint8_t level) { DrawColumn(c, colour, level); });
}

// 2: the wheel in small steps, or the first two thirds of the pulse curve,
// across the columns.
void KeyboardLightingEngine::ColumnPulseWave(const LightInfoRecord& light) {
  Wave(light, kColumns, {0, 2, std::span(kPulseCurve).first(kPulsePeriod), 7},
       [&](size_t c, Rgb colour, uint8_t level) { DrawColumn(c, colour, level); });
}

// 3: the wheel (or the wave curve) along the key order.
void KeyboardLightingEngine::OrderWave(const LightInfoRecord& light) {
  Wave(light, kKeyOrderRecords, {0, 5, kWaveCurve, 5},
       [&](size_t i, Rgb colour, uint8_t level) { Draw(kKeyOrder[i], colour, level); });
}

// 5: every column breathes together, each in its own wheel colour.
void KeyboardLightingEngine::ColumnBreathing(const LightInfoRecord& light) {
  const uint8_t position = Advance(Position(), 1, kBreathingPeriod);
  Store(position_, position);
  const uint8_t level = ScaleLevel(BreathingLevel(position), Scale(light));
  for (size_t c = 0; c < kColumns; ++c) DrawColumn(c, light.multiColor ? WheelColour(7 * c) : FixedColour(light), level);
}

// 6: the area rows in steps of the wheel, or the fixed colour everywhere.
void KeyboardLightingEngine::Static(const LightInfoRecord& light) {
  const uint8_t scale = Scale(light);
  if (!light.multiColor) {
    for (size_t record = 0; record < kRecords; ++record) Draw(record, FixedColour(light), scale);
    return;
  }
  for (size_t i = 0; i < kAreaRows; ++i) {
    const Rgb colour = WheelColour(138 - 12 * i);
    for (uint8_t record : kAreaTable[i]) {
      if (record < kDrawnRecords && kInKeyOrder[record]) Draw(record, colour, scale);
    }
  }
}

// 7 and 25: held keys glow up, released ones fade.
void KeyboardLightingEngine::KeyGlow(const LightInfoRecord& light) {
  const uint8_t scale = Scale(light);
  for (size_t record = 0; record < kDrawnRecords; ++record) {
    const uint8_t state = Load(keyState_[record]);
    const uint8_t level = lighting_.ReactionLevel(record);
    if (state == 1) lighting_.SetReactionLevel(record, SaturatingAdd(level, 15));
    if (state == 2) lighting_.SetReactionLevel(record, SaturatingSub(level, 5));
    DrawReactive(record, light, scale);
  }
}

// 8 and 9: the fronts a press started run diagonally (8, turning the
// colours on the way) or along the rows (9).
void KeyboardLightingEngine::Ripple(const LightInfoRecord& light, bool diagonal) {
  const uint8_t scale = Scale(light);
  ApplyFronts(light.multiColor != 0);
  if (diagonal) {
    MoveFrontsDiagonally();
  } else {
    MoveFrontsAlongRows();
  }
  for (size_t record = 0; record < kDrawnRecords; ++record) {
    lighting_.FadeStep(record, light.selectItem);
    if (diagonal) Store(colourIndex_[record], Advance(Load(colourIndex_[record]), 7, kWheelColours));
    DrawReactive(record, light, scale);
  }
}

// 10: six random keys light up each frame and fade.
void KeyboardLightingEngine::Sparkle(const LightInfoRecord& light) {
  for (int i = 0; i < 6; ++i) {
    const uint8_t record = kSparkleMap[kSparkleOrder[FrameRandom(kSparkleEntries)]];
    if (record == kNoRecord) continue;
    Store(colourIndex_[record], static_cast<uint8_t>(FrameRandom(kWheelColours)));
    lighting_.SetReactionLevel(record, 255);
  }
  const uint8_t scale = Scale(light);
  for (size_t record = 0; record < kRecords; ++record) {
    lighting_.FadeStep(record, 10);
    DrawReactive(record, light, scale);
  }
}

// 11: every key moves on round the wheel from its own colour.
void KeyboardLightingEngine::RainbowDrift(const LightInfoRecord& light) {
  const uint8_t scale = Scale(light);
  for (size_t record = 0; record < kRecords; ++record) {
    const uint8_t index = Advance(Load(colourIndex_[record]), 1, kWheelColours);
    Store(colourIndex_[record], index);
    if (record < kDrawnRecords) Draw(record, WheelColour(index), scale);
  }
}

// 12: the wheel down the rows, a quarter turn apart.
void KeyboardLightingEngine::RowWave(const LightInfoRecord& light) {
  const uint8_t scale = Scale(light);
  const uint8_t position = StepPhase(Forward(light), kWheelPeriod, Position(), 1);
  Store(position_, position);
  unsigned w = (position + 1u) % kWheelColours;
  for (size_t r = 0; r < kRows; ++r, w = (w + 24) % kWheelColours) {
    for (size_t c = 0; c < kColumns; ++c) {
      const uint8_t record = kColumnGrid[c][r];
      if (record != kEmptyPlace) Draw(record, WheelColour(w), scale);
    }
  }
}

// 13: fronts rise from below the middle column and fall back from the top,
// moving every second frame.
void KeyboardLightingEngine::Fountain(const LightInfoRecord& light) {
  const uint8_t column = FrontsOr(kFountainColumn);
  if (column == kTopRow) SeedFronts(kFountainColumn, kTopRow);
  if (column == kBelowGrid) SeedFronts(kFountainColumn, kBelowGrid);
  uint8_t counter = StepCounter();
  if (counter > 1) {
    counter = 0;
    ApplyFronts(light.multiColor != 0);
    MoveFrontsDiagonally();
  }
  Store(stepCounter_, static_cast<uint8_t>(counter + 1));
  const uint8_t scale = Scale(light);
  for (size_t record = 0; record < kDrawnRecords; ++record) FadeAndDraw(record, light, scale);
}

// 14: groups light up one by one, then pairs, then a ripple from the
// middle; each stage waits for the one before to fade where it must.
void KeyboardLightingEngine::Intro(const LightInfoRecord& light) {
  const bool multiColour = light.multiColor != 0;
  uint8_t stage = StepCounter();
  uint8_t position = Position();
  switch (stage) {
    case kIntroGroupsStage:
      if (position >= kIntroGroups) position = 0;  // left by another effect
      for (uint8_t record : kIntroGroupTable[position]) {
        if (record != kEmptyPlace) LightUp(record, multiColour);
      }
      if (++position >= kIntroGroups) {
        position = 0;
        stage = kIntroPairsStage;
      }
      break;
    case kIntroPairsStage:
      if (position < kIntroPairSteps) {
        for (uint8_t record : kIntroPairTable[position % kIntroPairs]) LightUp(record, multiColour);
        ++position;
      } else if (lighting_.ReactionLevel(kIntroPairsLast) == 0) {
        stage = kIntroWaveStart;
        position = 0;
      }
      break;
    case kIntroWaveStart:
      FrontsAtKey(kIntroWaveKey);
      stage = kIntroWave;
      break;
    case kIntroWave:
      ApplyFronts(multiColour);
      MoveFrontsDiagonally();
      if (lighting_.ReactionLevel(kIntroWaveCorner) != 0) stage = kIntroWaveEnd;
      break;
    case kIntroWaveEnd:
      if (lighting_.ReactionLevel(kIntroWaveCorner) == 0) {
        stage = kIntroGroupsStage;
        position = 0;
      }
      break;
    default:  // a counter left by another effect
      stage = kIntroGroupsStage;
      position = 0;
      break;
  }
  Store(stepCounter_, stage);
  Store(position_, position);
  const uint8_t scale = Scale(light);
  for (size_t record = 0; record < kDrawnRecords; ++record) FadeAndDraw(record, light, scale);
}

// 15: every key pulses on its own phase (kept as its reaction level) and
// takes a new colour as each pulse begins.
void KeyboardLightingEngine::PhaseWave(const LightInfoRecord& light) {
  const uint8_t scale = Scale(light);
  ForKeyOrder([&](size_t record) {
    lighting_.SetReactionLevel(record, PulseStep(record, lighting_.ReactionLevel(record), 2, light, scale));
  });
}

uint8_t KeyboardLightingEngine::PulseStep(size_t record, uint8_t phase, unsigned step, const LightInfoRecord& light,
                                          uint8_t scale) {
  phase = Advance(phase, step, kPulseSteps);
  if (phase == 0) Store(colourIndex_[record], static_cast<uint8_t>(FrameRandom(kWheelColours)));
  Draw(record, ColourOf(record, light), ScaleLevel(PulseLevel(phase), scale));
  return phase;
}

// 16: fronts run from corner to corner and start over from the far one.
void KeyboardLightingEngine::BouncingFronts(const LightInfoRecord& light) {
  if (FrontsOr(kFirstCornerColumn) == kTopRow) SeedFronts(kFirstCornerColumn, kTopRow);
  if (FrontsOr(kLastCornerColumn) == kBelowGrid) SeedFronts(kLastCornerColumn, kBelowGrid);
  ApplyFronts(light.multiColor != 0);
  MoveFrontsDiagonally();
  const uint8_t scale = Scale(light);
  ForKeyOrder([&](size_t record) { FadeAndDraw(record, light, scale); });
}

// 17: one of the preset wheel colours on every key.
void KeyboardLightingEngine::PresetColour(const LightInfoRecord& light) {
  uint8_t w = 174;
  switch (light.zzccLedMode) {
    case 1: w = 25; break;
    case 2: w = 70; break;
    case 3: w = 95; break;
    default: break;
  }
  Store(position_, w);
  const uint8_t scale = Scale(light);
  for (size_t record = 0; record < kRecords; ++record) Draw(record, WheelColour(w), scale);
}

// 18: the wheel across the area rows, seven steps apart.
void KeyboardLightingEngine::AreaRainbow(const LightInfoRecord& light) {
  const uint8_t scale = Scale(light);
  const uint8_t position = StepPhase(Forward(light), kWheelPeriod, Position(), 1);
  Store(position_, position);
  unsigned w = position;
  for (const auto& row : kAreaTable) {
    w = (w + 7) % kWheelColours;
    for (uint8_t record : row) {
      if (kInKeyOrder[record]) Draw(record, WheelColour(w), scale);
    }
  }
}

// 20: the custom colours as they are, at the brightness.
void KeyboardLightingEngine::CustomColours(const LightInfoRecord& light) {
  const uint8_t scale = Scale(light);
  for (size_t record = 0; record < kDrawnRecords; ++record) {
    const uint32_t colour = lighting_.LedColour(record);
    lighting_.SetLedColour(record, LedRecord(RecordRed(colour), RecordGreen(colour), RecordBlue(colour), scale));
  }
}

// 21: one more key of the path each frame, its tail fading.
void KeyboardLightingEngine::Trail(const LightInfoRecord& light) {
  // A position past the path's end, left by another effect, starts at the end.
  uint8_t position = std::min(Position(), kTrailEnd);
  if (Forward(light)) {
    if (position < kTrailEnd) {
      if (kTrailPath[position] != kNoRecord) lighting_.SetReactionLevel(kTrailPath[position], kTrailLevel);
      ++position;
    } else {
      position = 0;
    }
  } else {
    if (position > 0) {
      if (kTrailPath[position] != kNoRecord) lighting_.SetReactionLevel(kTrailPath[position], kTrailLevel);
      --position;
    } else {
      position = kTrailEnd;
    }
  }
  Store(position_, position);
  const uint8_t scale = Scale(light);
  ForKeyOrder([&](size_t record) {
    lighting_.FadeStep(record, 21);
    DrawReactive(record, light, scale);
  });
}

// 22: every key pulses on its second phase and takes a new colour as each
// pulse begins.
void KeyboardLightingEngine::PulseWave(const LightInfoRecord& light) {
  const uint8_t scale = Scale(light);
  ForKeyOrder([&](size_t record) {
    Store(secondPhase_[record], PulseStep(record, Load(secondPhase_[record]), 1, light, scale));
  });
}

// 24: a line sweeps the keyboard; what it touched fades (or, in colour,
// runs through the wheel from red and stops at green).
void KeyboardLightingEngine::Scan(const LightInfoRecord& light) {
  const uint8_t position = StepPhase(Forward(light), kScanPeriod, Position(), 1);
  Store(position_, position);
  for (uint8_t record : kScanTable[position]) {
    if (record == kNoRecord) continue;
    lighting_.SetReactionLevel(record, 255);
    Store(colourIndex_[record], 0);
  }
  const uint8_t scale = Scale(light);
  for (size_t record = 0; record < kRecords; ++record) {
    // Never below 0: a level left by another effect need not be a multiple of 5.
    const uint8_t level = SaturatingSub(lighting_.ReactionLevel(record), 5);
    lighting_.SetReactionLevel(record, level);
    uint8_t index = Load(colourIndex_[record]);
    if (index != 255) Store(colourIndex_[record], index = static_cast<uint8_t>(index + 3));
    if (light.multiColor) {
      Draw(record, WheelColour(index), scale);
    } else {
      Draw(record, FixedColour(light), ScaleLevel(level, scale));
    }
  }
}

// 30: the mean colour of the screen on every key.
void KeyboardLightingEngine::ScreenColour(const LightInfoRecord& light, std::span<const int32_t> statistics) {
  auto channel = [&](size_t i) { return static_cast<uint8_t>(i < statistics.size() ? statistics[i] & 0xFF : 0); };
  const Rgb colour{channel(0), channel(1), channel(2)};
  const uint8_t scale = Scale(light);
  for (size_t record = 0; record < kRecords; ++record) Draw(record, colour, scale);
}

// --- wave fronts ------------------------------------------------------------------

uint8_t KeyboardLightingEngine::FrontsOr(size_t column) const {
  uint8_t bits = 0;
  for (const auto& front : fronts_) bits |= Load(front[column]);
  return bits;
}

void KeyboardLightingEngine::ApplyFronts(bool multiColour) {
  for (size_t c = 0; c < kColumns; ++c) {
    const uint8_t bits = FrontsOr(c);
    if (bits == 0) continue;
    for (size_t r = 0; r < kRows; ++r) {
      const uint8_t record = kColumnGrid[c][r];
      if ((bits & (1u << r)) != 0 && record != kEmptyPlace) LightUp(record, multiColour);
    }
  }
}

// F0 runs towards column 0 and row 0, F1 towards column 22 and row 0, F2
// towards column 22 and row 5, F3 towards column 0 and row 5; each bit
// leaves one behind, so a point grows into a diagonal line.
void KeyboardLightingEngine::MoveFrontsDiagonally() {
  std::array<std::array<uint8_t, kColumns + 2>, kFronts> old{};  // a zero column either side
  for (size_t f = 0; f < kFronts; ++f) {
    for (size_t c = 0; c < kColumns; ++c) old[f][c + 1] = Load(fronts_[f][c]);
  }
  for (size_t c = 0; c < kColumns; ++c) {
    const size_t at = c + 1;
    Store(fronts_[0][c], static_cast<uint8_t>((old[0][at] >> 1) | old[0][at + 1]));
    Store(fronts_[1][c], static_cast<uint8_t>((old[1][at] >> 1) | old[1][at - 1]));
    Store(fronts_[2][c], static_cast<uint8_t>((old[2][at] << 1) | old[2][at - 1]));
    Store(fronts_[3][c], static_cast<uint8_t>((old[3][at] << 1) | old[3][at + 1]));
  }
}

// F3 moves one column towards 0, F1 one towards 22; F0 and F2 end.
void KeyboardLightingEngine::MoveFrontsAlongRows() {
  for (size_t c = 0; c < kColumns; ++c) {
    Store(fronts_[0][c], 0);
    Store(fronts_[2][c], 0);
    Store(fronts_[3][c], c + 1 < kColumns ? Load(fronts_[3][c + 1]) : 0);
  }
  for (size_t c = kColumns; c-- > 0;) Store(fronts_[1][c], c > 0 ? Load(fronts_[1][c - 1]) : 0);
}

void KeyboardLightingEngine::FrontsAtKey(size_t position) {
  const Place place = kFirstPlace[position];
  if (place.Valid()) SeedFronts(place.column, static_cast<uint8_t>(1u << place.row));
}

// --- key reactions ----------------------------------------------------------------

void KeyboardLightingEngine::KeyEvent(int position, int kind, const LightInfoRecord& light) {
  if (position < 0 || position >= static_cast<int>(kRecords)) return;
  if (kind != kKeyPress && kind != kKeyRelease) return;
  const size_t p = static_cast<size_t>(position);
  switch (light.selectItem) {
    case 7:
      Store(keyState_[p], static_cast<uint8_t>(kind));
      lighting_.SetReactionLevel(p, 255);
      Store(colourIndex_[p], static_cast<uint8_t>(KeyRandom(kWheelColours)));
      break;
    case 8:
    case 9:
      if (kind == kKeyPress) FrontsAtKey(p);
      break;
    case 25: Spread(p, kind); break;
    default: break;
  }
}

// A press lights the key and raises its neighbours ring by ring; a release
// lets them fall unless another held key keeps them up.
void KeyboardLightingEngine::Spread(size_t position, int kind) {
  if (position >= kDrawnRecords || !kFirstPlace[position].Valid()) return;
  const int column = kFirstPlace[position].column;
  const int row = kFirstPlace[position].row;
  if (kind == kKeyPress) {
    Store(keyState_[position], 1);
    Store(held_[position], 1);
    lighting_.SetReactionLevel(position, 255);
    for (const Neighbour& n : kNeighbours) {
      const uint8_t record = RecordAt(column + n.column, row + n.row);
      if (record == kEmptyPlace) continue;
      Store(keyState_[record], 1);
      lighting_.SetReactionLevel(record, SaturatingAdd(lighting_.ReactionLevel(record), kPressRaise[n.ring]));
    }
    return;
  }
  for (const Neighbour& n : kNeighbours) {
    const uint8_t record = RecordAt(column + n.column, row + n.row);
    if (record == kEmptyPlace || NextToHeldKey(column + n.column, row + n.row, position)) continue;
    Store(keyState_[record], 2);
    lighting_.SetReactionLevel(record, SaturatingSub(lighting_.ReactionLevel(record), kReleaseDrop[n.ring]));
  }
  if (!NextToHeldKey(column, row, position)) Store(keyState_[position], 2);
  Store(held_[position], 0);
}

bool KeyboardLightingEngine::NextToHeldKey(int column, int row, size_t position) const {
  auto heldOther = [&](int c, int r) {
    const uint8_t record = RecordAt(c, r);
    return record != kEmptyPlace && record != position && Load(held_[record]) != 0;
  };
  if (heldOther(column, row)) return true;
  return std::any_of(kNeighbours.begin(), kNeighbours.end(),
                     [&](const Neighbour& n) { return heldOther(column + n.column, row + n.row); });
}

}  // namespace halvorn::devices
