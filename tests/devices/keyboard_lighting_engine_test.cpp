// The keyboard's lighting engine on a full set of 170 LED records: effect
// starts, frames, key reactions, a frozen run of every effect, and key
// events from one thread while another draws.
#include "devices/lighting/keyboard_lighting_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <map>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "devices/lighting/led_record.h"
#include "lighting_test_support.h"
#include "platform/tick_clock.h"

namespace halvorn::devices {
namespace {

using namespace keyboard_lighting;
using profiles::LightInfoRecord;

constexpr int kPress = KeyboardLightingEngine::kKeyPress;
constexpr int kRelease = KeyboardLightingEngine::kKeyRelease;

LightInfoRecord Effect(int effect, uint8_t brightness = 4, uint8_t direction = 1, uint8_t multiColour = 1) {
  LightInfoRecord light = testing::Light(brightness, 2, direction, multiColour, {200, 100, 50});
  light.selectItem = static_cast<uint8_t>(effect);
  return light;
}

class KeyboardLighting : public ::testing::Test {
 protected:
  void SetUp() override {
    lighting.SetLedCount(kMaxLedPositions);
    engine.Seed(1);
  }
  void Frames(const LightInfoRecord& light, int count) {
    for (int i = 0; i < count; ++i) engine.Frame(light);
  }
  uint8_t Level(size_t record) const { return lighting.ReactionLevel(record); }
  // The places of the column grid that any front covers.
  std::set<std::pair<int, int>> FrontPlaces() const {
    std::set<std::pair<int, int>> places;
    for (size_t f = 0; f < KeyboardLightingEngine::kFronts; ++f) {
      for (size_t c = 0; c < kColumns; ++c) {
        for (int r = 0; r < 8; ++r) {
          if (engine.Front(f, c) & (1u << r)) places.insert({static_cast<int>(c), r});
        }
      }
    }
    return places;
  }
  // Scripted random numbers: each draw takes the next value for its bound.
  void Script(std::vector<std::pair<uint32_t, uint32_t>> draws) {
    script = std::deque(draws.begin(), draws.end());
    engine.SetRandomSource([this](uint32_t bound) {
      if (script.empty()) return 0u;
      auto [expectedBound, value] = script.front();
      script.pop_front();
      EXPECT_EQ(bound, expectedBound);
      return value;
    });
  }

