// "halvornctl udev-rules" prints the rules made from the supported-interface
// table, and nothing else, so that the build can write the file from it.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/halvornctl.h"
#include "transport/udev_rules.h"

namespace halvorn::cli {
namespace {

TEST(UdevRulesCommand, PrintsTheRulesAlone) {
  std::ostringstream out, err;
  EXPECT_EQ(RunHalvornctl({"udev-rules"}, out, err), 0);
  EXPECT_EQ(out.str(), UdevRules());
  EXPECT_EQ(err.str(), "");
}

TEST(UdevRulesCommand, RefusesArgumentsAndJson) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"udev-rules", "--all"}, "unknown option --all"},
      {{"udev-rules", "extra"}, "expected 0 argument(s)"},
      {{"udev-rules", "--json"}, "--json does not apply"},
  };
  for (const auto& [words, problem] : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(RunHalvornctl(words, out, err), 2) << problem;
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find(problem), std::string::npos) << err.str();
  }
}

}  // namespace
}  // namespace halvorn::cli
