// The names of the keys a key or button can send: each row a key's capture
// code, its assignment (type, code 1, code 2), the language text id of its
// name and the word halvornctl takes for it. The panel shows a stored
// keyboard key by it and turns a captured key into its HID usage.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "profiles/key_function.h"

namespace halvorn::profiles {

struct KeyNameRow {
  // The capture's key code (Windows-style virtual-key numbering, the left
  // and right modifiers told apart); above 255 the program's own numbers;
  // 0: the key cannot be captured.
  uint16_t virtualKey;
  KeyCode code;
  std::string_view nameId;
  std::string_view word;  // lower case: "a", "f1", "left-ctrl", "kp-enter"
};

// Rows 0-7 the modifiers (Ctrl, Shift, Alt, Win, then the right-hand
// ones: code 1 is the modifier bit), then the keyboard keys by HID usage,
// the media and system keys, M1-M5, Fn and GM.
std::span<const KeyNameRow> KeyNameTable();
inline constexpr size_t kModifierRows = 8;

// Null when no row has it.
const KeyNameRow* KeyNameByCode(KeyCode code);
const KeyNameRow* KeyNameByVirtualKey(uint32_t virtualKey);
// Any letter case.
const KeyNameRow* KeyNameByWord(std::string_view word);
// A keyboard key's row by its HID usage (code 1 = 0).
const KeyNameRow* KeyNameByUsage(uint8_t usage);

// The modifier bits in the order a combination names them: Ctrl, Shift,
// Alt, Win, then right Ctrl ... right Win.
inline constexpr uint8_t kModifierBitOrder[kModifierRows] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};

// "Ctrl+Shift+A" for a keyboard key: each modifier's name, then the key's,
// names given by `name` (a text id -> the text shown). A modifier alone is
// its own name; an unnamed usage shows as its number ("0x7F").
template <typename NameOf>
std::string KeyCombinationText(uint8_t modifiers, uint8_t usage, NameOf name) {
  std::string text;
  for (size_t row = 0; row < kModifierRows; ++row) {
    if (!(modifiers & kModifierBitOrder[row])) continue;
    if (!text.empty()) text += "+";
    text += name(KeyNameTable()[row].nameId);
  }
  if (usage == 0) return text;
  if (!text.empty()) text += "+";
  if (const KeyNameRow* key = KeyNameByUsage(usage)) return text + name(key->nameId);
  static constexpr char kHex[] = "0123456789ABCDEF";
  return text + "0x" + kHex[usage >> 4] + kHex[usage & 0x0F];
}

}  // namespace halvorn::profiles
