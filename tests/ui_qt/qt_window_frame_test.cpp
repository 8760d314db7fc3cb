// The window frame the desktop would draw, done by the host for frameless
// windows: states, size limits, border resizing, rounded corners, cursors,
// tooltips and the window icon.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QToolTip>
#include <memory>

#include "support/qt_test_app.h"
#include "support/temp_dir.h"
#include "ui/qt/qt_event_loop.h"
#include "ui/qt/qt_window_host.h"
#include "ui/window.h"

namespace dui {
namespace {

// 300 x 200, resizable between 200 x 150 and 400 x 300 through a 4 px
// border, 8 px corner rounding, a caption strip and a button with a tooltip.
class FramedWindow : public WindowImplBase {
 protected:
  // Traced in the tests below: the caption is the top 30 rows, the sizebox a 4 px band on each
  // side, and the button sits at rows 30..58 with the edit at 58..86.
  std::string GetSkinFile() override {
    return R"(<Window size="300,200" caption="0,0,0,30" sizebox="4,4,4,4" mininfo="200,150"
                      maxinfo="400,300" roundcorner="16,16" icon="icon.png">
      <VerticalLayout bkcolor="#FF12141A">
        <Control name="strip" height="30"/>
        <Button name="ok" height="28" tooltip="Apply now"/>
        <Edit name="text" height="28"/>
      </VerticalLayout>
    </Window>)";
  }
};

// SetUp writes icon.png into the skin folder and points the resource manager at it before Create,
// because the layout's icon attribute is read from there; the widget is looked up only after
// ShowWindow.
class QtWindowFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::TestApp();
    // The window's own icon comes from the skin folder.
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(0xFFE5483A);
    ASSERT_TRUE(icon.save(QString::fromStdString((skin_.Path() / "icon.png").string())));
    CResourceManager::GetInstance().SetResourcePath(skin_.Path());
    // The zero right and bottom leave the size to the layout: the window comes out as
    // 100,100,400,300.
    ASSERT_TRUE(window_.Create(0, "framed", {100, 100, 0, 0}, &queue_));
    window_.ShowWindow(true);
    widget_ = host_.WidgetFor(window_);
    ASSERT_TRUE(widget_);
  }

  void Mouse(QEvent::Type type, QPoint at) { test::SendMouse(widget_, type, at); }

  halvorn::test::TempDir skin_;
  halvorn::MessageQueue queue_;
  // The loop is built from queue_, so queue_ must be declared above it.
  QtEventLoop loop_{queue_};
  QtWindowHost host_;
  FramedWindow window_;
  QWidget* widget_ = nullptr;
};

TEST_F(QtWindowFrameTest, SystemCommandsMinimiseMaximiseAndRestoreTheWidget) {
  window_.SendMessage(kWmSysCommand, kScMaximize);
  EXPECT_TRUE(widget_->isMaximized());
  window_.SendMessage(kWmSysCommand, kScMinimize);
  EXPECT_TRUE(widget_->isMinimized());
  // Restoring a window minimised from the maximised state brings it back maximised; only the
  // second restore returns it to normal.
  window_.SendMessage(kWmSysCommand, kScRestore);  // back to maximised
  EXPECT_TRUE(widget_->isMaximized());
  window_.SendMessage(kWmSysCommand, kScRestore);
  EXPECT_FALSE(widget_->isMaximized());
  EXPECT_FALSE(widget_->isMinimized());
  // The desktop minimising the window on its own reaches the model.
  widget_->showMinimized();
  // No ProcessPending is needed: the widget's own state change reaches the model at once.
  EXPECT_TRUE(window_.IsMinimized());
  widget_->showNormal();
  EXPECT_FALSE(window_.IsMinimized());
}

// The double click at 50,10 lands in the 30 px caption; the toggle goes through the queue, so
// ProcessPending must run before either check.
TEST_F(QtWindowFrameTest, DoubleClickOnTheCaptionTogglesMaximised) {
  QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(50, 10), widget_->mapToGlobal(QPointF(50, 10)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget_, &twice);
  queue_.ProcessPending();
  EXPECT_TRUE(window_.IsMaximized());
  EXPECT_TRUE(widget_->isMaximized());
}

TEST_F(QtWindowFrameTest, TheBorderResizesWithinTheLayoutsLimits) {
  EXPECT_EQ(widget_->minimumSize(), QSize(200, 150));
  EXPECT_EQ(widget_->maximumSize(), QSize(400, 300));
  struct Case {
    QPoint press;  // on the border
    QPoint by;
    CDuiRect expected;
  };
  // Traced: the right edge +50 gives a width of 350, inside the limits; the bottom edge +500 would
  // give a height of 700 but stops at 300, bottom 400; the top-left corner +150,+150 would leave
  // 150 x 50, so it stops at 200 x 150 with the right and bottom edges fixed, left 400-200=200 and
  // top 300-150=150.
  const Case cases[] = {
      {{299, 100}, {50, 0}, {100, 100, 450, 300}},      // right edge wider
      {{150, 199}, {0, 500}, {100, 100, 400, 400}},     // bottom edge, stopped at the largest height
      {{0, 0}, {150, 150}, {200, 150, 400, 300}},       // top-left corner, stopped at the smallest size
      {{150, 100}, {50, 50}, {100, 100, 400, 300}},     // not on the border: nothing resizes
  };
  for (const Case& c : cases) {
    // The press point is packed as x*1000+y, so 299,100 shows as 299100.
    SCOPED_TRACE(c.press.x() * 1000 + c.press.y());
    // Each case starts from the same 300 x 200 rect.
    window_.SetWindowRect({100, 100, 400, 300});
    Mouse(QEvent::MouseButtonPress, c.press);
    Mouse(QEvent::MouseMove, c.press + c.by);
    Mouse(QEvent::MouseButtonRelease, c.press + c.by);
    EXPECT_EQ(window_.GetWindowRect(), c.expected);
    EXPECT_EQ(widget_->geometry(), QRect(c.expected.left, c.expected.top, c.expected.GetWidth(),
                                         c.expected.GetHeight()));
  }
}

