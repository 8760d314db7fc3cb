// halvornctl's command lines as the command table makes them: the help of
// every command, and the lines refused (exit 2) before any device is touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "cli/command_table.h"
#include "cli/halvornctl.h"
#include "cli/help_text.h"
#include "platform/debug_output.h"
#include "support/scripted_device.h"

namespace halvorn::cli {
namespace {

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override { hid::SetActiveHidBackend(scripted_.bus); }
  void TearDown() override { hid::SetActiveHidBackend(nullptr); }
  int Run(const std::vector<std::string>& arguments) {
    out_.str("");
    err_.str("");
    return RunHalvornctl(arguments, out_, err_);
  }
  bool Printed(std::string_view text) const { return out_.str().find(text) != std::string::npos; }

  test::ScriptedChannel scripted_;
  std::ostringstream out_, err_;
};

TEST_F(CommandLine, EveryCommandHasItsHelp) {
  ASSERT_EQ(Run({"--help"}), 0);
  const std::string usage = out_.str();
  ASSERT_EQ(Run({"help"}), 0);
  EXPECT_EQ(out_.str(), usage);
  for (const GlobalOption& option : GlobalOptions()) {
    EXPECT_NE(usage.find("\n  " + std::string(option.name)), std::string::npos) << option.name;
  }

  for (const CommandSpec& command : Commands()) {
    SCOPED_TRACE(command.name);
    const std::string name(command.name);
    EXPECT_NE(usage.find("\n  " + name + " "), std::string::npos);
    ASSERT_EQ(Run({name, "--help"}), 0) << err_.str();
    EXPECT_EQ(err_.str(), "");
    const std::string help = out_.str();
    EXPECT_EQ(help.rfind(UsageLine(command) + "\n", 0), 0u) << help;
    EXPECT_TRUE(Printed(command.summary));
    EXPECT_TRUE(Printed(command.details));
    EXPECT_EQ(Printed("--json:"), !command.jsonKeys.empty());
    EXPECT_EQ(Printed("[--json]"), !command.jsonKeys.empty());
    for (std::string_view key : JsonKeysFor(command, "")) EXPECT_TRUE(Printed(key)) << key;
    EXPECT_EQ(Printed("devices:"), command.devices.has_value());

    // The same help however it is asked for, whatever else is on the line.
    for (const std::vector<std::string>& asked :
         {std::vector<std::string>{"help", name}, {"--help", name}, {"--trace", name, "--json", "x", "--help"}}) {
      EXPECT_EQ(Run(asked), 0);
      EXPECT_EQ(out_.str(), help);
    }
  }
  ConfigureDebugOutput("");
  EXPECT_TRUE(scripted_.device->Requests().empty());
}

TEST_F(CommandLine, BadCombinationsAreRefusedBeforeTheDeviceIsTouched) {
  // What follows the message: the command's usage line, the list of commands,
  // or nothing.
  enum Usage { kCommandUsage, kAllCommands, kNoUsage };
  struct Case {
    std::vector<std::string> arguments;
    std::string error;  // the first line on stderr
    Usage usage;
  };
  const Case cases[] = {
      // --json where nothing is printed.
      {{"write-memory", "0", "01", "--json"},
       "halvornctl write-memory: prints no data, so --json does not apply",
       kCommandUsage},
      {{"--json", "effect", "5"}, "halvornctl effect: prints no data, so --json does not apply", kCommandUsage},
      {{"completion", "bash", "--json"},
       "halvornctl completion: prints no data, so --json does not apply",
       kCommandUsage},
      // Another command's option, or none at all.
      {{"info", "--all"}, "halvornctl info: unknown option --all", kCommandUsage},
      {{"--bogus", "status"}, "halvornctl status: unknown option --bogus", kCommandUsage},
      {{"read-keys", "--device"}, "halvornctl read-keys: unknown option --device", kCommandUsage},
      {{"--bogus"}, "halvornctl: unknown option --bogus", kAllCommands},
      // A device the command does not talk to.
      {{"profile", "1", "--device=mouse"},
       "halvornctl profile: only for the keyboard (--device=keyboard)",
       kCommandUsage},
      {{"--device=headset", "--json", "get"},
       "halvornctl get: only for the keyboard or mouse (--device=keyboard, --device=mouse)",
       kCommandUsage},
      // Arguments.
      {{"help", "info", "get"}, "halvornctl help: expected 0 to 1 arguments", kCommandUsage},
      {{"completion"}, "halvornctl completion: expected 1 argument(s)", kCommandUsage},
      {{"status", "--json", "now"}, "halvornctl status: expected 0 argument(s)", kCommandUsage},
      {{"completion", "zsh"}, "halvornctl completion: SHELL must be bash", kNoUsage},
      {{"help", "frob"}, "halvornctl help: unknown command frob", kNoUsage},
      // Help is no way round a wrong command or device kind.
      {{"frob", "--help"}, "halvornctl: unknown command frob", kAllCommands},
      {{"--device=toaster", "info", "--help"},
       "halvornctl: unknown device kind \"toaster\" (keyboard, mouse, pad, headset)",
       kNoUsage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(Run(c.arguments), 2);
    EXPECT_EQ(out_.str(), "");
    const std::string err = err_.str();
    const std::string rest = err.substr(err.find('\n') + 1);
    EXPECT_EQ(err.substr(0, err.find('\n')), c.error);
    if (c.usage == kNoUsage) {
      EXPECT_EQ(rest, "");
    } else if (c.usage == kAllCommands) {
      EXPECT_EQ(rest.rfind("usage: halvornctl [OPTION]... COMMAND", 0), 0u) << rest;
    } else {
      const auto command = std::find_if(c.arguments.begin(), c.arguments.end(),
                                        [](const std::string& word) { return !word.starts_with("--"); });
      EXPECT_EQ(rest, UsageLine(*FindCommand(*command)) + "\n");
    }
  }
  EXPECT_TRUE(scripted_.device->Requests().empty());
}

// The global options go anywhere on the line, before or after the command.
TEST_F(CommandLine, GlobalOptionsGoAnywhere) {
  ASSERT_EQ(Run({"info", "--json"}), 0) << err_.str();
  const std::string json = out_.str();
  EXPECT_EQ(json.front(), '{');
  ASSERT_EQ(Run({"--json", "--device=keyboard", "info"}), 0) << err_.str();
  EXPECT_EQ(out_.str(), json);
  // The scripted keyboard answers byte i of a read at address a with a + i.
  ASSERT_EQ(Run({"--device=keyboard", "read-memory", "--json", "0x10", "2"}), 0) << err_.str();
  EXPECT_EQ(out_.str(), "{\"address\":16,\"bytes\":[16,17]}\n");
}

}  // namespace
}  // namespace halvorn::cli
