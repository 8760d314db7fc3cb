// The screen sampler's Qt source on a real X server (Xvfb, Qt's xcb
// platform): a window of one colour over the whole screen is what the grab
// reads, at the places the sampler asks for; and the statistics made of it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <thread>

#include "audio/screen_statistics.h"
#include "profiles/file_helpers.h"
#include "ui/qt/qt_screen_source.h"
#include "support/private_bus.h"
#include "x_server.h"

namespace halvorn::test {
namespace {

using namespace std::chrono_literals;

// Set in the child process that talks to the X server.
constexpr const char* kChildVariable = "HALVORN_SCREEN_SOURCE_CHILD";

// In the child: the window, the grab and the statistics.
void ReadTheScreen() {
  int argc = 1;
  char name[] = "screen_source_test";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);

  QWidget window;
  window.setWindowFlag(Qt::FramelessWindowHint);
  window.setAutoFillBackground(true);
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, QColor(0x33, 0x66, 0x99));
  window.setPalette(palette);
  window.setGeometry(0, 0, 640, 480);
  window.show();
  // Shown and painted: the grab below the window's middle reads its colour.
  dui::QtScreenSource source([&window] { return &window; });
  const auto painted = [&] {
    const auto middle = source.Grab({320, 240, 1, 1});
    return middle && middle->pixels.size() == 1 && middle->pixels[0] == 0x336699;
  };
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!painted() && std::chrono::steady_clock::now() < deadline) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(painted());

  const auto size = source.Size();
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 640);
  EXPECT_EQ(size->height, 480);
  const audio::ScreenSamplePlan plan = audio::PlanScreenSample(size->width, size->height);
  const auto grabbed = source.Grab(plan.region);
  ASSERT_TRUE(grabbed);
  ASSERT_EQ(grabbed->width, plan.region.width);
  ASSERT_EQ(grabbed->height, plan.region.height);
  EXPECT_TRUE(
      std::all_of(grabbed->pixels.begin(), grabbed->pixels.end(), [](uint32_t pixel) { return pixel == 0x336699; }));
  // Every sample of the screen is the window's colour; the black ones are
  // left of the placed screen.
  const size_t black = static_cast<size_t>(std::count_if(plan.points.begin(), plan.points.end(),
                                                         [](const audio::SamplePoint& point) { return point.black; }));
  const audio::ScreenStatistics statistics = audio::ComputeScreenStatistics(plan, grabbed->pixels);
  const auto mean = [&](int value) {
    return static_cast<int32_t>(value * (plan.points.size() - black) / plan.points.size());
  };
  EXPECT_EQ(statistics[0], mean(0x33));
  EXPECT_EQ(statistics[1], mean(0x66));
  EXPECT_EQ(statistics[2], mean(0x99));
}

TEST(QtScreenSource, ReadsTheScreenTheWindowIsOnUnderX) {
  if (getenv(kChildVariable)) return ReadTheScreen();
  XServer x(QSize(640, 480));
  if (!x.Running()) GTEST_SKIP() << x.Failure();
  // This test again, in a process of its own on the X server's display:
  // libxkbcommon-x11 copies X's atom names, which are not terminated, with
  // strndup, and strict string checks read past them, though strndup does
  // not; the sanitizer's options are taken when a process starts.
  // A session bus of its own, which Qt asks about the desktop's settings.
  PrivateBus bus;
  TempDir dir;
  const char* sanitizer = getenv("ASAN_OPTIONS");
  ChildProcess child(std::filesystem::read_symlink("/proc/self/exe"),
                     {"--gtest_filter=QtScreenSource.ReadsTheScreenTheWindowIsOnUnderX"},
                     {{"ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + ":strict_string_checks=0"},
                      {kChildVariable, "1"},
                      {"DISPLAY", x.Display()},
                      {"QT_QPA_PLATFORM", "xcb"},
                      {"DBUS_SESSION_BUS_ADDRESS", bus.Address()},
                      {"QT_QPA_PLATFORMTHEME", ""},
                      {"QT_SCALE_FACTOR", ""}},
                     dir.Path() / "child.log");
  EXPECT_EQ(child.Wait(60s), 0) << Slurp(dir.Path() / "child.log");
}

}  // namespace
}  // namespace halvorn::test
