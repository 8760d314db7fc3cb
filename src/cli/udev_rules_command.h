// "halvornctl udev-rules": prints the udev rules that give the user at the
// seat the supported devices; the build writes the installed rules file with it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace halvorn::cli {

// -1 when words[0] is not "udev-rules"; else the exit status (2 for any
// further word).
int RunUdevRulesCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

// The command's usage line.
extern const char* const kUdevRulesCommandUsage;

}  // namespace halvorn::cli
