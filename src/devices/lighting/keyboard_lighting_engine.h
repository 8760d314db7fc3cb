// The keyboard's lighting engine: the built-in effects the program draws
// frame by frame into the device's LED records (by key position), what an
// effect prepares when it starts, and how the reactive effects answer the
// keys the keyboard reports.
//
// Threads: the light thread draws frames, the main thread starts effects and
// a synchronisation thread reports keys, all without a lock. Every byte that
// more than one of them touches is atomic; a key event may land between two
// steps of a frame, and the first frame after a start may mix old and new
// state. Frames draw random numbers from one generator and key events from
// another, so the two threads never share one.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <span>

#include "devices/lighting/device_lighting.h"
#include "devices/lighting/keyboard_lighting_tables.h"
#include "devices/lighting/led_record.h"
#include "devices/lighting/lighting_tables.h"
#include "profiles/profile_records.h"

namespace halvorn::devices {

class KeyboardLightingEngine {
 public:
  // Key event kinds as the keyboard reports them.
  static constexpr int kKeyPress = 1;
  static constexpr int kKeyRelease = 2;
  // The four wave fronts: one byte per column of the column grid; bit r
  // set puts row r of that column on the front.
  static constexpr size_t kFronts = 4;

  // random(bound): a number 0 ... bound - 1.
  using RandomSource = std::function<uint32_t(uint32_t bound)>;

  explicit KeyboardLightingEngine(DeviceLighting& lighting);
  KeyboardLightingEngine(const KeyboardLightingEngine&) = delete;
  KeyboardLightingEngine& operator=(const KeyboardLightingEngine&) = delete;

  // Restarts both generators from `seed`, so that a run can be repeated.
  void Seed(uint32_t seed);
  // Replaces both generators (null restores them). Not while frames or key
  // events run; the source must be safe for the threads that then call it.
  void SetRandomSource(RandomSource source);

  // Prepares light.selectItem: its state is reset and seeded. `fromLoad`
  // (the light settings were loaded, rather than read back from the
  // keyboard) also starts the position over and, for the scan, every colour
  // index at 0. The custom colours (20) are the device's to show.
  void Start(const profiles::LightInfoRecord& light, bool fromLoad);

  // One frame of light.selectItem. The screen colour (30) shows the mean
  // red, green and blue, the first three values of the screen statistics.
  // The music effects (29) and effects without a frame of their own leave
  // the records as they are.
  void Frame(const profiles::LightInfoRecord& light, std::span<const int32_t> screenStatistics = {});

  // Effect 29: one frame of the music style music.audioMode (0-6; any other
  // draws nothing, the records keep their last frame) from the band levels
  // handed over since the last frame (fewer than 25 count as silence
  // beyond them).
  void MusicFrame(const profiles::LightInfoRecord& light, const profiles::AudioLightInfoRecord& music,
                  std::span<const int32_t> levels);
  // The music data while effect 29 runs in style 2: the beat accumulator
  // grows with the loudness and, past 70, starts the ripples at key 51.
  void MusicBeat(std::span<const int32_t> levels);
  static constexpr size_t kMusicBands = 25;

  // Built-in effects with a frame of their own (1-18, 20-30); the others
  // play the user-made effect.
  static bool HasFrame(int effect);
  // Timer ticks between two frames of `effect` at `speed` (0-4, larger
  // counts as 4). The music effect draws once the count exceeds 1, so its
  // threshold is 2.
  static uint8_t FrameThreshold(int effect, int speed);

  // A key press (kKeyPress) or release (kKeyRelease) at key position
  // 0-169, answered by the reactive effects 7, 8, 9 and 25. Other
  // positions and kinds are ignored.
  void KeyEvent(int position, int kind, const profiles::LightInfoRecord& light);

  // --- state, by key position (0 outside 0-169)
  uint8_t Position() const { return position_.load(std::memory_order_relaxed); }
  uint8_t StepCounter() const { return stepCounter_.load(std::memory_order_relaxed); }
  uint8_t ColourIndex(size_t record) const { return Get(colourIndex_, record); }
  // 0, 1 (rising: held) or 2 (falling).
  uint8_t KeyState(size_t record) const { return Get(keyState_, record); }
  bool Held(size_t record) const { return Get(held_, record) != 0; }
  uint8_t SecondPhase(size_t record) const { return Get(secondPhase_, record); }
  uint8_t Front(size_t front, size_t column) const;
  uint8_t BandCursor() const { return Load(bandCursor_); }
  bool PeakFlag(size_t column) const { return (peakFlags_.load(std::memory_order_relaxed) >> column & 1) != 0; }
  uint32_t BeatAccumulator() const { return beatAccumulator_.load(std::memory_order_relaxed); }

 private:
  using Bytes = std::array<std::atomic<uint8_t>, keyboard_lighting::kRecords>;
  using FrontBytes = std::array<std::atomic<uint8_t>, keyboard_lighting::kColumns>;

  static uint8_t Get(const Bytes& bytes, size_t record) {
    return record < bytes.size() ? bytes[record].load(std::memory_order_relaxed) : 0;
  }
  static uint8_t Load(const std::atomic<uint8_t>& byte) { return byte.load(std::memory_order_relaxed); }
  static void Store(std::atomic<uint8_t>& byte, uint8_t value) { byte.store(value, std::memory_order_relaxed); }

  uint32_t FrameRandom(uint32_t bound);
  uint32_t KeyRandom(uint32_t bound);

