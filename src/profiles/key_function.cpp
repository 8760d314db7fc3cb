#include "profiles/key_function.h"

#include <algorithm>

namespace halvorn::profiles {
namespace {

constexpr uint8_t kTypeMouseButton = 0x10, kTypeSwing = 0x11, kTypeWheel = 0x12, kTypeDpi = 0x13, kTypeFire = 0x14,
                  kTypeKeyboard = 0x20, kTypeMedia = 0x30, kTypeSystem = 0x40, kTypeMacro = 0x70,
                  kTypeMacroRepeat = 0x71, kTypeGunKey = 0x72;
// A keyboard key's code 1 that makes it a shortcut; right Ctrl alone would
// read as one, so it is stored as Ctrl.
constexpr uint8_t kShortcutCode1 = 0x10;
constexpr uint8_t kDirectionBit = 0x80;

constexpr KeyCode Media(uint16_t usage) {
  return {kTypeMedia, static_cast<uint8_t>(usage & 0xFF), static_cast<uint8_t>(usage >> 8)};
}
constexpr KeyCode Shortcut(uint8_t usage) { return {kTypeKeyboard, kShortcutCode1, usage}; }

constexpr KeyFunctionItem kMouseButtons[] = {
    {"left", {kTypeMouseButton, 0x01, 0}},  {"middle", {kTypeMouseButton, 0x04, 0}},
    {"right", {kTypeMouseButton, 0x02, 0}}, {"forward", {kTypeMouseButton, 0x10, 0}},
    {"back", {kTypeMouseButton, 0x08, 0}},
};
constexpr KeyFunctionItem kDpiFunctions[] = {
    {"up", {kTypeDpi, 1, 0}}, {"down", {kTypeDpi, 2, 0}}, {"cycle", {kTypeDpi, 3, 0}}};
constexpr KeyFunctionItem kSystemFunctions[] = {
    {"power", {kTypeSystem, 1, 0}}, {"sleep", {kTypeSystem, 2, 0}}, {"wake-up", {kTypeSystem, 4, 0}}};
constexpr KeyFunctionItem kMediaFunctions[] = {
    {"player", Media(0x0183)},      {"play", Media(0x00CD)},       {"stop", Media(0x00B7)},
    {"previous", Media(0x00B6)},    {"next", Media(0x00B5)},       {"volume-down", Media(0x00EA)},
    {"volume-up", Media(0x00E9)},   {"mute", Media(0x00E2)},       {"browser", Media(0x0223)},
    {"refresh", Media(0x0227)},     {"web-stop", Media(0x0226)},   {"web-back", Media(0x0224)},
    {"web-forward", Media(0x0225)}, {"favourites", Media(0x022A)}, {"search", Media(0x0221)},
    {"computer", Media(0x0194)},    {"calculator", Media(0x0192)}, {"mail", Media(0x018A)},
};
constexpr KeyFunctionItem kGunKeys[] = {{"gun-1", {kTypeGunKey, 0, 0}},
                                        {"gun-2", {kTypeGunKey, 1, 0}},
                                        {"gun-3", {kTypeGunKey, 2, 0}},
                                        {"gun-4", {kTypeGunKey, 3, 0}}};
constexpr KeyFunctionItem kShortcuts[] = {
    {"open", Shortcut(0x12)},       {"new", Shortcut(0x11)},      {"undo", Shortcut(0x1D)},    {"save", Shortcut(0x16)},
    {"copy", Shortcut(0x06)},       {"cut", Shortcut(0x1B)},      {"paste", Shortcut(0x19)},   {"find", Shortcut(0x09)},
    {"select-all", Shortcut(0x04)}, {"zoom-out", Shortcut(0x2D)}, {"zoom-in", Shortcut(0x2E)},
};

// The kinds that pick an item of a list, and the type byte their codes
// have (the shortcuts share theirs with the keyboard keys).
struct ListKind {
  KeyFunctionKind kind;
  uint8_t type;
  std::span<const KeyFunctionItem> items;
};
constexpr ListKind kListKinds[] = {
    {KeyFunctionKind::kMouseButton, kTypeMouseButton, kMouseButtons},
    {KeyFunctionKind::kDpi, kTypeDpi, kDpiFunctions},
    {KeyFunctionKind::kMedia, kTypeMedia, kMediaFunctions},
    {KeyFunctionKind::kSystem, kTypeSystem, kSystemFunctions},
    {KeyFunctionKind::kGunKey, kTypeGunKey, kGunKeys},
    {KeyFunctionKind::kShortcut, kTypeKeyboard, kShortcuts},
};

bool IsListKind(KeyFunctionKind kind) { return !KeyFunctionItems(kind).empty(); }

// The item whose code is the stored one, or -1.
int FindItem(KeyFunctionKind kind, KeyCode code) {
  const auto items = KeyFunctionItems(kind);
  const auto found =
      std::find_if(items.begin(), items.end(), [code](const KeyFunctionItem& item) { return item.code == code; });
  return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

// The item of a list kind whose code is the stored one; nothing when the
// list has no such item.
std::optional<KeyFunction> ListItem(KeyFunctionKind kind, KeyCode code) {
  KeyFunction function;
  function.kind = kind;
  function.item = FindItem(kind, code);
  if (function.item < 0) return std::nullopt;
  return function;
}

uint8_t DelayAndSpeed(const KeyFunction& function) {
  return static_cast<uint8_t>(function.delay << 4 | function.speed);
}

// The function a code reads as, by the kinds' layouts alone; nothing when
// no kind has the type.
std::optional<KeyFunction> Read(KeyCode code, size_t macroCount) {
  KeyFunction function;
  switch (code.type) {
    case kTypeSwing:
    case kTypeWheel: {
      function.kind = code.type == kTypeSwing ? KeyFunctionKind::kSwing : KeyFunctionKind::kWheel;
      function.delay = code.code1 >> 4;
      function.speed = code.code1 & 0x0F;
      function.item = (code.code2 & kDirectionBit) ? 1 : 0;
      const int count = code.code2 & 0x7F;
      function.count = function.kind == KeyFunctionKind::kWheel && function.item == 1 ? 128 - count : count;
      return function;
    }
    case kTypeFire:
      function.kind = KeyFunctionKind::kFire;
      function.interval = code.code1;
      function.count = code.code2;
      return function;
    case kTypeKeyboard:
      if (code.code1 == kShortcutCode1) return ListItem(KeyFunctionKind::kShortcut, code);
      if (code == kDisabledCode) {
        function.kind = KeyFunctionKind::kDisabled;
        return function;
      }
      function.kind = KeyFunctionKind::kKeyboardKey;
      function.modifiers = code.code1;
      function.key = code.code2;
      return function;
    case kTypeMacro:
    case kTypeMacroRepeat:
      function.kind = KeyFunctionKind::kMacro;
      if (code.code1 >= macroCount) {
        // The macro was removed: nothing selected, and a save keeps the code.
        function.item = -1;
        return function;
      }
      function.macro = code.code1;
      if (code.type == kTypeMacroRepeat) {
        function.item = kMacroRepeatMode;
        function.count = code.code2;
      } else {
        function.item = code.code2;
      }
      return function;
    default: {
      // The shortcuts' type is the keyboard keys', read above.
      const auto list = std::find_if(std::begin(kListKinds), std::end(kListKinds),
                                     [&code](const ListKind& candidate) { return candidate.type == code.type; });
      if (list == std::end(kListKinds)) return std::nullopt;
      return ListItem(list->kind, code);
    }
  }
}

}  // namespace

std::span<const KeyFunctionItem> KeyFunctionItems(KeyFunctionKind kind) {
  for (const ListKind& list : kListKinds) {
    if (list.kind == kind) return list.items;
  }
  return {};
}

KeyFunction Clamped(KeyFunction in) {
  // Only the fields of the kind are carried; the others stay at their defaults.
  KeyFunction out;
  out.kind = in.kind;
  if (IsListKind(in.kind)) {
    out.item = std::clamp(in.item, 0, static_cast<int>(KeyFunctionItems(in.kind).size()) - 1);
    return out;
  }
  switch (in.kind) {
    case KeyFunctionKind::kSwing:
    case KeyFunctionKind::kWheel:
      // Four bits each for delay and speed, seven for the count; a count of
      // 0 would be stored as a wheel of 128 steps.
      out.item = in.item == 1 ? 1 : 0;
      out.delay = std::clamp(in.delay, 0, 15);
      out.speed = std::clamp(in.speed, 0, 15);
      out.count = std::clamp(in.count, 1, 127);
      break;
    case KeyFunctionKind::kFire:
      out.interval = std::clamp(in.interval, 10, 255);
      out.count = std::clamp(in.count, 1, 255);
      break;
    case KeyFunctionKind::kKeyboardKey:
      out.modifiers = in.modifiers == kShortcutCode1 ? kModifierCtrl : in.modifiers;
      out.key = in.key;
      break;
    case KeyFunctionKind::kMacro:
      if (in.macro < 0 || in.macro > 255) {
        out.item = -1;
        break;
      }
      out.macro = in.macro;
      out.item = std::clamp(in.item, 0, kMacroRepeatMode);
      if (out.item == kMacroRepeatMode) out.count = std::clamp(in.count, 1, 255);
      break;
    case KeyFunctionKind::kUnknown:
      out.stored = in.stored;
      break;
    default:  // the default kind has no fields
      break;
  }
  return out;
}

KeyCode Encode(const KeyFunction& input, KeyCode defaultCode, KeyCode current) {
  const KeyFunction function = Clamped(input);
  switch (function.kind) {
    case KeyFunctionKind::kDefault:
      return defaultCode;
    case KeyFunctionKind::kUnknown:
      return function.stored;
    case KeyFunctionKind::kDisabled:
      return kDisabledCode;
    case KeyFunctionKind::kSwing:
      return {kTypeSwing, DelayAndSpeed(function),
              static_cast<uint8_t>(function.count | (function.item == 1 ? kDirectionBit : 0))};
    case KeyFunctionKind::kWheel:
      return {kTypeWheel, DelayAndSpeed(function),
              static_cast<uint8_t>(function.item == 1 ? (128 - function.count) | kDirectionBit : function.count)};
    case KeyFunctionKind::kFire:
      return {kTypeFire, static_cast<uint8_t>(function.interval), static_cast<uint8_t>(function.count)};
    case KeyFunctionKind::kKeyboardKey:
      return {kTypeKeyboard, function.modifiers, function.key};
    case KeyFunctionKind::kMacro:
      if (function.macro < 0) return current;
      if (function.item == kMacroRepeatMode) {
        return {kTypeMacroRepeat, static_cast<uint8_t>(function.macro), static_cast<uint8_t>(function.count)};
      }
      return {kTypeMacro, static_cast<uint8_t>(function.macro), static_cast<uint8_t>(function.item)};
    default:
      return KeyFunctionItems(function.kind)[static_cast<size_t>(function.item)].code;
  }
}

KeyFunction Decode(KeyCode code, KeyCode defaultCode, size_t macroCount) {
  if (code == defaultCode) return {};
  // A code is shown as a kind only when that kind stores it back unchanged:
  // anything out of its fields' range stays as it is, shown as unknown.
  const std::optional<KeyFunction> read = Read(code, macroCount);
  if (read && Clamped(*read) == *read && Encode(*read, defaultCode, code) == code) return *read;
  KeyFunction unknown;
  unknown.kind = KeyFunctionKind::kUnknown;
  unknown.stored = code;
  return unknown;
}

int ModifierOption(uint8_t modifiers) {
  if (modifiers == 0) return 0;
  // The left-hand bits and the right-hand ones four places up.
  const uint8_t folded = static_cast<uint8_t>((modifiers | modifiers >> 4) & 0x0F);
  switch (folded) {
    case kModifierCtrl:
      return 1;
    case kModifierShift:
      return 2;
    case kModifierAlt:
      return 3;
    case kModifierWin:
      return 4;
    default:
      return -1;  // several: a combination
  }
}

}  // namespace halvorn::profiles
