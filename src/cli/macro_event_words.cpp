#include "cli/macro_event_words.h"

#include <algorithm>
#include <optional>

#include "cli/key_function_words.h"
#include "profiles/key_function.h"
#include "profiles/key_names.h"

namespace halvorn::cli {
namespace {

using profiles::KeyFunctionKind;
using profiles::KeyNameRow;

// A keyboard key by its HID usage: "a", "enter".
std::optional<std::string> KeyWord(uint8_t usage) {
  const KeyNameRow* key = profiles::KeyNameByUsage(usage);
  return key ? std::optional<std::string>(key->word) : std::nullopt;
}

// A modifier by its bit: "left-ctrl", "right-win"; not two bits at once.
std::optional<std::string> ModifierWord(uint8_t bit) {
  const auto modifiers = profiles::KeyNameTable().first(profiles::kModifierRows);
  const auto found =
      std::find_if(modifiers.begin(), modifiers.end(), [bit](const KeyNameRow& row) { return row.code.code1 == bit; });
  return found == modifiers.end() ? std::nullopt : std::optional<std::string>(found->word);
}

// A mouse button by its bit, as keymap writes it: "mouse:left".
std::optional<std::string> MouseButtonWord(uint8_t bit) {
  const auto buttons = profiles::KeyFunctionItems(KeyFunctionKind::kMouseButton);
  const auto found = std::find_if(buttons.begin(), buttons.end(),
                                  [bit](const profiles::KeyFunctionItem& item) { return item.code.code1 == bit; });
  if (found == buttons.end()) return std::nullopt;
  profiles::KeyFunction function;
  function.kind = KeyFunctionKind::kMouseButton;
  function.item = static_cast<int>(found - buttons.begin());
  return KeyFunctionText(function, {});
}

// The event types that press or release something the button byte names.
struct PressType {
  uint8_t type;
  std::optional<std::string> (*name)(uint8_t button);
};
constexpr PressType kPressTypes[] = {
    {10, KeyWord},
    {9, ModifierWord},
    {1, MouseButtonWord},
};

// The event types that move the pointer by the button byte's distance, the
// way their action says.
struct MoveType {
  uint8_t type;
  std::string_view whenDown, whenUp;
};
constexpr MoveType kMoveTypes[] = {
    {4, "left", "right"},
    {5, "up", "down"},
};

std::string RawText(const profiles::MacroEventRecord& event) {
  return "type " + std::to_string(event.type) + " button " + std::to_string(event.button) + " " +
         std::string(MacroActionWord(event));
}

}  // namespace

std::string_view MacroActionWord(const profiles::MacroEventRecord& event) { return event.down ? "down" : "up"; }

std::string MacroEventText(const profiles::MacroEventRecord& event) {
  for (const PressType& press : kPressTypes) {
    if (press.type != event.type) continue;
    const std::optional<std::string> name = press.name(event.button);
    return name ? std::string(MacroActionWord(event)) + " " + *name : RawText(event);
  }
  for (const MoveType& move : kMoveTypes) {
    if (move.type != event.type) continue;
    return "move " + std::string(event.down ? move.whenDown : move.whenUp) + " " + std::to_string(event.button);
  }
  return RawText(event);
}

}  // namespace halvorn::cli
