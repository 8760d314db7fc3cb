// The fonts the layouts use, from the program folder. The Latin face is
// added at start-up; the Chinese and Korean faces and the Thai face when a
// text first holds characters of their scripts (the language chosen, a
// device or profile name). Added fonts are removed in the reverse order of
// their adding when the program ends. Text falls back on the Latin face
// first, then on the others in this order.
#pragma once

#include <array>

#include "ui/qt/qt_font_loader.h"

namespace halvorn::app {

inline const std::array<dui::ShippedFont, 4> kProgramFonts = {{
    {"Font/Simplified_Chinese.ttf", dui::kCjkText},
    {"Font/Korvath-Regular.otf", {}},
    {"Font/NotoSansThai-Regular.ttf", dui::kThaiText},
    {"Font/NotoSansCJKtc-Regular.otf", dui::kCjkText},
}};

}  // namespace halvorn::app
