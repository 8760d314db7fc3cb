// The user-made effect player, pass by pass on the manual clock.
#include <gtest/gtest.h>

#include "devices/lighting/device_lighting.h"
#include "devices/lighting/led_record.h"
#include "lighting_test_support.h"
#include "platform/tick_clock.h"

namespace halvorn::devices {
namespace {

using profiles::LedEffectStep;
using testing::AllRecordsAre;
using testing::Light;

// Builds one effect step; the default time of 100000 ms keeps a single step on screen for the
// whole test.
LedEffectStep Step(uint8_t type, uint8_t brightness, uint8_t speed, Rgb colour, int32_t timeMs = 100000,
                   uint8_t direction = 0, uint8_t multiColor = 0) {
  LedEffectStep step;
  step.regMode = type;
  step.brightness = brightness;
  step.speed = speed;
  step.direction = direction;
  step.multiColor = multiColor;
  step.red = colour.red;
  step.green = colour.green;
  step.blue = colour.blue;
  step.time = timeMs;
  return step;
}

class UserEffectPlayer : public ::testing::Test {
 protected:
  // Five LEDs, the clock starting at 1000, and a device light at brightness 4 and speed 4.
  void SetUp() override { lighting.SetLedCount(5); }
  void Pass(int passes = 1) {
    for (int i = 0; i < passes; ++i) lighting.RunUserEffect(light);
  }
  ScopedManualClock clock{1000};
  DeviceLighting lighting;
  profiles::LightInfoRecord light = Light(4, 4, 0, 0);
};

// With no steps loaded every pass sets all records to 0, and loading an empty list after a real
// step does the same.
TEST_F(UserEffectPlayer, EmptyEffectDarkensEveryPass) {
  for (int pass = 0; pass < 3; ++pass) {
    for (size_t i = 0; i < 5; ++i) lighting.SetLedColour(i, 0xFF123456);
    Pass();
    EXPECT_TRUE(AllRecordsAre(lighting, 0)) << "pass " << pass;
  }
  lighting.LoadUserEffect({Step(1, 4, 4, {1, 2, 3})});
  lighting.LoadUserEffect({});
  lighting.SetLedColour(0, 0xFF123456);
  Pass();
  EXPECT_TRUE(AllRecordsAre(lighting, 0));
}

// A step is left only once more than its time has passed, and after the last step the player wraps
// to the first.
TEST_F(UserEffectPlayer, EachStepShowsForMoreThanItsTime) {
  const uint32_t red = LedRecord(255, 0, 0, 255), blue = LedRecord(0, 0, 255, 255);
  lighting.LoadUserEffect({Step(1, 4, 4, {255, 0, 0}, 1000), Step(1, 4, 4, {0, 0, 255}, 500)});
  Pass();
  EXPECT_TRUE(AllRecordsAre(lighting, red));
  clock.Advance(1000);
  Pass();  // exactly the step's time: still the first
  Pass();
  EXPECT_TRUE(AllRecordsAre(lighting, red));
  EXPECT_EQ(lighting.UserEffectStepIndex(), 0u);
  clock.Advance(1);
  Pass();  // this pass still draws the first step, then moves on
  EXPECT_EQ(lighting.UserEffectStepIndex(), 1u);
  Pass();
  EXPECT_TRUE(AllRecordsAre(lighting, blue));
  clock.Advance(500);
  Pass();
  EXPECT_TRUE(AllRecordsAre(lighting, blue));
  clock.Advance(1);
  Pass();
  Pass();
  EXPECT_TRUE(AllRecordsAre(lighting, red));
  EXPECT_EQ(lighting.UserEffectStepIndex(), 0u);
}

// Loading replaces the steps, resets the index to 0 and restarts the step timer from the load, not
// from when the previous step started.
TEST_F(UserEffectPlayer, LoadingStartsAgainFromTheFirstStep) {
  lighting.LoadUserEffect({Step(1, 4, 4, {255, 0, 0}, 1000), Step(1, 4, 4, {0, 0, 255}, 500)});
  Pass();
  clock.Advance(1001);
  Pass();
  ASSERT_EQ(lighting.UserEffectStepIndex(), 1u);
  clock.Advance(400);
  lighting.LoadUserEffect({Step(1, 4, 4, {0, 255, 0}, 300), Step(1, 4, 4, {9, 9, 9}, 300)});
  EXPECT_EQ(lighting.UserEffectStepIndex(), 0u);
  Pass();
  EXPECT_TRUE(AllRecordsAre(lighting, LedRecord(0, 255, 0, 255)));
  clock.Advance(300);  // the new first step's time counts from the load
  Pass();
  EXPECT_EQ(lighting.UserEffectStepIndex(), 0u);
}

TEST_F(UserEffectPlayer, BreathingStepAdvancesOnceEverySpeedPasses) {
  lighting.LoadUserEffect({Step(0, 3, 2, {10, 20, 30})});  // speed 2: every 4th pass
  Pass(3);
  EXPECT_TRUE(AllRecordsAre(lighting, 0));
  Pass();
  // On the fourth pass the phase reaches 1; brightness 3 scales the curve by 195.
  EXPECT_TRUE(AllRecordsAre(lighting, LedRecord(10, 20, 30, ScaleLevel(kBreathingCurve[1], 195))));
  // 62 more advances bring the phase to 63, where the expected level is full 255 scaled by 195.
  Pass(4 * 62);
  EXPECT_TRUE(AllRecordsAre(lighting, LedRecord(10, 20, 30, ScaleLevel(255, 195))));
}

TEST_F(UserEffectPlayer, MulticolourBreathingStepChangesColourEachBreath) {
  // The first pass uses wheel entry 0 at phase 1; a full breath of 128 passes later the phase is
  // at 1 again and the colour has moved 16 entries.
  lighting.LoadUserEffect({Step(0, 4, 4, {10, 20, 30}, 100000, 0, 1)});
  Pass();
  EXPECT_TRUE(AllRecordsAre(lighting, LedRecord(kColourWheel[0], ScaleLevel(kBreathingCurve[1], 255))));
  Pass(128);
  EXPECT_TRUE(AllRecordsAre(lighting, LedRecord(kColourWheel[16], ScaleLevel(kBreathingCurve[1], 255))));
}

TEST_F(UserEffectPlayer, StaticStepDrawsAtItsSpeed) {
  lighting.LoadUserEffect({Step(1, 1, 0, {7, 8, 9})});  // speed 0: every 8th pass
  Pass(7);
  EXPECT_TRUE(AllRecordsAre(lighting, 0));
  Pass();
  // Brightness 1 gives level 80.
  EXPECT_TRUE(AllRecordsAre(lighting, LedRecord(7, 8, 9, 80)));
}

// The blink period comes from the device light's speed, not the step's, and the first pass lights
// the records.
TEST_F(UserEffectPlayer, BlinkingStepFollowsTheDevicesSpeed) {
  lighting.LoadUserEffect({Step(2, 4, 0, {7, 8, 9})});
  light.speed = 3;  // 400 ms, whatever the step says
  Pass();           // the first pass catches up with the clock
  const uint32_t lit = LedRecord(7, 8, 9, 255);
  EXPECT_TRUE(AllRecordsAre(lighting, lit));
  clock.Advance(399);
  Pass();
  EXPECT_TRUE(AllRecordsAre(lighting, lit));
  clock.Advance(1);
  Pass();
  EXPECT_TRUE(AllRecordsAre(lighting, 0));
  clock.Advance(400);
  Pass();
  EXPECT_TRUE(AllRecordsAre(lighting, lit));
}

TEST_F(UserEffectPlayer, MulticolourBlinkingTakesItsColourFromThePhase) {
  lighting.LoadUserEffect({Step(2, 4, 4, {7, 8, 9}, 100000, 0, 1)});
  Pass();  // phase 1: colour 15
  EXPECT_TRUE(AllRecordsAre(lighting, LedRecord(kColourWheel[15], 255)));
  // Every pass moves the phase by one, so 1 + 9 + 1 + 1 gives phase 12 on the last pass.
  Pass(9);
  clock.Advance(400);
  Pass();  // off
  clock.Advance(200);
  Pass();  // phase 12: colour 26
  EXPECT_TRUE(AllRecordsAre(lighting, LedRecord(kColourWheel[26], 255)));
}

TEST_F(UserEffectPlayer, WaveStepSpreadsAlongTheRecords) {
  // Multicolour: wheel entries 12 apart, starting after the phase (clear)
  // or from the far end (set).
  lighting.LoadUserEffect({Step(4, 4, 4, {}, 100000, 0, 1)});
  Pass();  // phase 1
  // At phase 1 with the direction clear, LED i takes wheel entry 2 + 12×i.
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(lighting.LedColour(i), LedRecord(kColourWheel[2 + 12 * i], 255)) << i;
  lighting.LoadUserEffect({Step(4, 4, 4, {}, 100000, 1, 1)});
  Pass();  // phase 2
  // Reloading restarts the steps but not the phase, which is 2 here; with the direction set, LED i
  // takes entry (190 + 12×i) mod 192.
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(lighting.LedColour(i), LedRecord(kColourWheel[(190 + 12 * i) % 192], 255)) << i;

  // One colour: the level follows the 96-step curve, 12 entries apart.
  lighting.LoadUserEffect({Step(4, 4, 4, {50, 60, 70}, 100000, 0, 0)});
  Pass();  // phase 3, start 4
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(lighting.LedColour(i), LedRecord(50, 60, 70, ScaleLevel(255, kWaveCurve[(4 + 12 * (i + 1)) % 96]))) << i;
  }
  // The phase wraps at 192 and the start never leaves the tables.
  Pass(188);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(lighting.LedColour(i), LedRecord(50, 60, 70, ScaleLevel(255, kWaveCurve[(0 + 12 * (i + 1)) % 96]))) << i;
  }
}

