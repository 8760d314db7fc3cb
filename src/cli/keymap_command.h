// halvornctl keymap: what each key of the keyboard does, on the standard
// layer or on the function layer (the keys while Fn is held), and giving
// one key a new function the way the key assignment panel does: kept in
// the current profile of the data folder, then the macros and both key
// tables sent to the keyboard.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/command_table.h"

namespace halvorn::cli {

// The command's first argument: "get" or "set".
std::vector<std::string> KeymapActions();

int RunKeymap(const Invocation& invocation, std::ostream& out, std::ostream& err);

}  // namespace halvorn::cli
