#include "cli/keyboard_commands.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "cli/device_selection.h"
#include "cli/device_transfer.h"
#include "devices/keyboard_key_layout.h"
#include "devices/keyboard_settings_block.h"
#include "devices/quenlo_keyboard_device.h"
#include "transport/device_commands.h"
#include "transport/supported_interfaces.h"

namespace halvorn::cli {
namespace {

using devices::CQuenloKeyboardDevice;
using profiles::KeyboardSystemStages;
using profiles::LightInfoRecord;
using profiles::LightNameLists;

// The block's polling-rate byte; reading the block does not take it into
// the system settings (the profile's value is the one written back).
constexpr size_t kPollingRateByte = 22;
// The keyboard's row of the product table and its folder in the data folder.
constexpr int kKeyboardModelIndex = 1;
constexpr const char* kKeyboardFolder = "keyboard";

// What a command changes, decided before the keyboard is touched.
struct Change {
  std::function<void(LightInfoRecord&)> light;        // null: the light record stays
  std::function<void(KeyboardSystemStages&)> system;  // null: the system settings stay
  std::optional<uint8_t> onboardProfile;              // switch to this on-board profile
};

// Decimal only: "010" is ten, as a user typing it means.
std::optional<unsigned> ParseDecimal(const std::string& text, unsigned max) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value > max) return std::nullopt;
  return value;
}

std::optional<std::array<uint8_t, 3>> ParseColour(std::string_view text) {
  if (!text.empty() && text[0] == '#') text.remove_prefix(1);
  if (text.size() != 6) return std::nullopt;
  std::array<uint8_t, 3> rgb{};
  for (size_t i = 0; i < rgb.size(); ++i) {
    const char* first = text.data() + 2 * i;
    if (!isxdigit(static_cast<unsigned char>(first[0])) || !isxdigit(static_cast<unsigned char>(first[1]))) {
      return std::nullopt;
    }
    std::from_chars(first, first + 2, rgb[i], 16);
  }
  return rgb;
}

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
  const auto rgb = ParseColour(argument);
  if (!rgb) return "RRGGBB must be six hexadecimal digits";
  // As the page's palette: a fixed colour turns multicolour off.
  change.light = [rgb = *rgb](LightInfoRecord& light) {
    light.red = rgb[0];
    light.green = rgb[1];
    light.blue = rgb[2];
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

struct KeyboardCommand {
  const char* name;
  // Parses the one argument into the change: what is wrong with it, or "".
  // Null: the command takes no argument.
  std::string (*parse)(const std::string& argument, const LightNameLists& names, Change& change);
};

const KeyboardCommand kCommands[] = {
    {"effect", ParseEffect},          {"brightness", ParseBrightness},
    {"speed", ParseSpeed},            {"colour", ParseColourArgument},
    {"polling-rate", ParsePollingRate}, {"profile", ParseProfile},
    {"get", nullptr},
};

// The keyboard's device object as the registry makes it, without a page.
std::unique_ptr<CQuenloKeyboardDevice> MakeKeyboard() {
  auto keyboard = std::make_unique<CQuenloKeyboardDevice>();
  keyboard->SetFolderName(kKeyboardFolder);
  keyboard->SetModelIndex(kKeyboardModelIndex);
  keyboard->SetKeyCount(static_cast<int>(devices::kKeyboardKeyPositions));
  keyboard->SetLedCount(static_cast<int>(devices::kKeyboardKeyPositions));
  return keyboard;
}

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

void PrintSettings(const CQuenloKeyboardDevice& keyboard, std::ostream& out) {
  const LightInfoRecord& light = keyboard.GetLightRecord();
  const KeyboardSystemStages system = keyboard.GetSystemStages();
  const std::vector<std::string>& names = keyboard.LightNames().effectNames;
  char colour[8];
  snprintf(colour, sizeof colour, "%02X%02X%02X", light.red, light.green, light.blue);
  out << "onboard-profile: " << keyboard.OnboardProfile() << "\n"
      << "effect: " << int{light.selectItem};
  if (light.selectItem < names.size() && !names[light.selectItem].empty()) out << " (" << names[light.selectItem] << ")";
  out << "\n"
      << "brightness: " << int{light.light} << "\n"
      << "speed: " << int{light.speed} << "\n"
      << "direction: " << int{light.fx} << "\n"
      << "multicolour: " << int{light.multiColor} << "\n"
      << "colour: " << colour << "\n"
      << "polling-rate: " << int{keyboard.SettingsBlock()[kPollingRateByte]} << "\n"
      << "win-lock: " << system.winFlag << "\n"
      << "w-flag: " << system.wFlag << "\n"
      << "6-key: " << system.key6Flag << "\n"
      << "custom-group: " << int{light.customGroup} << "\n";
}

}  // namespace