  ScopedManualClock clock{0};
  DeviceLighting lighting;
  KeyboardLightingEngine engine{lighting};
  std::deque<std::pair<uint32_t, uint32_t>> script;
};

// --- effect start ------------------------------------------------------------------

TEST_F(KeyboardLighting, StartResetsAndSpreadsTheColourIndices) {
  const auto glow = Effect(25);
  engine.Start(glow, true);
  engine.KeyEvent(64, kPress, glow);
  Frames(glow, 3);
  ASSERT_NE(Level(64), 0);

  const auto wave = Effect(1);
  engine.Start(wave, false);
  const uint8_t pattern[] = {33, 66, 99, 132, 165, 6, 39};
  for (size_t i = 0; i < std::size(pattern); ++i) EXPECT_EQ(engine.ColourIndex(i), pattern[i]) << i;
  EXPECT_EQ(engine.ColourIndex(62), 159);
  EXPECT_EQ(engine.ColourIndex(63), 192);  // the wheel's first colour again
  EXPECT_EQ(engine.ColourIndex(64), 33);
  for (size_t i = 0; i < kRecords; ++i) {
    EXPECT_EQ(Level(i), 0) << i;
    EXPECT_EQ(engine.KeyState(i), 0) << i;
    EXPECT_FALSE(engine.Held(i)) << i;
  }
  EXPECT_EQ(engine.Position(), 0);
  EXPECT_TRUE(FrontPlaces().empty());

  // The scan starts every colour at 0 when the settings are loaded, and
  // keeps the pattern when the keyboard reported the effect.
  const auto scan = Effect(24);
  engine.Start(scan, false);
  EXPECT_EQ(engine.ColourIndex(0), 33);
  engine.Start(scan, true);
  for (size_t i = 0; i < kRecords; ++i) EXPECT_EQ(engine.ColourIndex(i), 0) << i;
}

TEST_F(KeyboardLighting, StartSeedsFrontsAndPhases) {
  engine.Start(Effect(13), true);
  for (size_t f = 0; f < KeyboardLightingEngine::kFronts; ++f) EXPECT_EQ(engine.Front(f, 9), 0x40) << f;
  EXPECT_EQ(FrontPlaces(), (std::set<std::pair<int, int>>{{9, 6}}));

  engine.Start(Effect(16), true);
  EXPECT_EQ(FrontPlaces(), (std::set<std::pair<int, int>>{{1, 0}}));

  // Phase wave: each place's phase as reaction level, its column times 6
  // as colour.
  engine.Start(Effect(15), true);
  EXPECT_EQ(Level(0), 72);  // column 1, row 0
  EXPECT_EQ(engine.ColourIndex(0), 6);
  EXPECT_EQ(Level(84), 182);  // column 0, row 4
  EXPECT_EQ(engine.ColourIndex(84), 0);
  EXPECT_EQ(Level(47), 0);  // column 6, row 2
  EXPECT_EQ(engine.ColourIndex(47), 36);
  EXPECT_EQ(Level(95), 80);  // column 15 comes after column 14
  EXPECT_EQ(engine.ColourIndex(95), 90);

  // Pulse wave: the second grid in groups of 7, each byte 35 phases back.
  engine.Start(Effect(22), true);
  EXPECT_EQ(engine.SecondPhase(84), 17);
  EXPECT_EQ(engine.SecondPhase(105), 175);
  EXPECT_EQ(engine.ColourIndex(105), 0);
  EXPECT_EQ(engine.SecondPhase(21), 192 - 8 - 35);  // group 1, first byte
  EXPECT_EQ(engine.ColourIndex(21), 7);
  // The zeros after the grid name record 0; the last of them wins.
  EXPECT_EQ(engine.SecondPhase(0), 157);
  EXPECT_EQ(engine.ColourIndex(0), 154);
}

// --- frames -----------------------------------------------------------------------

TEST_F(KeyboardLighting, ColumnWaveStepsSevenWheelColoursPerColumn) {
  const auto light = Effect(1);
  engine.Start(light, true);
  engine.Frame(light);
  EXPECT_EQ(engine.Position(), 1);
  EXPECT_EQ(lighting.LedColour(84), LedRecord(kColourWheel[2], 255));    // column 0
  EXPECT_EQ(lighting.LedColour(0), LedRecord(kColourWheel[9], 255));     // column 1
  EXPECT_EQ(lighting.LedColour(118), LedRecord(kColourWheel[156], 255));  // column 22
  EXPECT_EQ(lighting.LedColour(103), 0u);                                 // no place in the grid

  // Without multicolour: the fixed colour on the wave curve, backwards.
  const auto fixed = Effect(1, 2, 0, 0);
  engine.Start(fixed, true);
  engine.Frame(fixed);
  EXPECT_EQ(engine.Position(), 95);
  EXPECT_EQ(lighting.LedColour(84), LedRecord(200, 100, 50, ScaleLevel(kWaveCurve[0], 135)));
  EXPECT_EQ(lighting.LedColour(0), LedRecord(200, 100, 50, ScaleLevel(kWaveCurve[7], 135)));
}

TEST_F(KeyboardLighting, StaticLightsTheAreaRowsOrEveryRecord) {
  engine.Frame(Effect(6));
  EXPECT_EQ(lighting.LedColour(53), LedRecord(kColourWheel[138], 255));  // row 0
  EXPECT_EQ(lighting.LedColour(115), LedRecord(kColourWheel[6], 255));   // row 11 (also in row 4)
  EXPECT_EQ(lighting.LedColour(17), 0u);                                  // not in the key order
  EXPECT_EQ(lighting.LedColour(169), 0u);

  engine.Frame(Effect(6, 3, 1, 0));
  EXPECT_TRUE(testing::AllRecordsAre(lighting, LedRecord(200, 100, 50, 195)));
}

TEST_F(KeyboardLighting, PresetColourFollowsTheLedMode) {
  const std::pair<uint8_t, uint8_t> cases[] = {{1, 25}, {2, 70}, {3, 95}, {0, 174}, {7, 174}};
  for (auto [mode, wheel] : cases) {
    auto light = Effect(17, 3);
    light.zzccLedMode = mode;
    engine.Frame(light);
    EXPECT_TRUE(testing::AllRecordsAre(lighting, LedRecord(kColourWheel[wheel], 195))) << int{mode};
    EXPECT_EQ(engine.Position(), wheel);
  }
}

TEST_F(KeyboardLighting, PressInDiagonalRippleStartsFrontsThatGrowDiagonally) {
  const auto light = Effect(8);
  engine.Start(light, true);
  engine.KeyEvent(0, kPress, light);
  for (size_t f = 0; f < KeyboardLightingEngine::kFronts; ++f) EXPECT_EQ(engine.Front(f, 1), 0x01) << f;
  EXPECT_EQ(FrontPlaces(), (std::set<std::pair<int, int>>{{1, 0}}));
  engine.KeyEvent(0, kRelease, light);  // only presses start fronts
  EXPECT_EQ(FrontPlaces(), (std::set<std::pair<int, int>>{{1, 0}}));

  engine.Frame(light);
  EXPECT_EQ(FrontPlaces(), (std::set<std::pair<int, int>>{{0, 0}, {2, 0}, {1, 1}}));
  // The press place was lit and faded once; the others light next frame.
  EXPECT_EQ(Level(0), 215);
  EXPECT_EQ(Level(21), 0);
  engine.Frame(light);
  EXPECT_EQ(Level(21), 215);  // (1, 1)
}

TEST_F(KeyboardLighting, RowRippleMovesTwoFrontsAlongTheRow) {
  const auto light = Effect(9);
  engine.Start(light, true);
  engine.KeyEvent(64, kPress, light);  // column 2, row 3
  engine.Frame(light);
  EXPECT_EQ(FrontPlaces(), (std::set<std::pair<int, int>>{{1, 3}, {3, 3}}));
  engine.Frame(light);
  EXPECT_EQ(FrontPlaces(), (std::set<std::pair<int, int>>{{0, 3}, {4, 3}}));
  EXPECT_EQ(Level(63), 215);
  EXPECT_EQ(Level(65), 215);
  engine.Frame(light);  // one front leaves the grid
  EXPECT_EQ(FrontPlaces(), (std::set<std::pair<int, int>>{{5, 3}}));
}

TEST_F(KeyboardLighting, SparkleIndexesPastTheOrderPickRecordFifteen) {
  const auto light = Effect(10);
  engine.Start(light, true);
  // An order entry whose map place is empty.
  const auto emptyIndex =
      static_cast<uint32_t>(std::find(kSparkleOrder.begin(), kSparkleOrder.end(), 109) - kSparkleOrder.begin());
  // Six draws of an index and a colour each.
  Script({{126, 111}, {192, 40}, {126, 125}, {192, 41}, {126, 0}, {192, 42}, {126, emptyIndex}, {126, 109}, {192, 43},
          {126, emptyIndex}});
  engine.Frame(light);
  EXPECT_TRUE(script.empty());
  EXPECT_EQ(Level(15), 215);
  EXPECT_EQ(engine.ColourIndex(15), 41);  // drawn twice, the later colour stays
  EXPECT_EQ(Level(48), 215);              // index 0 -> order 88 -> record 48
  EXPECT_EQ(engine.ColourIndex(48), 42);
  EXPECT_EQ(Level(4), 215);  // index 109 -> order 11 -> record 4
  EXPECT_EQ(lighting.LedColour(15), LedRecord(kColourWheel[41], ScaleLevel(215, 255)));
  size_t lit = 0;
  for (size_t i = 0; i < kRecords; ++i) lit += Level(i) != 0;
  EXPECT_EQ(lit, 3u);  // an empty map entry lights nothing
}

TEST_F(KeyboardLighting, FountainMovesOnTheThirdFrameAndThenEverySecond) {
  const auto light = Effect(13);
  engine.Start(light, true);
  std::vector<int> moved;
  auto places = FrontPlaces();
  for (int frame = 1; frame <= 9; ++frame) {
    engine.Frame(light);
    const auto now = FrontPlaces();
    if (now != places) moved.push_back(frame);
    places = now;
  }
  EXPECT_EQ(moved, (std::vector<int>{3, 5, 7, 9}));
  // After two moves the front from below the grid lit row 5 of column 9.
  EXPECT_NE(Level(81), 0);
}

TEST_F(KeyboardLighting, FountainFallsBackFromTheTop) {
  const auto light = Effect(13);
  engine.Start(light, true);
  // Six moves take the rising fronts to row 0 of column 9; the falling ones
  // start there.
  bool restarted = false;
  for (int frame = 0; frame < 40 && !restarted; ++frame) {
    engine.Frame(light);
    restarted = engine.Front(2, 9) == 0x01 && engine.Front(3, 9) == 0x01;
  }
  EXPECT_TRUE(restarted);
}

TEST_F(KeyboardLighting, IntroLeavesThePairsOnlyWhenRecord72HasFadedOut) {
  const auto light = Effect(14);
  engine.Start(light, true);
  engine.Frame(light);
  EXPECT_EQ(Level(0), 215);  // group 0
  EXPECT_EQ(Level(118), 215);
  for (int i = 1; i < 20; ++i) engine.Frame(light);
  ASSERT_EQ(engine.StepCounter(), 1);
  ASSERT_EQ(engine.Position(), 0);
  for (int i = 0; i < 31; ++i) engine.Frame(light);
  ASSERT_EQ(engine.StepCounter(), 1);
  ASSERT_EQ(engine.Position(), 31);

  lighting.SetReactionLevel(72, 200);
  int frames = 0;
  while (Level(72) != 0 && frames < 100) {
    engine.Frame(light);
    EXPECT_EQ(engine.StepCounter(), 1);
    ++frames;
  }
  EXPECT_GT(frames, 5);
  engine.Frame(light);
  EXPECT_EQ(engine.StepCounter(), 2);
  EXPECT_EQ(engine.Position(), 0);

  // Then a ripple from key 52 (column 11, row 2) until it reached record 105
  // and that faded, and the groups start over.
  engine.Frame(light);
  EXPECT_EQ(engine.StepCounter(), 3);
  EXPECT_EQ(FrontPlaces(), (std::set<std::pair<int, int>>{{11, 2}}));
  for (frames = 0; engine.StepCounter() == 3 && frames < 100; ++frames) engine.Frame(light);
  EXPECT_EQ(engine.StepCounter(), 4);
  for (frames = 0; engine.StepCounter() == 4 && frames < 100; ++frames) engine.Frame(light);
  EXPECT_EQ(engine.StepCounter(), 0);
  EXPECT_EQ(Level(105), 0);
}

TEST_F(KeyboardLighting, TrailRunsThePathInEitherDirection) {
  const auto backward = Effect(21, 4, 0);
  engine.Start(backward, true);
  engine.Frame(backward);
  EXPECT_EQ(engine.Position(), 170);
  for (size_t i = 0; i < kRecords; ++i) ASSERT_EQ(Level(i), 0) << i;
  engine.Frame(backward);
  EXPECT_EQ(engine.Position(), 169);
  EXPECT_EQ(Level(0), 214);  // 254, faded once
  EXPECT_EQ(lighting.LedColour(0), LedRecord(kColourWheel[33], ScaleLevel(214, 255)));
  // Record 0 stays lit down to 126, then the path's gap, then 105 onwards.
  Frames(backward, 60);
  EXPECT_EQ(engine.Position(), 109);
  EXPECT_EQ(Level(105), 0);
  engine.Frame(backward);
  EXPECT_EQ(Level(105), 214);

  const auto forward = Effect(21, 4, 1);
  engine.Start(forward, true);
  engine.Frame(forward);
  EXPECT_EQ(Level(0), 214);
  engine.Frame(forward);
  EXPECT_EQ(Level(1), 214);
  Frames(forward, 168);
  EXPECT_EQ(engine.Position(), 170);
  engine.Frame(forward);
  EXPECT_EQ(engine.Position(), 0);
  EXPECT_EQ(Level(0), 174);  // one frame without light: record 0 only faded
}

TEST_F(KeyboardLighting, ScanLightsItsStepAndColoursRunToGreen) {
  const auto light = Effect(24);
  engine.Start(light, true);
  engine.Frame(light);  // step 1
  EXPECT_EQ(engine.Position(), 1);
  EXPECT_EQ(Level(0), 250);
  EXPECT_EQ(engine.ColourIndex(0), 3);
  EXPECT_EQ(Level(25), 0);  // only in step 0
  EXPECT_EQ(engine.ColourIndex(25), 3);
  for (int i = 0; i < 100; ++i) engine.Frame(light);
  EXPECT_EQ(engine.ColourIndex(169), 255);  // never lit: stops at the end of the wheel
  EXPECT_EQ(lighting.LedColour(169), LedRecord(kColourWheel[255], 255));

  // A level that is no multiple of 5 stops at 0.
  const auto fixed = Effect(24, 4, 1, 0);
  lighting.SetReactionLevel(160, 3);
  engine.Frame(fixed);
  EXPECT_EQ(Level(160), 0);
  EXPECT_EQ(lighting.LedColour(160), LedRecord(200, 100, 50, 0));
}

TEST_F(KeyboardLighting, ScreenColourShowsTheMeanColour) {
  const int32_t statistics[] = {0x1C8, 100, 50, 9, 9, 9};  // the low 8 bits count
  engine.Frame(Effect(30, 3), statistics);
  EXPECT_TRUE(testing::AllRecordsAre(lighting, LedRecord(200, 100, 50, 195)));
  engine.Frame(Effect(30, 3), std::span<const int32_t>(statistics, 1));
  EXPECT_TRUE(testing::AllRecordsAre(lighting, LedRecord(200, 0, 0, 195)));
}

// A frame drawn with a position another effect left behind (the first frame
// after a start may still see it) stays inside its tables.
TEST_F(KeyboardLighting, LeftoverPositionStartsTheEffectOver) {
  auto preset = Effect(17);
  preset.zzccLedMode = 0;
  for (int effect = 1; effect <= 30; ++effect) {
    engine.Frame(preset);
    ASSERT_EQ(engine.Position(), 174);
    const auto light = Effect(effect, 4, effect % 2);
    engine.Frame(light);
    engine.Frame(light);
  }
  engine.Frame(preset);
  const auto backward = Effect(21, 4, 0);
  engine.Frame(backward);
  EXPECT_EQ(engine.Position(), 169);
  EXPECT_EQ(Level(0), 214);
}

TEST_F(KeyboardLighting, BrightnessZeroLeavesEveryDrawnRecordDark) {
  const uint32_t untouched = LedRecord(1, 2, 3, 77);
  auto run = [&](int effect, uint8_t brightness, uint8_t multiColour) {
    DeviceLighting device;
    device.SetLedCount(kMaxLedPositions);
    for (size_t i = 0; i < kRecords; ++i) device.SetLedColour(i, untouched);
    KeyboardLightingEngine keyboard(device);
    keyboard.Seed(7);
    const auto light = Effect(effect, brightness, 1, multiColour);
    keyboard.Start(light, true);
    keyboard.KeyEvent(64, kPress, light);
    clock.Set(0);
    bool lit = false;
    for (int i = 0; i < 30; ++i) {
      keyboard.Frame(light, std::vector<int32_t>{200, 100, 50});
      clock.Advance(250);  // the blinking effects flip
      for (size_t r = 0; r < kRecords; ++r) {
        const uint32_t record = device.LedColour(r);
        lit = lit || (record != untouched && RecordLevel(record) != 0);
      }
    }
    std::vector<uint32_t> records;
    for (size_t i = 0; i < kRecords; ++i) records.push_back(device.LedColour(i));
    return std::pair{records, lit};
  };
  for (int effect = 1; effect <= 30; ++effect) {
    if (!KeyboardLightingEngine::HasFrame(effect) || effect == 29) continue;
    for (uint8_t multiColour : {0, 1}) {
      const auto [bright, litBright] = run(effect, 4, multiColour);
      const auto [dark, litDark] = run(effect, 0, multiColour);
      size_t drawn = 0;
      for (size_t i = 0; i < kRecords; ++i) {
        ASSERT_EQ(dark[i] == untouched, bright[i] == untouched) << "effect " << effect << " record " << i;
        if (bright[i] == untouched) continue;
        ++drawn;
        EXPECT_EQ(RecordLevel(dark[i]), 0) << "effect " << effect << " record " << i;
      }
      EXPECT_FALSE(litDark) << "effect " << effect;
      EXPECT_GE(drawn, 95u) << "effect " << effect << " multicolour " << int{multiColour};
      EXPECT_EQ(litBright, effect != 28) << "effect " << effect << " multicolour " << int{multiColour};
    }
  }
}

// --- key reactions --------------------------------------------------------------------

TEST_F(KeyboardLighting, KeyGlowRisesWhileHeldAndFallsAfterTheRelease) {
  const auto light = Effect(7, 3);
  engine.Start(light, true);
  Script({{192, 90}, {192, 91}});
  engine.KeyEvent(10, kPress, light);
  EXPECT_EQ(engine.KeyState(10), 1);
  EXPECT_EQ(engine.ColourIndex(10), 90);
  lighting.SetReactionLevel(10, 100);
  engine.Frame(light);
  EXPECT_EQ(Level(10), 115);
  EXPECT_EQ(lighting.LedColour(10), LedRecord(kColourWheel[90], ScaleLevel(115, 195)));

  engine.KeyEvent(10, kRelease, light);
  EXPECT_EQ(engine.KeyState(10), 2);
  EXPECT_EQ(engine.ColourIndex(10), 91);
  Frames(light, 2);
  EXPECT_EQ(Level(10), 245);

  // Other positions and kinds are ignored.
  for (auto [position, kind] : {std::pair{-1, kPress}, {170, kPress}, {11, 0}, {11, 3}}) {
    engine.KeyEvent(position, kind, light);
  }
  EXPECT_EQ(engine.KeyState(11), 0);
  EXPECT_EQ(Level(11), 0);
}

TEST_F(KeyboardLighting, SpreadRaisesTheNeighbourRings) {
  const auto light = Effect(25);
  engine.Start(light, true);
  engine.KeyEvent(64, kPress, light);  // column 2, row 3; the far place (0, 3) is empty
  std::map<size_t, uint8_t> expected = {{64, 255}, {43, 150}, {85, 150}, {63, 150}, {65, 150}, {42, 90},
                                        {102, 90}, {44, 90},  {86, 90},  {22, 90},  {107, 90}, {66, 60}};
  for (size_t i = 0; i < kRecords; ++i) {
    const uint8_t level = expected.count(i) ? expected[i] : 0;
    EXPECT_EQ(Level(i), level) << i;
    EXPECT_EQ(engine.KeyState(i), level ? 1 : 0) << i;
  }
  EXPECT_TRUE(engine.Held(64));

  engine.KeyEvent(64, kRelease, light);
  expected = {{64, 255}, {43, 135}, {85, 135}, {63, 135}, {65, 135}};  // near rings lose 15, the others all
  for (size_t i = 0; i < kRecords; ++i) {
    const uint8_t level = expected.count(i) ? expected[i] : 0;
    EXPECT_EQ(Level(i), level) << i;
  }
  EXPECT_EQ(engine.KeyState(64), 2);
  EXPECT_EQ(engine.KeyState(66), 2);
  EXPECT_FALSE(engine.Held(64));

  // Keys without a place in the grid spread nothing.
  engine.Start(light, true);
  engine.KeyEvent(16, kPress, light);
  engine.KeyEvent(125, kPress, light);
  for (size_t i = 0; i < kRecords; ++i) EXPECT_EQ(Level(i), 0) << i;
}

TEST_F(KeyboardLighting, ReleaseSparesWhatAnotherHeldKeyKeepsUp) {
  const auto light = Effect(25);
  engine.Start(light, true);
  engine.KeyEvent(64, kPress, light);  // (2, 3)
  engine.KeyEvent(66, kPress, light);  // (4, 3): 64's far place
  engine.KeyEvent(64, kRelease, light);

  // Still up: 66 itself and the places next to it.
  for (size_t record : {64, 66, 65, 44, 86}) EXPECT_EQ(engine.KeyState(record), 1) << record;
  EXPECT_EQ(Level(65), 255);  // near both
  EXPECT_EQ(Level(44), 180);  // mid of both
  EXPECT_FALSE(engine.Held(64));
  EXPECT_TRUE(engine.Held(66));
  // Falling: 64's places out of 66's reach.
  const std::pair<size_t, uint8_t> falling[] = {{43, 135}, {85, 135}, {63, 135}, {42, 0}, {102, 0}, {22, 0}, {107, 0}};
  for (auto [record, level] : falling) {
    EXPECT_EQ(engine.KeyState(record), 2) << record;
    EXPECT_EQ(Level(record), level) << record;
  }

  engine.KeyEvent(66, kRelease, light);
  EXPECT_EQ(engine.KeyState(66), 2);
  EXPECT_EQ(engine.KeyState(65), 2);
  EXPECT_EQ(Level(65), 240);
}

// --- a frozen run of every effect ---------------------------------------------------------

// FNV-1a over the 170 LED records.
uint32_t HashRecords(const DeviceLighting& device) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < kRecords; ++i) {
    const uint32_t record = device.LedColour(i);
    for (int shift = 0; shift < 32; shift += 8) hash = (hash ^ ((record >> shift) & 0xFF)) * 16777619u;
  }
  return hash;
}

