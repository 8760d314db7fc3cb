// What get prints for the keyboard and the mouse alike: the on-board profile
// and the lighting, then each device's own settings after them, as one JSON
// object or one "name: value" a line.
#pragma once

#include <json/json.h>

#include <initializer_list>
#include <ostream>

#include "profiles/light_names.h"
#include "profiles/profile_records.h"

namespace halvorn::cli {

// onboard_profile, effect, effect_name (null without a name), brightness,
// speed, direction, multicolour, colour ("RRGGBB").
Json::Value LightSettings(int onboardProfile, const profiles::LightInfoRecord& light,
                          const profiles::LightNameLists& names);

// The settings as text: the on-board profile, the effect with its name, then
// the light's and the device's keys (`own`) in that order, '_' shown as '-'.
// A null value is "unknown".
void PrintSettingsText(const Json::Value& settings, std::initializer_list<const char*> own, std::ostream& out);

}  // namespace halvorn::cli
