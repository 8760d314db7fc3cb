// The gallery layout, one control of each kind, rendered as the program would
// draw it. With HALVORN_GALLERY_OUT=DIR the renders are kept there as
// gallery-96.png and gallery-144.png for a look by eye.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <algorithm>
#include <string>
#include <vector>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "support/qt_test_app.h"
#include "ui/combo.h"
#include "ui/list.h"
#include "ui/slider.h"
#include "ui/qt/qt_event_loop.h"
#include "ui/qt/qt_window_host.h"
#include "ui/window.h"

namespace dui {
namespace {

constexpr QRgb kAccent = 0xFFE5483A;
constexpr QRgb kRaised = 0xFF242937;
constexpr QRgb kTextPrimary = 0xFFE8EAF0;
constexpr QRgb kTextDisabled = 0xFF5A6072;

class GalleryWindow : public WindowImplBase {
 public:
  // "type:control" of every notification but the focus, timer and init ones.
  std::vector<std::string> notes;
  void Notify(TNotifyUI& msg) override {
    for (const char* quiet : {kNotifySetFocus, kNotifyKillFocus, kNotifyTimer, kNotifyWindowInit}) {
      if (msg.type == quiet) return;
    }
    notes.push_back(msg.type + ":" + msg.sender->GetName());
  }

 protected:
  std::string GetSkinFile() override {
    std::ifstream file(GALLERY_XML);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
};

int ChannelDistance(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The pixel of the area that differs most from its background: the core of the text.
QRgb StrongestInk(const QImage& image, const QRect& area, QRgb background) {
  QRgb strongest = background;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      if (ChannelDistance(pixel, background) > ChannelDistance(strongest, background)) strongest = pixel;
    }
  }
  return strongest;
}

class GalleryTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { test::TestApp(); }

  // The gallery at the test's DPI, with the rows that code (not the layout) selects.
  QImage Render() {
    window_.GetPaintManager().SetDPI(GetParam());
    EXPECT_TRUE(window_.Create(0, "gallery", {}, &queue_));
    auto* list = dynamic_cast<CListUI*>(window_.GetPaintManager().FindControl("list"));
    auto* combo = dynamic_cast<CComboUI*>(window_.GetPaintManager().FindControl("combo"));
    EXPECT_TRUE(list && list->SelectItem(1));
    EXPECT_TRUE(combo && combo->SelectItem(1));
    QImage image = RenderWindow(window_);
    if (const char* out = std::getenv("HALVORN_GALLERY_OUT")) {
      image.save(QString("%1/gallery-%2.png").arg(out).arg(GetParam()), "PNG");
    }
    return image;
  }
  // A length of the layout (at 96 DPI) in pixels at the test's DPI.
  int Px(int value) { return window_.GetPaintManager().GetDPI().Scale(value); }

