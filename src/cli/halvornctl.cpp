#include "cli/halvornctl.h"

#include <algorithm>

#include "cli/command_table.h"
#include "cli/device_selection.h"
#include "cli/help_text.h"
#include "platform/debug_output.h"

namespace halvorn::cli {
namespace {

// Global options anywhere on the line; of the other words, the first is the
// command and the rest its arguments, or its own options when they start
// with "--".
Invocation Parse(const std::vector<std::string>& arguments) {
  Invocation invocation;
  for (const std::string& argument : arguments) {
    std::string_view value;
    if (const GlobalOption* option = MatchGlobalOption(argument, &value)) {
      if (option->apply) option->apply(value, invocation);
    } else if (argument.starts_with("--")) {
      invocation.options.push_back(argument);
    } else if (invocation.command.empty()) {
      invocation.command = argument;
    } else {
      invocation.arguments.push_back(argument);
    }
  }
  return invocation;
}

// What is wrong with a known command's line; "" when nothing is. The exit
// status for any of these is 2, and no device has been touched.
std::string Problem(const CommandSpec& command, const Invocation& invocation) {
  const std::vector<std::string_view> own = Words(command.options);
  for (const std::string& option : invocation.options) {
    if (std::none_of(own.begin(), own.end(), [&](std::string_view word) { return AcceptsOption(word, option); })) {
      return "unknown option " + option;
    }
  }
  if (invocation.json && command.jsonKeys.empty()) return "prints no data, so --json does not apply";
  const std::vector<std::string_view> words = Words(command.arguments);
  const auto required = static_cast<size_t>(
      std::count_if(words.begin(), words.end(), [](std::string_view word) { return !word.starts_with('['); }));
  const size_t given = invocation.arguments.size();
  if (given < required || given > words.size()) {
    return required == words.size()
               ? "expected " + std::to_string(required) + " argument(s)"
               : "expected " + std::to_string(required) + " to " + std::to_string(words.size()) + " arguments";
  }
  const std::vector<std::string_view> kinds = ServedKinds(command);
  if (invocation.kind && !kinds.empty() && std::find(kinds.begin(), kinds.end(), *invocation.kind) == kinds.end()) {
    std::string options;
    for (std::string_view kind : kinds) options += (options.empty() ? "" : ", ") + ("--device=" + std::string(kind));
    return "only for the " + ServedKindsText(command) + " (" + options + ")";
  }
  return "";
}

}  // namespace

int RunHalvornctl(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  const Invocation invocation = Parse(arguments);
  if (invocation.kind && !IsDeviceKind(*invocation.kind)) {
    err << "halvornctl: unknown device kind \"" << *invocation.kind << "\" (" << DeviceKindList() << ")\n";
    return 2;
  }
  if (invocation.trace) ConfigureDebugOutput("1");
  if (invocation.command.empty()) {
    // Only an option that is no global one, or nothing at all.
    if (!invocation.options.empty()) err << "halvornctl: unknown option " << invocation.options[0] << "\n";
    const bool asked = invocation.help && invocation.options.empty();
    PrintUsage(asked ? out : err);
    return asked ? 0 : 2;
  }
  const CommandSpec* command = FindCommand(invocation.command);
  if (!command) {
    err << "halvornctl: unknown command " << invocation.command << "\n";
    PrintUsage(err);
    return 2;
  }
  if (invocation.help) {
    PrintCommandHelp(*command, out);
    return 0;
  }
  if (const std::string problem = Problem(*command, invocation); !problem.empty()) {
    err << "halvornctl " << command->name << ": " << problem << "\n" << UsageLine(*command) << "\n";
    return 2;
  }
  return command->run(invocation, out, err);
}

}  // namespace halvorn::cli
