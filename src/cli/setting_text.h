// The text forms the keyboard commands take and print for a setting's value:
// decimal numbers and colours as RRGGBB. A colour in the program (the light
// record's, the profile's custom colours, the LED records) keeps red in its
// lowest byte; the text has red first. These two functions are where one
// becomes the other.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halvorn::cli {

// Decimal only: "010" is ten, as a user typing it means. Null past max.
std::optional<unsigned> ParseDecimal(std::string_view text, unsigned max);

// "RRGGBB" or "#RRGGBB", any letter case, as 0x00BBGGRR.
std::optional<uint32_t> ParseColourText(std::string_view text);
// 0x..BBGGRR as "RRGGBB" in capitals; the top byte (level, alpha) is left out.
std::string ColourText(uint32_t colour);

}  // namespace halvorn::cli
