// The bash completion the build writes and installs, sourced in bash and
// asked as bash asks it: COMP_WORDS split at '=' the way the default
// COMP_WORDBREAKS splits them, COMP_CWORD the word being completed.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "cli/command_table.h"
#include "cli/device_selection.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace halvorn::cli {
namespace {

using Words = std::vector<std::string>;

class BashCompletion : public ::testing::Test {
 protected:
  // COMPREPLY, sorted, for the words with the cursor in the last one.
  Words Complete(const Words& words) const { return Run(words, "_halvornctl; printf '%s\\n' \"${COMPREPLY[@]}\""); }

  Words Run(const Words& words, const std::string& then) const {
    const std::filesystem::path output = dir_.Path() / "output";
    std::filesystem::remove(output);
    Words args{"--norc", "--noprofile", "-c",
               "source \"$1\" || exit 3; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); " + then, "bash",
               HALVORNCTL_COMPLETION_PATH};
    args.insert(args.end(), words.begin(), words.end());
    test::ChildProcess bash("/bin/bash", args, {}, output);
    EXPECT_EQ(bash.Wait(std::chrono::seconds(20)), 0);
    std::ifstream file(output);
    Words lines;
    for (std::string line; std::getline(file, line);) {
      if (!line.empty()) lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  test::TempDir dir_;
};

Words Sorted(Words words) {
  std::sort(words.begin(), words.end());
  return words;
}

TEST_F(BashCompletion, IsRegisteredForHalvornctl) {
  EXPECT_EQ(Run({"halvornctl"}, "complete -p halvornctl"), Words{"complete -F _halvornctl halvornctl"});
}

// What the table says: every command, every device kind, a command's values.
TEST_F(BashCompletion, OffersTheTablesWords) {
  Words commands;
  for (const CommandSpec& command : Commands()) commands.emplace_back(command.name);
  EXPECT_EQ(Complete({"halvornctl", ""}), Sorted(commands));
  EXPECT_EQ(Complete({"halvornctl", "help", ""}), Sorted(commands));

  const std::vector<std::string_view> kindNames = DeviceKinds();
  const Words kinds(kindNames.begin(), kindNames.end());
  EXPECT_EQ(Complete({"halvornctl", "--device", "="}), Sorted(kinds));

  for (const CommandSpec& command : Commands()) {
    if (!command.values) continue;
    SCOPED_TRACE(command.name);
    EXPECT_EQ(Complete({"halvornctl", std::string(command.name), ""}), Sorted(command.values()));
  }
}

TEST_F(BashCompletion, CompletesWhatIsTyped) {
  std::filesystem::create_directory(dir_.Path() / "state");
  std::ofstream(dir_.Path() / "stuff") << "";
  const std::string dir = dir_.Path().string();
  struct Case {
    Words words;
    Words expected;
  };
  const Case cases[] = {
      {{"halvornctl", "re"}, {"read-keys", "read-memory", "report-rate"}},
      {{"halvornctl", "--trace", "st"}, {"status"}},
      {{"halvornctl", "--dev"}, {"--device="}},
      // '=' split the word: only the value is replaced.
      {{"halvornctl", "--device", "=", "h"}, {"headset"}},
      // Without '=' among the word breaks the option is part of the word.
      {{"halvornctl", "--device=p"}, {"--device=pad"}},
      {{"halvornctl", "--simulate", "=", "keyboard,mouse-"}, {"keyboard,mouse-receiver"}},
      {{"halvornctl", "--simulate", "=", "pad,headset,keyboard-"}, {"pad,headset,keyboard-receiver"}},
      {{"halvornctl", "--sim-state", "=", dir + "/st"}, {dir + "/state/"}},
      // An option before the command does not count as the command or an argument.
      {{"halvornctl", "--device", "=", "keyboard", "profile", ""}, {"0", "1", "2", "3"}},
      {{"halvornctl", "--json", "profile-r"}, {"profile-rename", "profile-reset"}},
      {{"halvornctl", "list", "--a"}, {"--all"}},
      {{"halvornctl", "keymap", "get", "--l"}, {"--layer=fn"}},
      // An option whose value is free: the option up to its '='.
      {{"halvornctl", "custom-colours", "--g"}, {"--group="}},
      {{"halvornctl", "info", "--j"}, {"--json"}},
      {{"halvornctl", "get", "--"}, {"--device=", "--help", "--json", "--sim-state=", "--simulate=", "--trace"}},
      // No --json where it is refused, no value where any number goes.
      {{"halvornctl", "write-memory", "--j"}, {}},
      {{"halvornctl", "effect", ""}, {}},
      {{"halvornctl", "read-memory", "0", ""}, {}},
      {{"halvornctl", "brightness", "1", ""}, {}},
      {{"halvornctl", "completion", "b"}, {"bash"}},
  };
  for (const Case& c : cases) {
    std::ostringstream line;
    for (const std::string& word : c.words) line << word << "|";
    SCOPED_TRACE(line.str());
    EXPECT_EQ(Complete(c.words), Sorted(c.expected));
  }
}

}  // namespace
}  // namespace halvorn::cli
