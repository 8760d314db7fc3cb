/*
 * Reads and writes the text form of a key function: a kind word, then ':' and a value, as the set
 * commands take it and the get commands show it. ParseKeyFunction finds the kind in kKinds and
 * hands the value to one of four readers: item names, comma-separated fields with a direction
 * word, a macro name with an optional run mode, or keyboard keys joined by '+'. KeyFunctionText
 * picks the matching writer the same way, and the writers use the same tables as the readers: item
 * prefixes, field names and modifier words. A reader that fails returns nullopt with the reason in
 * *problem.
 */
#include "cli/key_function_words.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <vector>

#include "profiles/key_names.h"

namespace halvorn::cli {
namespace {

using profiles::KeyFunction;
using profiles::KeyFunctionItems;
using profiles::KeyFunctionKind;
using profiles::KeyNameRow;

// Ties a function kind to the word before ':' in its text. ParseKeyFunction looks kinds up by word
// and KeyFunctionText looks them up by kind, so each word and each kind appears once.
struct KindSyntax {
  KeyFunctionKind kind;
  std::string_view word;
  // What the names of the kind's list items start with and the text leaves
  // out: the gun keys are "gun:1", not "gun:gun-1".
  std::string_view itemPrefix = {};
};
// kUnknown has a word so that KeyFunctionKindWord can name it, but ParseKeyFunction refuses it and
// KindList leaves it out. The table's order is the order KindList shows in its message.
constexpr KindSyntax kKinds[] = {
    {KeyFunctionKind::kKeyboardKey, "key"},    {KeyFunctionKind::kMouseButton, "mouse"},
    {KeyFunctionKind::kMedia, "media"},        {KeyFunctionKind::kSystem, "system"},
    {KeyFunctionKind::kShortcut, "shortcut"},  {KeyFunctionKind::kMacro, "macro"},
    {KeyFunctionKind::kFire, "fire"},          {KeyFunctionKind::kSwing, "swing"},
    {KeyFunctionKind::kWheel, "wheel"},        {KeyFunctionKind::kDpi, "dpi"},
    {KeyFunctionKind::kGunKey, "gun", "gun-"}, {KeyFunctionKind::kDisabled, "disabled"},
    {KeyFunctionKind::kDefault, "default"},    {KeyFunctionKind::kUnknown, "unknown"},
};

// The numbers a kind's text sets, "name=value", each within what its code
// holds.
struct NumberField {
  std::string_view name;
  // field is the KeyFunction member the value goes to. min and max are both inclusive and must not
  // be negative, because ParseNumber compares them as uint64_t.
  int KeyFunction::*field;
  int min, max;
};
// Swing and wheel share these three fields, and count cannot be 0 for either.
constexpr NumberField kRepeatFields[] = {{"count", &KeyFunction::count, 1, 127},
                                         {"delay", &KeyFunction::delay, 0, 15},
                                         {"speed", &KeyFunction::speed, 0, 15}};
constexpr NumberField kFireFields[] = {{"interval", &KeyFunction::interval, 10, 255},
                                       {"count", &KeyFunction::count, 1, 255}};

// The kinds written as a list of fields and a direction word: the word of
// item 0 and of item 1 (empty: none). A kind with a word for each direction
// needs one and prints it first; a kind with only item 1's word prints it
// last, when it applies.
struct FieldKind {
  KeyFunctionKind kind;
  std::span<const NumberField> fields;
  std::string_view forward, reverse;
};
// Swing needs no direction and prints "reverse" only for item 1. Wheel must have up (item 0) or
// down (item 1). Fire has no direction word, so its item is never set from its text.
constexpr FieldKind kFieldKinds[] = {
    {KeyFunctionKind::kSwing, kRepeatFields, "", "reverse"},
    {KeyFunctionKind::kWheel, kRepeatFields, "up", "down"},
    {KeyFunctionKind::kFire, kFireFields, "", ""},
};

// A macro's run mode after its name: "mode=0".."mode=3" or "repeat=N".
constexpr int kMaxMacroMode = profiles::kMacroRepeatMode - 1;
// mode writes item directly, from 0 to kMaxMacroMode, which leaves kMacroRepeatMode free to mark
// repeat. kMacroRepeat writes count instead, and ParseMacro then sets item to kMacroRepeatMode.
constexpr NumberField kMacroMode{"mode", &KeyFunction::item, 0, kMaxMacroMode};
constexpr NumberField kMacroRepeat{"repeat", &KeyFunction::count, 1, 255};

std::string Lower(std::string_view text) {
  std::string lower(text);
  // Casts to unsigned char first, because std::tolower is undefined for a negative char value.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool SameWord(std::string_view a, std::string_view b) { return Lower(a) == Lower(b); }

const KindSyntax* FindKind(KeyFunctionKind kind) {
  const auto found = std::find_if(std::begin(kKinds), std::end(kKinds),
                                  [kind](const KindSyntax& syntax) { return syntax.kind == kind; });
  // Returns nullptr for a kind that has no entry in kKinds.
  return found == std::end(kKinds) ? nullptr : found;
}

const FieldKind* FindFieldKind(KeyFunctionKind kind) {
  const auto found = std::find_if(std::begin(kFieldKinds), std::end(kFieldKinds),
                                  [kind](const FieldKind& fields) { return fields.kind == kind; });
  return found == std::end(kFieldKinds) ? nullptr : found;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  // Always returns at least one part and keeps empty ones: "" gives {""}, "a,,b" gives
  // {"a","","b"} and "ctrl+a+" gives {"ctrl","a",""}. The callers use those empty parts to report
  // a missing word.
  for (size_t start = 0;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::string Joined(const std::vector<std::string_view>& words) {
  std::string text;
  // Joins the words with ", " for the lists in error messages.
  for (std::string_view word : words) text += (text.empty() ? "" : ", ") + std::string(word);
  return text;
}

// Decimal digits within [min, max]; anything else, however long, is out.
std::optional<int> ParseNumber(std::string_view text, int min, int max) {
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  // from_chars into uint64_t rejects a sign, spaces and hex, and reports overflow as an error, so
  // "99999999999999999999" fails instead of wrapping. Leading zeros pass: "007" is 7.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value < static_cast<uint64_t>(min) ||
      value > static_cast<uint64_t>(max)) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

const NumberField* FindField(std::string_view name, std::span<const NumberField> fields) {
  const auto found =
      std::find_if(fields.begin(), fields.end(), [name](const NumberField& field) { return field.name == name; });
  return found == fields.end() ? nullptr : &*found;
}

// "name=value" into its field; false, with what is wrong, for a value out
// of the field's range.
bool SetField(const NumberField& field, std::string_view part, KeyFunction& function, std::string* problem) {
  const size_t equals = part.find('=');
  const std::optional<int> value =
      equals == std::string_view::npos ? std::nullopt : ParseNumber(part.substr(equals + 1), field.min, field.max);
  // A part without '=', or with nothing after it, gets the same range message as a number out of
  // range: "count" or "count=" gives "count must be a number from 1 to 127".
  if (!value) {
    *problem = std::string(field.name) + " must be a number from " + std::to_string(field.min) + " to " +
               std::to_string(field.max);
    return false;
  }
  // Writes through the member pointer, so one NumberField table can serve any int member of
  // KeyFunction.
  function.*(field.field) = *value;
  return true;
}

// --- the kinds with items: "mouse:left", "gun:2"

std::optional<KeyFunction> ParseItem(const KindSyntax& kind, std::string_view value, std::string* problem) {
  const auto items = KeyFunctionItems(kind.kind);
  std::vector<std::string_view> names;
  for (size_t i = 0; i < items.size(); ++i) {
    std::string_view name = items[i].name;
    // Drops as many leading characters as the prefix is long, so "gun-1" becomes "1" and "gun:1"
    // matches it. A kind without a prefix keeps the whole name.
    name.remove_prefix(std::min(name.size(), kind.itemPrefix.size()));
    if (name == value) {
      KeyFunction function;
      function.kind = kind.kind;
      // The item's index in the kind's list is what function.item holds, so the order of that list
      // decides the code.
      function.item = static_cast<int>(i);
      return function;
    }
    names.push_back(name);
  }
  *problem = std::string(kind.word) + " takes " + Joined(names) + " after the ':'";
  return std::nullopt;
}

std::string ItemText(const KindSyntax& kind, int item) {
  // item must be a valid index; KeyFunctionText checks it before calling.
  std::string_view name = KeyFunctionItems(kind.kind)[static_cast<size_t>(item)].name;
  name.remove_prefix(std::min(name.size(), kind.itemPrefix.size()));
  return std::string(kind.word) + ":" + std::string(name);
}

// --- swing, wheel, fire: "wheel:down,count=3,delay=0,speed=0"

std::optional<KeyFunction> ParseFields(const FieldKind& kind, std::string_view word, std::string_view value,
                                       std::string* problem) {
  KeyFunction function;
  function.kind = kind.kind;
  std::vector<std::string_view> given;  // field names, and "direction"
  // An empty value gives no parts, so "fire:" keeps every field as KeyFunction starts it. Split
  // would otherwise yield one empty part and report it as unknown.
  for (std::string_view part : value.empty() ? std::vector<std::string_view>{} : Split(value, ',')) {
    // The empty check keeps an empty part from matching swing's empty forward word.
    const bool direction = !part.empty() && (part == kind.forward || part == kind.reverse);
    // Both directions share the name "direction", so "up,down" is caught as a duplicate in the
    // same way as "count=1,count=2".
    const std::string_view name = direction ? "direction" : part.substr(0, part.find('='));
    // A bare field name such as "count" still finds its field, and SetField then reports the
    // missing number.
    const NumberField* field = direction ? nullptr : FindField(name, kind.fields);
    if (!direction && !field) {
      std::vector<std::string_view> words;
      for (std::string_view directionWord : {kind.forward, kind.reverse}) {
        if (!directionWord.empty()) words.push_back(directionWord);
      }
      for (const NumberField& each : kind.fields) words.push_back(each.name);
      *problem = std::string(word) + " takes " + Joined(words) + ", not \"" + std::string(part) + "\"";
      return std::nullopt;
    }
    if (std::find(given.begin(), given.end(), name) != given.end()) {
      *problem = std::string(word) + " takes one " + std::string(name);
      return std::nullopt;
    }
    given.push_back(name);
    if (direction) {
      function.item = part == kind.reverse ? 1 : 0;
    } else if (!SetField(*field, part, function, problem)) {
      return std::nullopt;
    }
  }
  // Only a kind with a forward word requires a direction: "wheel:count=3" fails, while
  // "swing:count=3" passes.
  if (!kind.forward.empty() && std::find(given.begin(), given.end(), "direction") == given.end()) {
    *problem = std::string(word) + " needs " + std::string(kind.forward) + " or " + std::string(kind.reverse);
    return std::nullopt;
  }
  return function;
}

// Prints every field, whether or not it was given, so the text parses back to the same values.
// Wheel item 1 with count 3, delay 0 and speed 0 gives "wheel:down,count=3,delay=0,speed=0", and
// swing item 1 puts "reverse" after its fields.
std::string FieldsText(const FieldKind& kind, std::string_view word, const KeyFunction& function) {
  std::vector<std::string> parts;
  if (!kind.forward.empty()) parts.emplace_back(function.item == 1 ? kind.reverse : kind.forward);
  for (const NumberField& field : kind.fields) {
    parts.push_back(std::string(field.name) + "=" + std::to_string(function.*(field.field)));
  }
  if (kind.forward.empty() && !kind.reverse.empty() && function.item == 1) parts.emplace_back(kind.reverse);
  std::string text = std::string(word) + ":";
  for (size_t i = 0; i < parts.size(); ++i) text += (i ? "," : "") + parts[i];
  return text;
}

// --- keyboard keys: "key:ctrl+shift+a", "key:left-ctrl", "key:0x68"

// A modifier's short word: the left-hand ones without "left-".
std::string_view ModifierWord(size_t row) {
  // Rows 0 to kModifierRows-1 of the name table are the modifiers. "left-ctrl" shortens to "ctrl",
  // while right-hand words keep "right-".
  std::string_view word = profiles::KeyNameTable()[row].word;
  if (word.starts_with("left-")) word.remove_prefix(5);
  return word;
}

// The modifier bit a word names ("ctrl", "left-ctrl", "right-alt"), or 0.
uint8_t ModifierBit(std::string_view word) {
  for (size_t row = 0; row < profiles::kModifierRows; ++row) {
    // Either spelling is taken, so "ctrl" and "left-ctrl" set the same bit. Returning 0 for "none"
    // works because no row's bit is 0.
    if (word == ModifierWord(row) || word == profiles::KeyNameTable()[row].word) {
      return profiles::kModifierBitOrder[row];
    }
  }
  return 0;
}

// The HID usage a word names: a keyboard key's word, or "0x" and two hex
// digits for a key without one; 0 for none.
uint8_t KeyUsage(std::string_view word) {
  // Exactly four characters, "0x" and two hex digits. "0x00" and any bad digit both return 0,
  // which callers read as no key.
  if (word.size() == 4 && word.starts_with("0x")) {
    uint8_t usage = 0;
    const auto [stop, error] = std::from_chars(word.data() + 2, word.data() + 4, usage, 16);
    return error == std::errc() && stop == word.data() + 4 ? usage : 0;
  }
  const KeyNameRow* row = profiles::KeyNameByWord(word);
  // Only a name whose code is a plain keyboard key, with code1 0, counts, and its usage is the
  // row's code2. A name of any other kind gives 0.
  return row && row->code.type == profiles::kKeyboardKeyType && row->code.code1 == 0 ? row->code.code2 : 0;
}

// Why a word is no keyboard key, with the kind that has it when one does.
std::string NotAKeyProblem(std::string_view word) {
  std::string problem = "\"" + std::string(word) + "\" is no keyboard key";
  // Searches the item names of every other kind for the word, to add a hint such as "media:mute
  // is" to the message.
  for (const KindSyntax& kind : kKinds) {
    if (kind.kind == KeyFunctionKind::kKeyboardKey) continue;
    for (const profiles::KeyFunctionItem& item : KeyFunctionItems(kind.kind)) {
      if (item.name == word) return problem + "; " + std::string(kind.word) + ":" + std::string(word) + " is";
    }
  }
  return problem;
}

std::optional<KeyFunction> ParseKeys(std::string_view value, std::string* problem) {
  KeyFunction function;
  function.kind = KeyFunctionKind::kKeyboardKey;
  // Each '+' part is either a modifier, OR'd in so that repeats do no harm, or the one key; a part
  // that is neither ends the parse. "key:left-ctrl" on its own yields modifiers with key 0.
  for (std::string_view part : Split(value, '+')) {
    if (const uint8_t bit = ModifierBit(part)) {
      function.modifiers |= bit;
      continue;
    }
    const uint8_t usage = KeyUsage(part);
    if (usage == 0) {
      *problem = part.empty() ? "key needs a key's name: key:a, key:ctrl+shift+a, key:left-ctrl" : NotAKeyProblem(part);
      return std::nullopt;
    }
    if (function.key != 0) {
      *problem = "key takes one key besides its modifiers";
      return std::nullopt;
    }
    function.key = usage;
  }
  // Ctrl on the right alone is the code 1 that marks a shortcut.
  if (function.modifiers == KeyFunctionItems(KeyFunctionKind::kShortcut).front().code.code1) {
    *problem = "right-ctrl cannot be a key's only modifier, the keyboard reads that as a shortcut: use ctrl";
    return std::nullopt;
  }
  return function;
}

// Modifiers come out in the row order of the name table. With no key and exactly one modifier the
// full word is used, so the left-ctrl key alone prints "key:left-ctrl". A usage without a name
// prints as "0x" and two hex digits, the form KeyUsage reads back.
std::string KeysText(uint8_t modifiers, uint8_t usage) {
  std::vector<std::string> parts;
  for (size_t row = 0; row < profiles::kModifierRows; ++row) {
    if (!(modifiers & profiles::kModifierBitOrder[row])) continue;
    // A modifier that is the key itself goes by the key's own word.
    const bool alone = usage == 0 && modifiers == profiles::kModifierBitOrder[row];
    parts.emplace_back(alone ? profiles::KeyNameTable()[row].word : ModifierWord(row));
  }
  if (usage != 0) {
    if (const KeyNameRow* row = profiles::KeyNameByUsage(usage)) {
      parts.emplace_back(row->word);
    } else {
      char hex[8];
      // "0x", two digits and the terminator fit within the eight bytes.
      snprintf(hex, sizeof hex, "0x%02x", usage);
      parts.emplace_back(hex);
    }
  }
  std::string text = "key:";
  for (size_t i = 0; i < parts.size(); ++i) text += (i ? "+" : "") + parts[i];
  return text;
}

// --- macros: "macro:NAME", "macro:NAME:mode=2", "macro:NAME:repeat=5"

// The index of the macro of that name: the one named exactly so, else the
// one named so in another letter case.
std::optional<int> FindMacro(std::string_view name, std::span<const std::string> names, std::string* problem) {
  // An exact match settles the name before letter case is looked at. With "Copy" and "copy"
  // defined, "copy" finds index 1, while "COPY" matches both in the second pass and fails with "2
  // macros are named".
  for (const bool exact : {true, false}) {
    std::vector<int> found;
    for (size_t i = 0; i < names.size(); ++i) {
      if (exact ? names[i] == name : SameWord(names[i], name)) found.push_back(static_cast<int>(i));
    }
    if (found.size() == 1) return found.front();
    if (found.size() > 1) {
      *problem = std::to_string(found.size()) + " macros are named \"" + std::string(name) +
                 "\": rename one in the macro editor";
      return std::nullopt;
    }
  }
  *problem = "macro.config has no macro named \"" + std::string(name) + "\"";
  return std::nullopt;
}

// A name's last ':' starts the run mode when what follows names one.
bool IsRunMode(std::string_view text) {
  const std::string lower = Lower(text);
  // The run-mode words are matched in any letter case.
  return lower.starts_with(std::string(kMacroMode.name) + "=") ||
         lower.starts_with(std::string(kMacroRepeat.name) + "=");
}

std::optional<KeyFunction> ParseMacro(std::string_view value, std::span<const std::string> names,
                                      std::string* problem) {
  KeyFunction function;
  function.kind = KeyFunctionKind::kMacro;
  std::string_view name = value;
  // Only the last ':' is tried, and only when what follows it reads as a run mode, so a name like
  // "a:b" stays whole.
  const size_t colon = value.rfind(':');
  if (colon != std::string_view::npos && IsRunMode(value.substr(colon + 1))) {
    name = value.substr(0, colon);
    const std::string mode = Lower(value.substr(colon + 1));
    const bool repeat = mode.starts_with(kMacroRepeat.name);
    // The lowered suffix goes to SetField: mode writes item and repeat writes count. A number out
    // of range fails here, before the name is looked up.
    if (!SetField(repeat ? kMacroRepeat : kMacroMode, mode, function, problem)) return std::nullopt;
    if (repeat) function.item = profiles::kMacroRepeatMode;
  }
  // An empty name comes from a value such as ":mode=1", as in "macro::mode=1", or from an empty
  // value.
  if (name.empty()) {
    *problem = "macro needs a macro's name, as the macro editor lists it";
    return std::nullopt;
  }
  const std::optional<int> macro = FindMacro(name, names, problem);
  if (!macro) return std::nullopt;
  function.macro = *macro;
  // Without a run mode, item and count stay as KeyFunction starts them.
  return function;
}

std::string MacroText(const KeyFunction& function, std::span<const std::string> names) {
  // A macro index outside the list of names prints "unknown", as an undecodable code does.
  if (function.macro < 0 || static_cast<size_t>(function.macro) >= names.size()) return "unknown";
  const std::string& name = names[static_cast<size_t>(function.macro)];
  std::string text = "macro:" + name;
  if (function.item == profiles::kMacroRepeatMode) return text + ":repeat=" + std::to_string(function.count);
  // A name with a ':' of its own keeps its mode, so that its last ':' is
  // never read as one.
  if (function.item != 0 || name.find(':') != std::string::npos) text += ":mode=" + std::to_string(function.item);
  return text;
}

std::string KindList() {
  std::vector<std::string_view> words;
  for (const KindSyntax& kind : kKinds) {
    // Lists every word ParseKeyFunction accepts, for its error message.
    if (kind.kind != KeyFunctionKind::kUnknown) words.push_back(kind.word);
  }
  return Joined(words);
}

}  // namespace

std::string_view KeyFunctionKindWord(KeyFunctionKind kind) {
  const KindSyntax* syntax = FindKind(kind);
  // A kind that kKinds lacks is named "unknown".
  return syntax ? syntax->word : "unknown";
}

std::optional<KeyFunction> ParseKeyFunction(std::string_view text, std::span<const std::string> macroNames,
                                            std::string* problem) {
  // Cleared at the start, so after a success *problem is empty.
  problem->clear();
  const size_t colon = text.find(':');
  // With no ':' the substr takes the whole text, so "Disabled" gives the word "disabled" and no
  // value.
  const std::string word = Lower(text.substr(0, colon));
  const bool hasValue = colon != std::string_view::npos;
  // The macro's name keeps its letter case; the rest is read in lower case.
  const std::string_view rawValue = hasValue ? text.substr(colon + 1) : std::string_view();
  // "Key:Ctrl+A" gives the word "key" and the value "ctrl+a"; rawValue keeps "Ctrl+A" for
  // ParseMacro.
  const std::string value = Lower(rawValue);

  const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                 [&word](const KindSyntax& syntax) { return syntax.word == word; });
  if (kind == std::end(kKinds) || kind->kind == KeyFunctionKind::kUnknown) {
    *problem = "FUNCTION must start with one of " + KindList() + ", not \"" + std::string(text) + "\"";
    return std::nullopt;
  }
  if (kind->kind == KeyFunctionKind::kDefault || kind->kind == KeyFunctionKind::kDisabled) {
    if (!hasValue) {
      KeyFunction function;
      function.kind = kind->kind;
      return function;
    }
    *problem = std::string(kind->word) + " takes nothing after it";
    return std::nullopt;
  }
  if (!hasValue) {
    *problem = std::string(kind->word) + " needs a ':' and what follows it, e.g. key:a, media:mute, fire:count=2";
    return std::nullopt;
  }
  // Items are checked first, so a kind with an item list is always read as items. The macro is the
  // only kind given the raw value. Any kind still left goes to ParseKeys, which only ever returns
  // a keyboard-key function.
  if (!KeyFunctionItems(kind->kind).empty()) return ParseItem(*kind, value, problem);
  if (const FieldKind* fields = FindFieldKind(kind->kind)) return ParseFields(*fields, kind->word, value, problem);
  if (kind->kind == KeyFunctionKind::kMacro) return ParseMacro(rawValue, macroNames, problem);
  return ParseKeys(value, problem);
}

std::string KeyFunctionText(const KeyFunction& function, std::span<const std::string> macroNames) {
  const KindSyntax* kind = FindKind(function.kind);
  // Kinds without a word, and kUnknown itself, print "unknown".
  if (!kind || kind->kind == KeyFunctionKind::kUnknown) return "unknown";
  const auto items = KeyFunctionItems(function.kind);
  if (!items.empty()) {
    // An item index outside the kind's list prints "unknown" instead of reading past the list.
    if (function.item < 0 || static_cast<size_t>(function.item) >= items.size()) return "unknown";
    return ItemText(*kind, function.item);
  }
  if (const FieldKind* fields = FindFieldKind(function.kind)) return FieldsText(*fields, kind->word, function);
  switch (function.kind) {
    case KeyFunctionKind::kMacro:
      return MacroText(function, macroNames);
    case KeyFunctionKind::kKeyboardKey:
      return KeysText(function.modifiers, function.key);
    // Any other kind without items or fields that is neither macro nor keyboard key also ends here
    // and prints its word alone.
    default:  // default, disabled: the word alone
      return std::string(kind->word);
  }
}

}  // namespace halvorn::cli
