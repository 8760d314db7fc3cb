// The user-made effect player: plays the steps of the selected user-made
// effect one after another, each for its "Time" in milliseconds.
#include <utility>

#include "devices/lighting/device_lighting.h"
#include "devices/lighting/led_record.h"
#include "platform/tick_clock.h"

namespace halvorn::devices {

namespace {

// Step regMode values. Value 3 and any others reach the default case and draw nothing.
enum StepType : uint8_t { kStepBreathing = 0, kStepStatic = 1, kStepBlinking = 2, kStepWave = 4, kStepSpectrum = 5 };

// Passes between two spectrum steps for speed 0-4.
constexpr std::array<uint8_t, kSpeedSteps> kSpectrumPasses = {1, 1, 1, 1, 0};
constexpr uint8_t kWaveSpacing = 12;     // wheel or curve entries between neighbouring LEDs
constexpr uint8_t kBlinkColourLead = 14;  // a blink's wheel colour runs this far ahead of the phase
// Wheel entries that a multicolour breath moves on at the end of each breath.
constexpr uint8_t kBreathWheelStep = 16;

// Example: with period kBreathingLevels, the last phase goes to 0 and every other phase goes up by
// one.
uint8_t NextPhase(uint8_t phase, size_t period) { return phase + 1u >= period ? 0 : phase + 1; }

}  // namespace

// Takes the steps by value and moves them in under the lock shared with RunUserEffect. Setting
// restartStep_ makes the next pass restart the step's timing from the first step.
void DeviceLighting::LoadUserEffect(std::vector<profiles::LedEffectStep> steps) {
  std::lock_guard lock(lightingLock_);
  steps_ = std::move(steps);
  stepIndex_ = 0;
  restartStep_ = true;
}

uint32_t DeviceLighting::UserEffectStepIndex() {
  std::lock_guard lock(lightingLock_);
  return stepIndex_;
}

// The step is copied under the lock and drawn outside it, so a load during drawing cannot change
// the step in use. player_ itself is touched without the lock.
void DeviceLighting::RunUserEffect(const profiles::LightInfoRecord& light) {
  profiles::LedEffectStep step;
  {
    std::lock_guard lock(lightingLock_);
    // An out-of-range index restarts at the first step.
    if (stepIndex_ >= steps_.size()) stepIndex_ = 0;
    // With no steps every LED goes dark, and player_ is left untouched.
    if (steps_.empty()) {
      FillRecords(0);
      return;
    }
    step = steps_[stepIndex_];
    // The first run, or the first pass after a load, starts the step's clock now.
    if (!player_.started || restartStep_) {
      player_.started = true;
      player_.stepBeganMs = TickCount();
      restartStep_ = false;
    }
  }

  PlayerState& p = player_;
  const Rgb stepColour{step.red, step.green, step.blue};
  const uint8_t brightness = BrightnessLevel(step.brightness);
  const uint8_t passes = SpeedUnits(step.speed);
  // Counts calls. Each drawing case resets it once it reaches its pass count, and so draws only
  // every few calls.
  ++p.counter;
  switch (step.regMode) {
    case kStepBreathing:
      if (p.counter >= passes) {
        p.counter = 0;
        p.phase = NextPhase(p.phase, kBreathingLevels);
        // A multicolour breath moves on round the wheel with every breath.
        if (p.phase == 0 && step.multiColor) {
          p.breathColour = size_t{p.breathColour} + kBreathWheelStep >= kWheelColours ? 0 : p.breathColour + kBreathWheelStep;
        }
        const Rgb colour = step.multiColor ? WheelColour(p.breathColour) : stepColour;
        FillRecords(LedRecord(colour, ScaleLevel(BreathingLevel(p.phase), brightness)));
      }
      break;
    case kStepStatic:
      if (p.counter >= passes) {
        p.counter = 0;
        FillRecords(LedRecord(stepColour, brightness));
      }
      break;
    case kStepBlinking: {
      // The blink phase moves on every call regardless of passes. The colour taken at a flip is
      // the phase plus kBlinkColourLead, so it depends on where the phase stands at that moment.
      p.phase = NextPhase(p.phase, kBreathingLevels);
      if (p.counter >= passes) p.counter = 0;
      const uint64_t now = TickCount();
      if (now - p.blinkLastMs >= BlinkPeriodMs(light.speed)) {
        p.blinkOn = !p.blinkOn;
        p.blinkLastMs = now;
        p.blinkColour = size_t{p.phase} + kBlinkColourLead >= kWheelColours ? 0 : p.phase + kBlinkColourLead;
      }
      const Rgb colour = step.multiColor ? WheelColour(p.blinkColour) : stepColour;
      FillRecords(p.blinkOn ? LedRecord(colour, brightness) : 0);
      break;
    }
    case kStepWave: {
      if (p.counter >= passes) {
        p.counter = 0;
        p.phase = NextPhase(p.phase, kWheelColours);
      }
      const size_t count = LedCount();
      // Example with phase 3: a set direction starts at kWheelColours - 3 and a clear one at 4.
      // Phase 0 with a set direction starts at kWheelColours - 1.
      size_t d = step.direction ? (p.phase == 0 ? kWheelColours - 1 : kWheelColours - p.phase)
                                : NextPhase(p.phase, kWheelColours);
      if (step.multiColor) {
        for (size_t i = 0; i < count; ++i) {
          records_[i].store(LedRecord(WheelColour(d), brightness), std::memory_order_relaxed);
          // Each LED sits kWaveSpacing wheel entries on from its neighbour.
          d = (d + kWaveSpacing) % kWheelColours;
        }
      } else {
        for (size_t i = 0; i < count; ++i) {
          // For a single colour, d moves on before use and indexes the brightness curve modulo
          // kWaveLevels.
          d = (d + kWaveSpacing) % kWaveLevels;
          records_[i].store(LedRecord(stepColour, ScaleLevel(brightness, WaveLevel(d))), std::memory_order_relaxed);
        }
      }
      break;
    }
    case kStepSpectrum:
      // After the increment the counter is at least 1, and every table entry is 1 or 0. A spectrum
      // step therefore moves one wheel entry on every call, at any speed.
      if (p.counter >= kSpectrumPasses[std::min<size_t>(step.speed, kSpeedSteps - 1)]) {
        p.counter = 0;
        p.phase = NextPhase(p.phase, kWheelColours);
        FillRecords(LedRecord(WheelColour(p.phase), brightness));
      }
      break;
    default:
      break;  // types without a drawing leave the LEDs as they are
  }
  // The default case never resets the counter, so it is cleared here on reaching 255.
  if (p.counter == 255) p.counter = 0;

  const uint64_t now = TickCount();
  // Once the elapsed milliseconds pass the step's time, play moves to the next step, wrapping to
  // the first.
  if (now - p.stepBeganMs > static_cast<uint32_t>(step.time)) {
    std::lock_guard lock(lightingLock_);
    // A load during this pass already restarted the effect.
    if (!restartStep_) stepIndex_ = stepIndex_ + 1 >= steps_.size() ? 0 : stepIndex_ + 1;
    p.stepBeganMs = now;
  }
}

}  // namespace halvorn::devices
