// Per-LED effects: each LED record follows its own entry of the profile's
// light list, with its own phase, counters and blink timing.
#include <algorithm>

#include "devices/lighting/device_lighting.h"
#include "devices/lighting/led_record.h"
#include "platform/tick_clock.h"

namespace halvorn::devices {

namespace {

// Values of a light list entry's regMode. Any other value makes Draws false, and
// ApplyPerLedEffects leaves that LED's record as the frame's effect set it.
enum PerLedType : uint8_t { kLedBreathing = 0, kLedStatic = 1, kLedBlinking = 2, kLedColourCycle = 3, kLedOff = 4 };

// Wheel entries that a multicolour blinking LED moves on at each flip.
constexpr uint8_t kBlinkWheelStep = 14;
constexpr uint8_t kBreathPhaseBase = 4;  // breathing phase step at speed 0

// Whether ApplyPerLedEffects writes the entry's record.
bool Draws(const profiles::LightListEntry& entry) {
  // Breathing and colour cycle draw only for present entries, because ApplyPerLedEffects skips
  // them otherwise. Static, blinking and off always write a record, and an unknown type never
  // does.
  switch (entry.regMode) {
    case kLedBreathing:
    case kLedColourCycle:
      return entry.present;
    case kLedStatic:
    case kLedBlinking:
    case kLedOff:
      return true;
    default:
      return false;
  }
}

// The sum is compared in size_t before narrowing, so it cannot wrap in uint8_t. A sum reaching
// kWheelColours restarts at 0 rather than at the remainder.
uint8_t NextWheelColour(uint8_t index, uint8_t step) {
  return size_t{index} + step >= kWheelColours ? 0 : static_cast<uint8_t>(index + step);
}

}  // namespace

// Holds secondLock_, which ApplyPerLedEffects also takes, so a frame never sees half-loaded
// entries. Positions past LedCount or past the given list are cleared to default entries.
void DeviceLighting::LoadPerLedEffects(const std::vector<profiles::LightListEntry>& entries) {
  std::lock_guard lock(secondLock_);
  const size_t count = LedCount();
  perLedEntries_.fill({});
  std::copy_n(entries.begin(), std::min(entries.size(), count), perLedEntries_.begin());
  // Runs over every position, not just LedCount, so that cleared positions get their state reset
  // too.
  for (size_t i = 0; i < kMaxLedPositions; ++i) {
    const profiles::LightListEntry& entry = perLedEntries_[i];
    PerLedState& state = perLedState_[i];
    state.breathPhase = 0;
    state.breathColour = 0;
    // Cycle state is reset only for present entries, so an absent entry keeps its earlier cycle
    // counter, colour and period.
    if (entry.present) {
      state.cycleCounter = 0;
      state.cycleColour = 0;
      state.cyclePeriod = SpeedUnits(entry.speed);
    }
    state.blinkOn = false;
    state.blinkLastMs = 0;
    state.blinkColour = 0;
    // Set for every entry, because the blink timing in ApplyPerLedEffects runs for all of them.
    state.blinkPeriodMs = BlinkPeriodMs(entry.speed);
  }
  // True when no loaded entry would write a record.
  perLedIdle_.store(std::none_of(perLedEntries_.begin(), perLedEntries_.end(), Draws), std::memory_order_release);
}

void DeviceLighting::ApplyPerLedEffects() {
  std::lock_guard lock(secondLock_);
  const size_t count = LedCount();
  // One clock reading per pass, so every LED's blink is timed against the same instant.
  const uint64_t now = TickCount();
  for (size_t i = 0; i < count; ++i) {
    const profiles::LightListEntry& entry = perLedEntries_[i];
    PerLedState& state = perLedState_[i];
    const Rgb entryColour{entry.red, entry.green, entry.blue};
    const uint8_t brightness = BrightnessLevel(entry.brightness);

    // Blink timing runs for every entry, so that an LED switched to
    // blinking joins in step with the others.
    if (now - state.blinkLastMs >= state.blinkPeriodMs) {
      state.blinkOn = !state.blinkOn;
      state.blinkLastMs = now;
      state.blinkColour = NextWheelColour(state.blinkColour, kBlinkWheelStep);
    }

    // Every case either assigns this or continues, so it is never stored unset.
    uint32_t record;
    switch (entry.regMode) {
      case kLedBreathing: {
        if (!entry.present) continue;
        // Example: breathPhase 10 at speed 2 gives 10 + 4 + 2 = 16. If that reaches
        // kBreathingLevels, the breath restarts at 0 and its wheel colour moves one entry on.
        const unsigned phase = state.breathPhase + kBreathPhaseBase + std::min<unsigned>(entry.speed, kSpeedSteps - 1);
        if (phase >= kBreathingLevels) {
          state.breathPhase = 0;
          state.breathColour = NextWheelColour(state.breathColour, 1);
        } else {
          state.breathPhase = static_cast<uint8_t>(phase);
        }
        const Rgb colour = entry.multiColor ? WheelColour(state.breathColour) : entryColour;
        record = LedRecord(colour, ScaleLevel(BreathingLevel(state.breathPhase), brightness));
        break;
      }
      case kLedStatic:
        record = LedRecord(entryColour, brightness);
        break;
      case kLedColourCycle:
        if (!entry.present) continue;
        if (++state.cycleCounter >= state.cyclePeriod) {
          state.cycleCounter = 0;
          state.cycleColour = NextWheelColour(state.cycleColour, 1);
        }
        record = LedRecord(WheelColour(state.cycleColour), brightness);
        break;
      case kLedBlinking: {
        const Rgb colour = entry.multiColor ? WheelColour(state.blinkColour) : entryColour;
        // The dark half of a blink writes a zero record.
        record = state.blinkOn ? LedRecord(colour, brightness) : 0;
        break;
      }
      case kLedOff:
        record = 0;
        break;
      default:
        continue;  // unknown types leave the LED to the frame's effect
    }
    // Each record is a single atomic word, so a reader sees either the old or the new value for an
    // LED.
    records_[i].store(record, std::memory_order_relaxed);
  }
}

}  // namespace halvorn::devices
