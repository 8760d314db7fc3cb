// What a key or button does, as the key assignment panel shows it (a kind
// and the fields of its page) and as the device stores it (a type byte and
// two codes, "Assignment" in the key lists). Encode and Decode turn one into
// the other; every field is kept within what its bits can hold, so that a
// function encoded and decoded again is the one encoded.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace halvorn::profiles {

// The kinds in the order of the panel's function list; the number is the
// list item's data and the page shown for it.
enum class KeyFunctionKind : uint8_t {
  kDefault = 0,
  kMouseButton = 1,
  kSwing = 2,
  kWheel = 3,
  kDpi = 4,
  kFire = 5,
  kKeyboardKey = 6,
  kMedia = 7,
  kSystem = 8,
  kMacro = 9,
  kGunKey = 10,
  kShortcut = 11,
  // The key sends nothing: a keyboard key without key or modifier.
  kDisabled = 12,
  // A stored code no kind describes: shown as unknown, kept as it is.
  kUnknown = 13,
};

// The type byte of keyboard keys (and shortcuts).
inline constexpr uint8_t kKeyboardKeyType = 0x20;

struct KeyCode {
  uint8_t type = 0, code1 = 0, code2 = 0;
  bool operator==(const KeyCode&) const = default;
};
inline constexpr KeyCode kDisabledCode{kKeyboardKeyType, 0, 0};

// Modifier bits of a keyboard key's code 1.
inline constexpr uint8_t kModifierCtrl = 0x01, kModifierShift = 0x02, kModifierAlt = 0x04, kModifierWin = 0x08;
// The macro run mode item that repeats a number of times.
inline constexpr int kMacroRepeatMode = 4;

struct KeyFunction {
  KeyFunctionKind kind = KeyFunctionKind::kDefault;
  // The item of the kind's list: mouse button, DPI, media, system, gun key,
  // shortcut; for swing and wheel the direction (1 sets bit 7, for the wheel
  // "down"); for a macro the run mode 0-3, or kMacroRepeatMode. -1: none.
  int item = 0;
  int delay = 0, speed = 0;  // swing, wheel: 0-15
  int count = 1;             // swing, wheel: 1-127; fire: 1-255; macro repeat: 1-255
  int interval = 10;         // fire: 10-255
  uint8_t modifiers = 0;     // keyboard key: modifier bits as stored (left and right)
  uint8_t key = 0;           // keyboard key: HID keyboard usage
  int macro = -1;            // macro: its index in the macro list, -1 none
  KeyCode stored;            // unknown: the code, untouched
  bool operator==(const KeyFunction&) const = default;
};

// The function with every field within what its code can hold: what
// Encode stores, for the panel to show back.
KeyFunction Clamped(KeyFunction function);
// The code of a function (clamped first). The default kind gives the key's
// default, an unknown function its stored code; a macro without a macro
// gives current: the key keeps what it had.
KeyCode Encode(const KeyFunction& function, KeyCode defaultCode, KeyCode current);
// The function a stored code shows: the default kind when it equals the
// key's default; macro numbers at or past macroCount select no macro.
KeyFunction Decode(KeyCode code, KeyCode defaultCode, size_t macroCount);

// The panel's single modifier choice for stored bits: 0 none, 1 Ctrl,
// 2 Shift, 3 Alt, 4 Win, the right-hand modifiers sharing the left ones'.
int ModifierOption(uint8_t modifiers);

// The lists of the kinds with items, in their order: a name for
// halvornctl and the code of each item.
struct KeyFunctionItem {
  std::string_view name;
  KeyCode code;
};
std::span<const KeyFunctionItem> KeyFunctionItems(KeyFunctionKind kind);

}  // namespace halvorn::profiles