TEST_F(QtWindowFrameTest, ADpiChangeScalesTheShownWindowAndItsLimitsTogether) {
  struct Case {
    int dpi;
    CDuiRect rect;
    QSize least, most;
  };
  // Up, each old limit below the new size; down, each old limit above it.
  for (const Case& c : {Case{144, {100, 100, 550, 400}, {300, 225}, {600, 450}},
                        Case{96, {100, 100, 400, 300}, {200, 150}, {400, 300}}}) {
    SCOPED_TRACE(c.dpi);
    window_.GetPaintManager().SetDPI(c.dpi);
    EXPECT_EQ(window_.GetWindowRect(), c.rect);
    EXPECT_EQ(widget_->geometry(), QRect(c.rect.left, c.rect.top, c.rect.GetWidth(), c.rect.GetHeight()));
    EXPECT_EQ(widget_->minimumSize(), c.least);
    EXPECT_EQ(widget_->maximumSize(), c.most);
  }
}

TEST_F(QtWindowFrameTest, TheCursorShowsWhatThePointerIsOver) {
  // Controls get positions only once the layout runs; without it the button and edit cases would
  // see no control under the pointer.
  window_.GetPaintManager().UpdateLayout();
  struct Case {
    QPoint at;
    Qt::CursorShape cursor;
  };
  // Corners take the diagonal cursors, edges the straight ones; 150,40 is on the button, 150,70 on
  // the edit, and 150,150 is over the plain background.
  for (const Case& c : {Case{{1, 1}, Qt::SizeFDiagCursor}, Case{{298, 1}, Qt::SizeBDiagCursor},
                        Case{{150, 198}, Qt::SizeVerCursor}, Case{{1, 100}, Qt::SizeHorCursor},
                        Case{{150, 40}, Qt::PointingHandCursor}, Case{{150, 70}, Qt::IBeamCursor},
                        Case{{150, 150}, Qt::ArrowCursor}}) {
    Mouse(QEvent::MouseMove, c.at);
    EXPECT_EQ(widget_->cursor().shape(), c.cursor) << c.at.x() << "," << c.at.y();
  }
}

TEST_F(QtWindowFrameTest, RoundedCornersAreTransparentOnlyWhileNotMaximised) {
  QImage image = RenderWindow(window_);
  ASSERT_EQ(image.size(), QSize(300, 200));
  // The outermost corner pixels fall outside the rounding and stay fully transparent.
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(image.pixel(299, 199)), 0);
  EXPECT_EQ(image.pixel(8, 8), 0xFF12141Au);
  // 150,0 is on the top edge between the two rounded corners, so it is opaque background.
  EXPECT_EQ(image.pixel(150, 0), 0xFF12141Au);
  window_.SendMessage(kWmSysCommand, kScMaximize);
  image = RenderWindow(window_);
  EXPECT_EQ(image.pixel(0, 0), 0xFF12141Au);
}

TEST_F(QtWindowFrameTest, TooltipAndIconComeFromTheLayout) {
  window_.GetPaintManager().UpdateLayout();
  // 150,150 is over the background, which has no tooltip, so no tip may show.
  QHelpEvent none(QEvent::ToolTip, QPoint(150, 150), widget_->mapToGlobal(QPoint(150, 150)));
  QCoreApplication::sendEvent(widget_, &none);
  EXPECT_FALSE(QToolTip::isVisible());
  QHelpEvent help(QEvent::ToolTip, QPoint(150, 40), widget_->mapToGlobal(QPoint(150, 40)));
  QCoreApplication::sendEvent(widget_, &help);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), "Apply now");
  // The tip is hidden again so that no tooltip stays visible after this test.
  QToolTip::hideText();
  EXPECT_FALSE(widget_->windowIcon().isNull());
}

TEST(ScreenLayoutDpi, LargeScreensGet144) {
  test::TestApp();
  // The offscreen platform's screen is 800 x 800 unless told otherwise.
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_TRUE(screen);
  const QSize size = screen->geometry().size();
  // The expectation is worked out from the screen's own size, so it holds whatever size the
  // platform reports: 800 x 800 gives 96.
  EXPECT_EQ(ScreenLayoutDpi(*screen), size.width() > 1500 && size.height() > 960 ? 144 : 96);
}

}  // namespace
}  // namespace dui
