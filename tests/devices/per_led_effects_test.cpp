// Per-LED effects: each LED record follows its own light list entry.
#include <gtest/gtest.h>

#include "devices/lighting/device_lighting.h"
#include "devices/lighting/led_record.h"
#include "platform/tick_clock.h"

namespace halvorn::devices {
namespace {

using profiles::LightListEntry;

// Type codes written into `regMode`; the tests also use 9 as a type the effects do not know.
enum : uint8_t { kBreathing = 0, kStatic = 1, kBlinking = 2, kCycle = 3, kOff = 4 };

// Builds one light list entry; `present` defaults to 1 and `multiColor` to 0, so a test must pass
// both to get a missing entry.
LightListEntry Entry(uint8_t type, uint8_t brightness, uint8_t speed, Rgb colour, uint8_t multiColor = 0,
                     uint8_t present = 1) {
  LightListEntry entry;
  entry.regMode = type;
  entry.brightness = brightness;
  entry.speed = speed;
  entry.multiColor = multiColor;
  entry.red = colour.red;
  entry.green = colour.green;
  entry.blue = colour.blue;
  entry.present = present;
  return entry;
}

// Six LEDs on a manual clock that starts at 0, so effect time moves only when a test calls
// `Advance`.
class PerLedEffects : public ::testing::Test {
 protected:
  void SetUp() override { lighting.SetLedCount(6); }
  ScopedManualClock clock{0};
  DeviceLighting lighting;
};

// LED 0 blinks at speed 4 and LED 1 at speed 0; each pass samples both records and then moves the
// clock 100 ms.
TEST_F(PerLedEffects, BlinkingEntryFlipsOnceAPeriod) {
  lighting.LoadPerLedEffects({Entry(kBlinking, 4, 4, {1, 2, 3}), Entry(kBlinking, 4, 0, {4, 5, 6})});
  const uint32_t fast = LedRecord(1, 2, 3, 255), slow = LedRecord(4, 5, 6, 255);
  std::vector<uint32_t> fastSeen, slowSeen;
  for (int step = 0; step <= 16; ++step) {
    lighting.ApplyPerLedEffects();
    fastSeen.push_back(lighting.LedColour(0));
    slowSeen.push_back(lighting.LedColour(1));
    clock.Advance(100);
  }
  // Every 100 ms: speed 4 flips every 200 ms, speed 0 every 1600 ms.
  const std::vector<uint32_t> fastExpected = {0, 0, fast, fast, 0, 0, fast, fast, 0, 0, fast, fast, 0, 0, fast, fast, 0};
  // Speed 4 starts dark and is lit at 200 and 300 ms, dark at 400 and 500 ms, and so on; speed 0
  // stays dark until its first flip at 1600 ms, which is step 16.
  EXPECT_EQ(fastSeen, fastExpected);
  for (int step = 0; step <= 16; ++step) EXPECT_EQ(slowSeen[step], step < 16 ? 0 : slow) << step;
}

// With 200 ms per flip at speed 4, 28 flips give 14 lit samples. Each flip adds 14 to the wheel
// index, so lit samples land on 14, 42, 70, and so on.
TEST_F(PerLedEffects, MulticolourBlinkStepsTheWheelByFourteen) {
  lighting.LoadPerLedEffects({Entry(kBlinking, 4, 4, {}, 1)});
  std::vector<uint32_t> lit;
  for (int flip = 0; flip < 28; ++flip) {
    clock.Advance(200);
    lighting.ApplyPerLedEffects();
    if (lighting.LedColour(0)) lit.push_back(lighting.LedColour(0));
  }
  ASSERT_EQ(lit.size(), 14u);
  EXPECT_EQ(lit[0], LedRecord(kColourWheel[14], 255));
  EXPECT_EQ(lit[1], LedRecord(kColourWheel[42], 255));
  EXPECT_EQ(lit[6], LedRecord(kColourWheel[182], 255));
  EXPECT_EQ(lit[7], LedRecord(kColourWheel[14], 255));  // 196 is past the wheel: 0 again
}

// Every entry here except the off entry and the unknown type is marked not present. Static still
// draws, with brightness 2 giving level 135. Off clears its LED to 0. Breathing, cycle, the
// unknown type and LED 5, which has no entry, keep 0xFF112233.
TEST_F(PerLedEffects, StaticShowsEvenWhenNotPresentAndOtherTypesNeedPresence) {
  lighting.LoadPerLedEffects({
      Entry(kStatic, 2, 0, {9, 8, 7}, 0, 0),
      Entry(kBreathing, 4, 0, {1, 1, 1}, 0, 0),
      Entry(kCycle, 4, 0, {1, 1, 1}, 0, 0),
      Entry(kOff, 4, 0, {1, 1, 1}),
      Entry(9, 4, 0, {1, 1, 1}),
  });
  for (size_t i = 0; i < 6; ++i) lighting.SetLedColour(i, 0xFF112233);
  lighting.ApplyPerLedEffects();
  EXPECT_EQ(lighting.LedColour(0), LedRecord(9, 8, 7, 135));
  EXPECT_EQ(lighting.LedColour(1), 0xFF112233u);
  EXPECT_EQ(lighting.LedColour(2), 0xFF112233u);
  EXPECT_EQ(lighting.LedColour(3), 0u);
  EXPECT_EQ(lighting.LedColour(4), 0xFF112233u);  // unknown type
  EXPECT_EQ(lighting.LedColour(5), 0xFF112233u);  // past the list
}

// The phase step is speed plus 4, with speed held to 4. Speed 0 reads curve entry 4, and speeds 4
// and 99 read entry 8. Brightness 3 scales by 195.
TEST_F(PerLedEffects, BreathingStepsBySpeedPlusFour) {
  lighting.LoadPerLedEffects({Entry(kBreathing, 4, 0, {10, 20, 30}), Entry(kBreathing, 3, 4, {10, 20, 30}),
                              Entry(kBreathing, 4, 99, {10, 20, 30})});
  lighting.ApplyPerLedEffects();
  EXPECT_EQ(lighting.LedColour(0), LedRecord(10, 20, 30, ScaleLevel(kBreathingCurve[4], 255)));
  EXPECT_EQ(lighting.LedColour(1), LedRecord(10, 20, 30, ScaleLevel(kBreathingCurve[8], 195)));
  EXPECT_EQ(lighting.LedColour(2), LedRecord(10, 20, 30, ScaleLevel(kBreathingCurve[8], 255)));  // speed clamped
  for (int i = 0; i < 15; ++i) lighting.ApplyPerLedEffects();
  // Sixteen passes of step 8 reach phase 128, where the breathing level is 0.
  EXPECT_EQ(lighting.LedColour(1), LedRecord(10, 20, 30, 0));  // phase 128 is 0 again
}

// At speed 4 one breath is 16 passes and moves the colour by one entry; 191 breaths reach the last
// of the 192 colours, and the next breath wraps to 0.
TEST_F(PerLedEffects, MulticolourBreathingWrapsRoundTheWheel) {
  lighting.LoadPerLedEffects({Entry(kBreathing, 4, 4, {}, 1)});
  // A breath at speed 4 is 16 passes; after 191 breaths the colour is 191.
  for (int i = 0; i < 16 * 191; ++i) lighting.ApplyPerLedEffects();
  EXPECT_EQ(lighting.LedColour(0), LedRecord(kColourWheel[191], 0));
  for (int i = 0; i < 16; ++i) lighting.ApplyPerLedEffects();
  EXPECT_EQ(lighting.LedColour(0), LedRecord(kColourWheel[0], 0));
  for (int i = 0; i < 16; ++i) lighting.ApplyPerLedEffects();
  EXPECT_EQ(lighting.LedColour(0), LedRecord(kColourWheel[1], 0));
}

TEST_F(PerLedEffects, ColourCycleAdvancesOncePerPeriod) {
  // Brightness 1 gives level 80 and 4 gives 255; speed 2 advances every fourth pass and speed 4 on
  // every pass.
  lighting.LoadPerLedEffects({Entry(kCycle, 1, 2, {}), Entry(kCycle, 4, 4, {})});  // 4 passes, 1 pass
  for (int pass = 1; pass <= 8; ++pass) {
    lighting.ApplyPerLedEffects();
    EXPECT_EQ(lighting.LedColour(0), LedRecord(kColourWheel[pass / 4], 80)) << pass;
    EXPECT_EQ(lighting.LedColour(1), LedRecord(kColourWheel[pass], 255)) << pass;
  }
  for (int pass = 9; pass <= 192; ++pass) lighting.ApplyPerLedEffects();
  EXPECT_EQ(lighting.LedColour(1), LedRecord(kColourWheel[0], 255));  // 0 after 191
}

// After five passes and 200 ms, reloading the same list makes the next pass match a first pass.
// The blink entry reads lit because its flip time goes back to 0 while the clock is already at 200
// ms.
TEST_F(PerLedEffects, LoadingResetsEveryLedsState) {
  const std::vector<LightListEntry> list = {Entry(kCycle, 4, 4, {}), Entry(kBreathing, 4, 4, {1, 1, 1}),
                                            Entry(kBlinking, 4, 4, {2, 2, 2})};
  lighting.LoadPerLedEffects(list);
  clock.Advance(200);
  for (int i = 0; i < 5; ++i) lighting.ApplyPerLedEffects();
  lighting.LoadPerLedEffects(list);
  lighting.ApplyPerLedEffects();
  EXPECT_EQ(lighting.LedColour(0), LedRecord(kColourWheel[1], 255));
  EXPECT_EQ(lighting.LedColour(1), LedRecord(1, 1, 1, ScaleLevel(kBreathingCurve[8], 255)));
  EXPECT_EQ(lighting.LedColour(2), LedRecord(2, 2, 2, 255));  // off, and 200 ms since flip time 0
}

// Of the 300 entries only the first six, one per LED, are used; LED 6 is past the count and reads
// 0. Setting the count to 8 also clears the list, so every LED then reads 0.
TEST_F(PerLedEffects, ListIsCutToTheLedCountAndClearedWithIt) {
  std::vector<LightListEntry> list(300, Entry(kStatic, 4, 0, {3, 3, 3}));
  lighting.LoadPerLedEffects(list);
  lighting.ApplyPerLedEffects();
  EXPECT_EQ(lighting.LedColour(5), LedRecord(3, 3, 3, 255));
  EXPECT_EQ(lighting.LedColour(6), 0u);

  lighting.SetLedCount(8);
  lighting.ApplyPerLedEffects();
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(lighting.LedColour(i), 0u) << i;
}

}  // namespace
}  // namespace halvorn::devices
