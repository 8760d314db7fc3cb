// The fonts the layouts use, loaded at start-up in this order from the
// program folder and removed in the reverse order when the program ends.
#pragma once

#include <array>
#include <filesystem>

namespace halvorn::app {

inline const std::array<std::filesystem::path, 4> kProgramFonts = {
    "Font/Simplified_Chinese.ttf",
    "Font/Korvath-Regular.otf",
    "Font/NotoSansThai-Regular.ttf",
    "Font/NotoSansCJKtc-Regular.otf",
};

}  // namespace halvorn::app
