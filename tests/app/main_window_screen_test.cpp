// The main window shown by the Qt backend on a 1920 x 1080 screen: it takes
// its full scaled size (the layout's 1000 x 640 at 144 DPI) once started,
// when the display changes and when it comes back from the tray, and the
// widget on the screen keeps the window's own rectangle.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <string>
#include <tuple>

#include "app/main_window_fixture.h"
#include "ui/qt/qt_event_loop.h"
#include "ui/qt/qt_window_host.h"
#include "support/qt_test_app.h"

namespace halvorn::app::test {
namespace {

constexpr dui::CDuiRect kLargeScreen{0, 0, 1920, 1080};
constexpr dui::CDuiRect kSmallScreen{0, 0, 1366, 768};

class MainWindowOnScreen : public MainWindowTest {
 protected:
  void SetUp() override {
    dui::test::TestApp({kLargeScreen.GetWidth(), kLargeScreen.GetHeight()});
    MainWindowTest::SetUp();
    // The desktop and the DPI as the program takes them from the screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    ASSERT_EQ(Text(screen->geometry()), "0,0 1920 x 1080");
    SetDesktop(kLargeScreen);
    dui::CPaintManagerUI::SetAllDPI(dui::ScreenLayoutDpi(*screen));
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    SetDesktop(kLargeScreen);  // the core's own default
    dui::CPaintManagerUI::SetAllDPI(96);
  }

  static void SetDesktop(const dui::CDuiRect& screen) { dui::CWindowWnd::SetDesktopGeometry(screen, screen); }

  // Qt's events and the window's queue, long enough for the window's
  // monitor scaling (100 ms after start) and every geometry report of the
  // platform to come through.
  void Settle() {
    const auto deadline = Clock::now() + 400ms;
    while (Clock::now() < deadline) {
      QCoreApplication::processEvents();
      while (MessageQueue::Main().ProcessPending()) {
      }
      std::this_thread::sleep_for(1ms);
    }
  }

  static std::string Text(const QRect& rect) {
    return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " + std::to_string(rect.width()) + " x " +
           std::to_string(rect.height());
  }

  // The window, its widget and its layout at the size, centred on the screen.
  void ExpectShownAt(const dui::CDuiRect& screen, int width, int height, int dpi) {
    SCOPED_TRACE(testing::Message() << screen.GetWidth() << " x " << screen.GetHeight());
    const dui::CDuiRect rect = window_->GetWindowRect();
    EXPECT_EQ(rect.GetWidth(), width);
    EXPECT_EQ(rect.GetHeight(), height);
    EXPECT_EQ(rect.left, (screen.GetWidth() - width) / 2);
    EXPECT_EQ(rect.top, (screen.GetHeight() - height) / 2);
    EXPECT_EQ(window_->Manager().GetDPI().GetDPI(), dpi);
    EXPECT_EQ(window_->Manager().GetClientSize().cx, width);
    EXPECT_EQ(window_->Manager().GetClientSize().cy, height);
    const QWidget* widget = host_.WidgetFor(*window_);
    ASSERT_TRUE(widget);
    EXPECT_TRUE(widget->isVisible());
    EXPECT_EQ(Text(widget->geometry()), Text(QRect(rect.left, rect.top, width, height)));
  }

  dui::QtEventLoop loop_;
  dui::QtWindowHost host_;
};

TEST_F(MainWindowOnScreen, TakesItsFullScaledSizeOnALargeScreen) {
  Start("");
  Settle();
  ExpectShownAt(kLargeScreen, 1500, 960, 144);
}

TEST_F(MainWindowOnScreen, IsShownAtItsFullSizeFromTheFirstPicture) {
  Start("");
  const auto deadline = Clock::now() + 2000ms;
  const QWidget* widget = nullptr;
  while (Clock::now() < deadline && !(widget && widget->isVisible())) {
    QCoreApplication::processEvents();
    MessageQueue::Main().ProcessPending();
    widget = host_.WidgetFor(*window_);
  }
  ASSERT_TRUE(widget && widget->isVisible());
  EXPECT_EQ(Text(widget->geometry()), Text(QRect(210, 60, 1500, 960)));
}

TEST_F(MainWindowOnScreen, FollowsTheDisplayWhenItChanges) {
  Start("");
  Settle();
  for (const auto& [screen, width, height, dpi] :
       {std::tuple{kSmallScreen, 1000, 640, 96}, std::tuple{kLargeScreen, 1500, 960, 144}}) {
    SetDesktop(screen);
    window_->SendMessage(kWmDisplayChange, 32, screen.GetWidth() | (screen.GetHeight() << 16));
    Settle();
    ExpectShownAt(screen, width, height, dpi);
  }
}

TEST_F(MainWindowOnScreen, ComesBackFromTheTrayAtItsFullSize) {
  Start("");
  Settle();
  window_->HideToTray();
  Settle();
  EXPECT_FALSE(host_.WidgetFor(*window_)->isVisible());
  window_->TrayIcon().OnMouse(dui::kWmLButtonUp);
  Settle();
  ExpectShownAt(kLargeScreen, 1500, 960, 144);
}

}  // namespace
}  // namespace halvorn::app::test
