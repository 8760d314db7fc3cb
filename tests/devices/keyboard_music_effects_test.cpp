// The keyboard's music effect on a full set of LED records: what silence
// and loud bands light in the bar styles, the loudest bands staying loud,
// the peaks each column kicks, a style that draws nothing, and the beats
// that start the ripples.
#include <gtest/gtest.h>

#include <algorithm>

#include "devices/lighting/keyboard_lighting_engine.h"
#include "devices/lighting/led_record.h"
#include "lighting_test_support.h"
#include "platform/tick_clock.h"

namespace halvorn::devices {
namespace {

using namespace keyboard_lighting;
using profiles::AudioLightInfoRecord;
using Levels = std::array<int32_t, KeyboardLightingEngine::kMusicBands>;

constexpr Rgb kBackground{0, 0, 40};
constexpr Rgb kForeground{250, 10, 0};

AudioLightInfoRecord Style(uint8_t style) {
  AudioLightInfoRecord music;
  music.audioMode = style;
  music.bkRed = kBackground.red, music.bkGreen = kBackground.green, music.bkBlue = kBackground.blue;
  music.fgRed = kForeground.red, music.fgGreen = kForeground.green, music.fgBlue = kForeground.blue;
  return music;
}

Levels All(int32_t level) {
  Levels levels;
  levels.fill(level);
  return levels;
}

class KeyboardMusic : public ::testing::Test {
 protected:
  void SetUp() override {
    lighting.SetLedCount(kMaxLedPositions);
    light = testing::Light(4, 2, 1, 0, {0, 0, 0});
    light.selectItem = 29;
    engine.Start(light, true);
  }
  void Frame(uint8_t style, std::span<const int32_t> levels) { engine.MusicFrame(light, Style(style), levels); }
  // The grid's drawn records in rows [first, last].
  std::vector<uint8_t> Rows(int first, int last) const {
    std::vector<uint8_t> records;
    for (size_t c = 0; c < kColumns; ++c) {
      for (int r = first; r <= last; ++r) {
        const uint8_t record = kColumnGrid[c][r];
        if (record != kEmptyPlace && record < kDrawnRecords) records.push_back(record);
      }
    }
    return records;
  }
  bool Lit(uint8_t record) const { return lighting.ReactionLevel(record) == 255; }
  // A wide key has several places in the grid; a later place may fade what
  // an earlier one lit in the same frame.
  static bool OnePlace(uint8_t record) {
    size_t places = 0;
    for (const auto& column : kColumnGrid)
      places += static_cast<size_t>(std::count(column.begin(), column.end(), record));
    return places == 1;
  }
  bool ShowsBackground(uint8_t record) const {
    return lighting.LedColour(record) == LedRecord(kBackground, BrightnessLevel(4));
  }

