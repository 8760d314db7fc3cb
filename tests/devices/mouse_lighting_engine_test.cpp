// The mouse's lighting engine on its 16 LED records: frame pacing, the
// waves over the seven columns, the reactive effect and its clicks, the
// start of a mode, and clicks from one thread while another draws.
#include "devices/lighting/mouse_lighting_engine.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

#include "devices/lighting/led_record.h"
#include "lighting_test_support.h"
#include "platform/tick_clock.h"

namespace halvorn::devices {
namespace {

using namespace mouse_lighting;
using Engine = MouseLightingEngine;
using profiles::LightInfoRecord;

constexpr Rgb kFixed{200, 100, 50};

LightInfoRecord Mode(int mode, uint8_t brightness = 4, uint8_t direction = 1, uint8_t multiColour = 1) {
  LightInfoRecord light = testing::Light(brightness, 2, direction, multiColour, kFixed);
  light.selectItem = static_cast<uint8_t>(mode);
  return light;
}

class MouseLighting : public ::testing::Test {
 protected:
  void SetUp() override {
    lighting.SetLedCount(kLeds);
    engine.Seed(1);
  }
  void Frames(const LightInfoRecord& light, int count) {
    for (int i = 0; i < count; ++i) engine.Frame(light);
  }
  // Every LED of the column holds `record`.
  ::testing::AssertionResult ColumnIs(size_t column, uint32_t record) const {
    for (uint8_t led : kColumnLeds[column]) {
      if (led == kNoLed || lighting.LedColour(led) == record) continue;
      return ::testing::AssertionFailure() << "column " << column << " LED " << int{led} << " holds " << std::hex
                                           << lighting.LedColour(led) << ", not " << record;
    }
    return ::testing::AssertionSuccess();
  }
  std::array<uint8_t, kColumns> ColumnLevels() const {
    std::array<uint8_t, kColumns> levels{};
    for (size_t c = 0; c < kColumns; ++c) levels[c] = engine.ColumnLevel(c);
    return levels;
  }
  std::vector<size_t> MarkedColumns() const {
    std::vector<size_t> marked;
    for (size_t c = 0; c < kColumns; ++c) {
      if (engine.ColumnMarked(c)) marked.push_back(c);
    }
    return marked;
  }
  // Scripted random numbers: each draw must ask for `bound` and takes the
  // next value.
  void Script(uint32_t bound, std::vector<uint32_t> values) {
    script = std::deque(values.begin(), values.end());
    engine.SetRandomSource([this, bound](uint32_t asked) {
      EXPECT_EQ(asked, bound);
      EXPECT_FALSE(script.empty()) << "more draws than scripted";
      if (script.empty()) return 0u;
      const uint32_t value = script.front();
      script.pop_front();
      return value;
    });
  }

