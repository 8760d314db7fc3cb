// halvornctl's commands and global options as tables: the parser, the help
// and the completion script are all made from them, so a new command needs
// only its row.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::cli {

// One command line, taken apart.
struct Invocation {
  std::string command;                 // empty: none given
  std::vector<std::string> arguments;  // the command's words after its name
  std::vector<std::string> options;    // "--…" words that are no global option
  std::optional<std::string> kind;     // --device=KIND
  bool json = false;
  bool trace = false;
  bool help = false;

  // The kind OpenDeviceChannel takes: "" for the first supported device.
  std::string Kind() const { return kind.value_or(""); }
  // What starts the command's messages: "halvornctl profile-new: ".
  std::string Label() const { return "halvornctl " + command + ": "; }
};

// Runs a command whose line the parser accepted; the exit status.
using CommandRunner = int (*)(const Invocation& invocation, std::ostream& out, std::ostream& err);
// The fixed values an argument or option takes, for help and completion.
using ValueList = std::vector<std::string> (*)();

// Which devices a command talks to: none, any kind, or the kinds it serves,
// space-separated in the order it looks for them ("keyboard mouse").
using DeviceUse = std::optional<std::string_view>;
inline constexpr DeviceUse kNoDevice = std::nullopt;
inline constexpr DeviceUse kAnyKind = "";

struct CommandSpec {
  std::string_view name = {};
  std::string_view arguments = {};  // "ADDR LEN"; optional ones in brackets: "[COMMAND]"
  // Its own options, space-separated: "--all", "--layer=fn"; "--group=N"
  // takes any value in place of its capital placeholder.
  std::string_view options = {};
  std::string_view summary = {};    // its line in the list of commands
  std::string_view details = {};    // the rest of its --help
  // The keys of what --json prints, space-separated: of the object, or of
  // each element when jsonArray; "mouse:report_rate" is a key of the
  // mouse's output only. Empty: the command prints no data, and --json is
  // refused.
  std::string_view jsonKeys = {};
  bool jsonArray = false;
  DeviceUse devices = kNoDevice;
  ValueList values = nullptr;  // the first argument's fixed values; null: free
  CommandRunner run = nullptr;
};

// What follows a global option's '='.
enum class OptionValue {
  kNone,    // a flag: "--trace"
  kWord,    // one of values: "--device=pad"
  kList,    // comma-separated values: "--simulate=keyboard,mouse"
  kFolder,  // "--sim-state=DIR"
};

struct GlobalOption {
  std::string_view name = {};         // "--device"
  std::string_view placeholder = {};  // "KIND"; empty for a flag
  std::string_view summary = {};
  OptionValue value = OptionValue::kNone;
  ValueList values = nullptr;
  bool dataCommandsOnly = false;  // only for commands that print data (--json)
  // Records the option in the invocation; null for the ones the program's
  // start-up takes (--simulate, --sim-state).
  void (*apply)(std::string_view value, Invocation& invocation) = nullptr;
};

std::span<const CommandSpec> Commands();
std::span<const GlobalOption> GlobalOptions();

const CommandSpec* FindCommand(std::string_view name);
// The global option an argument is ("--device=pad", "--trace"), with what
// follows its '=' in *value; null when it is none.
const GlobalOption* MatchGlobalOption(std::string_view argument, std::string_view* value);

// The words of a space-separated table field.
std::vector<std::string_view> Words(std::string_view text);

// The kinds a command serves, in its order; none for a command of no device
// or of any kind.
std::vector<std::string_view> ServedKinds(const CommandSpec& command);
// "keyboard", "keyboard or mouse".
std::string ServedKindsText(const CommandSpec& command);
// The JSON keys of the command's output on a device of the kind; kind "":
// every key it documents. Without their "kind:".
std::vector<std::string_view> JsonKeysFor(const CommandSpec& command, std::string_view kind);

// Whether a word of a command's options accepts the option given: the word
// whole, or any value after the '=' of a word with a placeholder.
bool AcceptsOption(std::string_view word, std::string_view given);
// What a user types of the word before any value: "--group=" for
// "--group=N", the word itself otherwise.
std::string_view TypedOption(std::string_view word);
// The value of the last "NAME=VALUE" among the invocation's own options.
std::optional<std::string_view> OwnOptionValue(const Invocation& invocation, std::string_view name);

}  // namespace halvorn::cli
