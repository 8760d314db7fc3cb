// Under the offscreen platform Qt's grab shows only the program's own
// windows: the screen source says it cannot read the screen at all.
#include "ui/qt/qt_screen_source.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "support/qt_test_app.h"

namespace dui {
namespace {

TEST(QtScreenSource, TheOffscreenPlatformHasNoScreenToRead) {
  test::TestApp();
  QWidget window;
  window.show();
  QtScreenSource source([&window] { return &window; });
  EXPECT_FALSE(source.Size());
  EXPECT_FALSE(source.Grab({0, 0, 10, 10}));
}

}  // namespace
}  // namespace dui