// From a fixed start and seed: a key held for 20 frames, another pressed 8
// frames before the end of 40, once in colour going forward and once in the fixed colour going
// backward. The hashes were taken from this code once its frames had been
// checked by eye.
TEST_F(KeyboardLighting, EveryEffectDrawsAsBefore) {
  struct Golden {
    int effect;
    uint32_t colour, fixed;
  };
  const Golden golden[] = {
      {1, 0x04C95FC3, 0xCB8D70D9},  {2, 0x32AD2086, 0x2A353E16},  {3, 0xB47D4894, 0x275639D6},
      {4, 0x3B620785, 0x43043A45},  {5, 0xA849B7D0, 0xFAF5A7F8},  {6, 0x98A6262C, 0x1DDFBF41},
      {7, 0x558857FF, 0x8A49AC1E},  {8, 0x5A09118D, 0x2B4DB693},  {9, 0x3D9E8B36, 0x6214DF7E},
      {10, 0xCC24CAB7, 0x74B9E263}, {11, 0xCDB297FF, 0xCDB297FF}, {12, 0xF3E17D1C, 0x188491B8},
      {13, 0xA6EB14EF, 0x84EB2125}, {14, 0x3313165B, 0xD4FEA10C}, {15, 0x7379685F, 0xD2FCA61D},
      {16, 0x394655C3, 0x04B31556}, {17, 0x639AB0ED, 0x639AB0ED}, {18, 0xC027E30C, 0xC5D1AF9B},
      {20, 0x4265E716, 0x4265E716}, {21, 0x7975A429, 0x1CB65F7C}, {22, 0xF51D7A65, 0x5812D424},
      {23, 0x34102385, 0x1DDFBF41}, {24, 0xCF114B83, 0xBF8032D2}, {25, 0x36164B7C, 0xE26F5AAC},
      {26, 0xD9CD9B45, 0x6D73FC35}, {27, 0xC560C625, 0xC560C625}, {28, 0x988C49E5, 0x988C49E5},
      {30, 0x25C8A5A9, 0x25C8A5A9},
  };

  auto run = [&](int effect, uint8_t multiColour) {
    ScopedManualClock frameClock(1000);
    DeviceLighting device;
    device.SetLedCount(kMaxLedPositions);
    // Custom colours (20) keep what the records hold.
    for (size_t i = 0; i < kRecords; ++i) device.SetLedColour(i, LedRecord(kColourWheel[i], 255));
    KeyboardLightingEngine keyboard(device);
    keyboard.Seed(2024);
    auto light = Effect(effect, 3, multiColour, multiColour);
    light.zzccLedMode = 2;
    keyboard.Start(light, true);
    const int32_t statistics[] = {30, 140, 220, 0, 0, 0};
    for (int frame = 0; frame < 40; ++frame) {
      if (frame == 0) keyboard.KeyEvent(64, kPress, light);
      if (frame == 20) keyboard.KeyEvent(64, kRelease, light);
      if (frame == 32) keyboard.KeyEvent(30, kPress, light);
      keyboard.Frame(light, statistics);
      frameClock.Advance(150);
    }
    return HashRecords(device);
  };
  for (const Golden& g : golden) {
    EXPECT_EQ(run(g.effect, 1), g.colour) << "effect " << g.effect << " in colour";
    EXPECT_EQ(run(g.effect, 0), g.fixed) << "effect " << g.effect << " in the fixed colour";
  }
  // Effect 19 has no frame: the records stay as they were.
  EXPECT_FALSE(KeyboardLightingEngine::HasFrame(19));
  DeviceLighting device;
  device.SetLedCount(kMaxLedPositions);
  for (size_t i = 0; i < kRecords; ++i) device.SetLedColour(i, LedRecord(kColourWheel[i], 255));
  const uint32_t before = HashRecords(device);
  KeyboardLightingEngine keyboard(device);
  keyboard.Start(Effect(19), true);
  keyboard.Frame(Effect(19));
  EXPECT_EQ(HashRecords(device), before);
}

// --- threads ---------------------------------------------------------------------------------

// Key events from a synchronisation thread while the light thread draws and
// the main thread starts effects: no data race, and the state stays valid.
TEST_F(KeyboardLighting, KeyEventsWhileFramesAreDrawn) {
  std::atomic<int> effect{25};
  std::atomic<bool> stop{false};
  std::thread light([&] {
    while (!stop.load()) engine.Frame(Effect(effect.load()));
  });
  std::thread keys([&] {
    for (int i = 0; i < 4000; ++i) {
      const int position = (i * 37) % 126;
      engine.KeyEvent(position, kPress, Effect(effect.load()));
      engine.KeyEvent(position, kRelease, Effect(effect.load()));
    }
  });
  const int effects[] = {25, 7, 8, 9, 13, 14, 16, 25};
  for (int round = 0; round < 40; ++round) {
    const int next = effects[round % std::size(effects)];
    effect = next;
    engine.Start(Effect(next), round % 2 == 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  keys.join();
  stop = true;
  light.join();
  for (size_t i = 0; i < kRecords; ++i) EXPECT_LE(engine.KeyState(i), 2) << i;
}

}  // namespace
}  // namespace halvorn::devices
