/*
 * Runs "keymap get" and "keymap set" on the first attached keyboard. RunKeymap checks the action
 * and the argument count, then hands off to RunGet or RunSet. RunGet attaches the keyboard and
 * prints one row per key of the chosen layer. RunSet checks everything it can before the device is
 * attached: the position, then the function against the keyboard object's macro names, then the
 * mouse-only kinds, then the profile's list of assignable keys. After attaching, it finds the
 * key's entry, encodes the new function against that entry and stores it. Bad arguments exit with
 * 2, device or profile failures with 1.
 */
#include "cli/keymap_command.h"

#include <json/json.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "cli/attached_keyboard.h"
#include "cli/json_output.h"
#include "cli/key_function_rows.h"
#include "cli/key_function_words.h"
#include "cli/key_positions.h"
#include "devices/base/macro_download.h"

namespace halvorn::cli {
namespace {

using devices::CQuenloKeyboardDevice;
using profiles::KeyFunction;
using profiles::KeyFunctionKind;
using profiles::KeyLayer;
using profiles::KeyListEntry;

// The prefix of every message this command writes to err.
constexpr const char* kLabel = "halvornctl keymap: ";
constexpr std::string_view kFunctionLayerOption = "--layer=fn";
// The functions of the mouse's buttons that a keyboard key has no use for.
constexpr KeyFunctionKind kMouseOnlyKinds[] = {KeyFunctionKind::kDpi, KeyFunctionKind::kGunKey};

// Only the exact option "--layer=fn" selects the function layer; no such option means the standard
// layer.
KeyLayer LayerOf(const Invocation& invocation) {
  const auto& options = invocation.options;
  return std::find(options.begin(), options.end(), kFunctionLayerOption) == options.end() ? KeyLayer::kStandard
                                                                                          : KeyLayer::kFunction;
}

std::string_view LayerName(KeyLayer layer) {
  return layer == KeyLayer::kFunction ? "the function layer" : "the standard layer";
}

// Passed to KeyFunctionRows to name each row's position; a position past the last one gets no
// name.
std::optional<std::string> KeyNameOf(size_t position) {
  if (position > kLastKeyPosition) return std::nullopt;
  return PositionKeyName(position);
}

int RunGet(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  const std::unique_ptr<CQuenloKeyboardDevice> keyboard = LoadKeyboard(err);
  if (!keyboard) return 1;
  if (const int status = AttachKeyboard(*keyboard, kLabel, err); status != 0) return status;
  const Json::Value rows =
      KeyFunctionRows(keyboard->KeyLayerList(LayerOf(invocation)), keyboard->MacroList(), "key", KeyNameOf);
  if (invocation.json) {
    PrintJson(rows, out);
  } else {
    PrintKeyFunctionRows(rows, "key", out);
  }
  return 0;
}

int RunSet(const Invocation& invocation, std::ostream& err) {
  std::string problem;
  // arguments[0] is the action, so the position is arguments[1] and the function arguments[2]. The
  // position is parsed before any device is loaded.
  const std::optional<size_t> position = ParseKeyPosition(invocation.arguments[1], "POSITION", &problem);
  if (!position) {
    err << kLabel << problem << "\n";
    return 2;
  }
  const std::unique_ptr<CQuenloKeyboardDevice> keyboard = LoadKeyboard(err);
  if (!keyboard) return 1;
  const std::optional<KeyFunction> function =
      ParseKeyFunction(invocation.arguments[2], keyboard->MacroList(), &problem);
  if (!function) {
    err << kLabel << problem << "\n";
    return 2;
  }
  if (std::find(std::begin(kMouseOnlyKinds), std::end(kMouseOnlyKinds), function->kind) != std::end(kMouseOnlyKinds)) {
    err << kLabel << "the keyboard has no DPI or gun keys: " << KeyFunctionKindWord(function->kind)
        << " is for the mouse\n";
    return 2;
  }
  // The key lists say which keys may be assigned; they are checked before
  // anything reaches the keyboard.
  if (!keyboard->LoadProfile()) {
    err << kLabel << "the keyboard's profile could not be loaded from the data folder\n";
    return 1;
  }
  const KeyLayer layer = LayerOf(invocation);
  // Reached only after LoadProfile succeeded, because the list of assignable keys comes from the
  // profile.
  if (!keyboard->IsAssignableKey(layer, static_cast<int>(*position))) {
    err << kLabel << PositionLabel(*position) << " cannot be assigned on " << LayerName(layer) << "\n";
    return 2;
  }

  if (const int status = AttachKeyboard(*keyboard, kLabel, err); status != 0) return status;
  const std::vector<KeyListEntry>& keys = keyboard->KeyLayerList(layer);
  const auto key = std::find_if(keys.begin(), keys.end(),
                                [&position](const KeyListEntry& entry) { return entry.position == *position; });
  // A key the profile's layer list lacks is a profile fault rather than an argument fault, so the
  // exit status is 1, not 2.
  if (key == keys.end()) {
    err << kLabel << "the profile has no " << PositionLabel(*position) << " on " << LayerName(layer) << "\n";
    return 1;
  }
  const devices::KeyAssignmentChange change{static_cast<uint16_t>(*position),
                                            profiles::Encode(*function, DefaultOf(*key), AssignmentOf(*key))};
  const devices::KeySaveOutcome outcome = keyboard->StoreKeyAssignments(layer, std::span(&change, 1));
  return ReportKeySave(kLabel, outcome, kKeyboardKind, keyboard->Profile().GetProfilePath(), err);
}

}  // namespace

std::vector<std::string> KeymapActions() { return {"get", "set"}; }

// The command table must supply at least one argument, the action; given counts the arguments
// after it.
int RunKeymap(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  const std::string& action = invocation.arguments[0];
  const size_t given = invocation.arguments.size() - 1;
  if (action == "get" && given == 0) return RunGet(invocation, out, err);
  if (action == "set" && given == 2) {
    // set with --json is refused with status 2 before anything is loaded.
    if (!invocation.json) return RunSet(invocation, err);
    err << kLabel << "set prints no data, so --json does not apply\n";
    return 2;
  }
  if (action == "get") {
    err << kLabel << "get takes no POSITION or FUNCTION\n";
  } else if (action == "set") {
    err << kLabel << "set takes POSITION and FUNCTION\n";
  } else {
    err << kLabel << "ACTION must be get or set, not \"" << action << "\"\n";
  }
  return 2;
}

}  // namespace halvorn::cli
