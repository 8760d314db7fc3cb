/*
 * Builds the JSON object of light settings that get prints for either device, and prints such an
 * object as text. LightSettings fills the shared keys and the caller adds its device's own.
 * PrintSettingsText then prints the shared keys first and the device's keys after them, in the
 * order given.
 */
#include "cli/settings_output.h"

#include <algorithm>
#include <string>

#include "cli/setting_text.h"
#include "devices/lighting/led_record.h"

namespace halvorn::cli {

Json::Value LightSettings(int onboardProfile, const profiles::LightInfoRecord& light,
                          const profiles::LightNameLists& names) {
  const std::vector<std::string>& effects = names.effectNames;
  Json::Value settings(Json::objectValue);
  settings["onboard_profile"] = onboardProfile;
  settings["effect"] = light.selectItem;
  // An effect number past the name list, or one whose name is empty, gets a null effect_name,
  // which the text form leaves out.
  const bool named = light.selectItem < effects.size() && !effects[light.selectItem].empty();
  settings["effect_name"] = named ? Json::Value(effects[light.selectItem]) : Json::Value();
  settings["brightness"] = light.light;
  settings["speed"] = light.speed;
  settings["direction"] = light.fx;
  settings["multicolour"] = light.multiColor;
  settings["colour"] = ColourText(devices::LedRecord(light.red, light.green, light.blue, 0));
  return settings;
}

void PrintSettingsText(const Json::Value& settings, std::initializer_list<const char*> own, std::ostream& out) {
  out << "onboard-profile: " << settings["onboard_profile"].asInt() << "\n"
      << "effect: " << settings["effect"].asUInt();
  if (!settings["effect_name"].isNull()) out << " (" << settings["effect_name"].asString() << ")";
  out << "\n";
  auto print = [&](const char* key) {
    std::string label = key;
    std::replace(label.begin(), label.end(), '_', '-');
    const Json::Value& value = settings[key];
    out << label << ": "
        << (value.isString() ? value.asString()
            : value.isNull() ? "unknown"
                             : std::to_string(value.asUInt()))
        << "\n";
  };
  for (const char* key : {"brightness", "speed", "direction", "multicolour", "colour"}) print(key);
  for (const char* key : own) print(key);
}

}  // namespace halvorn::cli
