// The keyboard's music effect (29): seven styles that light the keys from
// the band levels of the music, and the beats that start its ripples.
#include <algorithm>
#include <numeric>

#include "devices/lighting/keyboard_engine_helpers.h"
#include "devices/lighting/keyboard_lighting_engine.h"

namespace halvorn::devices {

using namespace keyboard_lighting;
using profiles::AudioLightInfoRecord;
using profiles::LightInfoRecord;

namespace {

// The wheel's 192 distinct colours as the period that the styles cycle position_ through. The
// value fits the uint8_t that StepPhase takes.
constexpr uint8_t kWheelPeriod = static_cast<uint8_t>(kWheelColours);
constexpr uint8_t kMusicEffect = 29;
constexpr uint8_t kStyleFadeEffect = 0;  // area rows fade as effect 0 does
constexpr uint8_t kBottomRow = kRows - 1;
constexpr uint8_t kLit = 10;  // a key at this reaction level or more shows the lit colour
constexpr uint8_t kBeatStyle = 2;
// MusicBeat adds each call's beat to beatAccumulator_. Once the running sum reaches this value,
// the sum restarts at 0 and a ripple front starts at kBeatKey.
constexpr uint32_t kBeatThreshold = 71;
constexpr size_t kBeatKey = 51;

// How quiet a band is: 600 silent, 0 at a level of 2000.
int64_t Quietness(int32_t level) { return 600 - static_cast<int64_t>(level) * 600 / 2000; }
// Past 2000 a band is as loud as it gets: 0, not quiet again.
int64_t ClampedQuietness(int32_t level) { return std::max<int64_t>(Quietness(level), 0); }

// Group levels of consecutive bands, each the group's sum / 3.
template <size_t Groups>
std::array<int32_t, Groups> GroupLevels(std::span<const int32_t, KeyboardLightingEngine::kMusicBands> levels,
                                        const std::array<size_t, Groups>& sizes) {
  // Groups take consecutive bands from band 0 onward, each group the next sizes[g] of them. The
  // sizes must therefore sum to no more than kMusicBands, and any bands past that sum are left
  // out.
  std::array<int32_t, Groups> groups{};
  size_t band = 0;
  for (size_t g = 0; g < Groups; ++g) {
    int64_t sum = 0;
    for (size_t i = 0; i < sizes[g]; ++i) sum += levels[band++];
    // The divisor is 3 whatever the group's size, so a larger group reads louder. For example,
    // bands of 900 and 600 give 500 as a group of two, and the same pair plus a 0 band still gives
    // 500 as a group of three.
    groups[g] = static_cast<int32_t>(sum / 3);
  }
  return groups;
}

}  // namespace

// The settings that every style reads, built once per frame by MusicFrame from the profile
// records. scale is the brightness that ScaleLevel combines with a key's reaction level, and
// forward sets StepPhase's direction.
struct KeyboardLightingEngine::MusicColours {
  Rgb background;
  Rgb foreground;
  bool sevenColours;
  uint8_t scale;
  bool forward;
  // The lit colour at wheel position w.
  Rgb Lit(unsigned w) const { return sevenColours ? WheelColour(w) : foreground; }
};

void KeyboardLightingEngine::MusicFrame(const LightInfoRecord& light, const AudioLightInfoRecord& music,
                                        std::span<const int32_t> levels) {
  // Copying into a fixed array lets each style take a span of exactly kMusicBands. A shorter input
  // leaves the last bands at 0, which reads as fully quiet, and a longer input is cut off.
  std::array<int32_t, kMusicBands> bands{};
  std::copy_n(levels.begin(), std::min(levels.size(), kMusicBands), bands.begin());
  const MusicColours colours{{music.bkRed, music.bkGreen, music.bkBlue},
                             {music.fgRed, music.fgGreen, music.fgBlue},
                             music.sevenColorFlags != 0,
                             Scale(light),
                             Forward(light)};
  // Only style 2 ignores the band levels. It draws the fronts that MusicBeat starts, so beats and
  // frames arrive through separate calls.
  switch (music.audioMode) {
    case 0:
      ColumnBars(colours, bands);
      break;
    case 1:
      MirroredRowBars(colours, bands);
      break;
    case 2:
      BeatRipples(colours);
      break;
    case 3:
      AreaRows(colours, bands);
      break;
    case 4:
      ColumnPeaks(colours, bands);
      break;
    case 5:
      GroupRowBars(colours, bands, false);
      break;
    case 6:
      GroupRowBars(colours, bands, true);
      break;
    default:
      break;  // no style: the keys keep their last frame
  }
}

void KeyboardLightingEngine::MusicBeat(std::span<const int32_t> levels) {
  int64_t quietness = 0;
  for (size_t b = 0; b < kMusicBands; ++b) quietness += ClampedQuietness(b < levels.size() ? levels[b] : 0);
  // Each band adds 0 (level 2000 or more) up to 600 (level 0) to quietness, and the beat drops
  // from 25 as quietness grows. With every band at 2000 the beat is 25, so three consecutive calls
  // reach 75 and start a ripple.
  const auto beat = static_cast<uint32_t>(25 - (quietness / 25) * 25 / 600);
  const uint32_t total = beatAccumulator_.load(std::memory_order_relaxed) + beat;
  if (total >= kBeatThreshold) {
    // The sum restarts at 0, not at the excess over the threshold, so no loudness carries over
    // into the next beat.
    beatAccumulator_.store(0, std::memory_order_relaxed);
    FrontsAtKey(kBeatKey);
  } else {
    beatAccumulator_.store(total, std::memory_order_relaxed);
  }
}

// quiet means the key lies outside the bar. Such a key shows the lit colour only while the level
// left by fading is still 10 or more; otherwise it shows the background.
void KeyboardLightingEngine::BarKey(size_t record, bool quiet, Rgb lit, const MusicColours& colours) {
  if (quiet) {
    const uint8_t level = lighting_.ReactionLevel(record);
    if (level < kLit) {
      Draw(record, colours.background, colours.scale);
    } else {
      Draw(record, lit, ScaleLevel(level, colours.scale));
    }
    return;
  }
  // A key inside the bar is set back to full on every frame, so it holds steady while covered.
  // Once the bar leaves it, it fades out through the quiet branch.
  lighting_.SetReactionLevel(record, 255);
  Draw(record, lit, ScaleLevel(255, colours.scale));
}

namespace {

// A record the bar styles draw: in the grid and among the drawn records.
bool Drawn(uint8_t record) { return record != kEmptyPlace && record < kDrawnRecords; }

}  // namespace

// 0: a bar per column, its band's loudness lighting it from the bottom row up.
void KeyboardLightingEngine::ColumnBars(const MusicColours& colours, std::span<const int32_t, kMusicBands> levels) {
  const uint8_t position = StepPhase(colours.forward, kWheelPeriod, Position(), 1);
  Store(position_, position);
  unsigned w = position;
  // Once running, the counter makes the band cursor move one band every 31 frames, which slowly
  // shifts which band each column shows.
  if (Load(cursorCounter_) > 30) {
    Store(cursorCounter_, 0);
    Store(bandCursor_, StepPhase(colours.forward, kMusicBands, Load(bandCursor_), 1));
  }
  Store(cursorCounter_, static_cast<uint8_t>(Load(cursorCounter_) + 1));
  size_t b = Load(bandCursor_);
  for (int c = 0; c < static_cast<int>(kColumns); ++c) {
    // Column c shows band cursor + c + 1, wrapping at kMusicBands.
    b = (b + 1) % kMusicBands;
    // Rows above n stay quiet. Level 0 gives 700 * 6 / 600 = 7, level 1000 gives 4 (rows 0-3
    // quiet, row 4 downward lit), and level 2000 gives 1. Quietness is not clamped here, so levels
    // far above 2000 make n 0 or negative and light the whole column.
    const int64_t n = (Quietness(levels[b]) + 100) * 6 / 600;
    w = (w + 10) % kWheelColours;
    for (int r = 0; r < static_cast<int>(kRows); ++r) {
      const uint8_t record = RecordAt(c, r);
      if (!Drawn(record)) continue;
      const uint8_t above = RecordAt(c, r - 1);
      // A key fades only while the key above it is unlit. A falling bar therefore fades from its
      // top down, and keys under a lit key keep their level.
      if (r == 0 || above == kEmptyPlace || lighting_.ReactionLevel(above) < kLit) {
        lighting_.FadeStep(record, kMusicEffect);
      }
      BarKey(record, r < n, colours.Lit(w), colours);
    }
  }
}

// 1: two bars a row, growing outwards from between columns 8 and 9.
void KeyboardLightingEngine::MirroredRowBars(const MusicColours& colours,
                                             std::span<const int32_t, kMusicBands> levels) {
  const uint8_t position = StepPhase(colours.forward, kWheelPeriod, Position(), 1);
  Store(position_, position);
  Store(bandCursor_, StepPhase(colours.forward, kMusicBands, Load(bandCursor_), 1));
  size_t b = Load(bandCursor_);
  for (int r = 0; r < static_cast<int>(kRows); ++r) {
    b = (b + 3) % kMusicBands;
    // Clamped quietness maps to 2 (loud) through 14 (silent). The left bar reads a band that moves
    // 3 per row from the cursor, while the right bar always reads band 2r + 1.
    const int64_t left = (ClampedQuietness(levels[b]) + 100) * 12 / 600;
    const int64_t right = (ClampedQuietness(levels[2 * r + 1]) + 100) * 12 / 600;
    unsigned w = position;
    for (int c = 0; c < static_cast<int>(kColumns); ++c) {
      w = (w + 7) % kWheelColours;
      const uint8_t record = RecordAt(c, r);
      if (!Drawn(record)) continue;
      bool fade;
      bool quiet;
      if (c <= 8) {
        const uint8_t before = RecordAt(c - 1, r);
        fade = c == 0 || before == kEmptyPlace || lighting_.ReactionLevel(before) < kLit;
        quiet = c < left;
      } else {
        const uint8_t after = RecordAt(c + 1, r);
        fade = c >= 21 || after == kEmptyPlace || lighting_.ReactionLevel(after) < kLit;
        // Level 2000 gives right = 2, which lights columns 9-19. Silence gives 14, which lights
        // none. On the left, c < left stays quiet, so loud lights columns 2-8.
        quiet = c - 9 > 12 - right;
      }
      if (fade) lighting_.FadeStep(record, kMusicEffect);
      BarKey(record, quiet, colours.Lit(w), colours);
    }
  }
}

// 2: ripples from key 51, started by the beats.
void KeyboardLightingEngine::BeatRipples(const MusicColours& colours) {
  // Fronts are applied before they move, so a front that FrontsAtKey has just placed lights its
  // own key on this frame.
  ApplyFronts(colours.sevenColours);
  MoveFrontsDiagonally();
  // Every record up to kRecords, not only the drawn ones, fades and advances its own colour index
  // by 9 each frame. This lets a key cycle colours while it stays lit.
  for (size_t record = 0; record < kRecords; ++record) {
    lighting_.FadeStep(record, kMusicEffect);
    const uint8_t index = Advance(Load(colourIndex_[record]), 9, kWheelColours);
    Store(colourIndex_[record], index);
    const uint8_t level = lighting_.ReactionLevel(record);
    if (level >= kLit) {
      Draw(record, colours.sevenColours ? WheelColour(index) : colours.foreground, ScaleLevel(level, colours.scale));
    } else {
      Draw(record, colours.background, colours.scale);
    }
  }
}

// 3: the area rows light from the top, more of them the louder it is.
void KeyboardLightingEngine::AreaRows(const MusicColours& colours, std::span<const int32_t, kMusicBands> levels) {
  int64_t quietness = 0;
  for (int32_t level : levels) quietness += ClampedQuietness(level);
  // Average clamped quietness scaled to 0-20. At full loudness rows is 0 and areas 0-19 light; at
  // an average of 300 it is 10 and areas 0-9 light. rows also sets the wheel step, so quieter
  // music turns the colours faster.
  const auto rows = static_cast<uint8_t>(quietness / static_cast<int64_t>(kMusicBands) * 20 / 600);
  const uint8_t position = StepPhase(colours.forward, kWheelPeriod, Position(), rows);
  Store(position_, position);
  unsigned w = position;
  for (size_t i = 0; i < kAreaTable.size(); ++i) {
    w = (w + 9) % kWheelColours;
    for (uint8_t record : kAreaTable[i]) {
      if (!kInKeyOrder[record] || record >= kDrawnRecords) continue;
      if (static_cast<int>(i) < 20 - rows) {
        lighting_.SetReactionLevel(record, 255);
        // Each area row keeps the colour it was last lit with while it fades under effect 0. This
        // style always uses wheel colours and ignores sevenColours and the background.
        Store(colourIndex_[record], static_cast<uint8_t>(w));
      } else {
        lighting_.FadeStep(record, kStyleFadeEffect);
      }
      Draw(record, WheelColour(Load(colourIndex_[record])), ScaleLevel(lighting_.ReactionLevel(record), colours.scale));
    }
  }
}

// 4: each column kicks one key at the height of its band, then fades.
void KeyboardLightingEngine::ColumnPeaks(const MusicColours& colours, std::span<const int32_t, kMusicBands> levels) {
  Store(position_, StepPhase(colours.forward, kWheelPeriod, Position(), 1));
  // The counter is kept here, but the band cursor is only read, so column c follows band cursor +
  // c + 1.
  if (Load(cursorCounter_) > 10) Store(cursorCounter_, 0);
  Store(cursorCounter_, static_cast<uint8_t>(Load(cursorCounter_) + 1));
  size_t b = Load(bandCursor_);
  uint32_t peaks = peakFlags_.load(std::memory_order_relaxed);
  for (int c = 0; c < static_cast<int>(kColumns); ++c) {
    b = (b + 1) % kMusicBands;
    const int64_t n = (Quietness(levels[b]) + 100) * 6 / 600;
    const uint8_t bottom = RecordAt(c, kBottomRow);
    if (bottom == kEmptyPlace) continue;  // a column without a bottom key is not drawn
    // One bit per column in a 32-bit mask, so the columns must number 32 or fewer.
    const uint32_t flag = 1u << c;
    for (int r = 0; r < static_cast<int>(kRows); ++r) {
      // A column may kick again only once its bottom key has faded below 10.
      if ((peaks & flag) != 0 && lighting_.ReactionLevel(bottom) < kLit) peaks &= ~flag;
      const uint8_t record = RecordAt(c, r);
      if (!Drawn(record)) continue;
      const uint8_t above = RecordAt(c, r - 1);
      // This style fades under a lit key only once that key drops below 5, not below kLit, so its
      // trails hold longer.
      if (r == 0 || above == kEmptyPlace || lighting_.ReactionLevel(above) < 5) {
        lighting_.FadeStep(record, kMusicEffect);
      }
      const uint8_t level = lighting_.ReactionLevel(record);
      if (level >= kLit) {
        Draw(record, colours.sevenColours ? WheelColour(Load(colourIndex_[record])) : colours.foreground,
             ScaleLevel(level, colours.scale));
      } else {
        Draw(record, colours.background, colours.scale);
      }
      // Only the first row at or past n is kicked, and it shows lit on the next frame. Level 1000
      // kicks row 4; n at 0 or below kicks row 0.
      if (r >= n && (peaks & flag) == 0) {
        lighting_.SetReactionLevel(record, 255);
        peaks |= flag;
      }
    }
  }
  peakFlags_.store(peaks, std::memory_order_relaxed);
}

// 5: a bar a row from column 0, the highest bands on the top row; 6: the
// rows' bars grow from alternate ends.
void KeyboardLightingEngine::GroupRowBars(const MusicColours& colours, std::span<const int32_t, kMusicBands> levels,
                                          bool alternating) {
  // The sizes cover 21 bands when alternating and 24 otherwise.
  const auto groups =
      alternating ? GroupLevels<kRows>(levels, {2, 2, 3, 4, 5, 5}) : GroupLevels<kRows>(levels, {2, 3, 3, 4, 5, 7});
  const uint8_t position = StepPhase(colours.forward, kWheelPeriod, Position(), 1);
  Store(position_, position);
  for (int r = 0; r < static_cast<int>(kRows); ++r) {
    unsigned w = position;
    // With alternating off, the top row shows the last group. Loud gives n = 23 - 3 = 20, lighting
    // columns 0-20, and silence gives -3, lighting nothing. With alternating on, n runs from 0
    // (loud) to 23 (silent).
    const int64_t n = alternating ? ClampedQuietness(groups[r]) * 23 / 600
                                  : 23 - (ClampedQuietness(groups[kRows - 1 - r]) + 100) * 23 / 600;
    const bool watchesLeft = alternating && r % 2 == 0;
    for (int c = 0; c < static_cast<int>(kColumns); ++c) {
      // Without seven colours the alternating bars draw the foreground, so the wheel position is
      // left unchanged.
      if (!alternating || colours.sevenColours) w = (w + (alternating ? 2 : 3)) % kWheelColours;
      const uint8_t record = RecordAt(c, r);
      if (!Drawn(record)) continue;
      bool fade;
      bool quiet;
      if (!alternating) {
        const uint8_t after = RecordAt(c + 1, r);
        // A bar grown from column 0 fades from its right tip inward.
        fade = c >= 21 || after == kEmptyPlace || lighting_.ReactionLevel(after) < kLit;
        quiet = c > n;
      } else if (!watchesLeft) {
        // Even rows grow from the right end, odd rows from the left.
        const uint8_t after = RecordAt(c + 1, r);
        fade = c >= 21 || after == kEmptyPlace || lighting_.ReactionLevel(after) < kLit;
        quiet = c > 23 - n;
      } else {
        const uint8_t before = RecordAt(c - 1, r);
        // Even alternating rows grow from the right, so these keys fade from the left tip, and
        // columns 0-1 always fade.
        fade = c <= 1 || before == kEmptyPlace || lighting_.ReactionLevel(before) < kLit;
        quiet = c < n;
      }
      if (fade) lighting_.FadeStep(record, kMusicEffect);
      BarKey(record, quiet, colours.Lit(w), colours);
    }
  }
}

}  // namespace halvorn::devices
