/*
 * Prints the rules text UdevRules returns; status 1 when writing it fails.
 */
#include "cli/udev_rules_command.h"

#include "transport/udev_rules.h"

namespace halvorn::cli {

int RunUdevRules(const Invocation&, std::ostream& out, std::ostream&) {
  out << UdevRules();
  return out ? 0 : 1;
}

}  // namespace halvorn::cli
