/*
 * Turns a layer's key list into JSON rows and prints those rows as fixed-width text.
 * PrintKeyFunctionRows reads back only the fields that KeyFunctionRows sets, so the two must keep
 * the same keys. Each key's function is decoded from its assigned code bytes and written in the
 * words of key_function_words. Its three bytes are compared with the key's default bytes to fill
 * the "default" flag.
 */
#include "cli/key_function_rows.h"

#include <cstdio>

#include "cli/key_function_words.h"

namespace halvorn::cli {
namespace {

using profiles::KeyCode;
using profiles::KeyFunction;
using profiles::KeyFunctionKind;
using profiles::KeyListEntry;

// What the key does, also when that is its default: decoded against a code
// it cannot equal. A default no kind describes (the Fn key, M1-M5) stays
// "default", which set takes back.
KeyFunction ShownFunction(const KeyListEntry& key, size_t macroCount) {
  const KeyCode code = AssignmentOf(key);
  // Complementing the type byte gives a code that differs from the assignment whatever its bytes:
  // type 0x05 is paired with 0xfa. Decode therefore never sees the assignment equal its default
  // and reports what the bytes do.
  const KeyCode unequal{static_cast<uint8_t>(~code.type), code.code1, code.code2};
  const KeyFunction function = profiles::Decode(code, unequal, macroCount);
  // Only when the bytes decode to nothing known and are also the key's default does the row fall
  // back to a value-initialized KeyFunction. An unknown code that is not the default stays
  // unknown.
  return function.kind == KeyFunctionKind::kUnknown && code == DefaultOf(key) ? KeyFunction{} : function;
}

}  // namespace

KeyCode AssignmentOf(const KeyListEntry& key) { return {key.type, key.code1, key.code2}; }
KeyCode DefaultOf(const KeyListEntry& key) { return {key.defaultType, key.defaultCode1, key.defaultCode2}; }

Json::Value KeyFunctionRows(std::span<const KeyListEntry> keys, std::span<const std::string> macros,
                            std::string_view nameKey, const PositionName& nameOf) {
  Json::Value rows(Json::arrayValue);
  const std::string nameField(nameKey);
  for (const KeyListEntry& key : keys) {
    const std::optional<std::string> name = nameOf(key.position);
    // A position the namer returns nothing for gets no row.
    if (!name) continue;
    const KeyFunction function = ShownFunction(key, macros.size());
    Json::Value row(Json::objectValue);
    row["position"] = key.position;
    row[nameField] = *name;
    row["kind"] = std::string(KeyFunctionKindWord(function.kind));
    row["function"] = KeyFunctionText(function, macros);
    row["type"] = key.type;
    row["code1"] = key.code1;
    row["code2"] = key.code2;
    // True when all three assigned bytes equal the three default bytes, whatever kind is shown.
    row["default"] = AssignmentOf(key) == DefaultOf(key);
    rows.append(row);
  }
  return rows;
}

void PrintKeyFunctionRows(const Json::Value& rows, std::string_view nameKey, std::ostream& out) {
  const std::string nameField(nameKey);
  char line[64];
  for (const Json::Value& row : rows) {
    // snprintf cuts a formatted prefix longer than 63 characters, and a name longer than 13
    // characters pushes the later columns right. The function text is streamed after the buffer,
    // so it is never cut.
    snprintf(line, sizeof line, "%3u  %-13s  %-8s  %02x %02x %02x  ", row["position"].asUInt(),
             row[nameField].asCString(), row["kind"].asCString(), row["type"].asUInt(), row["code1"].asUInt(),
             row["code2"].asUInt());
    out << line << row["function"].asString() << "\n";
  }
}

}  // namespace halvorn::cli
