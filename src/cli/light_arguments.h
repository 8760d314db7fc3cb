// The arguments of the lighting commands the keyboard and the mouse share
// (effect N, brightness N, speed N, colour RRGGBB), each read into the edit
// it makes to the device's light record. What differs between the devices
// is in their LightLimits.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "profiles/light_names.h"
#include "profiles/profile_records.h"

namespace halvorn::cli {

// An effect the program draws from a source that halvornctl does not run:
// set from here, the device would show nothing.
struct UnfedEffect {
  unsigned effect;
  const char* source;  // "the music the computer plays"
};

struct LightLimits {
  uint8_t maxBrightness = 0;
  uint8_t maxSpeed = 0;
  std::span<const UnfedEffect> unfedEffects;
};

using LightEdit = std::function<void(profiles::LightInfoRecord&)>;

// Reads a command's argument into *edit: what is wrong with it, or "".
// Effects are numbered as in the device's lighting menu (names).
using LightArgumentParser = std::string (*)(const std::string& argument, const profiles::LightNameLists& names,
                                            const LightLimits& limits, LightEdit* edit);

std::string ParseEffectArgument(const std::string& argument, const profiles::LightNameLists& names,
                                const LightLimits& limits, LightEdit* edit);
std::string ParseBrightnessArgument(const std::string& argument, const profiles::LightNameLists& names,
                                    const LightLimits& limits, LightEdit* edit);
std::string ParseSpeedArgument(const std::string& argument, const profiles::LightNameLists& names,
                               const LightLimits& limits, LightEdit* edit);
// A fixed colour turns multicolour off, as the page's palette does.
std::string ParseColourArgument(const std::string& argument, const profiles::LightNameLists& names,
                                const LightLimits& limits, LightEdit* edit);

}  // namespace halvorn::cli
