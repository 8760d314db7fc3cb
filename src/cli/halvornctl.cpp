#include "cli/halvornctl.h"

#include "cli/list_command.h"

namespace halvorn::cli {
namespace {

constexpr const char* kUsage =
    "usage: halvornctl [--simulate=LIST] COMMAND\n"
    "commands:\n"
    "  list [--all] [--json]   the supported HID interfaces found (--all: every one)\n";

}  // namespace

int RunHalvornctl(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  std::vector<std::string> words;
  for (const std::string& argument : arguments) {
    if (argument.rfind("--simulate=", 0) != 0) words.push_back(argument);
  }
  if (words.empty() || words[0] == "--help" || words[0] == "help") {
    (words.empty() ? err : out) << kUsage;
    return words.empty() ? 2 : 0;
  }
  if (words[0] == "list") {
    ListOptions options;
    for (size_t i = 1; i < words.size(); ++i) {
      if (words[i] == "--all") {
        options.all = true;
      } else if (words[i] == "--json") {
        options.json = true;
      } else {
        err << "halvornctl list: unknown option " << words[i] << "\n" << kUsage;
        return 2;
      }
    }
    return ListInterfaces(options, out, err);
  }
  err << "halvornctl: unknown command " << words[0] << "\n" << kUsage;
  return 2;
}

}  // namespace halvorn::cli
