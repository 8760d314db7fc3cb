/*
 * Tests the list command in three ways: by running the built program through the shell with the
 * fixture's root in HALVORN_SYSROOT and parsing its JSON, in-process through RunHalvornctl with a
 * hidraw backend over the same fixture, and with command lines that must fail with the usage text.
 * Before each fixture test, SetUp fills the sysfs fixture with the standard devices.
 */
#include <json/json.h>
#include <stdio.h>

#include <gtest/gtest.h>

#include <sstream>

#include "cli/halvornctl.h"
#include "support/sysfs_fixture.h"
#include "transport/hidraw_backend.h"

namespace halvorn::cli {
namespace {

Json::Value ParseJson(const std::string& text) {
  Json::Value value;
  std::string errors;
  std::istringstream stream(text);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
  // returns a value; on a parse failure the reader's errors are printed and whatever was parsed is
  // returned.
  EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), stream, &value, &errors)) << errors;
  return value;
}

// Runs the installed program the way a user would, with the fixture as root.
std::string RunProgram(const std::string& root, const std::string& arguments, int* status) {
  // The root is quoted for the shell and the variable is set for this one command only;
  // HALVORNCTL_PATH must be a string literal, since it is pasted between two literals.
  const std::string command = "HALVORN_SYSROOT='" + root + "' " HALVORNCTL_PATH " " + arguments;
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  *status = pclose(pipe);
  return output;
}

class ListCommand : public ::testing::Test {
 protected:
  void SetUp() override { test::AddStandardDevices(fixture_); }
  test::SysfsFixture fixture_;
};

TEST_F(ListCommand, JsonReportsSupportedInterfacesOfTheTree) {
  int status = -1;
  const Json::Value list = ParseJson(RunProgram(fixture_.Root(), "list --json", &status));
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(list.isArray());
  ASSERT_EQ(list.size(), 3u);  // keyboard notification and command, headset
  const Json::Value& command = list[1];
  EXPECT_EQ(command["vid"].asInt(), 0x320F);
  EXPECT_EQ(command["pid"].asInt(), 0x5000);
  EXPECT_EQ(command["mi"].asInt(), 1);
  EXPECT_EQ(command["col"].asInt(), 4);
  EXPECT_EQ(command["usage_page"].asInt(), 0xFF1C);
  EXPECT_EQ(command["usage"].asInt(), 0x92);
  EXPECT_EQ(command["type"].asInt(), 1);
  EXPECT_EQ(command["role"].asInt(), 0);
  // The path is the node path followed by vid, pid, mi and col in lower-case hex or two digits,
  // for example mi 1 as mi_01 and col 4 as col04.
  EXPECT_EQ(command["path"].asString(), fixture_.NodePath(1) + "#vid_320f&pid_5000&mi_01&col04");
  EXPECT_EQ(list[0]["role"].asInt(), 0xFF);
  EXPECT_EQ(list[2]["type"].asInt(), 7);
  EXPECT_EQ(list[2]["col"].asInt(), 0);
}

TEST_F(ListCommand, AllListsUnsupportedInterfacesWithNullTypeAndRole) {
  // The backend is set for the whole process so the in-process runs read the fixture; it is set
  // back to null at the end for later tests.
  hid::SetActiveHidBackend(std::make_shared<hid::HidrawBackend>(fixture_.Root()));
  std::ostringstream out, err;
  ASSERT_EQ(RunHalvornctl({"list", "--all", "--json"}, out, err), 0);
  const Json::Value list = ParseJson(out.str());
  ASSERT_EQ(list.size(), 7u);
  EXPECT_TRUE(list[0]["type"].isNull());  // the keyboard's boot interface
  EXPECT_TRUE(list[6]["role"].isNull());  // the mouse
  EXPECT_EQ(list[6]["vid"].asInt(), 0x046D);

  std::ostringstream text;
  ASSERT_EQ(RunHalvornctl({"list"}, text, err), 0);
  const std::string lines = text.str();
  EXPECT_NE(lines.find("type 7 (headset)  role 0x00 (command)"), std::string::npos) << lines;
  // Without --all only the three supported interfaces are printed, one line each, against seven
  // with --all.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3);
  hid::SetActiveHidBackend(nullptr);
}

TEST(Halvornctl, BadCommandLinesExitWithUsage) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"frobnicate"}, {"list", "--bogus"}}) {
    std::ostringstream out, err;
    EXPECT_EQ(RunHalvornctl(arguments, out, err), 2);
    EXPECT_NE(err.str().find("usage: halvornctl"), std::string::npos);
  }
}

}  // namespace
}  // namespace halvorn::cli