  ScopedManualClock clock{0};
  DeviceLighting lighting;
  Engine engine{lighting};
  std::deque<uint32_t> script;
};

// --- pacing ---------------------------------------------------------------------------

TEST(MouseLightingPacing, FrameThresholdsByModeAndSpeed) {
  struct Case {
    int mode, speed;
    uint8_t ticks;
  };
  const Case cases[] = {
      {0, 0, 8},
      {0, 1, 6},
      {0, 2, 4},
      {0, 3, 2},
      {0, 4, 1},
      {6, 2, 4},
      {9, 0, 8},
      {10, 3, 2},
      {5, 0, 16},
      {5, 1, 12},
      {5, 2, 8},
      {5, 3, 4},
      {5, 4, 2},
      {11, 0, 2},
      {11, 4, 2},
      // Past 4 counts as 4, below 0 as 0.
      {0, 5, 1},
      {5, 200, 2},
      {3, -1, 8},
      // The user-made effects run on every tick.
      {12, 0, 1},
      {40, 4, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Engine::FrameThreshold(c.mode, c.speed), c.ticks) << "mode " << c.mode << " speed " << c.speed;
  }
  for (int mode = 0; mode <= 11; ++mode) EXPECT_TRUE(Engine::HasFrame(mode)) << mode;
  for (int mode : {-1, 12, 13, 255}) EXPECT_FALSE(Engine::HasFrame(mode)) << mode;
}

// --- colour wave ------------------------------------------------------------------------

TEST_F(MouseLighting, ColourWaveStepsSevenEntriesPerColumn) {
  struct Case {
    uint8_t multiColour, direction;
    int frames;
    uint8_t position;
    std::array<size_t, 3> entries;  // of columns 0, 1 and 6
  };
  // Backward from 0 wraps to the last entry; 192 frames are a full turn
  // of the wheel; the curve's entries wrap at 96.
  const Case cases[] = {
      {1, 1, 1, 1, {2, 9, 44}}, {1, 0, 1, 191, {0, 7, 42}}, {1, 1, 192, 0, {1, 8, 43}},
      {0, 1, 1, 1, {2, 9, 44}}, {0, 0, 1, 95, {0, 7, 42}},  {0, 1, 90, 90, {91, 2, 37}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "multicolour " << int{c.multiColour} << " direction " << int{c.direction}
                                      << " frames " << c.frames);
    const auto light = Mode(0, 2, c.direction, c.multiColour);
    engine.Start(light);
    Frames(light, c.frames);
    EXPECT_EQ(engine.Position(), c.position);
    const size_t columns[] = {0, 1, 6};
    for (size_t i = 0; i < 3; ++i) {
      const uint32_t expected = c.multiColour ? LedRecord(kColourWheel[c.entries[i]], 135)
                                              : LedRecord(kFixed, ScaleLevel(135, kWaveCurve[c.entries[i]]));
      EXPECT_TRUE(ColumnIs(columns[i], expected));
    }
  }
}

// A position the colour wheel left past the curve's length starts the curve over.
TEST_F(MouseLighting, ColourWaveInTheFixedColourAfterTheWheel) {
  const auto wheel = Mode(0);
  engine.Start(wheel);
  Frames(wheel, 150);
  ASSERT_EQ(engine.Position(), 150);
  engine.Frame(Mode(0, 4, 1, 0));
  EXPECT_EQ(engine.Position(), 0);
  EXPECT_TRUE(ColumnIs(0, LedRecord(kFixed, ScaleLevel(255, kWaveCurve[1]))));
}

// --- column waves -----------------------------------------------------------------------

TEST_F(MouseLighting, ColumnWaveMovesTheMarkerAndFadesBehindIt) {
  using Levels = std::array<uint8_t, kColumns>;
  struct Case {
    int mode;
    uint8_t direction;
    size_t marked;
    Levels levels;
  };
  const Case cases[] = {
      {5, 1, 2, {135, 175, 215, 0, 0, 0, 0}},
      {9, 1, 2, {135, 175, 215, 0, 0, 0, 0}},
      {5, 0, 4, {0, 0, 0, 0, 215, 175, 135}},
      {9, 0, 4, {0, 0, 0, 0, 215, 175, 135}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " direction " << int{c.direction});
    const auto light = Mode(c.mode, 3, c.direction, 0);
    engine.Start(light);
    Frames(light, 3);
    EXPECT_EQ(MarkedColumns(), std::vector<size_t>{c.marked});
    EXPECT_EQ(ColumnLevels(), c.levels);
    for (size_t col = 0; col < kColumns; ++col) {
      EXPECT_TRUE(ColumnIs(col, LedRecord(kFixed, ScaleLevel(c.levels[col], 195))));
    }
  }

  // Round the ring: after seven frames the first column lights again, the
  // one before it still on the tail of its fade.
  const auto light = Mode(5, 4, 1, 0);
  engine.Start(light);
  Frames(light, 7);
  EXPECT_EQ(ColumnLevels(), (Levels{25, 35, 65, 95, 135, 175, 215}));
  engine.Frame(light);
  EXPECT_EQ(MarkedColumns(), std::vector<size_t>{0});
  EXPECT_EQ(ColumnLevels(), (Levels{215, 25, 35, 65, 95, 135, 175}));
}

TEST_F(MouseLighting, ColumnWaveInColourGivesEachLitColumnTheNextWheelColour) {
  const auto light = Mode(5, 4, 1, 1);
  engine.Start(light);
  Frames(light, 3);
  EXPECT_EQ(engine.ColumnWheel(0), 0);
  EXPECT_EQ(engine.ColumnWheel(1), 12);
  EXPECT_EQ(engine.ColumnWheel(2), 24);
  EXPECT_EQ(engine.WheelPosition(), 36);
  EXPECT_TRUE(ColumnIs(1, LedRecord(kColourWheel[12], ScaleLevel(175, 255))));

  // A column keeps its colour while it fades, and takes a new one only as
  // the marker comes back: column 0 was lit at frames 1, 8 and 15.
  Frames(light, 13);
  EXPECT_EQ(engine.ColumnWheel(0), 14 * 12);
  EXPECT_EQ(engine.ColumnWheel(1), 15 * 12);
  EXPECT_EQ(engine.WheelPosition(), 0);  // 16 columns of 12 are the whole wheel
}

// --- reactive ---------------------------------------------------------------------------

TEST_F(MouseLighting, ClickLightsEveryLedWhichThenFallsToIdle) {
  const auto light = Mode(6, 3);
  engine.Start(light);
  std::vector<uint32_t> wheels;
  for (uint32_t led = 0; led < kLeds; ++led) wheels.push_back(40 + 9 * led);
  Script(192, wheels);
  engine.Click(light);
  EXPECT_TRUE(script.empty());
  for (size_t led = 0; led < kLeds; ++led) {
    EXPECT_EQ(engine.LedPhase(led), Engine::kRising) << led;
    EXPECT_EQ(engine.LedLevel(led), 255) << led;
    EXPECT_EQ(engine.LedWheel(led), wheels[led]) << led;
  }

  // Full already: the first frame only turns to falling.
  engine.Frame(light);
  EXPECT_EQ(engine.LedPhase(3), Engine::kFalling);
  EXPECT_EQ(engine.LedLevel(3), 255);
  EXPECT_EQ(lighting.LedColour(3), LedRecord(kColourWheel[67], ScaleLevel(255, 195)));
  engine.Frame(light);
  EXPECT_EQ(engine.LedLevel(3), 240);
  EXPECT_EQ(lighting.LedColour(3), LedRecord(kColourWheel[67], ScaleLevel(240, 195)));

  // 255 falls in 17 steps of 15; at 0 the LED is idle and dark.
  Frames(light, 15);
  EXPECT_EQ(engine.LedLevel(3), 15);
  EXPECT_EQ(engine.LedPhase(3), Engine::kFalling);
  engine.Frame(light);
  EXPECT_EQ(engine.LedLevel(3), 0);
  EXPECT_EQ(engine.LedPhase(3), Engine::kIdle);
  EXPECT_EQ(lighting.LedColour(3), LedRecord(kColourWheel[67], 0));

  // In the fixed colour a click shows that colour; a click mid-fall
  // starts every LED over.
  const auto fixed = Mode(6, 3, 1, 0);
  Script(192, std::vector<uint32_t>(kLeds, 0));
  engine.Click(fixed);
  Frames(fixed, 4);
  ASSERT_EQ(engine.LedLevel(15), 210);
  Script(192, std::vector<uint32_t>(kLeds, 5));
  engine.Click(fixed);
  EXPECT_EQ(engine.LedPhase(15), Engine::kRising);
  EXPECT_EQ(engine.LedLevel(15), 255);
  EXPECT_EQ(engine.LedWheel(15), 5);
  engine.Frame(fixed);
  EXPECT_TRUE(testing::AllRecordsAre(lighting, LedRecord(kFixed, ScaleLevel(255, 195))));
}

TEST_F(MouseLighting, ClickOutsideTheReactiveModeChangesNothing) {
  Script(192, {});  // any draw fails the test
  for (int mode = 0; mode <= 20; ++mode) {
    if (mode == Engine::kReactive) continue;
    engine.Click(Mode(mode));
  }
  for (size_t led = 0; led < kLeds; ++led) {
    EXPECT_EQ(engine.LedPhase(led), Engine::kIdle) << led;
    EXPECT_EQ(engine.LedLevel(led), 0) << led;
    EXPECT_EQ(engine.LedWheel(led), 0) << led;
  }
}

// --- shared renderers and modes without a frame --------------------------------------------

// Each mode of the shared effects draws the same as its renderer on a
// lighting of its own.
TEST_F(MouseLighting, SharedModesDrawAsTheirRenderers) {
  using Render = std::function<void(DeviceLighting&, const LightInfoRecord&)>;
  const std::pair<int, Render> modes[] = {
      {1, [](DeviceLighting& l, const LightInfoRecord& r) { l.RenderSpectrum(r); }},
      {2, [](DeviceLighting& l, const LightInfoRecord& r) { l.RenderBreathing(r); }},
      {3, [](DeviceLighting& l, const LightInfoRecord& r) { l.RenderStatic(r); }},
      {4, [](DeviceLighting& l, const LightInfoRecord& r) { l.RenderBlinking(r); }},
      {7, [](DeviceLighting& l, const LightInfoRecord& r) { l.RenderFourColourBreathing(r); }},
      {8, [](DeviceLighting& l, const LightInfoRecord& r) { l.RenderFourColourBlinking(r); }},
      {10, [](DeviceLighting& l, const LightInfoRecord&) { l.RenderOff(); }},
  };
  for (const auto& [mode, render] : modes) {
    SCOPED_TRACE(::testing::Message() << "mode " << mode);
    DeviceLighting device, reference;
    device.SetLedCount(kLeds);
    reference.SetLedCount(kLeds);
    for (size_t led = 0; led < kLeds; ++led) device.SetLedColour(led, LedRecord(1, 2, 3, 4));
    Engine mouse(device);
    const auto light = Mode(mode, 3, 1, 1);
    mouse.Start(light);
    clock.Set(1000);
    for (int frame = 0; frame < 70; ++frame) {
      mouse.Frame(light);
      render(reference, light);
      clock.Advance(300);
      for (size_t led = 0; led < kLeds; ++led) ASSERT_EQ(device.LedColour(led), reference.LedColour(led)) << frame;
    }
  }
}

TEST_F(MouseLighting, MusicAndUserMadeModesLeaveTheRecords) {
  for (size_t led = 0; led < kLeds; ++led) lighting.SetLedColour(led, LedRecord(kColourWheel[led], 77));
  for (int mode : {11, 12, 13, 40, 255}) {
    const auto light = Mode(mode);
    engine.Start(light);
    Frames(light, 5);
    for (size_t led = 0; led < kLeds; ++led) {
      EXPECT_EQ(lighting.LedColour(led), LedRecord(kColourWheel[led], 77)) << "mode " << mode << " LED " << led;
    }
    EXPECT_EQ(engine.Position(), 0) << mode;
    EXPECT_EQ(ColumnLevels(), (std::array<uint8_t, kColumns>{})) << mode;
  }
}

// --- start and clamps -------------------------------------------------------------------------

TEST_F(MouseLighting, StartClearsEveryModesState) {
  const auto reactive = Mode(6);
  engine.Start(reactive);
  engine.Click(reactive);
  Frames(reactive, 3);
  Frames(Mode(0), 20);
  Frames(Mode(5), 4);
  ASSERT_NE(engine.Position(), 0);
  ASSERT_NE(engine.WheelPosition(), 0);
  ASSERT_NE(engine.LedLevel(0), 0);

  for (uint8_t direction : {0, 1}) {
    engine.Start(Mode(3, 4, direction));
    EXPECT_EQ(engine.Position(), 0);
    EXPECT_EQ(engine.WheelPosition(), 0);
    for (size_t led = 0; led < kLeds; ++led) {
      EXPECT_EQ(engine.LedPhase(led), Engine::kIdle) << led;
      EXPECT_EQ(engine.LedLevel(led), 0) << led;
      EXPECT_EQ(engine.LedWheel(led), 0) << led;
    }
    for (size_t c = 0; c < kColumns; ++c) {
      EXPECT_EQ(engine.ColumnLevel(c), 0) << c;
      EXPECT_EQ(engine.ColumnWheel(c), 0) << c;
    }
    // The one marker sits where the direction's first rotation takes it
    // to the first column.
    EXPECT_EQ(MarkedColumns(), std::vector<size_t>{direction ? kColumns - 1 : 0});
  }
  // Accessors out of range read 0.
  EXPECT_EQ(engine.LedLevel(kLeds), 0);
  EXPECT_EQ(engine.ColumnLevel(kColumns), 0);
  EXPECT_FALSE(engine.ColumnMarked(kColumns));
}

TEST_F(MouseLighting, BrightnessPastFourCountsAsFour) {
  engine.Frame(Mode(3, 200, 1, 0));
  EXPECT_TRUE(testing::AllRecordsAre(lighting, LedRecord(kFixed, 255)));
  engine.Start(Mode(0, 9));
  engine.Frame(Mode(0, 9));
  EXPECT_TRUE(ColumnIs(0, LedRecord(kColourWheel[2], 255)));
  engine.Start(Mode(5, 9, 1, 0));
  engine.Frame(Mode(5, 9, 1, 0));
  EXPECT_TRUE(ColumnIs(0, LedRecord(kFixed, ScaleLevel(215, 255))));
}

// --- threads -----------------------------------------------------------------------------------

// Clicks from a synchronisation thread while the light thread draws and the
// main thread changes modes: no data race, and the state stays valid.
TEST_F(MouseLighting, ClicksWhileFramesAreDrawn) {
  std::atomic<int> mode{6};
  std::atomic<bool> stop{false};
  std::thread light([&] {
    while (!stop.load()) engine.Frame(Mode(mode.load(), 4, 1, mode.load() % 2));
  });
  std::thread clicks([&] {
    for (int i = 0; i < 4000; ++i) engine.Click(Mode(mode.load()));
  });
  const int modes[] = {6, 5, 6, 0, 9, 6};
  for (int round = 0; round < 30; ++round) {
    const int next = modes[round % std::size(modes)];
    mode = next;
    engine.Start(Mode(next, 4, round % 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  clicks.join();
  stop = true;
  light.join();
  for (size_t led = 0; led < kLeds; ++led) {
    EXPECT_LE(engine.LedPhase(led), Engine::kFalling) << led;
    EXPECT_LT(engine.LedWheel(led), kWheelColours) << led;
  }
  // However a start met a frame, the column wave goes on with a marker.
  engine.Frame(Mode(5));
  EXPECT_FALSE(MarkedColumns().empty());
}

}  // namespace
}  // namespace halvorn::devices
