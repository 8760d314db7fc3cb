/*
 * Turns the command table into the text halvornctl prints for help. The usage screen lists every
 * command and global option in two columns. A command's own help adds its usage line, summary,
 * details, the values its first argument takes, the devices it serves and the keys of its --json
 * output. PrintRow lines up the columns, DescribeValues shortens lists of values, and Wrapped
 * breaks the longer help sentences at kLineWidth. RunHelp is the help command itself and reaches
 * the same printers through FindCommand.
 */
#include "cli/help_text.h"

#include <charconv>
#include <string_view>

namespace halvorn::cli {
namespace {

// Where the descriptions start in the lists of commands and options.
constexpr size_t kDescriptionColumn = 26;
// Longer lists of values (help's commands) are left to the command's --help.
constexpr size_t kMaxValuesInSummary = 20;
// Wrapped keeps its lines within this width; the two-column rows of PrintRow are not wrapped.
constexpr size_t kLineWidth = 80;

// Text broken into lines of kLineWidth at spaces, the lines after the first
// indented by two.
std::string Wrapped(const std::string& text) {
  std::string wrapped;
  size_t lineStart = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    // A break goes in only when the line already holds a word, so a word longer than the width
    // still gets a line of its own rather than an empty line before it. The +1 counts the space
    // that joins the word to the line.
    if (wrapped.size() - lineStart + (end - at) + 1 > kLineWidth && wrapped.size() > lineStart) {
      wrapped += "\n ";
      // lineStart points at the '\n', so the new line's length counts the newline and the break's
      // space. The joining space added next makes the visible indent two spaces.
      lineStart = wrapped.size() - 2;
    }
    if (!wrapped.empty()) wrapped += ' ';
    wrapped += text.substr(at, end - at);
    at = end + 1;
  }
  // Empty text comes back as just "\n".
  return wrapped + "\n";
}

void PrintRow(std::ostream& out, const std::string& left, std::string_view description) {
  const std::string indented = "  " + left;
  // Pads the left column so descriptions start at column 26: "  dpi" is 5 characters and gets 21
  // spaces. A left text already 26 or more wide gets two spaces instead, which pushes that
  // description to the right.
  out << indented << std::string(indented.size() < kDescriptionColumn ? kDescriptionColumn - indented.size() : 2, ' ')
      << description << "\n";
}

bool IsNumber(const std::string& text, unsigned* value) {
  // from_chars leaves *value untouched on failure. The text must be all digits, with no sign or
  // space, and a number beyond unsigned's range fails.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// "0-4" for consecutive numbers, else "a, b, c".
std::string DescribeValues(const std::vector<std::string>& values) {
  unsigned first = 0, last = 0;
  // Fewer than three values are always listed, so {"0","1"} stays "0, 1". Each later value must
  // equal the first plus its index: {"1","2","3","4","5"} gives "1-5", while {"1","3","4"} stops
  // at "3" and is listed.
  bool consecutive = values.size() > 2 && IsNumber(values.front(), &first);
  for (size_t i = 1; consecutive && i < values.size(); ++i) {
    consecutive = IsNumber(values[i], &last) && last == first + i;
  }
  if (consecutive) return values.front() + "-" + values.back();
  std::string text;
  for (const std::string& value : values) text += (text.empty() ? "" : ", ") + value;
  return text;
}

std::string Summary(const CommandSpec& command) {
  std::string summary(command.summary);
  // A command that serves only some device kinds is prefixed with them, e.g. "mouse: " and then
  // its summary.
  if (const std::vector<std::string_view> kinds = ServedKinds(command); !kinds.empty()) {
    std::string prefix;
    for (std::string_view kind : kinds) prefix += (prefix.empty() ? "" : ", ") + std::string(kind);
    summary = prefix + ": " + summary;
  }
  if (command.values) {
    const std::string values = DescribeValues(command.values());
    // A description of the values longer than 20 characters is left out of the summary;
    // PrintCommandHelp still prints it in full.
    if (values.size() <= kMaxValuesInSummary) summary += " (" + values + ")";
  }
  return summary;
}

std::string OptionWithValue(const GlobalOption& option) {
  return std::string(option.name) + (option.placeholder.empty() ? "" : "=" + std::string(option.placeholder));
}

std::string CommandWords(const CommandSpec& command) {
  std::string words(command.name);
  if (!command.arguments.empty()) words += " " + std::string(command.arguments);
  // Each of the command's own options is bracketed, since none of them is required.
  for (std::string_view option : Words(command.options)) words += " [" + std::string(option) + "]";
  if (!command.jsonKeys.empty()) words += " [--json]";
  return words;
}

// "effect, report_rate (mouse)": a key of one kind's output says whose.
std::string JoinedKeys(std::string_view keys) {
  std::string text;
  for (std::string_view key : Words(keys)) {
    const size_t colon = key.find(':');
    // "mouse:report_rate" becomes "report_rate (mouse)"; a key without ':' is shown as it is.
    const std::string shown = colon == std::string_view::npos
                                  ? std::string(key)
                                  : std::string(key.substr(colon + 1)) + " (" + std::string(key.substr(0, colon)) + ")";
    text += (text.empty() ? "" : ", ") + shown;
  }
  return text;
}

}  // namespace

std::string UsageLine(const CommandSpec& command) { return "usage: halvornctl [OPTION]... " + CommandWords(command); }

void PrintUsage(std::ostream& out) {
  out << "usage: halvornctl [OPTION]... COMMAND [ARGUMENT]...\n"
         "       halvornctl COMMAND --help\n"
         "commands:\n";
  for (const CommandSpec& command : Commands()) {
    // The usage screen shows only the name and the arguments; a command's own options appear in
    // its UsageLine.
    PrintRow(out, std::string(command.name) + (command.arguments.empty() ? "" : " " + std::string(command.arguments)),
             Summary(command));
  }
  out << "options:\n";
  for (const GlobalOption& option : GlobalOptions()) {
    PrintRow(out, OptionWithValue(option), option.summary);
    // An option with a fixed set of values gets a second row with an empty left column, so the
    // list sits under the descriptions.
    if (option.values) PrintRow(out, "", std::string(option.placeholder) + ": " + DescribeValues(option.values()));
  }
}

void PrintCommandHelp(const CommandSpec& command, std::ostream& out) {
  out << UsageLine(command) << "\n\n" << Summary(command) << "\n\n" << command.details << "\n\n";
  if (command.values) {
    // Names the list after the first argument word with its brackets removed: "[COMMAND]" gives
    // "COMMAND: ...". This needs every command with values to declare at least one argument,
    // because front() of an empty list is undefined.
    std::string argument(Words(command.arguments).front());
    std::erase_if(argument, [](char c) { return c == '[' || c == ']'; });
    out << Wrapped(argument + ": " + DescribeValues(command.values()));
  }
  // An empty device list means any supported device. When no device list is set and ServedKinds is
  // empty, no devices line is printed.
  if (command.devices && command.devices->empty()) {
    out << "devices: the first supported one attached, or the first of --device=KIND\n";
  } else if (const std::vector<std::string_view> kinds = ServedKinds(command); kinds.size() == 1) {
    out << "devices: the " << kinds[0] << " only (--device=" << kinds[0] << ", or no --device)\n";
  } else if (!kinds.empty()) {
    // "the keyboard when one is attached, else the mouse"
    std::string order;
    for (size_t i = 0; i < kinds.size(); ++i) {
      // For the kinds keyboard and mouse this builds "the keyboard when one is attached, else the
      // mouse".
      order += (i == 0 ? "the " : ", else the ") + std::string(kinds[i]) +
               (i + 1 < kinds.size() ? " when one is attached" : "");
    }
    out << Wrapped("devices: the " + ServedKindsText(command) + " (--device=KIND); without --device, " + order);
  }
  if (!command.jsonKeys.empty()) {
    // Describes the layout PrintJson uses: an array prints one element a line, and anything else
    // prints as a single object.
    out << Wrapped(std::string("--json: ") + (command.jsonArray ? "an array, one object a line," : "one object,") +
                   " with the keys " + JoinedKeys(command.jsonKeys));
  }
}

int RunHelp(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  // "help" with no argument prints the whole usage screen to out and succeeds.
  if (invocation.arguments.empty()) {
    PrintUsage(out);
    return 0;
  }
  const CommandSpec* command = FindCommand(invocation.arguments[0]);
  if (!command) {
    // Unlike an unknown command at the top level, no usage screen follows this message.
    err << "halvornctl help: unknown command " << invocation.arguments[0] << "\n";
    return 2;
  }
  PrintCommandHelp(*command, out);
  return 0;
}

}  // namespace halvorn::cli
