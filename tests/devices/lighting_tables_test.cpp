// The shared lighting tables against the entries the effects are built on.
#include "devices/lighting/lighting_tables.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace halvorn::devices {
namespace {

// Each wheel entry must hold at least one channel at 255 and one at 0. Entries from kWheelColours
// on must repeat the entry one cycle earlier, so an index past the first cycle still finds a
// colour.
TEST(LightingTables, ColourWheelRunsRoundTheHues) {
  const std::pair<size_t, Rgb> landmarks[] = {
      {0, {255, 1, 0}},     {31, {255, 255, 0}},  {63, {0, 255, 0}}, {95, {0, 255, 255}},
      {127, {0, 0, 255}}, {159, {255, 0, 255}}, {191, {255, 0, 0}},
  };
  for (auto [index, colour] : landmarks) EXPECT_EQ(kColourWheel[index], colour) << "entry " << index;

  for (size_t i = 0; i < kWheelEntries; ++i) {
    const Rgb c = kColourWheel[i];
    const uint8_t channels[] = {c.red, c.green, c.blue};
    EXPECT_GE(std::count(std::begin(channels), std::end(channels), 255), 1) << "entry " << i;
    EXPECT_GE(std::count(std::begin(channels), std::end(channels), 0), 1) << "entry " << i;
    if (i >= kWheelColours) {
      EXPECT_EQ(c, kColourWheel[i - kWheelColours]) << "entry " << i;
    }
  }
  // Neighbours are close: the ramping channel moves by at most 9.
  for (size_t i = 1; i < kWheelColours; ++i) {
    const Rgb a = kColourWheel[i - 1], b = kColourWheel[i];
    // The move is summed over all three channels, so a step that changed two channels would also
    // have to stay within 9 in total.
    const int change = std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
    EXPECT_LE(change, 9) << "entry " << i;
  }
}

TEST(LightingTables, BreathingCurveRisesInGrowingStepsAndFallsBackSymmetrically) {
  // The curve starts linearly: entries 0 to 10 equal their index, which is a step of 1.
  for (size_t i = 0; i <= 10; ++i) EXPECT_EQ(kBreathingCurve[i], i);
  // Starting at 2 makes the first step past index 10 at least 2. Each later step must be no
  // smaller than the one before and at most 7.
  int previousStep = 2;
  std::array<int, 8> stepsSeen{};
  for (size_t i = 11; i <= 63; ++i) {
    const int step = kBreathingCurve[i] - kBreathingCurve[i - 1];
    EXPECT_GE(step, previousStep) << "index " << i;
    EXPECT_LE(step, 7) << "index " << i;
    previousStep = step;
    // Steps are counted by size, so every size from 2 to 7 can be required to occur at least once.
    ++stepsSeen[step];
  }
  for (int step = 2; step <= 7; ++step) EXPECT_GT(stepsSeen[step], 0) << "step " << step;
  EXPECT_EQ(kBreathingCurve[63], 255);
  EXPECT_EQ(kBreathingCurve[64], 255);
  // Entry i must equal entry 127 − i. For example, 0 pairs with 127 and 63 with 64, so the peak of
  // 255 is held for two entries.
  for (size_t i = 0; i < kBreathingLevels; ++i) EXPECT_EQ(kBreathingCurve[i], kBreathingCurve[127 - i]) << i;
}

TEST(LightingTables, SmallTablesAndWaveCurve) {
  EXPECT_EQ(kBrightnessScale, (std::array<uint8_t, 5>{0, 80, 135, 195, 255}));
  EXPECT_EQ(kSpeedUnits, (std::array<uint8_t, 5>{8, 6, 4, 2, 1}));
  EXPECT_EQ(kFourColourPalette[0], (Rgb{0, 255, 180}));
  EXPECT_EQ(kFourColourPalette[3], (Rgb{255, 0, 0}));

  // The wave starts at 22 and rises strictly to 255 at 47. It holds 255 at 48 and mirrors back, so
  // that entry 95 equals entry 0.
  EXPECT_EQ(kWaveCurve[0], 22);
  EXPECT_EQ(kWaveCurve[20], 94);
  EXPECT_EQ(kWaveCurve[47], 255);
  EXPECT_EQ(kWaveCurve[48], 255);
  EXPECT_EQ(kWaveCurve[95], 22);
  for (size_t i = 1; i < 48; ++i) EXPECT_GT(kWaveCurve[i], kWaveCurve[i - 1]) << i;
  for (size_t i = 0; i < kWaveLevels; ++i) EXPECT_EQ(kWaveCurve[i], kWaveCurve[95 - i]) << i;
}

TEST(LightingTables, LookupsClampIndexesFromOutside) {
  EXPECT_EQ(BrightnessLevel(4), 255);
  EXPECT_EQ(BrightnessLevel(200), 255);
  EXPECT_EQ(SpeedUnits(0), 8);
  EXPECT_EQ(SpeedUnits(9), 1);
  // Both values equal 200 ms times the speed units of the clamped speed: 8 × 200 = 1600 and 1 ×
  // 200 = 200, since 255 clamps to the last entry.
  EXPECT_EQ(BlinkPeriodMs(0), 1600u);
  EXPECT_EQ(BlinkPeriodMs(255), 200u);
  EXPECT_EQ(WheelColour(1000), kColourWheel[255]);
  EXPECT_EQ(BreathingLevel(500), kBreathingCurve[127]);
  EXPECT_EQ(WaveLevel(96), kWaveCurve[95]);
  EXPECT_EQ(PaletteColour(16), kFourColourPalette[3]);
}

// Forward, a phase that would reach the period restarts at 0, so 190 + 4 with period 192 gives 0,
// not 2. Backward, a phase that would go below 0 lands on period − step, so 0 − 1 with period 128
// gives 127 and 2 − 4 with period 192 gives 188. A phase already past the period goes to period −
// 1 backward and to 0 forward.
TEST(LightingTables, StepPhase) {
  struct Case {
    bool direction;
    uint8_t period, phase, step, next;
  };
  const Case cases[] = {
      {true, 128, 0, 1, 1},     {true, 128, 126, 1, 127}, {true, 128, 127, 1, 0},
      {false, 128, 0, 1, 127},  {false, 128, 127, 1, 126}, {false, 192, 0, 1, 191},
      {true, 192, 190, 4, 0},   {false, 192, 2, 4, 188},
      // A phase left by the spectrum's longer cycle stays inside the breathing curve.
      {false, 128, 150, 1, 127}, {true, 128, 191, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StepPhase(c.direction, c.period, c.phase, c.step), c.next)
        << "direction " << c.direction << " period " << int(c.period) << " phase " << int(c.phase);
  }
}

}  // namespace
}  // namespace halvorn::devices
