#include "cli/udev_rules_command.h"

#include "transport/udev_rules.h"

namespace halvorn::cli {

const char* const kUdevRulesCommandUsage =
    "  udev-rules              the udev rules giving the logged-in user the supported devices\n";

int RunUdevRulesCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  if (words.empty() || words[0] != "udev-rules") return -1;
  if (words.size() > 1) {
    err << "halvornctl udev-rules: unexpected argument " << words[1] << "\n" << kUdevRulesCommandUsage;
    return 2;
  }
  out << UdevRules();
  return out ? 0 : 1;
}

}  // namespace halvorn::cli
