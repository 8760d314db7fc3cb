/*
 * Converts between key positions and the words the keyboard commands use, always through the
 * factory layout table. LayoutDefault reads a position's row of that table, and the name and label
 * functions look its code up in the key-name table. ParseKeyPosition goes the other way: it takes
 * a number, or a key word whose code it searches for in the layout.
 */
#include "cli/key_positions.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>

#include "profiles/key_names.h"

namespace halvorn::cli {
namespace {

// What the layout holds where the matrix has no key.
constexpr profiles::KeyCode kNoKey{0x20, 0, 0};

}  // namespace

// The position is not range-checked here, so callers must keep it within 0 to kLastKeyPosition.
profiles::KeyCode LayoutDefault(size_t position) {
  const devices::KeyAssignment& assignment = devices::kKeyLayoutTable[position];
  return {assignment.type, assignment.code1, assignment.code2};
}

// The && stops before LayoutDefault for a position past the table, so any position is allowed
// here.
bool PositionHasKey(size_t position) { return position <= kLastKeyPosition && !(LayoutDefault(position) == kNoKey); }

std::string PositionKeyName(size_t position) {
  const profiles::KeyCode code = LayoutDefault(position);
  if (const profiles::KeyNameRow* row = profiles::KeyNameByCode(code)) return std::string(row->word);
  char hex[12];
  // Each field is printed as two or more hex digits, so {0xa0, 0x24, 0x00} becomes "0xa02400";
  // snprintf truncates at the buffer's end rather than writing past it.
  snprintf(hex, sizeof hex, "0x%02x%02x%02x", code.type, code.code1, code.code2);
  return hex;
}

std::string PositionLabel(size_t position) {
  const std::string label = "key position " + std::to_string(position);
  // A hex code never reaches a label: position 110 gives "key position 110 (fn)", while an unnamed
  // key gives just "key position N".
  return profiles::KeyNameByCode(LayoutDefault(position)) ? label + " (" + PositionKeyName(position) + ")" : label;
}

std::optional<size_t> ParseKeyPosition(std::string_view text, std::string_view placeholder, std::string* problem) {
  const std::string range = std::string(placeholder) + " must be a key position from 0 to " +
                            std::to_string(kLastKeyPosition) + " or the name of a key (esc, a, f1, left-ctrl, ...)";
  // Text starting with a sign takes the number route too; from_chars accepts no sign for an
  // unsigned value, so "-1" and "+3" get the range message.
  if (!text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '+')) {
    uint64_t position = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, position);
    // stop != end rejects trailing text such as "12a", and a number too large for uint64_t reports
    // an error.
    if (error != std::errc() || stop != end || position > kLastKeyPosition) {
      *problem = range;
      return std::nullopt;
    }
    return static_cast<size_t>(position);
  }
  const profiles::KeyNameRow* row = profiles::KeyNameByWord(text);
  if (!row) {
    *problem = "no key is named \"" + std::string(text) + "\": " + range;
    return std::nullopt;
  }
  // The first position whose factory code matches the word wins.
  for (size_t position = 0; position <= kLastKeyPosition; ++position) {
    if (LayoutDefault(position) == row->code) return position;
  }
  *problem = "the keyboard has no " + std::string(row->word) + " key: " + range;
  return std::nullopt;
}

}  // namespace halvorn::cli
