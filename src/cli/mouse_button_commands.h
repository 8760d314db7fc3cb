// halvornctl's mouse buttons: buttons lists what each one does, as keymap
// get does for the keyboard's keys; button-set gives one a function in the
// words keymap set takes, kept in the current profile of the data folder,
// then the macros the buttons use and the button table sent to the mouse.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/command_table.h"

namespace halvorn::cli {

// The names of the mouse's buttons, as button-set takes them.
std::vector<std::string> MouseButtonNames();

int RunButtons(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunButtonSet(const Invocation& invocation, std::ostream& out, std::ostream& err);

}  // namespace halvorn::cli
