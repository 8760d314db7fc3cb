// The words halvornctl shows a macro event in: "down a", "up left-ctrl",
// "down mouse:left", "move left 5", and the raw numbers of an event no
// words describe ("type 7 button 3 down"). Keys and mouse buttons are named
// as keymap names them.
#pragma once

#include <string>
#include <string_view>

#include "profiles/macro_store.h"

namespace halvorn::cli {

// The event's words, without its delay.
std::string MacroEventText(const profiles::MacroEventRecord& event);

// "down" or "up".
std::string_view MacroActionWord(const profiles::MacroEventRecord& event);

}  // namespace halvorn::cli
