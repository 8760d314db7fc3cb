#include "cli/halvornctl.h"

#include "cli/device_command_lines.h"
#include "cli/device_selection.h"
#include "cli/keyboard_commands.h"
#include "cli/list_command.h"
#include "cli/udev_rules_command.h"
#include "platform/debug_output.h"

namespace halvorn::cli {
namespace {

constexpr const char* kUsage =
    "usage: halvornctl [--simulate=LIST] [--sim-state=DIR] [--device=KIND] [--trace] COMMAND\n"
    "commands:\n"
    "  list [--all] [--json]   the supported HID interfaces found (--all: every one)\n";

void PrintUsage(std::ostream& stream) {
  stream << kUsage << kUdevRulesCommandUsage << kDeviceCommandUsage << kKeyboardCommandUsage;
}

}  // namespace

int RunHalvornctl(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  std::vector<std::string> words;
  std::string kind;
  bool kindGiven = false;
  for (const std::string& argument : arguments) {
    if (argument.rfind("--simulate=", 0) == 0 || argument.rfind("--sim-state=", 0) == 0) continue;
    if (argument == "--trace") {
      ConfigureDebugOutput("1");
    } else if (argument.rfind("--device=", 0) == 0) {
      kind = argument.substr(9);
      kindGiven = true;
    } else {
      words.push_back(argument);
    }
  }
  if (kindGiven && !IsDeviceKind(kind)) {
    err << "halvornctl: unknown device kind \"" << kind << "\" (" << DeviceKindList() << ")\n";
    return 2;
  }
  if (words.empty() || words[0] == "--help" || words[0] == "help") {
    PrintUsage(words.empty() ? err : out);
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
        err << "halvornctl list: unknown option " << words[i] << "\n";
        PrintUsage(err);
        return 2;
      }
    }
    return ListInterfaces(options, out, err);
  }
  if (int status = RunUdevRulesCommand(words, out, err); status >= 0) return status;
  if (int status = RunDeviceCommand(words, kind, out, err); status >= 0) return status;
  if (int status = RunKeyboardCommand(words, kind, out, err); status >= 0) return status;
  err << "halvornctl: unknown command " << words[0] << "\n";
  PrintUsage(err);
  return 2;
}

}  // namespace halvorn::cli
