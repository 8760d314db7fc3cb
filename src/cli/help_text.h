// halvornctl's usage and per-command help, made from the command table.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/command_table.h"

namespace halvorn::cli {

// The list of commands and global options.
void PrintUsage(std::ostream& out);
// "usage: halvornctl [OPTION]... COMMAND ARGUMENTS [OPTIONS]" of one command.
std::string UsageLine(const CommandSpec& command);
// What "halvornctl COMMAND --help" prints.
void PrintCommandHelp(const CommandSpec& command, std::ostream& out);

// "help [COMMAND]".
int RunHelp(const Invocation& invocation, std::ostream& out, std::ostream& err);

}  // namespace halvorn::cli
