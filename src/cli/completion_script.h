// halvornctl's shell completion, made from the command table.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/command_table.h"

namespace halvorn::cli {

// The shells "completion SHELL" writes a script for.
std::vector<std::string> CompletionShells();

// The bash completion script: the function _halvornctl, registered for
// halvornctl.
void WriteBashCompletion(std::ostream& out);

// "completion SHELL".
int RunCompletion(const Invocation& invocation, std::ostream& out, std::ostream& err);

}  // namespace halvorn::cli
