// Software effects and reactive-lighting state, frame by frame on the
// manual clock.
#include <gtest/gtest.h>

#include <functional>

#include "devices/lighting/device_lighting.h"
#include "devices/lighting/led_record.h"
#include "lighting_test_support.h"
#include "platform/tick_clock.h"

namespace halvorn::devices {
namespace {

using testing::AllRecordsAre;
using testing::Light;

// Every test starts with the manual clock at 0 and four LEDs.
class SoftwareEffects : public ::testing::Test {
 protected:
  void SetUp() override { lighting.SetLedCount(4); }
  ScopedManualClock clock{0};
  DeviceLighting lighting;
};

// Light's arguments, as these tests use them, are brightness, speed, direction, multicolour and an
// optional colour; backward breathing starts at phase 127 on the first frame and then counts down,
// and brightness 4 scales the curve value by 255.
TEST_F(SoftwareEffects, BreathingPhaseRunsBothWays) {
  const auto backward = Light(4, 0, 0, 0);
  lighting.RenderBreathing(backward);
  EXPECT_EQ(lighting.EffectPhase(), 127);
  lighting.RenderBreathing(backward);
  EXPECT_EQ(lighting.EffectPhase(), 126);
  EXPECT_TRUE(AllRecordsAre(lighting, LedRecord(255, 255, 255, ScaleLevel(kBreathingCurve[126], 255))));

  DeviceLighting forwardLighting;
  forwardLighting.SetLedCount(4);
  const auto forward = Light(4, 0, 1, 0);
  // Forward breathing counts up from 0, so 126 frames reach phase 126, the next reaches 127 and
  // the one after wraps to 0, giving 128 phases.
  for (int i = 0; i < 126; ++i) forwardLighting.RenderBreathing(forward);
  EXPECT_EQ(forwardLighting.EffectPhase(), 126);
  forwardLighting.RenderBreathing(forward);
  EXPECT_EQ(forwardLighting.EffectPhase(), 127);
  forwardLighting.RenderBreathing(forward);
  EXPECT_EQ(forwardLighting.EffectPhase(), 0);
}

// The colour index moves by 16 each time the phase returns to 0 and stays put otherwise.
TEST_F(SoftwareEffects, MulticolourBreathingMovesRoundTheWheelOncePerBreath) {
  const auto light = Light(3, 0, 1, 1);
  for (int i = 0; i < 127; ++i) lighting.RenderBreathing(light);
  EXPECT_EQ(lighting.EffectColourIndex(), 0);
  lighting.RenderBreathing(light);  // phase back to 0
  EXPECT_EQ(lighting.EffectColourIndex(), 16);
  lighting.RenderBreathing(light);
  // Brightness 3 scales the curve by 195.
  EXPECT_EQ(lighting.LedColour(3), LedRecord(kColourWheel[16], ScaleLevel(kBreathingCurve[1], 195)));
  // 192 is still a colour (the first again); the next breath starts over at 0.
  for (int i = 0; i < 128 * 11; ++i) lighting.RenderBreathing(light);
  // Eleven more breaths give 16 + 11×16 = 192.
  EXPECT_EQ(lighting.EffectColourIndex(), 192);
  for (int i = 0; i < 128; ++i) lighting.RenderBreathing(light);
  EXPECT_EQ(lighting.EffectColourIndex(), 0);
}

// Each breath of 128 frames moves to the next of the four palette colours, 1, 2, 3, 0, 1, and ends
// at level 0.
TEST_F(SoftwareEffects, FourColourBreathingUsesThePaletteInTurn) {
  const auto light = Light(4, 0, 1, 0);
  for (size_t colour : {1, 2, 3, 0, 1}) {
    for (int i = 0; i < 128; ++i) lighting.RenderFourColourBreathing(light);
    EXPECT_EQ(lighting.LedColour(0), LedRecord(kFourColourPalette[colour], 0)) << "colour " << colour;
  }
}

TEST_F(SoftwareEffects, StaticAndSpectrumAndOff) {
  // Brightness 2 gives level 135.
  lighting.RenderStatic(Light(2, 0, 0, 0, {10, 20, 30}));
  EXPECT_TRUE(AllRecordsAre(lighting, LedRecord(10, 20, 30, 135)));

  // Run backward from the start, the spectrum phase lands on the wheel's last entry, 191; forward
  // frames then continue through 0 and 1, and brightness 1 gives level 80.
  lighting.RenderSpectrum(Light(1, 0, 0, 0));
  EXPECT_TRUE(AllRecordsAre(lighting, LedRecord(kColourWheel[191], 80)));
  lighting.RenderSpectrum(Light(1, 0, 1, 0));
  EXPECT_TRUE(AllRecordsAre(lighting, LedRecord(kColourWheel[0], 80)));
  lighting.RenderSpectrum(Light(1, 0, 1, 0));
  EXPECT_TRUE(AllRecordsAre(lighting, LedRecord(kColourWheel[1], 80)));

  lighting.RenderOff();
  EXPECT_TRUE(AllRecordsAre(lighting, 0));
}

// Runs each effect for 300 frames 20 ms apart, in single and multicolour, and requires every
// record to stay at level 0 throughout.
TEST_F(SoftwareEffects, BrightnessZeroIsDarkInEveryEffect) {
  const std::pair<const char*, std::function<void(const profiles::LightInfoRecord&)>> effects[] = {
      {"breathing", [&](auto& l) { lighting.RenderBreathing(l); }},
      {"four-colour breathing", [&](auto& l) { lighting.RenderFourColourBreathing(l); }},
      {"static", [&](auto& l) { lighting.RenderStatic(l); }},
      {"spectrum", [&](auto& l) { lighting.RenderSpectrum(l); }},
      {"blinking", [&](auto& l) { lighting.RenderBlinking(l); }},
      {"four-colour blinking", [&](auto& l) { lighting.RenderFourColourBlinking(l); }},
  };
  for (auto& [name, render] : effects) {
    for (uint8_t multi : {0, 1}) {
      for (int frame = 0; frame < 300; ++frame) {
        render(Light(0, 4, 1, multi));
        clock.Advance(20);
        for (size_t i = 0; i < lighting.LedCount(); ++i) {
          ASSERT_EQ(RecordLevel(lighting.LedColour(i)), 0) << name << " frame " << frame;
        }
      }
    }
  }
}

TEST_F(SoftwareEffects, BlinkingTogglesOnceAPeriod) {
  struct Case {
    uint8_t speed;
    uint64_t periodMs;
  };
  // Speed 4 flips every 200 ms, speed 3 every 400 ms and speed 0 every 1600 ms.
  for (const Case c : {Case{4, 200}, Case{3, 400}, Case{0, 1600}}) {
    ScopedManualClock local(10000);
    DeviceLighting blink;
    blink.SetLedCount(2);
    const auto light = Light(4, c.speed, 0, 0, {1, 2, 3});
    const uint32_t lit = LedRecord(1, 2, 3, 255);
    blink.RenderBlinking(light);  // the first frame catches up with the clock
    ASSERT_EQ(blink.LedColour(0), lit) << "speed " << int(c.speed);
    for (uint32_t expected : {0u, lit, 0u}) {
      // One millisecond before the period the LEDs must not have flipped yet; the extra
      // millisecond then flips them, so each flip lands exactly on the period.
      local.Advance(c.periodMs - 1);
      blink.RenderBlinking(light);
      EXPECT_NE(blink.LedColour(1), expected) << "speed " << int(c.speed) << " flipped early";
      local.Advance(1);
      blink.RenderBlinking(light);
      EXPECT_EQ(blink.LedColour(1), expected) << "speed " << int(c.speed);
    }
  }
}

// Each 200 ms flip steps the wheel index by 16, so lit frames fall on every other index, 16, 48
// and so on up to 176; the off flip after that lands on 192, which counts as 0, and the next lit
// frame is 16 again.
TEST_F(SoftwareEffects, MulticolourBlinkingStepsTheWheelOnEveryFlip) {
  const auto light = Light(4, 4, 0, 1);
  std::vector<uint32_t> lit;
  for (int flip = 0; flip < 26; ++flip) {
    clock.Advance(200);
    lighting.RenderBlinking(light);
    if (lighting.LedColour(0) != 0) lit.push_back(lighting.LedColour(0));
  }
  // 26 flips alternate between on and off, giving 13 lit frames.
  ASSERT_EQ(lit.size(), 13u);
  EXPECT_EQ(lit[0], LedRecord(kColourWheel[16], 255));
  EXPECT_EQ(lit[1], LedRecord(kColourWheel[48], 255));
  EXPECT_EQ(lit[5], LedRecord(kColourWheel[176], 255));
  EXPECT_EQ(lit[6], LedRecord(kColourWheel[16], 255));  // 192 is 0 again
}

// The palette advances once per lit phase, starting from colour 1, so five lit frames show colours
// 1, 2, 3, 0, 1.
TEST_F(SoftwareEffects, FourColourBlinkingShowsAllFourColours) {
  const auto light = Light(4, 4, 0, 0);
  std::vector<uint32_t> lit;
  for (int flip = 0; flip < 10; ++flip) {
    clock.Advance(200);
    lighting.RenderFourColourBlinking(light);
    if (lighting.LedColour(0) != 0) lit.push_back(lighting.LedColour(0));
  }
  ASSERT_EQ(lit.size(), 5u);
  for (size_t i = 0; i < lit.size(); ++i) {
    EXPECT_EQ(lit[i], LedRecord(kFourColourPalette[(i + 1) % 4], 255)) << "lit " << i;
  }
}

TEST_F(SoftwareEffects, EffectSwitchKeepsIndexesInsideTheirTables) {
  // The spectrum leaves the shared phase past the breathing curve and the
  // blink leaves a wheel index past the palette.
  for (int i = 0; i < 150; ++i) lighting.RenderSpectrum(Light(4, 0, 1, 0));
  lighting.RenderBreathing(Light(4, 0, 0, 0));
  // The breathing render brings the phase back inside the curve before using it.
  EXPECT_LT(lighting.EffectPhase(), kBreathingLevels);
  clock.Advance(1600);
  // After 1600 ms at speed 0 the multicolour blink flips once and sets the wheel index to 16.
  lighting.RenderBlinking(Light(4, 0, 0, 1));
  EXPECT_EQ(lighting.EffectColourIndex(), 16);
  lighting.RenderFourColourBreathing(Light(4, 0, 0, 0));
  // With index 16 left over, the four-colour breathing still reads an entry of the palette.
  EXPECT_EQ(RecordRed(lighting.LedColour(0)), kFourColourPalette[3].red);
  // Bytes from a damaged profile.
  lighting.RenderStatic(Light(200, 200, 7, 9, {5, 6, 7}));
  // Brightness 200 is treated as full, giving level 255, and the other out-of-range bytes still
  // leave a plain static colour.
  EXPECT_TRUE(AllRecordsAre(lighting, LedRecord(5, 6, 7, 255)));
}

// FadeStep lowers a position's reaction level by an amount set by the mode and the current level,
// returns the new level and stops at 0; from 200 in mode 11 the steps are 45, 45, 30, 25, then 10,
// 10, 10, 5, 5 and finally 1 per call.
TEST(FadeStep, LevelFallsByTheModesSteps) {
  DeviceLighting lighting;
  lighting.SetReactionLevel(7, 200);
  std::vector<int> seen;
  for (int i = 0; i < 30; ++i) seen.push_back(lighting.FadeStep(7, 11));
  const std::vector<int> expected = {155, 110, 80, 55, 45, 35, 25, 20, 15, 14, 13, 12, 11, 10, 9,
                                     8,   7,   6,  5,  4,  3,  2,  1,  0,  0,  0,  0,  0,  0,  0};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(lighting.ReactionLevel(7), 0);
}

TEST(FadeStep, RangeBoundariesOfEveryModeColumn) {
  struct Case {
    uint8_t mode, level, next;
  };
  // In mode 0, levels 128 to 255 lose 40, 64 to 127 lose 30, 32 to 63 lose 15, 17 to 31 lose 8 and
  // 1 to 16 lose 1; modes 11, 29 and 7 move the boundaries or the amounts, as their rows show.
  const Case cases[] = {
      {0, 255, 215}, {0, 144, 104}, {0, 143, 103}, {0, 128, 88},  {0, 127, 97}, {0, 112, 82},  {0, 111, 81},
      {0, 64, 34},   {0, 63, 48},   {0, 32, 17},   {0, 31, 23},   {0, 17, 9},   {0, 16, 15},   {0, 1, 0},
      {0, 0, 0},     {11, 144, 99}, {11, 143, 103}, {11, 127, 92}, {11, 95, 70}, {11, 79, 59},  {11, 31, 26},
      {29, 144, 104}, {29, 143, 108}, {29, 127, 97}, {29, 111, 86}, {29, 95, 75}, {29, 79, 69}, {29, 63, 58},
      {29, 31, 29},  {29, 16, 15},  {7, 144, 104}, {7, 63, 53},   {7, 32, 22},  {7, 31, 23},   {255, 1, 0},
  };
  for (const Case& c : cases) {
    DeviceLighting lighting;
    lighting.SetReactionLevel(0, c.level);
    EXPECT_EQ(lighting.FadeStep(0, c.mode), c.next) << "mode " << int(c.mode) << " level " << int(c.level);
  }
  DeviceLighting lighting;
  // A position at kMaxLedPositions is out of range and yields 0.
  EXPECT_EQ(lighting.FadeStep(kMaxLedPositions, 0), 0);
}

// TriggerReactions sets the reaction level to 255 at the position of each nonzero ring entry among
// the triggering ones and leaves other levels alone.
TEST(Reactions, TriggerRotateAndClear) {
  DeviceLighting lighting;
  lighting.SetRingEntry(0, 1);
  lighting.SetRingEntry(8, 1);
  lighting.SetRingEntry(9, 1);  // past the entries that trigger
  lighting.SetReactionLevel(4, 30);
  lighting.TriggerReactions();
  EXPECT_EQ(lighting.ReactionLevel(0), 255);
  EXPECT_EQ(lighting.ReactionLevel(8), 255);
  EXPECT_EQ(lighting.ReactionLevel(9), 0);
  EXPECT_EQ(lighting.ReactionLevel(4), 30);

  lighting.SetRingEntry(22, 2);
  // Rotating forward moves every entry up by one and wraps the entry at 22 round to 0.
  lighting.RotateReactionRing(true);
  EXPECT_EQ(lighting.RingEntry(0), 2);
  EXPECT_EQ(lighting.RingEntry(1), 1);
  EXPECT_EQ(lighting.RingEntry(9), 1);
  EXPECT_EQ(lighting.RingEntry(10), 1);
  // Rotating back twice moves everything down by two: entry 0 goes to 21, entry 1 to 22, and
  // entries 9 and 10 to 7 and 8.
  lighting.RotateReactionRing(false);
  lighting.RotateReactionRing(false);
  EXPECT_EQ(lighting.RingEntry(21), 2);
  EXPECT_EQ(lighting.RingEntry(22), 1);
  EXPECT_EQ(lighting.RingEntry(7), 1);
  EXPECT_EQ(lighting.RingEntry(8), 1);

  lighting.SetReactionLevel(169, 9);
  // Clearing zeroes every reaction level and every ring entry.
  lighting.ClearReactionState();
  for (size_t p = 0; p < kMaxLedPositions; ++p) ASSERT_EQ(lighting.ReactionLevel(p), 0) << p;
  for (size_t e = 0; e < kReactionRingEntries; ++e) ASSERT_EQ(lighting.RingEntry(e), 0) << e;
}

}  // namespace
}  // namespace halvorn::devices
