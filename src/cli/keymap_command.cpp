#include "cli/keymap_command.h"

#include <json/json.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "cli/attached_keyboard.h"
#include "cli/json_output.h"
#include "cli/key_function_words.h"
#include "cli/key_positions.h"
#include "devices/keyboard/macro_download.h"

namespace halvorn::cli {
namespace {

using devices::CQuenloKeyboardDevice;
using profiles::KeyCode;
using profiles::KeyFunction;
using profiles::KeyFunctionKind;
using profiles::KeyLayer;
using profiles::KeyListEntry;

constexpr const char* kLabel = "halvornctl keymap: ";
constexpr std::string_view kFunctionLayerOption = "--layer=fn";
// The functions of the mouse's buttons that a keyboard key has no use for.
constexpr KeyFunctionKind kMouseOnlyKinds[] = {KeyFunctionKind::kDpi, KeyFunctionKind::kGunKey};

KeyLayer LayerOf(const Invocation& invocation) {
  const auto& options = invocation.options;
  return std::find(options.begin(), options.end(), kFunctionLayerOption) == options.end() ? KeyLayer::kStandard
                                                                                          : KeyLayer::kFunction;
}

std::string_view LayerName(KeyLayer layer) {
  return layer == KeyLayer::kFunction ? "the function layer" : "the standard layer";
}

KeyCode AssignmentOf(const KeyListEntry& key) { return {key.type, key.code1, key.code2}; }
KeyCode DefaultOf(const KeyListEntry& key) { return {key.defaultType, key.defaultCode1, key.defaultCode2}; }

// What the key does, also when that is its default: decoded against a code
// it cannot equal. A default no kind describes (the Fn key, M1-M5) stays
// "default", which set takes back.
KeyFunction ShownFunction(const KeyListEntry& key, size_t macroCount) {
  const KeyCode code = AssignmentOf(key);
  const KeyCode unequal{static_cast<uint8_t>(~code.type), code.code1, code.code2};
  const KeyFunction function = profiles::Decode(code, unequal, macroCount);
  return function.kind == KeyFunctionKind::kUnknown && code == DefaultOf(key) ? KeyFunction{} : function;
}

Json::Value KeyRows(const CQuenloKeyboardDevice& keyboard, KeyLayer layer) {
  const std::vector<std::string> macros = keyboard.MacroList();
  Json::Value rows(Json::arrayValue);
  for (const KeyListEntry& key : keyboard.KeyLayerList(layer)) {
    if (key.position > kLastKeyPosition) continue;
    const KeyFunction function = ShownFunction(key, macros.size());
    Json::Value row(Json::objectValue);
    row["position"] = key.position;
    row["key"] = PositionKeyName(key.position);
    row["kind"] = std::string(KeyFunctionKindWord(function.kind));
    row["function"] = KeyFunctionText(function, macros);
    row["type"] = key.type;
    row["code1"] = key.code1;
    row["code2"] = key.code2;
    row["default"] = AssignmentOf(key) == DefaultOf(key);
    rows.append(row);
  }
  return rows;
}

void PrintKeyRows(const Json::Value& rows, std::ostream& out) {
  char line[64];
  for (const Json::Value& row : rows) {
    snprintf(line, sizeof line, "%3u  %-13s  %-8s  %02x %02x %02x  ", row["position"].asUInt(), row["key"].asCString(),
             row["kind"].asCString(), row["type"].asUInt(), row["code1"].asUInt(), row["code2"].asUInt());
    out << line << row["function"].asString() << "\n";
  }
}

int RunGet(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  const std::unique_ptr<CQuenloKeyboardDevice> keyboard = LoadKeyboard(err);
  if (!keyboard) return 1;
  if (const int status = AttachKeyboard(*keyboard, kLabel, err); status != 0) return status;
  const Json::Value rows = KeyRows(*keyboard, LayerOf(invocation));
  if (invocation.json) {
    PrintJson(rows, out);
  } else {
    PrintKeyRows(rows, out);
  }
  return 0;
}

int RunSet(const Invocation& invocation, std::ostream& err) {
  std::string problem;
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
  if (!keyboard->IsAssignableKey(layer, static_cast<int>(*position))) {
    err << kLabel << PositionLabel(*position) << " cannot be assigned on " << LayerName(layer) << "\n";
    return 2;
  }

  if (const int status = AttachKeyboard(*keyboard, kLabel, err); status != 0) return status;
  const std::vector<KeyListEntry>& keys = keyboard->KeyLayerList(layer);
  const auto key = std::find_if(keys.begin(), keys.end(),
                                [&position](const KeyListEntry& entry) { return entry.position == *position; });
  if (key == keys.end()) {
    err << kLabel << "the profile has no " << PositionLabel(*position) << " on " << LayerName(layer) << "\n";
    return 1;
  }
  const devices::KeyAssignmentChange change{static_cast<uint16_t>(*position),
                                            profiles::Encode(*function, DefaultOf(*key), AssignmentOf(*key))};
  return ReportKeySave(kLabel, keyboard->StoreKeyAssignments(layer, std::span(&change, 1)), *keyboard, err);
}

}  // namespace

std::vector<std::string> KeymapActions() { return {"get", "set"}; }

int RunKeymap(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  const std::string& action = invocation.arguments[0];
  const size_t given = invocation.arguments.size() - 1;
  if (action == "get" && given == 0) return RunGet(invocation, out, err);
  if (action == "set" && given == 2) {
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