TEST_F(UserEffectPlayer, SpectrumStepAndStepsThatDrawNothing) {
  // Brightness 2 gives level 135; each pass moves one wheel entry, so after 192 passes the wheel
  // is back at entry 0.
  lighting.LoadUserEffect({Step(5, 2, 0, {})});
  Pass();
  EXPECT_TRUE(AllRecordsAre(lighting, LedRecord(kColourWheel[1], 135)));
  Pass(191);
  EXPECT_TRUE(AllRecordsAre(lighting, LedRecord(kColourWheel[0], 135)));

  // Types 3, 6 and 255 draw nothing, so a record set just before keeps its value over three
  // passes.
  for (uint8_t type : {3, 6, 255}) {
    lighting.LoadUserEffect({Step(type, 4, 4, {1, 1, 1})});
    lighting.SetLedColour(2, 0xFF010203);
    Pass(3);
    EXPECT_EQ(lighting.LedColour(2), 0xFF010203u) << "type " << int(type);
  }
}

TEST_F(UserEffectPlayer, OutOfRangeStepFieldsAreClamped) {
  // Brightness 99 is treated as the top level, giving 255, and speed 99 still draws on the first
  // pass.
  lighting.LoadUserEffect({Step(1, 99, 99, {4, 5, 6})});
  Pass();
  EXPECT_TRUE(AllRecordsAre(lighting, LedRecord(4, 5, 6, 255)));
  // Brightness 9 and speed 200 behave like brightness 4 and speed 4, so the first pass already
  // reaches phase 1 at full level.
  lighting.LoadUserEffect({Step(0, 9, 200, {4, 5, 6})});
  Pass();
  EXPECT_TRUE(AllRecordsAre(lighting, LedRecord(4, 5, 6, ScaleLevel(kBreathingCurve[1], 255))));
}

}  // namespace
}  // namespace halvorn::devices
