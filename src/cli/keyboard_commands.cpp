#include "cli/keyboard_commands.h"

#include <json/json.h>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "cli/attached_keyboard.h"
#include "cli/json_output.h"
#include "cli/light_arguments.h"
#include "cli/setting_text.h"
#include "cli/settings_output.h"
#include "devices/keyboard/keyboard_settings_block.h"
#include "devices/keyboard/quenlo_keyboard_device.h"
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
  LightEdit light;                                    // null: the light record stays
  std::function<void(KeyboardSystemStages&)> system;  // null: the system settings stay
  std::optional<uint8_t> onboardProfile;              // switch to this on-board profile
};

// The keyboard's effect that follows the screen: the program does not run
// the screen sampler for it yet. The music (29) it feeds.
constexpr UnfedEffect kUnfedEffects[] = {
    {30, "the screen's colours"},
};
constexpr LightLimits kKeyboardLight{devices::kMaxKeyboardBrightness, devices::kMaxKeyboardSpeed, kUnfedEffects};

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
using ArgumentParser =
    std::function<std::string(const std::string& argument, const LightNameLists& names, Change& change)>;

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
  Json::Value settings = LightSettings(keyboard.OnboardProfile(), light, keyboard.LightNames());
  settings["polling_rate"] = keyboard.SettingsBlock()[kPollingRateByte];
  settings["win_lock"] = system.winFlag;
  settings["w_flag"] = system.wFlag;
  settings["6_key"] = system.key6Flag;
  settings["custom_group"] = light.customGroup;
  return settings;
}

// The steps of every keyboard command: the argument checked, the keyboard
// read, the change made, the settings printed when there is no change.
int RunOnKeyboard(const Invocation& invocation, const ArgumentParser& parse, std::ostream& out, std::ostream& err) {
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
  if (const int status =
          ReportSettingsWrite(label, result, profileSaved, kKeyboardKind, keyboard->Profile().GetProfilePath(), err);
      status != 0 || parse) {
    return status;
  }
  if (invocation.json) {
    PrintJson(Settings(*keyboard), out);
  } else {
    PrintSettingsText(Settings(*keyboard), {"polling_rate", "win_lock", "w_flag", "6_key", "custom_group"}, out);
  }
  return 0;
}

}  // namespace

int RunKeyboardLight(const Invocation& invocation, LightArgumentParser parse, std::ostream& out, std::ostream& err) {
  return RunOnKeyboard(
      invocation,
      [parse](const std::string& argument, const LightNameLists& names, Change& change) {
        return parse(argument, names, kKeyboardLight, &change.light);
      },
      out, err);
}

int RunPollingRate(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  return RunOnKeyboard(invocation, ParsePollingRate, out, err);
}

int RunProfile(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  return RunOnKeyboard(invocation, ParseProfile, out, err);
}

int RunKeyboardGet(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  return RunOnKeyboard(invocation, nullptr, out, err);
}

}  // namespace halvorn::cli