  halvorn::MessageQueue queue_;
  QtEventLoop loop_{queue_};
  QtWindowHost host_;
  GalleryWindow window_;
};

TEST_P(GalleryTest, SelectionsShowTheAccent) {
  const QImage image = Render();
  ASSERT_EQ(image.size(), QSize(Px(480), Px(400)));
  struct Case {
    const char* what;
    int x, y;  // at 96 DPI
    QRgb colour;
  };
  const Case cases[] = {
      {"selected option", 100, 92, kAccent},
      {"option beside it", 20, 92, kRaised},
      {"option after it", 180, 92, kRaised},
      {"check of the check box", 24, 138, kAccent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(image.pixel(Px(c.x), Px(c.y)), c.colour);
  }
}

TEST_P(GalleryTest, DisabledButtonTextIsDimmed) {
  const QImage image = Render();
  // Inside each 120 x 28 button, clear of its rounded corners.
  struct Case {
    const char* what;
    int left;
    QRgb text;
  };
  for (const Case& c : {Case{"enabled", 16, kTextPrimary}, Case{"disabled", 144, kTextDisabled}}) {
    SCOPED_TRACE(c.what);
    const QRect area(Px(c.left + 4), Px(54), Px(112), Px(24));
    const QRgb background = image.pixel(area.topLeft());
    ASSERT_EQ(background, kRaised);
    // Anti-aliasing blends the edges of the glyphs; their cores are the text colour.
    EXPECT_LE(ChannelDistance(StrongestInk(image, area, background), c.text), 6);
  }
}

TEST_P(GalleryTest, SliderThumbSitsAtItsValue) {
  const QImage image = Render();
  // 0..100 at 25 over a 200 px slider whose 14 px thumb stays inside it.
  const int thumb = Px(14);
  const int track = Px(216) - Px(16) - thumb;
  const int x = Px(16) + thumb / 2 + static_cast<int>(std::lround(track * 0.25));
  const int y = Px(196) + (Px(216) - Px(196)) / 2;
  EXPECT_EQ(image.pixel(x, y), kTextPrimary);
  EXPECT_EQ(image.pixel(x - thumb, y), kAccent);  // filled up to the thumb
  EXPECT_EQ(image.pixel(x + thumb, y), kRaised);  // bare track after it
}

TEST_P(GalleryTest, ProgressFillEndsAtItsFraction) {
  const QImage image = Render();
  // 60 % of a 200 px bar.
  const int end = Px(16) + static_cast<int>(std::lround((Px(216) - Px(16)) * 0.6));
  const int y = Px(232);
  EXPECT_EQ(image.pixel(Px(20), y), kAccent);
  EXPECT_EQ(image.pixel(end - 1, y), kAccent);
  EXPECT_EQ(image.pixel(end + 1, y), kRaised);
  EXPECT_EQ(image.pixel(Px(212), y), kRaised);
}

// The same gallery shown, and used with the mouse the way a person would.
class GalleryUse : public ::testing::Test {
 protected:
  void SetUp() override {
    test::TestApp();
    ASSERT_TRUE(window_.Create(0, "gallery", {}, &queue_));
    window_.ShowWindow(true);
    widget_ = host_.WidgetFor(window_);
    ASSERT_TRUE(widget_);
    window_.GetPaintManager().UpdateLayout();
  }
  void Mouse(QEvent::Type type, QPoint at) {
    test::SendMouse(widget_, type, at);
    queue_.ProcessPending();  // deferred notifications
  }
  void Click(QPoint at) {
    Mouse(QEvent::MouseMove, at);
    Mouse(QEvent::MouseButtonPress, at);
    Mouse(QEvent::MouseButtonRelease, at);
  }
  bool Noted(const std::string& note) const {
    return std::find(window_.notes.begin(), window_.notes.end(), note) != window_.notes.end();
  }

  halvorn::MessageQueue queue_;
  QtEventLoop loop_{queue_};
  QtWindowHost host_;
  GalleryWindow window_;
  QWidget* widget_ = nullptr;
};

TEST_F(GalleryUse, ChoosingAComboItemFromItsDropDown) {
  auto* combo = dynamic_cast<CComboUI*>(window_.GetPaintManager().FindControl("combo"));
  ASSERT_TRUE(combo);
  Click({300, 174});
  ASSERT_EQ(window_.GetPaintManager().GetPopup(), combo);
  // The drop-down is drawn over the window below the combo.
  const CDuiRect drop = window_.GetPaintManager().GetPopupRect();
  const QImage shown = widget_->grab().toImage();
  EXPECT_NE(shown.pixel(drop.left + 4, drop.top + 42), 0xFF12141Au);
  Click({drop.left + 20, drop.top + 28 + 14});  // the second row
  EXPECT_EQ(combo->GetCurSel(), 1);
  EXPECT_EQ(window_.GetPaintManager().GetPopup(), nullptr);
  EXPECT_TRUE(Noted("itemselect:combo"));
}

TEST_F(GalleryUse, DraggingTheSliderThumb) {
  auto* slider = dynamic_cast<CSliderUI*>(window_.GetPaintManager().FindControl("slider"));
  ASSERT_TRUE(slider);
  // 25 of 0..100 on a 200 px track with a 14 px thumb: its centre is near x 70.
  Mouse(QEvent::MouseMove, {70, 206});
  Mouse(QEvent::MouseButtonPress, {70, 206});
  Mouse(QEvent::MouseMove, {120, 206});
  EXPECT_TRUE(Noted("movevaluechanged:slider"));
  EXPECT_FALSE(Noted("valuechanged:slider"));
  Mouse(QEvent::MouseMove, {400, 210});  // past the end: held at the maximum
  Mouse(QEvent::MouseButtonRelease, {400, 210});
  EXPECT_EQ(slider->GetValue(), 100);
  EXPECT_TRUE(Noted("valuechanged:slider"));
}

TEST_F(GalleryUse, PickingAColourAndAListRow) {
  auto* list = dynamic_cast<CListUI*>(window_.GetPaintManager().FindControl("list"));
  ASSERT_TRUE(list);
  Click({300, 16 + 28 * 2 + 10});
  EXPECT_EQ(list->GetCurSel(), 2);
  EXPECT_TRUE(Noted("itemselect:list"));
  Click({240, 220});  // saturated, bright: the top-left of the hue field
  EXPECT_TRUE(Noted("colorchanged:palette"));
}

INSTANTIATE_TEST_SUITE_P(Dpi, GalleryTest, ::testing::Values(96, 144),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

}  // namespace
}  // namespace dui
