// The software effects: one frame per call, the same colour on every LED.
#include "devices/lighting/device_lighting.h"
#include "devices/lighting/led_record.h"
#include "platform/tick_clock.h"

namespace halvorn::devices {

namespace {

constexpr uint8_t kWheelStep = 16;  // wheel colours between two breaths or blinks

Rgb FixedColour(const profiles::LightInfoRecord& light) { return {light.red, light.green, light.blue}; }

}  // namespace

// phase_, colourIndex_, blinkOn_ and lastBlinkMs_ are shared by all the renderers, so switching
// effects carries them over.
void DeviceLighting::RenderBreathing(const profiles::LightInfoRecord& light) {
  phase_ = StepPhase(light.fx != 0, kBreathingLevels, phase_, 1);
  // The phase coming back to 0 marks the end of a breath, and only then does the wheel colour move
  // kWheelStep on.
  if (phase_ == 0) colourIndex_ = size_t{colourIndex_} + kWheelStep > kWheelColours ? 0 : colourIndex_ + kWheelStep;
  const Rgb colour = light.multiColor ? WheelColour(colourIndex_) : FixedColour(light);
  FillRecords(LedRecord(colour, ScaleLevel(BreathingLevel(phase_), BrightnessLevel(light.light))));
}

void DeviceLighting::RenderFourColourBreathing(const profiles::LightInfoRecord& light) {
  phase_ = StepPhase(light.fx != 0, kBreathingLevels, phase_, 1);
  // One palette colour per breath, cycling through 0 to kPaletteColours - 1.
  if (phase_ == 0) colourIndex_ = colourIndex_ + 1u >= kPaletteColours ? 0 : colourIndex_ + 1;
  FillRecords(LedRecord(PaletteColour(colourIndex_), ScaleLevel(BreathingLevel(phase_), BrightnessLevel(light.light))));
}

void DeviceLighting::RenderStatic(const profiles::LightInfoRecord& light) {
  FillRecords(LedRecord(FixedColour(light), BrightnessLevel(light.light)));
}

void DeviceLighting::RenderSpectrum(const profiles::LightInfoRecord& light) {
  // Here the phase itself is the wheel index, stepping through kWheelColours entries.
  phase_ = StepPhase(light.fx != 0, kWheelColours, phase_, 1);
  FillRecords(LedRecord(WheelColour(phase_), BrightnessLevel(light.light)));
}

// The colour moves kWheelStep on at each flip, both to on and to off. Two lit phases in a row
// therefore show colours two steps apart, unless the index wraps.
void DeviceLighting::RenderBlinking(const profiles::LightInfoRecord& light) {
  const uint64_t now = TickCount();
  if (now - lastBlinkMs_ >= BlinkPeriodMs(light.speed)) {
    blinkOn_ = !blinkOn_;
    lastBlinkMs_ = now;
    colourIndex_ = size_t{colourIndex_} + kWheelStep >= kWheelColours ? 0 : colourIndex_ + kWheelStep;
  }
  const Rgb colour = light.multiColor ? WheelColour(colourIndex_) : FixedColour(light);
  // While off, every LED gets a zero record.
  FillRecords(blinkOn_ ? LedRecord(colour, BrightnessLevel(light.light)) : 0);
}

void DeviceLighting::RenderFourColourBlinking(const profiles::LightInfoRecord& light) {
  const uint64_t now = TickCount();
  if (now - lastBlinkMs_ >= BlinkPeriodMs(light.speed)) {
    blinkOn_ = !blinkOn_;
    lastBlinkMs_ = now;
    // Step on only as the LEDs light: stepping on every flip would show
    // two of the four colours and never the others.
    if (blinkOn_) colourIndex_ = colourIndex_ + 1u >= kPaletteColours ? 0 : colourIndex_ + 1;
  }
  FillRecords(blinkOn_ ? LedRecord(PaletteColour(colourIndex_), BrightnessLevel(light.light)) : 0);
}

// Blanks every LED with a zero record.
void DeviceLighting::RenderOff() { FillRecords(0); }

}  // namespace halvorn::devices
