// Shared helpers of the lighting suites.
#pragma once

#include <cstdint>

#include "devices/lighting/device_lighting.h"
#include "devices/lighting/led_record.h"
#include "profiles/profile_records.h"

namespace halvorn::devices::testing {

// The direction goes into the record's fx field. The colour defaults to white, so tests that vary
// only brightness, speed or direction need not give one.
inline profiles::LightInfoRecord Light(uint8_t brightness, uint8_t speed, uint8_t direction, uint8_t multiColor,
                                       Rgb colour = {255, 255, 255}) {
  profiles::LightInfoRecord light;
  light.light = brightness;
  light.speed = speed;
  light.fx = direction;
  light.multiColor = multiColor;
  light.red = colour.red;
  light.green = colour.green;
  light.blue = colour.blue;
  return light;
}

// True when every LED of the device holds `record`.
inline bool AllRecordsAre(const DeviceLighting& lighting, uint32_t record) {
  for (size_t i = 0; i < lighting.LedCount(); ++i) {
    if (lighting.LedColour(i) != record) return false;
  }
  return true;
}

}  // namespace halvorn::devices::testing