  ScopedManualClock clock{0};
  DeviceLighting lighting;
  KeyboardLightingEngine engine{lighting};
  profiles::LightInfoRecord light;
};

TEST_F(KeyboardMusic, SilenceLightsNothingInTheBarStyles) {
  // Quietness 600: n = 7 rows (style 0), 20 area rows (3), column -3 (5).
  // Style 6's odd rows keep their first key lit (quiet only past column
  // 23 - 23).
  for (uint8_t style : {0, 1, 3, 4, 5, 6}) {
    SetUp();
    for (int frame = 0; frame < 3; ++frame) Frame(style, All(0));
    for (size_t c = 0; c < kColumns; ++c) {
      for (size_t r = 0; r < kRows; ++r) {
        const uint8_t record = kColumnGrid[c][r];
        if (record == kEmptyPlace || record >= kDrawnRecords) continue;
        const bool lit = style == 6 && c == 0 && r % 2 == 1;
        EXPECT_EQ(Lit(record), lit) << "style " << int(style) << ", column " << c << ", row " << r;
        // Style 4 leaves the columns without a bottom key alone.
        const bool drawn = style != 4 || kColumnGrid[c][kRows - 1] != kEmptyPlace;
        if (style != 3 && !lit && drawn) {
          EXPECT_TRUE(ShowsBackground(record)) << "style " << int(style) << ", " << c << "," << r;
        }
      }
    }
  }
}

TEST_F(KeyboardMusic, LoudBandsLightTheirColumnsFromTheBottomUp) {
  // 2000: quietness 0, n = 1: rows 1-5 lit, row 0 not.
  Frame(0, All(2000));
  for (uint8_t record : Rows(1, 5)) EXPECT_TRUE(Lit(record)) << int(record);
  for (uint8_t record : Rows(0, 0)) EXPECT_FALSE(Lit(record)) << int(record);
  // A set of fewer than 25 levels is silence beyond them: the columns of
  // the missing bands (band b lights column b - 1) stay dark.
  SetUp();
  const int32_t first[] = {2000, 2000, 2000};  // bands 0-2: columns 0 and 1
  Frame(0, first);
  EXPECT_TRUE(Lit(kColumnGrid[0][5]));
  EXPECT_TRUE(Lit(kColumnGrid[1][5]));
  EXPECT_FALSE(Lit(kColumnGrid[2][5]));
}

TEST_F(KeyboardMusic, BandsPastTheLoudestStayLoud) {
  // 2004 is quieter than nothing (-1): held at 0, the loudest, so row bars
  // grow from column 2 on the left (n = 2); as "quiet" (500) they would
  // light nothing.
  Frame(1, All(2004));
  for (int r = 0; r < static_cast<int>(kRows); ++r) {
    for (int c = 2; c <= 8; ++c) {
      const uint8_t record = kColumnGrid[c][r];
      if (record != kEmptyPlace && record < kDrawnRecords) EXPECT_TRUE(Lit(record)) << c << "," << r;
    }
  }
  // The same for style 3: every area row lit (L = 0).
  SetUp();
  Frame(3, All(5000));
  for (const auto& row : kAreaTable) {
    for (uint8_t record : row) {
      if (kInKeyOrder[record] && record < kDrawnRecords) EXPECT_TRUE(Lit(record)) << int(record);
    }
  }
}

TEST_F(KeyboardMusic, ColumnsKickTheirKeysFromRowNWhileTheBottomIsDark) {
  // n = 1. The peak flag is looked at row by row: while the bottom key is
  // dark each row from n on is kicked, down to the bottom. Columns without
  // a bottom key (4, 7, 8, 13, 22) are not drawn at all; a column whose
  // bottom key is a wide one that an earlier column lit kicks nothing.
  std::vector<uint32_t> before;
  for (size_t record = 0; record < kRecords; ++record) before.push_back(lighting.LedColour(record));
  Frame(4, All(2000));
  for (size_t c = 0; c < kColumns; ++c) {
    const bool drawn = kColumnGrid[c][kRows - 1] != kEmptyPlace;
    for (size_t r = 0; r < kRows; ++r) {
      const uint8_t record = kColumnGrid[c][r];
      if (record == kEmptyPlace || record >= kDrawnRecords || !OnePlace(record)) continue;
      if (drawn && !OnePlace(kColumnGrid[c][kRows - 1])) continue;
      EXPECT_EQ(Lit(record), drawn && r >= 1) << c << "," << r;
      if (!drawn) EXPECT_EQ(lighting.LedColour(record), before[record]) << c << "," << r;
    }
  }
}

TEST_F(KeyboardMusic, AStylePastSixDrawsNothing) {
  Frame(0, All(2000));
  std::vector<uint32_t> before;
  for (size_t record = 0; record < kRecords; ++record) before.push_back(lighting.LedColour(record));
  Frame(7, All(0));
  Frame(255, All(2000));
  for (size_t record = 0; record < kRecords; ++record) EXPECT_EQ(lighting.LedColour(record), before[record]);
}

TEST_F(KeyboardMusic, LoudBeatsStartARippleEveryThirdCall) {
  // Quietness 0 in every band adds 25 a call: the third passes 70.
  engine.MusicBeat(All(2000));
  engine.MusicBeat(All(2000));
  EXPECT_EQ(engine.BeatAccumulator(), 50u);
  for (size_t c = 0; c < kColumns; ++c) EXPECT_EQ(engine.Front(0, c), 0) << c;
  engine.MusicBeat(All(2000));
  EXPECT_EQ(engine.BeatAccumulator(), 0u);
  uint8_t fronts = 0;
  for (size_t c = 0; c < kColumns; ++c) fronts |= engine.Front(0, c);
  EXPECT_NE(fronts, 0);
  // Silence adds nothing; a short set counts its missing bands as silent.
  engine.MusicBeat(All(0));
  const int32_t one[] = {2000};
  engine.MusicBeat(one);
  EXPECT_EQ(engine.BeatAccumulator(), 1u);
}

}  // namespace
}  // namespace halvorn::devices
