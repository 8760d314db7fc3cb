// "halvornctl list [--all] [--json]": the HID interfaces found.
#pragma once

#include <ostream>

#include "cli/command_table.h"

namespace halvorn::cli {

struct ListOptions {
  bool all = false;   // every HID interface, not only supported ones
  bool json = false;  // a JSON array, one object per line
};

int ListInterfaces(const ListOptions& options, std::ostream& out, std::ostream& err);
int RunList(const Invocation& invocation, std::ostream& out, std::ostream& err);

}  // namespace halvorn::cli
