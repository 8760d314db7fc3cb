// "halvornctl udev-rules": prints the udev rules that give the user at the
// seat the supported devices; the build writes the installed rules file with it.
#pragma once

#include <ostream>

#include "cli/command_table.h"

namespace halvorn::cli {

int RunUdevRules(const Invocation& invocation, std::ostream& out, std::ostream& err);

}  // namespace halvorn::cli
