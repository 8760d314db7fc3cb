/*
 * Checks that a capture records only the lines written while it exists, that formatted lines keep
 * their full length, that a debug file gets one newline-ended line per call until the setting is
 * cleared, and that a scoped manual clock overrides TickCount.
 */
#include "platform/debug_output.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/tick_clock.h"
#include "support/temp_dir.h"

namespace halvorn {
namespace {

TEST(DebugOutput, CaptureSeesEveryLineOfItsLifetimeOnly) {
  DebugOutput("before");
  DebugCapture outer;
  DebugOutput("命令");
  {
    DebugCapture inner;
    // "%02x" pads 0x4 to "04", and the caught line keeps the newline it was given; the outer
    // capture, still alive, sees this line too.
    DebugPrintf("%02x %s", 0x4, "done\n");
    EXPECT_EQ(inner.Lines(), (std::vector<std::string>{"04 done\n"}));
  }
  DebugOutput("after");
  EXPECT_EQ(outer.Lines(), (std::vector<std::string>{"命令", "04 done\n", "after"}));
}

TEST(DebugOutput, LongFormattedLinesAreNotCut) {
  DebugCapture capture;
  const std::string longText(3000, 'x');
  DebugPrintf("<%s>", longText.c_str());
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_EQ(capture.Lines()[0], "<" + longText + ">");
}

TEST(DebugOutput, FileSettingAppendsOneLinePerCall) {
  test::TempDir dir;
  const std::string path = (dir.Path() / "debug.log").string();
  ConfigureDebugOutput(path);
  DebugOutput("first");
  DebugOutput("second\n");
  // An empty path turns file output off, so "not written" never reaches the file; "second\n" gets
  // no extra newline.
  ConfigureDebugOutput("");
  DebugOutput("not written");
  std::ifstream file(path);
  std::stringstream contents;
  contents << file.rdbuf();
  EXPECT_EQ(contents.str(), "first\nsecond\n");
}

TEST(TickClock, ManualClockReplacesTheRealOneWhileInstalled) {
  const uint64_t real = TickCount();
  {
    ScopedManualClock clock(5000);
    EXPECT_EQ(TickCount(), 5000u);
    clock.Advance(16);
    EXPECT_EQ(TickCount(), 5016u);
  }
  // Once the manual clock is gone, TickCount reads the real clock again, which has not gone
  // backwards.
  EXPECT_GE(TickCount(), real);
}

}  // namespace
}  // namespace halvorn
