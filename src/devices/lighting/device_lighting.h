// The lighting of one device object: its LED records, the software effects
// the light thread renders into them, the reactive-lighting state, the
// user-made effect player, the per-LED effects and the frame the preview
// sends to the device.
//
// Threads: the light thread renders and runs the player and the per-LED
// effects; the main thread loads effects and builds previews. LED records
// are atomic, so a preview never races a frame (it may mix two frames).
// The lighting lock guards the user-made effect's steps and step index, the
// second lock the per-LED list and its state. The software effects' and the
// player's own state belong to the light thread alone.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "profiles/profile_records.h"

namespace halvorn::devices {

inline constexpr size_t kMaxLedPositions = 170;
inline constexpr size_t kColourFrameBytes = kMaxLedPositions * 3;
inline constexpr size_t kReactionRingEntries = 23;
// Ring entries that light their LED when reactions are triggered.
inline constexpr size_t kReactionTriggerEntries = 9;

// What an LED button on the page shows: colour 0x00BBGGRR and level.
struct LedPreview {
  uint32_t colour = 0;
  uint8_t level = 0;
  bool operator==(const LedPreview&) const = default;
};

// The per-key colour stream's frame: 3 bytes (red, green, blue, each scaled
// by the LED's level) per LED position.
struct ColourFrame {
  std::array<uint8_t, kColourFrameBytes> bytes{};
  size_t size = 0;
};

class DeviceLighting {
 public:
  DeviceLighting();
  DeviceLighting(const DeviceLighting&) = delete;
  DeviceLighting& operator=(const DeviceLighting&) = delete;

  // LED positions (at most kMaxLedPositions). Setting the count clears
  // every LED record and every per-LED effect entry.
  void SetLedCount(size_t count);
  size_t LedCount() const { return ledCount_.load(std::memory_order_acquire); }
  // Positions at or past the LED count are ignored; reading one gives 0.
  void SetLedColour(size_t position, uint32_t record);
  uint32_t LedColour(size_t position) const;

  // Software effects, one frame per call, driven by the device's light
  // record (brightness and speed 0-4; larger values count as 4).
  void RenderBreathing(const profiles::LightInfoRecord& light);
  void RenderFourColourBreathing(const profiles::LightInfoRecord& light);
  void RenderStatic(const profiles::LightInfoRecord& light);
  void RenderSpectrum(const profiles::LightInfoRecord& light);
  void RenderBlinking(const profiles::LightInfoRecord& light);
  void RenderFourColourBlinking(const profiles::LightInfoRecord& light);
  void RenderOff();
  // The software effects' phase and colour index (wheel or palette).
  uint8_t EffectPhase() const { return phase_; }
  uint8_t EffectColourIndex() const { return colourIndex_; }

  // Reactive lighting: a level per LED position that the reactive effects
  // fade, and a ring of flags that marks which LEDs light up next.
  uint8_t ReactionLevel(size_t position) const;
  void SetReactionLevel(size_t position, uint8_t level);
  uint8_t RingEntry(size_t entry) const;
  void SetRingEntry(size_t entry, uint8_t value);
  // Lowers the LED's level by one step of the effect mode's fade; returns
  // the new level (0 for an invalid position).
  uint8_t FadeStep(size_t position, uint8_t mode);
  // Level 255 for each LED whose entry among the first ring entries is set.
  void TriggerReactions();
  // Direction set moves every entry one place up (the last to the front),
  // clear one place down.
  void RotateReactionRing(bool direction);
  void ClearReactionState();

  // The user-made effect: its steps replace the previous ones and play from
  // the first, which shows for its full time.
  void LoadUserEffect(std::vector<profiles::LedEffectStep> steps);
  uint32_t UserEffectStepIndex();
  // One pass of the player. The light record's speed times the blink steps.
  void RunUserEffect(const profiles::LightInfoRecord& light);

  // Per-LED effects: entry i governs LED record i. Loading resets every
  // LED's effect state.
  void LoadPerLedEffects(const std::vector<profiles::LightListEntry>& entries);
  void ApplyPerLedEffects();
  // True when no entry draws anything: applying them changes no record.
  bool PerLedEffectsIdle() const { return perLedIdle_.load(std::memory_order_acquire); }

  // Preview: the button colour of one position, and the colour stream's
  // frame for `positions` LED positions (never more than kMaxLedPositions,
  // whatever the device reports).
  LedPreview PreviewOf(size_t position) const;
  ColourFrame BuildColourFrame(size_t positions) const;

  std::mutex& LightingLock() { return lightingLock_; }
  std::mutex& SecondLock() { return secondLock_; }

 private:
  void FillRecords(uint32_t record);

  struct PerLedState {
    uint8_t breathPhase = 0, breathColour = 0;
    uint8_t cycleCounter = 0, cyclePeriod = 1, cycleColour = 0;
    bool blinkOn = false;
    uint8_t blinkColour = 0;
    uint32_t blinkPeriodMs = 0;
    uint64_t blinkLastMs = 0;
  };

  struct PlayerState {
    bool started = false;
    uint8_t counter = 0, phase = 0;
    uint8_t breathColour = 0;  // wheel index of a multicolour breathing step
    bool blinkOn = false;
    uint8_t blinkColour = 0;
    uint64_t blinkLastMs = 0;
    uint64_t stepBeganMs = 0;
  };

  std::atomic<size_t> ledCount_{0};
  std::array<std::atomic<uint32_t>, kMaxLedPositions> records_;

  // Software effects (light thread).
  uint8_t phase_ = 0;
  uint8_t colourIndex_ = 0;
  bool blinkOn_ = false;
  uint64_t lastBlinkMs_ = 0;

  std::array<std::atomic<uint8_t>, kMaxLedPositions> reactionLevels_;
  std::array<std::atomic<uint8_t>, kReactionRingEntries> reactionRing_;

  std::mutex lightingLock_;
  std::vector<profiles::LedEffectStep> steps_;  // lighting lock
  uint32_t stepIndex_ = 0;                      // lighting lock
  bool restartStep_ = false;                    // lighting lock
  PlayerState player_;                          // light thread

  std::mutex secondLock_;
  std::array<profiles::LightListEntry, kMaxLedPositions> perLedEntries_{};  // second lock
  std::array<PerLedState, kMaxLedPositions> perLedState_{};                 // second lock
  std::atomic<bool> perLedIdle_{true};
};

}  // namespace halvorn::devices
