/*
 * Writes a bash completion script for halvornctl, built from the command table and the global
 * options. WriteBashCompletion writes four parts in a fixed order. The fixed head rejoins words
 * that bash split at '=' and finds the command and the argument position. The option-value case
 * completes "--opt=value" words and returns early. The per-command case sets the option and
 * first-argument word lists. The fixed tail picks one of those lists for the word being completed.
 * RunCompletion only checks the shell name against CompletionShells before writing.
 */
#include "cli/completion_script.h"

#include <algorithm>

namespace halvorn::cli {
namespace {

// Joins with single spaces and no leading or trailing one: {"on","off"} gives "on off", and an
// empty vector gives "".
std::string Join(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// A word list as a bash string; the tables' words hold no quote, '$' or
// backslash.
std::string Quoted(const std::string& words) { return "\"" + words + "\""; }

// The function's fixed part before and after the tables. COMP_WORDS is split
// at '=' (the default COMP_WORDBREAKS), so "--device=pa" arrives as
// "--device" "=" "pa": the words are glued back together first, and a value's
// completions then replace only what follows the '='.
constexpr const char* kHead = R"(# bash completion for halvornctl, written by "halvornctl completion bash".
_halvornctl() {
  local -a words=()
  local i word cword=0
  for ((i = 0; i < ${#COMP_WORDS[@]}; i++)); do
    word=${COMP_WORDS[i]}
    if { ((i > 0)) && [[ $word == = && ${COMP_WORDS[i - 1]} == --* ]]; } ||
      { ((i > 1)) && [[ ${COMP_WORDS[i - 1]} == = && ${COMP_WORDS[i - 2]} == --* ]]; }; then
      words[${#words[@]} - 1]+=$word
    else
      words+=("$word")
    fi
    ((i == COMP_CWORD)) && cword=$((${#words[@]} - 1))
  done

  # The command is the first word that is no option; position counts its
  # arguments before the one being completed.
  local cur=${words[cword]} command= position=0
  for ((i = 1; i < cword; i++)); do
    [[ ${words[i]} == --* ]] && continue
    if [[ -z $command ]]; then command=${words[i]}; else position=$((position + 1)); fi
  done

)";

// This arm runs only for a word of the form "--opt=...": "--device=pa" gives option "--device="
// and value "pa", and before stays empty unless a list option sets it.
constexpr const char* kOptionValueHead = R"(  case $cur in
    --*=*)
      local option=${cur%%=*}= value=${cur#*=} before=
      case $option in
)";

// The return ends _halvornctl here, so a value word never falls through to the option, command or
// argument completions in kTail.
constexpr const char* kOptionValueTail = R"(      esac
      # Unless '=' split the word, the completions replace the option too.
      [[ ${COMP_WORDS[COMP_CWORD]} == "$option"* ]] && COMPREPLY=("${COMPREPLY[@]/#/$option}")
      return
      ;;
  esac

)";

// Options are offered when the word starts with '-', with nospace when the single match ends in
// '=' so a value can follow at once. The command list is offered before any command, and $first
// only for the command's first argument. Any later argument gets no completions.
constexpr const char* kTail = R"(  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$global $own" -- "$cur")
    [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
  elif [[ -z $command ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
  elif ((position == 0)); then
    mapfile -t COMPREPLY < <(compgen -W "$first" -- "$cur")
  fi
}
complete -F _halvornctl halvornctl
)";

// One case arm per global option that takes a value; kNone options write no arm, since they never
// appear as "--opt=". For kList, "red,gr" keeps "red," as a prefix and completes only "gr". For
// kFolder, directories get a trailing '/' and nospace so the path can go on.
void WriteOptionValueCases(std::ostream& out) {
  out << kOptionValueHead;
  for (const GlobalOption& option : GlobalOptions()) {
    // The indentation matches the nesting in kOptionValueHead, and the pattern is the option name
    // with '=', such as "--device=)".
    const std::string label = "        " + std::string(option.name) + "=)\n          ";
    switch (option.value) {
      case OptionValue::kNone:
        break;
      case OptionValue::kWord:
        out << label << "mapfile -t COMPREPLY < <(compgen -W " << Quoted(Join(option.values())) << " -- \"$value\")\n"
            << "          ;;\n";
        break;
      case OptionValue::kList:
        out << label << "[[ $value == *,* ]] && before=${value%,*},\n"
            << "          mapfile -t COMPREPLY < <(compgen -P \"$before\" -W " << Quoted(Join(option.values()))
            << " -- \"${value##*,}\")\n"
            << "          compopt -o nospace 2>/dev/null\n"
            << "          ;;\n";
        break;
      case OptionValue::kFolder:
        out << label << "mapfile -t COMPREPLY < <(compgen -d -S / -- \"$value\")\n"
            << "          compopt -o nospace 2>/dev/null\n"
            << "          ;;\n";
        break;
    }
  }
  out << kOptionValueTail;
}

// Per command: its own options (--json among them when it prints data) and
// the values of its first argument. Before any command, every global option.
void WriteCommandCases(std::ostream& out) {
  // dataOnly holds options that only commands printing data take; they start out in $own, so
  // before any command every global option is offered.
  std::vector<std::string> commands, global, dataOnly;
  for (const CommandSpec& command : Commands()) commands.emplace_back(command.name);
  for (const GlobalOption& option : GlobalOptions()) {
    // A value-taking option is listed with its '=' so that kTail's nospace check leaves the cursor
    // right after it.
    const std::string word = std::string(option.name) + (option.value == OptionValue::kNone ? "" : "=");
    (option.dataCommandsOnly ? dataOnly : global).push_back(word);
  }
  out << "  local commands=" << Quoted(Join(commands)) << "\n"
      << "  local global=" << Quoted(Join(global)) << "\n"
      << "  local own=" << Quoted(Join(dataOnly)) << " first=\n"
      << "  case $command in\n";
  for (const CommandSpec& command : Commands()) {
    std::vector<std::string> own;
    for (std::string_view option : Words(command.options)) own.emplace_back(TypedOption(option));
    // Only commands with JSON keys, that is commands that print data, get the data-only options.
    if (!command.jsonKeys.empty()) own.insert(own.end(), dataOnly.begin(), dataOnly.end());
    out << "    " << command.name << ") own=" << Quoted(Join(own));
    // values is a callable; without it $first stays empty and the first argument gets no
    // completions.
    if (command.values) out << " first=" << Quoted(Join(command.values()));
    out << " ;;\n";
  }
  out << "  esac\n\n";
}

}  // namespace

std::vector<std::string> CompletionShells() { return {"bash"}; }

// The order matters: kHead sets cur, command and position, the value arm may return before the
// rest, and the command cases set own and first, which kTail reads.
void WriteBashCompletion(std::ostream& out) {
  out << kHead;
  WriteOptionValueCases(out);
  WriteCommandCases(out);
  out << kTail;
}

int RunCompletion(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  const std::vector<std::string> shells = CompletionShells();
  // Reads arguments[0], so the invocation must carry the SHELL argument; any name CompletionShells
  // does not list is refused.
  if (std::find(shells.begin(), shells.end(), invocation.arguments[0]) == shells.end()) {
    err << "halvornctl completion: SHELL must be " << Join(shells) << "\n";
    return 2;
  }
  WriteBashCompletion(out);
  return 0;
}

}  // namespace halvorn::cli
