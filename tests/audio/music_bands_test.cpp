// Spectra into band levels: the change from the previous spectrum, the
// running level per band (once per slot row of the kind), the hand-out on
// every third spectrum, and what the mouse gets.
#include "audio/music_bands.h"

#include <gtest/gtest.h>

namespace halvorn::audio {
namespace {

Spectrum Flat(uint32_t value) {
  Spectrum spectrum;
  spectrum.fill(value);
  return spectrum;
}

TEST(MusicBands, LevelsFollowTheChangeAndReachTheDevicesEveryThirdSpectrum) {
  MusicBands bands;
  const BandKind rows[] = {BandKind::kKeyboard, BandKind::kMouse, BandKind::kNone};
  // 100 everywhere after silence: each band's four bins change by 400 in
  // all; the level becomes (0 + 400) / 4 = 100.
  EXPECT_FALSE(bands.Update(Flat(100), rows).keyboard);
  EXPECT_EQ(bands.KeyboardBands()[0], 100);
  EXPECT_EQ(bands.MouseBands()[9], 100);
  // Nothing changed: the levels fall to a quarter.
  EXPECT_FALSE(bands.Update(Flat(100), rows).keyboard);
  EXPECT_EQ(bands.KeyboardBands()[24], 25);
  // Down to 40: a change of 60 a bin, (25 + 240) / 4 = 66; the third
  // spectrum hands the levels out, the mouse's without band 0.
  Spectrum lower = Flat(40);
  lower[4] = 7000;  // a band's fifth bin is not used
  lower[5] = 1100;  // band 1's first: (25 + 1000 + 3 x 60) / 4 = 301
  const MusicBands::Delivery third = bands.Update(lower, rows);
  ASSERT_TRUE(third.keyboard && third.mouse);
  EXPECT_EQ((*third.keyboard)[0], 66);
  EXPECT_EQ((*third.keyboard)[1], 301);
  EXPECT_EQ((*third.mouse)[0], 301);
  EXPECT_EQ((*third.mouse)[8], 66);
  EXPECT_FALSE(bands.Update(lower, rows).keyboard);
}

TEST(MusicBands, EachSlotRowOfAKindUpdatesItsBandsAgain) {
  // Four keyboard rows, as the slot table has: four updates per spectrum,
  // the first of which may hand the levels out.
  MusicBands bands;
  const BandKind rows[] = {BandKind::kKeyboard, BandKind::kKeyboard, BandKind::kKeyboard, BandKind::kKeyboard};
  bands.Update(Flat(100), rows);
  // 400 -> 100 -> 125 -> 131 -> 132
  EXPECT_EQ(bands.KeyboardBands()[3], 132);
  EXPECT_EQ(bands.MouseBands()[3], 0);  // no mouse row: the mouse's bands stay
  // Spectra with no keyboard or mouse row change only the bands' state.
  MusicBands none;
  for (int i = 0; i < 5; ++i) {
    const MusicBands::Delivery delivery = none.Update(Flat(8192), {});
    EXPECT_FALSE(delivery.keyboard || delivery.mouse);
  }
}

TEST(MusicBands, TheLoudestChangesStayInRange) {
  MusicBands bands;
  const BandKind rows[] = {BandKind::kKeyboard, BandKind::kKeyboard, BandKind::kKeyboard, BandKind::kKeyboard};
  for (int i = 0; i < 100; ++i) bands.Update(Flat(i % 2 ? 8192 : 0), rows);
  // At most (level + 4 x 8192) / 4, four times over: under 4 x 8192.
  for (int32_t level : bands.KeyboardBands()) {
    EXPECT_GT(level, 0);
    EXPECT_LT(level, 4 * 8192);
  }
}

}  // namespace
}  // namespace halvorn::audio
