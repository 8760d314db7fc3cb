/*
 * Tests QtWindowHost showing WindowImplBase windows as Qt widgets: rendering a layout to PNG at
 * its DPI, clicks and caption drags, keys and text reaching the focused control, repaints after
 * invalidation, the widget's lifetime and layout fonts reaching the painter. The fixture holds the
 * shared QApplication, a MessageQueue, a QtEventLoop over that queue and the host; windows come
 * from MakeWindow, which sets the DPI before Create so the layout is built at that scale.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <memory>
#include <vector>

#include "support/qt_test_app.h"
#include "support/temp_dir.h"
#include "ui/qt/qt_event_loop.h"
#include "ui/qt/qt_window_host.h"
#include "ui/window.h"

namespace dui {
namespace {

// The skin's six-digit colours come out fully opaque, which is why these constants carry an FF
// alpha.
constexpr QRgb kBackground = 0xFF12141A;
constexpr QRgb kButton = 0xFF242937;

// Records every key and character event it gets while it has the focus.
class CRecorderUI : public CControlUI {
 public:
  std::string_view GetClass() const override { return "Recorder"; }
  void DoEvent(TEventUI& event) override {
    // Only key-down and character events are recorded; each event is still passed to the base
    // class.
    if (event.type == kEventKeyDown || event.type == kEventChar) events.push_back({event.type, event.key});
    CControlUI::DoEvent(event);
  }
  std::vector<std::pair<EventType, uint32_t>> events;
};

// 200 x 100 at 96 DPI: a 30 px caption strip, a 28 px button, a recorder
// below; the caption area covers the strip and the button.
class TestWindow : public WindowImplBase {
 public:
  std::vector<std::string> clicks;

 protected:
  // The 58 px caption spans the 30 px strip and the 28 px button below it; the recorder at 58..78
  // lies outside it.
  std::string GetSkinFile() override {
    return R"(<Window size="200,100" caption="0,0,0,58">
      <VerticalLayout bkcolor="#12141A">
        <Control name="strip" height="30"/>
        <Button name="ok" height="28" bkcolor="#242937"/>
        <Recorder name="recorder" height="20"/>
      </VerticalLayout>
    </Window>)";
  }
  CControlUI* CreateControl(std::string_view tag) override {
    // Only the Recorder tag is built here; nullptr is returned for every other tag.
    return tag == "Recorder" ? new CRecorderUI : nullptr;
  }
  void OnClick(TNotifyUI& msg) override { clicks.push_back(msg.sender->GetName()); }
};

class QtWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { test::TestApp(); }

  // EXPECT rather than ASSERT on Create, since gtest's ASSERT macros cannot return a value from
  // this function.
  std::unique_ptr<TestWindow> MakeWindow(int dpi) {
    auto window = std::make_unique<TestWindow>();
    window->GetPaintManager().SetDPI(dpi);
    EXPECT_TRUE(window->Create(0, "test", {100, 100, 0, 0}, &queue_));
    return window;
  }
  void SendMouse(QWidget* widget, QEvent::Type type, QPoint at) { test::SendMouse(widget, type, at); }

  halvorn::MessageQueue queue_;
  QtEventLoop loop_{queue_};
  QtWindowHost host_;
};

TEST_F(QtWindowTest, RendersTheLayoutToPngAtItsDpi) {
  halvorn::test::TempDir out;
  struct Case {
    int dpi;
    QSize size;
    // At 96 DPI y=40 is below the 28 px button (30..58); at 144 it is on it (45..87).
    QRgb at40;
  };
  // At 144 DPI the 200 x 100 layout renders as 300 x 150.
  for (const Case& c : {Case{96, {200, 100}, kButton}, Case{144, {300, 150}, kBackground}}) {
    SCOPED_TRACE(c.dpi);
    auto window = MakeWindow(c.dpi);
    const auto png = out.Path() / ("window" + std::to_string(c.dpi) + ".png");
    ASSERT_TRUE(RenderWindowToPng(*window, png));
    QImage image(QString::fromStdString(png.string()));
    ASSERT_EQ(image.size(), c.size);
    EXPECT_EQ(image.pixel(5, 5), kBackground);
    EXPECT_EQ(image.pixel(5, 40), c.at40);
    // Two rows above the bottom is background at both scales: at 96 DPI the recorder ends at row
    // 78.
    EXPECT_EQ(image.pixel(5, c.size.height() - 2), kBackground);
    // dotsPerMeter times 0.0254 metres per inch gives the DPI stored in the PNG.
    EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, c.dpi, 1);
  }
}

TEST_F(QtWindowTest, ClickOnTheWidgetReachesTheButton) {
  auto window = MakeWindow(96);
  window->ShowWindow(true);
  QWidget* widget = host_.WidgetFor(*window);
  ASSERT_TRUE(widget);
  // The widget takes its place and size from the window rect: 100,100 and the layout's 200 x 100.
  EXPECT_EQ(widget->geometry(), QRect(100, 100, 200, 100));
  // The button lies in the caption area, but a button takes its click.
  SendMouse(widget, QEvent::MouseMove, {100, 44});
  SendMouse(widget, QEvent::MouseButtonPress, {100, 44});
  SendMouse(widget, QEvent::MouseButtonRelease, {100, 44});
  EXPECT_EQ(window->clicks, std::vector<std::string>{"ok"});
}

TEST_F(QtWindowTest, DraggingThePassiveCaptionMovesTheWindow) {
  auto window = MakeWindow(96);
  window->ShowWindow(true);
  QWidget* widget = host_.WidgetFor(*window);
  ASSERT_TRUE(widget);
  // The press at 10,10 is on the strip, a passive part of the caption, so the press starts a
  // window drag.
  SendMouse(widget, QEvent::MouseButtonPress, {10, 10});
  SendMouse(widget, QEvent::MouseMove, {40, 30});
  SendMouse(widget, QEvent::MouseButtonRelease, {40, 30});
  // The drag of 30,20 moves the window from 100,100 to 130,120 and keeps its 200 x 100 size.
  EXPECT_EQ(window->GetWindowRect(), (CDuiRect{130, 120, 330, 220}));
  EXPECT_EQ(widget->geometry(), QRect(130, 120, 200, 100));
  // A drag on the caption must produce no click.
  EXPECT_TRUE(window->clicks.empty());
}

TEST_F(QtWindowTest, KeysAndTextReachTheFocusedControl) {
  auto window = MakeWindow(96);
  window->ShowWindow(true);
  QWidget* widget = host_.WidgetFor(*window);
  ASSERT_TRUE(widget);
  QCoreApplication::processEvents();  // activation and focus changes settle first
  auto* recorder = static_cast<CRecorderUI*>(window->GetPaintManager().FindControl("recorder"));
  ASSERT_TRUE(recorder);
  window->GetPaintManager().SetFocus(recorder);

  QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, "\r");
  QKeyEvent text(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("é😀"));
  QKeyEvent other(QEvent::KeyPress, Qt::Key_VolumeUp, Qt::NoModifier);
  for (QKeyEvent* event : {&left, &enter, &text, &other}) QCoreApplication::sendEvent(widget, event);

  // Enter with the text "\r" yields only a key-down for kKeyReturn and no character; the event
  // with key 0 and text yields characters only, one per code point, so the emoji's two UTF-16
  // units arrive as the single value 0x1F600; VolumeUp yields nothing.
  const std::vector<std::pair<EventType, uint32_t>> expected = {
      {kEventKeyDown, kKeyLeft}, {kEventKeyDown, kKeyReturn}, {kEventChar, 0xE9}, {kEventChar, 0x1F600}};
  EXPECT_EQ(recorder->events, expected);
}

// Counts the paints a widget gets and the region they cover.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  QRegion painted;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++paints;
      painted += static_cast<QPaintEvent*>(event)->region();
    }
    // Returning false lets each paint go on to the widget; the filter only watches.
    return false;
  }
};

TEST_F(QtWindowTest, InvalidatedControlIsRepainted) {
  auto window = MakeWindow(96);
  window->ShowWindow(true);
  QWidget* widget = host_.WidgetFor(*window);
  ASSERT_TRUE(widget);
  PaintCounter counter;
  widget->installEventFilter(&counter);
  QCoreApplication::processEvents();
  ASSERT_GT(counter.paints, 0);  // the first paint after showing
  // Counts are reset so that only the paints caused below are measured.
  counter.paints = 0;
  counter.painted = {};
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 0);  // nothing changed, nothing painted

  // The repaint is asked of Qt when the loop comes round, once for all
  // that was invalidated until then; Qt paints on the turn after.
  window->GetPaintManager().FindControl("ok")->SetBkColor(0xFFE5483A);
  window->GetPaintManager().FindControl("strip")->SetBkColor(0xFFE5483A);
  QCoreApplication::processEvents();
  // The first turn asks Qt for the repaint, the second lets Qt paint, so two turns are needed.
  QCoreApplication::processEvents();
  // The two invalidated controls are painted in one paint, whose region covers the strip and the
  // button, rows 0..58 over the full width.
  EXPECT_EQ(counter.paints, 1);
  EXPECT_TRUE(counter.painted.contains(QRect(0, 0, 200, 58)));
  // 5,90 is background below the recorder, which nothing invalidated.
  EXPECT_FALSE(counter.painted.contains(QPoint(5, 90)));
  widget->removeEventFilter(&counter);
}

TEST_F(QtWindowTest, WidgetGoesWithItsWindow) {
  auto window = MakeWindow(96);
  window->ShowWindow(true);
  ASSERT_TRUE(host_.WidgetFor(*window));
  window->SetWindowRect({0, 0, 300, 120});
  EXPECT_EQ(host_.WidgetFor(*window)->geometry(), QRect(0, 0, 300, 120));
  window->ShowWindow(false);
  // Hiding keeps the widget; it is still found and only not visible.
  EXPECT_FALSE(host_.WidgetFor(*window)->isVisible());
  const QPointer<QWidget> widget = host_.WidgetFor(*window);
  window.reset();
  // The widget is removed through a deferred delete, so those posted events must run before the
  // QPointer reads null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(widget.isNull());
}

}  // namespace
}  // namespace dui

namespace dui {
namespace {

// Two labels with the same text: one in the layout's large bold font, one in
// the default font. The large one covers far more pixels.
class FontWindow : public WindowImplBase {
 protected:
  // Both labels show the same text; only the font differs, so a difference in lit pixels comes
  // from the font reaching the painter.
  std::string GetSkinFile() override {
    return R"(<Window size="300,120">
      <Font id="1" name="DejaVu Sans" size="40" bold="true"/>
      <VerticalLayout bkcolor="#000000">
        <Label name="big" text="WWW" font="1" textcolor="#FFFFFF" height="60"/>
        <Label name="small" text="WWW" textcolor="#FFFFFF" height="60"/>
      </VerticalLayout>
    </Window>)";
  }
};

// Counts pixels brighter than mid grey in rows top up to, but not including, bottom.
int LitPixels(const QImage& image, int top, int bottom) {
  int lit = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < image.width(); ++x) lit += qGray(image.pixel(x, y)) > 128 ? 1 : 0;
  }
  return lit;
}

TEST(QtWindowFonts, LayoutFontsReachThePainter) {
  test::TestApp();
  halvorn::MessageQueue queue;
  QtEventLoop loop{queue};
  QtWindowHost host;
  FontWindow window;
  ASSERT_TRUE(window.Create(0, "fonts", {}, &queue));
  // The layout declares one font, and the paint manager holds exactly that one.
  EXPECT_EQ(window.GetPaintManager().GetFonts().size(), 1u);
  // The window is rendered without being shown.
  const QImage image = RenderWindow(window);
  ASSERT_FALSE(image.isNull());
  const int big = LitPixels(image, 0, 60);
  const int small = LitPixels(image, 60, 120);
  EXPECT_GT(small, 0);
  // Without the 40 px bold font the top label would light about as many pixels as the bottom one,
  // and this would fail.
  EXPECT_GT(big, 3 * small);
}

}  // namespace
}  // namespace dui
