/*
 * Converts setting values between the commands' text and the program's numbers: bounded decimals,
 * and colours between RRGGBB text and the record LedRecord builds, which keeps red in its lowest
 * byte.
 */
#include "cli/setting_text.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "devices/lighting/led_record.h"

namespace halvorn::cli {

std::optional<unsigned> ParseDecimal(std::string_view text, unsigned max) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Any of these gives nullopt: an empty text, trailing characters as in "5x", a value too large
  // for unsigned, or one above max.
  if (text.empty() || error != std::errc() || stop != end || value > max) return std::nullopt;
  return value;
}

std::optional<uint32_t> ParseColourText(std::string_view text) {
  if (!text.empty() && text[0] == '#') text.remove_prefix(1);
  if (text.size() != 6) return std::nullopt;
  std::array<uint8_t, 3> rgb{};
  for (size_t i = 0; i < rgb.size(); ++i) {
    const char* first = text.data() + 2 * i;
    // from_chars alone would take a sign or a single digit.
    if (!isxdigit(static_cast<unsigned char>(first[0])) || !isxdigit(static_cast<unsigned char>(first[1]))) {
      return std::nullopt;
    }
    // Both characters are known to be hex digits here, so this cannot fail; "1a" gives 0x1A.
    std::from_chars(first, first + 2, rgb[i], 16);
  }
  return devices::LedRecord(rgb[0], rgb[1], rgb[2], 0);
}

std::string ColourText(uint32_t colour) {
  char text[8];
  snprintf(text, sizeof text, "%02X%02X%02X", devices::RecordRed(colour), devices::RecordGreen(colour),
           devices::RecordBlue(colour));
  return text;
}

}  // namespace halvorn::cli
