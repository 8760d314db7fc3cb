// The product's name as the title bar, the desktop and the per-user folders
// show it. The blanks are part of the name: three after "RGB", two between
// the later words.
#pragma once

namespace halvorn::profiles {

inline constexpr const char* kProductTitle = "Halvorn X905-RGB   MECHANICAL  GAMING  KEYBOARD";

}  // namespace halvorn::profiles
