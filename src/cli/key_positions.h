// The keyboard's key positions as halvornctl's keyboard commands name them:
// a number, 0-169, or the word of the key the position has when it leaves
// the factory ("esc", "a", "left-ctrl").
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "devices/keyboard/keyboard_key_layout.h"
#include "profiles/key_function.h"

namespace halvorn::cli {

inline constexpr size_t kLastKeyPosition = devices::kKeyboardKeyPositions - 1;

// The assignment the position's key has when it leaves the factory.
profiles::KeyCode LayoutDefault(size_t position);
// Whether the layout has a key at the position (holes and 126-169 have none).
bool PositionHasKey(size_t position);

// The word of the key a position has by default, or that assignment's code
// as the profile stores it ("0xa02400") when the key has no name.
std::string PositionKeyName(size_t position);
// "key position 110 (fn)"; without a name for a position whose key has none.
std::string PositionLabel(size_t position);

// A number, or the word of a key whose position it is. Null, with what is
// wrong in *problem, otherwise; `placeholder` names the argument there
// ("POSITION", "KEY").
std::optional<size_t> ParseKeyPosition(std::string_view text, std::string_view placeholder, std::string* problem);

}  // namespace halvorn::cli
