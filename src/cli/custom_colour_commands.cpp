#include "cli/custom_colour_commands.h"

#include <json/json.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/attached_keyboard.h"
#include "cli/json_output.h"
#include "cli/key_positions.h"
#include "cli/setting_text.h"
#include "devices/keyboard/quenlo_keyboard_device.h"
#include "transport/command_channel.h"

namespace halvorn::cli {
namespace {

using devices::CQuenloKeyboardDevice;

constexpr const char* kListLabel = "halvornctl custom-colours: ";
constexpr const char* kSetLabel = "halvornctl custom-colour: ";
constexpr std::string_view kGroupOption = "--group";
constexpr std::string_view kAllOption = "--all";
// The groups the lighting page offers: one colour page of the keyboard each.
constexpr unsigned kCustomColourGroups = 4;

// The key positions whose key the keyboard gave an LED, in order.
std::vector<int> LitPositions(const CQuenloKeyboardDevice& keyboard) {
  std::vector<int> positions;
  for (size_t position = 0; position <= kLastKeyPosition; ++position) {
    if (PositionHasKey(position) && keyboard.KeyMaps().led[position] != devices::kNoKeyIndex) {
      positions.push_back(static_cast<int>(position));
    }
  }
  return positions;
}

// The custom group byte comes from the keyboard and may name a group the
// profile has no row for; its colours could be neither kept nor listed.
bool ProfileKeepsGroup(int group, std::string_view label, std::ostream& err) {
  if (group >= 0 && static_cast<size_t>(group) < profiles::kMaxColourGroups) return true;
  err << label << "the keyboard uses custom colour group " << group << ", which the profile cannot keep (0 to "
      << profiles::kMaxColourGroups - 1 << ")\n";
  return false;
}

Json::Value ColourRows(CQuenloKeyboardDevice& keyboard, int group) {
  const std::vector<profiles::CustomColor> colours =
      keyboard.Profile().GetCustomLightColors(group, static_cast<int>(devices::kKeyboardKeyPositions));
  Json::Value rows(Json::arrayValue);
  for (const int position : LitPositions(keyboard)) {
    Json::Value row(Json::objectValue);
    row["position"] = position;
    row["key"] = PositionKeyName(static_cast<size_t>(position));
    row["colour"] = ColourText(colours.at(static_cast<size_t>(position)));
    rows.append(row);
  }
  return rows;
}

void PrintColourRows(const Json::Value& rows, std::ostream& out) {
  char line[48];
  for (const Json::Value& row : rows) {
    snprintf(line, sizeof line, "%3u  %-13s  ", row["position"].asUInt(), row["key"].asCString());
    out << line << row["colour"].asString() << "\n";
  }
}

}  // namespace

// What effect 20 shows. The group the keyboard uses is read from its colour
// page, which also brings the profile's copy up to date, as the program does
// when it reads the keyboard; another group is the profile's, which the
// program writes to the keyboard's page when that group is chosen.
int RunCustomColours(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  std::optional<unsigned> chosen;
  if (const std::optional<std::string_view> text = OwnOptionValue(invocation, kGroupOption)) {
    chosen = ParseDecimal(*text, kCustomColourGroups - 1);
    if (!chosen) {
      err << kListLabel << "N must be a custom colour group from 0 to " << kCustomColourGroups - 1 << "\n";
      return 2;
    }
  }
  const std::unique_ptr<CQuenloKeyboardDevice> keyboard = LoadKeyboard(err);
  if (!keyboard) return 1;
  if (const int status = AttachKeyboard(*keyboard, kListLabel, err); status != 0) return status;
  const int used = keyboard->GetLightRecord().customGroup;
  const int group = chosen ? static_cast<int>(*chosen) : used;
  if (!ProfileKeepsGroup(group, kListLabel, err)) return 1;
  if (group == used) {
    if (const int result = keyboard->ReadCustomColourPage(); result != kResultSuccess) {
      return ReportFailure(kListLabel, result, err);
    }
  }
  const Json::Value rows = ColourRows(*keyboard, group);
  if (invocation.json) {
    PrintJson(rows, out);
  } else {
    PrintColourRows(rows, out);
  }
  return 0;
}

int RunCustomColour(const Invocation& invocation, std::ostream&, std::ostream& err) {
  const auto& options = invocation.options;
  const bool all = std::find(options.begin(), options.end(), kAllOption) != options.end();
  const std::vector<std::string>& arguments = invocation.arguments;
  if (arguments.size() != (all ? 1u : 2u)) {
    err << kSetLabel << (all ? "--all takes RRGGBB alone" : "KEY and RRGGBB, or --all and RRGGBB") << "\n";
    return 2;
  }
  const std::optional<uint32_t> colour = ParseColourText(arguments.back());
  if (!colour) {
    err << kSetLabel << "RRGGBB must be six hexadecimal digits\n";
    return 2;
  }
  std::optional<size_t> position;
  if (!all) {
    std::string problem;
    position = ParseKeyPosition(arguments[0], "KEY", &problem);
    if (!position) {
      err << kSetLabel << problem << "\n";
      return 2;
    }
    if (!PositionHasKey(*position)) {
      err << kSetLabel << PositionLabel(*position) << " has no key\n";
      return 2;
    }
  }

  const std::unique_ptr<CQuenloKeyboardDevice> keyboard = LoadKeyboard(err);
  if (!keyboard) return 1;
  if (const int status = AttachKeyboard(*keyboard, kSetLabel, err); status != 0) return status;
  // The light thread draws the running effect into the LED records that the
  // page is written from; stopped, they hold only the custom colours.
  keyboard->StopLightThread();
  if (!ProfileKeepsGroup(keyboard->GetLightRecord().customGroup, kSetLabel, err)) return 1;
  // The keys left alone keep what the keyboard shows: its page goes into the
  // profile's group, which the change starts from.
  if (const int result = keyboard->ReadCustomColourPage(); result != kResultSuccess) {
    return ReportFailure(kSetLabel, result, err);
  }
  std::vector<int> positions = LitPositions(*keyboard);
  if (position) {
    if (std::find(positions.begin(), positions.end(), static_cast<int>(*position)) == positions.end()) {
      err << kSetLabel << "the keyboard has no LED at " << PositionLabel(*position) << "\n";
      return 1;
    }
    positions = {static_cast<int>(*position)};
  }
  const int result = keyboard->SetCustomColours(positions, *colour);
  // SetCustomColours saves the profile but does not say whether that worked.
  const bool saved = keyboard->SaveProfile();
  if (result != kResultSuccess) return ReportFailure(kSetLabel, result, err);
  if (!saved) return ReportUnsavedProfile(kSetLabel, kKeyboardKind, keyboard->Profile().GetProfilePath(), err);
  return 0;
}

}  // namespace halvorn::cli
