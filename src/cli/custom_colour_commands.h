// halvornctl custom-colours and custom-colour: the keyboard's own colour for
// each key, which effect 20 shows, in the custom colour group the keyboard
// uses (or another group). Read and set the way the program does: the
// group's colour page read from the keyboard, a change kept in the profile
// of the data folder and written to that page. Neither changes the effect
// the keyboard shows.
#pragma once

#include <ostream>

#include "cli/command_table.h"

namespace halvorn::cli {

int RunCustomColours(const Invocation& invocation, std::ostream& out, std::ostream& err);
int RunCustomColour(const Invocation& invocation, std::ostream& out, std::ostream& err);

}  // namespace halvorn::cli
