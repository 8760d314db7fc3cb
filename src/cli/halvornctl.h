// halvornctl: the command-line tool on the program's own library.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace halvorn::cli {

// Runs one command line (without the program name) against the active HID
// backend; returns the exit status. Options that choose the backend
// (--simulate) are handled by the caller.
int RunHalvornctl(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace halvorn::cli
