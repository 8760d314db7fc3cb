/*
 * Parses the lighting arguments the keyboard and the mouse share into LightEdit closures. Each
 * parser returns an error text or "". Only on success does it store an edit that sets fields of
 * the light record, so nothing changes until the caller applies that edit. Effect numbers are
 * checked against the device's name lists and the unfed effects in its LightLimits.
 */
#include "cli/light_arguments.h"

#include "cli/setting_text.h"
#include "devices/lighting/led_record.h"

namespace halvorn::cli {
namespace {

using profiles::LightInfoRecord;
using profiles::LightNameLists;

// Linear search of the device's unfed effects; null when n is not one of them.
const UnfedEffect* FindUnfedEffect(const LightLimits& limits, unsigned n) {
  for (const UnfedEffect& unfed : limits.unfedEffects) {
    if (unfed.effect == n) return &unfed;
  }
  return nullptr;
}

// The effects the lighting menu shows: named and visible.
bool IsMenuEffect(const LightNameLists& names, unsigned n) {
  // All three lists are bounds-checked, so a number past the end of any one of them is not a menu
  // effect.
  return n < names.effectValues.size() && n < names.effectVisible.size() && names.effectVisible[n] &&
         n < names.effectNames.size() && !names.effectNames[n].empty();
}

bool IsSettableEffect(const LightNameLists& names, const LightLimits& limits, unsigned n) {
  return IsMenuEffect(names, n) && !FindUnfedEffect(limits, n);
}

// The settable effect numbers as ranges: "1-18, 20-29".
std::string SettableEffectRanges(const LightNameLists& names, const LightLimits& limits) {
  std::string text;
  for (unsigned n = 0; n < names.effectValues.size(); ++n) {
    if (!IsSettableEffect(names, limits, n)) continue;
    // last grows while the next number is settable. IsMenuEffect's bounds check stops it at the
    // end of the lists.
    unsigned last = n;
    while (IsSettableEffect(names, limits, last + 1)) ++last;
    if (!text.empty()) text += ", ";
    // Settable 1 to 18 and 20 to 29 give "1-18, 20-29", and a lone settable 5 gives "5"; setting n
    // to last lets the loop's ++n skip the rest of the run.
    text += std::to_string(n) + (last > n ? "-" + std::to_string(last) : "");
    n = last;
  }
  return text;
}

}  // namespace

std::string ParseEffectArgument(const std::string& argument, const LightNameLists& names, const LightLimits& limits,
                                LightEdit* edit) {
  const auto n = ParseDecimal(argument, 0xFF);
  // An unfed effect passes the menu check, so it is caught next with its own message; the
  // keyboard's effect 30 names "the screen's colours".
  if (!n || !IsMenuEffect(names, *n)) return "N must be a built-in effect: " + SettableEffectRanges(names, limits);
  if (const UnfedEffect* unfed = FindUnfedEffect(limits, *n)) {
    return "effect " + std::to_string(*n) + " (" + names.effectNames[*n] + ") follows " + unfed->source +
           ", which halvornctl cannot feed yet";
  }
  *edit = [n = static_cast<uint8_t>(*n)](LightInfoRecord& light) { light.selectItem = n; };
  return "";
}

std::string ParseBrightnessArgument(const std::string& argument, const LightNameLists&, const LightLimits& limits,
                                    LightEdit* edit) {
  // The range is 0 to the device's maxBrightness. ParseDecimal's cap rejects anything larger, so
  // the uint8_t cast cannot wrap.
  const auto n = ParseDecimal(argument, limits.maxBrightness);
  if (!n) return "N must be a number from 0 to " + std::to_string(limits.maxBrightness);
  *edit = [n = static_cast<uint8_t>(*n)](LightInfoRecord& light) { light.light = n; };
  return "";
}

std::string ParseSpeedArgument(const std::string& argument, const LightNameLists&, const LightLimits& limits,
                               LightEdit* edit) {
  const auto n = ParseDecimal(argument, limits.maxSpeed);
  if (!n) return "N must be a number from 0 to " + std::to_string(limits.maxSpeed);
  *edit = [n = static_cast<uint8_t>(*n)](LightInfoRecord& light) { light.speed = n; };
  return "";
}

std::string ParseColourArgument(const std::string& argument, const LightNameLists&, const LightLimits&,
                                LightEdit* edit) {
  const auto colour = ParseColourText(argument);
  // ParseColourText decides the accepted form; any failure gets this one message.
  if (!colour) return "RRGGBB must be six hexadecimal digits";
  *edit = [colour = *colour](LightInfoRecord& light) {
    light.red = devices::RecordRed(colour);
    light.green = devices::RecordGreen(colour);
    light.blue = devices::RecordBlue(colour);
    // Clearing multiColor makes the record show the fixed colour just set.
    light.multiColor = 0;
  };
  return "";
}

}  // namespace halvorn::cli