const char* const kKeyboardCommandUsage =
    "keyboard settings (by cable or through its receiver; they go to the on-board\n"
    "profile the keyboard uses and to the current profile of the data folder):\n"
    "  effect N                built-in effect N, numbered as in the lighting menu\n"
    "  brightness N            brightness 0-4\n"
    "  speed N                 effect speed 0-4\n"
    "  colour RRGGBB           fixed colour in hex (multicolour off)\n"
    "  polling-rate N          polling-rate option 0-3\n"
    "  profile N               switch the keyboard to on-board profile N (0-3)\n"
    "  get                     the settings of the on-board profile in use\n";

int RunKeyboardCommand(const std::vector<std::string>& words, const std::string& kind,
                       std::ostream& out, std::ostream& err) {
  const KeyboardCommand* command = nullptr;
  for (const KeyboardCommand& candidate : kCommands) {
    if (words[0] == candidate.name) command = &candidate;
  }
  if (!command) return -1;
  const std::string label = "halvornctl " + words[0] + ": ";
  const size_t arguments = command->parse ? 1 : 0;
  if (words.size() - 1 != arguments) {
    err << label << "expected " << arguments << " argument(s)\n";
    return 2;
  }
  if (!kind.empty() && kind != "keyboard") {
    err << label << "only the keyboard has this setting (--device=keyboard)\n";
    return 2;
  }

  const std::unique_ptr<CQuenloKeyboardDevice> keyboard = MakeKeyboard();
  // The effect names and codes and the default profile come from beside the
  // program; without them the block cannot be translated.
  keyboard->LoadNameLists();
  if (keyboard->LightNames().effectValues.empty() || !std::filesystem::exists(keyboard->DefaultProfilePath())) {
    err << "halvornctl: the keyboard's default data is missing from "
        << keyboard->DefaultProfilePath().parent_path().string() << "\n";
    return 1;
  }
  Change change;
  if (command->parse) {
    if (const std::string problem = command->parse(words[1], keyboard->LightNames(), change); !problem.empty()) {
      err << label << problem << "\n";
      return 2;
    }
  }

  std::string error;
  if (!OpenDeviceChannel("keyboard", keyboard->Channel(), &error)) {
    err << "halvornctl: " << error << "\n";
    return 1;
  }
  keyboard->SetTypeCode(keyboard->Channel().ReceiverMode() ? kKeyboardByReceiver : kKeyboardByCable);
  keyboard->SetRole(kCommandInterface);

  int result = keyboard->Attach();
  bool profileSaved = true;
  if (result == kResultSuccess && change.onboardProfile) {
    result = SwitchOnboardProfile(*keyboard, *change.onboardProfile);
    if (result == kResultSuccess && keyboard->OnboardProfile() != *change.onboardProfile) {
      err << label << "the keyboard stayed on on-board profile " << keyboard->OnboardProfile() << "\n";
      return 1;
    }
  } else if (result == kResultSuccess && (change.light || change.system)) {
    result = ApplyChange(*keyboard, change, &profileSaved);
  }
  if (result != kResultSuccess) {
    err << label << "failed with result " << result << " (" << CommandResultName(result) << ")\n";
    return 1;
  }
  if (!profileSaved) {
    err << label << "the keyboard took it, but the profile could not be saved to "
        << keyboard->Profile().GetProfilePath().string() << "\n";
    return 1;
  }
  if (!command->parse) PrintSettings(*keyboard, out);
  return 0;
}

}  // namespace halvorn::cli
