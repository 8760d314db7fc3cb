#include "cli/keyboard_commands.h"

#include <json/json.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "cli/attached_keyboard.h"
#include "cli/device_transfer.h"
#include "cli/json_output.h"
#include "cli/setting_text.h"
#include "devices/keyboard/keyboard_settings_block.h"
#include "devices/keyboard/quenlo_keyboard_device.h"
#include "devices/lighting/led_record.h"
#include "transport/device_commands.h"

namespace halvorn::cli {
namespace {

using devices::CQuenloKeyboardDevice;
using profiles::KeyboardSystemStages;
using profiles::LightInfoRecord;
using profiles::LightNameLists;

// The block's polling-rate byte; reading the block does not take it into
// the system settings (the profile's value is the one written back).
constexpr size_t kPollingRateByte = 22;

// What a command changes, decided before the keyboard is touched.
struct Change {
  std::function<void(LightInfoRecord&)> light;        // null: the light record stays
  std::function<void(KeyboardSystemStages&)> system;  // null: the system settings stay
  std::optional<uint8_t> onboardProfile;              // switch to this on-board profile
};

// Effects the program draws from a source that halvornctl does not run yet:
// set from here, the keyboard would show nothing.
struct UnfedEffect {
  unsigned effect;
  const char* source;
};
constexpr UnfedEffect kUnfedEffects[] = {
    {29, "the music the computer plays"},
    {30, "the screen's colours"},
};

const UnfedEffect* FindUnfedEffect(unsigned n) {
  for (const UnfedEffect& unfed : kUnfedEffects) {
    if (unfed.effect == n) return &unfed;
  }
  return nullptr;
}

// The effects the lighting menu shows: named and visible.
bool IsMenuEffect(const LightNameLists& names, unsigned n) {
  return n < names.effectValues.size() && n < names.effectVisible.size() && names.effectVisible[n] &&
         !names.effectNames[n].empty();
}

bool IsSettableEffect(const LightNameLists& names, unsigned n) { return IsMenuEffect(names, n) && !FindUnfedEffect(n); }

// The settable effect numbers as ranges: "1-18, 20-28".
std::string SettableEffectRanges(const LightNameLists& names) {
  std::string text;
  for (unsigned n = 0; n < names.effectValues.size(); ++n) {
    if (!IsSettableEffect(names, n)) continue;
    unsigned last = n;
    while (IsSettableEffect(names, last + 1)) ++last;
    if (!text.empty()) text += ", ";
    text += std::to_string(n) + (last > n ? "-" + std::to_string(last) : "");
    n = last;
  }
  return text;
}

std::string ParseEffect(const std::string& argument, const LightNameLists& names, Change& change) {
  const auto n = ParseDecimal(argument, 0xFF);
  if (!n || !IsMenuEffect(names, *n)) return "N must be a built-in effect: " + SettableEffectRanges(names);
  if (const UnfedEffect* unfed = FindUnfedEffect(*n)) {
    return "effect " + std::to_string(*n) + " (" + names.effectNames[*n] + ") follows " + unfed->source +
           ", which halvornctl cannot feed yet";
  }
  change.light = [n = static_cast<uint8_t>(*n)](LightInfoRecord& light) { light.selectItem = n; };
  return "";
}

std::string ParseBrightness(const std::string& argument, const LightNameLists&, Change& change) {
  const auto n = ParseDecimal(argument, devices::kMaxKeyboardBrightness);
  if (!n) return "N must be a number from 0 to " + std::to_string(devices::kMaxKeyboardBrightness);
  change.light = [n = static_cast<uint8_t>(*n)](LightInfoRecord& light) { light.light = n; };
  return "";
}

std::string ParseSpeed(const std::string& argument, const LightNameLists&, Change& change) {
  const auto n = ParseDecimal(argument, devices::kMaxKeyboardSpeed);
  if (!n) return "N must be a number from 0 to " + std::to_string(devices::kMaxKeyboardSpeed);
  change.light = [n = static_cast<uint8_t>(*n)](LightInfoRecord& light) { light.speed = n; };
  return "";
}

std::string ParseColourArgument(const std::string& argument, const LightNameLists&, Change& change) {
  const auto colour = ParseColourText(argument);
  if (!colour) return "RRGGBB must be six hexadecimal digits";
  // As the page's palette: a fixed colour turns multicolour off.
  change.light = [colour = *colour](LightInfoRecord& light) {
    light.red = devices::RecordRed(colour);
    light.green = devices::RecordGreen(colour);
    light.blue = devices::RecordBlue(colour);
    light.multiColor = 0;
  };
  return "";
}

std::string ParsePollingRate(const std::string& argument, const LightNameLists&, Change& change) {
  const auto n = ParseDecimal(argument, devices::kPollingRateOptions - 1);
  if (!n) return "N must be a polling-rate option from 0 to " + std::to_string(devices::kPollingRateOptions - 1);
  change.system = [n = static_cast<uint16_t>(*n)](KeyboardSystemStages& system) { system.pollingRate = n; };
  return "";
}

std::string ParseProfile(const std::string& argument, const LightNameLists&, Change& change) {
  const auto n = ParseDecimal(argument, devices::kKeyboardOnboardProfiles - 1);
  if (!n) return "N must be an on-board profile from 0 to " + std::to_string(devices::kKeyboardOnboardProfiles - 1);
  change.onboardProfile = static_cast<uint8_t>(*n);
  return "";
}

// Parses a command's one argument into the change: what is wrong with it,
// or "". Null: the command takes no argument and prints the settings.
using ArgumentParser = std::string (*)(const std::string& argument, const LightNameLists& names, Change& change);

// The page's steps: the change stored in the device object and the profile,
// the profile saved, the settings block written to the on-board profile the
// keyboard uses (keeping that block's byte 0). *profileSaved tells whether
// the profile file took it.
int ApplyChange(CQuenloKeyboardDevice& keyboard, const Change& change, bool* profileSaved) {
  *profileSaved = true;
  if (change.light) {
    LightInfoRecord light = keyboard.GetLightRecord();
    change.light(light);
    keyboard.SetLightRecord(light);
    *profileSaved = keyboard.SaveProfile();
    keyboard.LoadLightSettings();
  }
  if (change.system) {
    KeyboardSystemStages system = keyboard.GetSystemStages();
    change.system(system);
    // It saves the profile too, but does not say whether that worked.
    keyboard.SetSystemStages(system);
    *profileSaved = keyboard.SaveProfile();
  }
  return keyboard.SettingsDownload(keyboard.OnboardProfile(), keyboard.SettingsBlock()[0]);
}

// The keyboard is told to use another on-board profile (the byte at settings
// address 0) and read again, so that the device object and the saved
// profile hold that profile's block.
int SwitchOnboardProfile(CQuenloKeyboardDevice& keyboard, uint8_t profile) {
  CommandChannel& channel = keyboard.Channel();
  const int result = RunInTransfer(channel, [&] { return WriteSettingsMemory(channel, &profile, 1, 0); });
  return result == kResultSuccess ? keyboard.Reread() : result;
}

Json::Value Settings(const CQuenloKeyboardDevice& keyboard) {
  const LightInfoRecord& light = keyboard.GetLightRecord();
  const KeyboardSystemStages system = keyboard.GetSystemStages();
  const std::vector<std::string>& names = keyboard.LightNames().effectNames;
  Json::Value settings(Json::objectValue);
  settings["onboard_profile"] = keyboard.OnboardProfile();
  settings["effect"] = light.selectItem;
  const bool named = light.selectItem < names.size() && !names[light.selectItem].empty();
  settings["effect_name"] = named ? Json::Value(names[light.selectItem]) : Json::Value();
  settings["brightness"] = light.light;
  settings["speed"] = light.speed;
  settings["direction"] = light.fx;
  settings["multicolour"] = light.multiColor;
  settings["colour"] = ColourText(devices::LedRecord(light.red, light.green, light.blue, 0));
  settings["polling_rate"] = keyboard.SettingsBlock()[kPollingRateByte];
  settings["win_lock"] = system.winFlag;
  settings["w_flag"] = system.wFlag;
  settings["6_key"] = system.key6Flag;
  settings["custom_group"] = light.customGroup;
  return settings;
}

void PrintSettingsText(const Json::Value& settings, std::ostream& out) {
  out << "onboard-profile: " << settings["onboard_profile"].asInt() << "\n"
      << "effect: " << settings["effect"].asUInt();
  if (!settings["effect_name"].isNull()) out << " (" << settings["effect_name"].asString() << ")";
  out << "\n";
  // The rest print as they are, the key's '_' shown as '-'.
  for (const char* key : {"brightness", "speed", "direction", "multicolour", "colour", "polling_rate", "win_lock",
                          "w_flag", "6_key", "custom_group"}) {
    std::string label = key;
    std::replace(label.begin(), label.end(), '_', '-');
    const Json::Value& value = settings[key];
    out << label << ": " << (value.isString() ? value.asString() : std::to_string(value.asUInt())) << "\n";
  }
}

// The steps of every keyboard command: the argument checked, the keyboard
// read, the change made, the settings printed when there is no change.
int RunOnKeyboard(const Invocation& invocation, ArgumentParser parse, std::ostream& out, std::ostream& err) {
  const std::string label = invocation.Label();

  const std::unique_ptr<CQuenloKeyboardDevice> keyboard = LoadKeyboard(err);
  if (!keyboard) return 1;
  Change change;
  if (parse) {
    if (const std::string problem = parse(invocation.arguments[0], keyboard->LightNames(), change); !problem.empty()) {
      err << label << problem << "\n";
      return 2;
    }
  }

  if (const int status = AttachKeyboard(*keyboard, label, err); status != 0) return status;
  int result = kResultSuccess;
  bool profileSaved = true;
  if (change.onboardProfile) {
    result = SwitchOnboardProfile(*keyboard, *change.onboardProfile);
    if (result == kResultSuccess && keyboard->OnboardProfile() != *change.onboardProfile) {
      err << label << "the keyboard stayed on on-board profile " << keyboard->OnboardProfile() << "\n";
      return 1;
    }
  } else if (change.light || change.system) {
    result = ApplyChange(*keyboard, change, &profileSaved);
  }
  if (result != kResultSuccess) return ReportFailure(label, result, err);
  if (!profileSaved) return ReportUnsavedProfile(label, *keyboard, err);
  if (parse) return 0;
  if (invocation.json) {
    PrintJson(Settings(*keyboard), out);
  } else {
    PrintSettingsText(Settings(*keyboard), out);
  }
  return 0;
}

}  // namespace

int RunEffect(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  return RunOnKeyboard(invocation, ParseEffect, out, err);
}

int RunBrightness(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  return RunOnKeyboard(invocation, ParseBrightness, out, err);
}

int RunSpeed(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  return RunOnKeyboard(invocation, ParseSpeed, out, err);
}

int RunColour(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  return RunOnKeyboard(invocation, ParseColourArgument, out, err);
}

int RunPollingRate(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  return RunOnKeyboard(invocation, ParsePollingRate, out, err);
}

int RunProfile(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  return RunOnKeyboard(invocation, ParseProfile, out, err);
}

int RunGet(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  return RunOnKeyboard(invocation, nullptr, out, err);
}

}  // namespace halvorn::cli