  // Effect start.
  void Reset();
  void ColourIndexPattern();
  void PhaseSeed();
  void SecondPhaseSeed();
  void SeedFronts(size_t column, uint8_t bit);

  // Drawing helpers.
  Rgb ColourOf(size_t record, const profiles::LightInfoRecord& light) const;
  void Draw(size_t record, Rgb colour, uint8_t level) { lighting_.SetLedColour(record, LedRecord(colour, level)); }
  void DrawColumn(size_t column, Rgb colour, uint8_t level);
  // The record's colour at the brightness scaled by its reaction level.
  void DrawReactive(size_t record, const profiles::LightInfoRecord& light, uint8_t scale);
  // One fade step with the effect's own fade, then drawn as above.
  void FadeAndDraw(size_t record, const profiles::LightInfoRecord& light, uint8_t scale);
  // Reaction level 255 and, with multicolour, a random colour.
  void LightUp(size_t record, bool multiColour);
  template <typename F>
  void ForKeyOrder(F&& f);
  // A wave over `targets` (columns or records of the key order): each
  // target one step further through the wheel (multicolour) or through a
  // level curve of the fixed colour; the curve's length is its period.
  struct WaveSteps {
    unsigned offset;  // of the first target from the position
    unsigned wheelStep;
    std::span<const uint8_t> curve;
    unsigned curveStep;
  };
  template <typename DrawTarget>
  void Wave(const profiles::LightInfoRecord& light, size_t targets, const WaveSteps& steps, DrawTarget draw);

  // Wave fronts.
  void ApplyFronts(bool multiColour);
  void MoveFrontsDiagonally();
  void MoveFrontsAlongRows();
  void FrontsAtKey(size_t position);
  uint8_t FrontsOr(size_t column) const;

  // Frames.
  void ColumnWave(const profiles::LightInfoRecord& light);
  void ColumnPulseWave(const profiles::LightInfoRecord& light);
  void OrderWave(const profiles::LightInfoRecord& light);
  void ColumnBreathing(const profiles::LightInfoRecord& light);
  void Static(const profiles::LightInfoRecord& light);
  void KeyGlow(const profiles::LightInfoRecord& light);
  void Ripple(const profiles::LightInfoRecord& light, bool diagonal);
  void Sparkle(const profiles::LightInfoRecord& light);
  void RainbowDrift(const profiles::LightInfoRecord& light);
  void RowWave(const profiles::LightInfoRecord& light);
  void Fountain(const profiles::LightInfoRecord& light);
  void Intro(const profiles::LightInfoRecord& light);
  void PhaseWave(const profiles::LightInfoRecord& light);
  // One step of a record's pulse: the phase moves on, a new pulse takes a
  // random colour, and the record is drawn. Returns the new phase.
  uint8_t PulseStep(size_t record, uint8_t phase, unsigned step, const profiles::LightInfoRecord& light, uint8_t scale);
  void BouncingFronts(const profiles::LightInfoRecord& light);
  void PresetColour(const profiles::LightInfoRecord& light);
  void AreaRainbow(const profiles::LightInfoRecord& light);
  void CustomColours(const profiles::LightInfoRecord& light);
  void Trail(const profiles::LightInfoRecord& light);
  void PulseWave(const profiles::LightInfoRecord& light);
  void Scan(const profiles::LightInfoRecord& light);
  void ScreenColour(const profiles::LightInfoRecord& light, std::span<const int32_t> statistics);

  // Music styles (keyboard_music_effects.cpp).
  struct MusicColours;
  void ColumnBars(const MusicColours& colours, std::span<const int32_t, kMusicBands> levels);
  void MirroredRowBars(const MusicColours& colours, std::span<const int32_t, kMusicBands> levels);
  void BeatRipples(const MusicColours& colours);
  void AreaRows(const MusicColours& colours, std::span<const int32_t, kMusicBands> levels);
  void ColumnPeaks(const MusicColours& colours, std::span<const int32_t, kMusicBands> levels);
  void GroupRowBars(const MusicColours& colours, std::span<const int32_t, kMusicBands> levels, bool alternating);
  // A key of a bar: quiet keys keep fading (background once faded), the
  // others light up fully.
  void BarKey(size_t record, bool quiet, Rgb lit, const MusicColours& colours);

  // Key reactions.
  void Spread(size_t position, int kind);
  // Whether a held key other than `position` sits at (column, row) or at
  // one of its neighbours.
  bool NextToHeldKey(int column, int row, size_t position) const;

  DeviceLighting& lighting_;

  std::atomic<uint8_t> position_{0};
  std::atomic<uint8_t> stepCounter_{0};
  Bytes colourIndex_;
  Bytes keyState_;
  Bytes held_;
  Bytes secondPhase_;
  std::array<FrontBytes, kFronts> fronts_;
  // Music: the first band of the bar styles and the frames since it moved
  // (both kept from one start to the next), one peak flag per column, and
  // the beat accumulator, which lives as long as the program.
  std::atomic<uint8_t> bandCursor_{0};
  std::atomic<uint8_t> cursorCounter_{0};
  std::atomic<uint32_t> peakFlags_{0};
  std::atomic<uint32_t> beatAccumulator_{0};

  RandomSource randomSource_;
  std::minstd_rand frameRandom_;
  std::mutex keyRandomMutex_;  // the synchronisation threads of cable and receiver may both report keys
  std::minstd_rand keyRandom_;
};

}  // namespace halvorn::devices
