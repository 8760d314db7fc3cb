// The prepared shapes and lines must look as Qt draws them itself: each
// case is drawn both ways on the same background and compared pixel by
// pixel, to within a level of rounding.
#include "ui/qt/qt_paint_cache.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <functional>
#include <string>

#include "support/qt_test_app.h"
#include "ui/qt/qt_painter.h"

namespace dui {
namespace {

// Every canvas starts in this colour. TextsFollowAChangedFont counts any pixel that differs from
// it as ink.
constexpr QRgb kBackground = 0xFF1B1E27;

// A canvas of the size with the background, painted by draw at the device
// pixel ratio.
QImage Paint(QSize size, double ratio, const std::function<void(QPainter&)>& draw) {
  // The canvas is sized in device pixels. For example, 36x36 logical at ratio 1.5 gives 54x54.
  // setDevicePixelRatio then lets the draw callbacks work in logical coordinates.
  QImage canvas((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  canvas.setDevicePixelRatio(ratio);
  canvas.fill(kBackground);
  QPainter painter(&canvas);
  draw(painter);
  return canvas;
}

// The largest difference of a channel between the two images.
int LargestDifference(const QImage& a, const QImage& b) {
  // The size mismatch is recorded as a failure, and the loops cover only the overlap, so unequal
  // images are never read out of range.
  EXPECT_EQ(a.size(), b.size());
  int largest = 0;
  for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
    for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      // The result is the worst single channel over all pixels, from 0 for identical images up to
      // 255; tests allow 1 for rounding.
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  }
  return largest;
}

// Qt's own anti-aliased rounded fill or inset border.
void DrawRoundedByQt(QPainter& painter, const QRect& rect, QSizeF radii, int border, QColor colour) {
  // save and restore keep the antialiasing hint, pen and brush from leaking into the next draw on
  // the same painter.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (border == 0) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(rect), radii.width(), radii.height());
  } else {
    QPen pen(colour, border);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double half = border / 2.0;
    // A pen is centred on the path, so the path is inset by half the border to keep the stroke
    // inside rect. A border of 3 on a 50x30 rect strokes a 47x27 path, covering the outer 3
    // pixels.
    painter.drawRoundedRect(QRectF(rect).adjusted(half, half, -half, -half), radii.width(), radii.height());
  }
  painter.restore();
}

class PaintCache : public ::testing::Test {
 protected:
  void SetUp() override {
    test::TestApp();
    // Clearing before and after each test means the first draw in a test always prepares afresh,
    // and no kept shapes or lines reach other tests.
    QtPaintCache::Clear();
  }
  void TearDown() override { QtPaintCache::Clear(); }
};

TEST_F(PaintCache, RoundedFillsAndBordersLookAsQtDrawsThem) {
  struct Case {
    const char* what;
    QRect rect;
    QSizeF radii;
    int border;
    QColor colour;
    double ratio;
  };
  // At ratio 1.5, a rect at x=2 lands on device pixel 3, but at x=3 it lands on 4.5. The two
  // one-and-a-half cases cover whole-pixel and half-pixel placement. The large cases check big
  // shapes, including translucent and fractional-density ones.
  const Case cases[] = {
      {"key cap", {3, 4, 32, 32}, {2, 2}, 0, QColor(0x2B, 0x30, 0x3D), 1.0},
      {"translucent light", {3, 4, 32, 32}, {2, 2}, 0, QColor(255, 40, 0, 200), 1.0},
      {"thin border", {3, 4, 32, 32}, {2, 2}, 1, QColor(0x3A, 0x41, 0x52), 1.0},
      {"thick border, round corners", {1, 2, 50, 30}, {6, 6}, 3, QColor(0, 200, 90), 1.0},
      {"uneven radii", {5, 5, 40, 20}, {10, 4}, 0, QColor(90, 90, 250, 128), 1.0},
      {"double density", {3, 4, 32, 32}, {3, 3}, 1, QColor(250, 250, 250), 2.0},
      {"one and a half, whole pixels", {2, 4, 32, 32}, {3, 3}, 0, QColor(250, 120, 0), 1.5},
      {"one and a half, between pixels", {3, 5, 31, 31}, {3, 3}, 0, QColor(250, 120, 0), 1.5},
      {"large panel", {0, 0, 300, 260}, {6, 6}, 0, QColor(20, 30, 40), 1.0},
      {"large panel's border", {1, 1, 300, 260}, {6, 6}, 1, QColor(60, 70, 80), 1.0},
      {"large translucent frame", {2, 3, 280, 250}, {8, 5}, 4, QColor(200, 70, 80, 150), 1.0},
      {"large panel, double density", {0, 0, 300, 200}, {6, 6}, 1, QColor(60, 70, 80), 2.0},
      {"large panel, one and a half", {0, 0, 300, 200}, {6, 6}, 0, QColor(60, 70, 80), 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // QRect::right() is x+width-1, so {3,4,32,32} gives a 40x41 canvas, leaving a margin beyond
    // the shape's edge.
    const QSize size(c.rect.right() + 6, c.rect.bottom() + 6);
    const QImage byQt =
        Paint(size, c.ratio, [&](QPainter& painter) { DrawRoundedByQt(painter, c.rect, c.radii, c.border, c.colour); });
    // Twice: the first draw prepares the shape, the second uses it.
    for (int round = 0; round < 2; ++round) {
      const QImage cached = Paint(size, c.ratio, [&](QPainter& painter) {
        QtPaintCache::DrawRounded(painter, c.rect, c.radii, c.border, c.colour);
      });
      EXPECT_LE(LargestDifference(byQt, cached), 1) << "round " << round;
    }
  }
}

TEST_F(PaintCache, ALightChangingColourEveryFrameLeavesTheKeptColoursRight) {
  const QRect key(2, 2, 32, 32);
  const QColor cap(0x2B, 0x30, 0x3D);
  for (int frame = 0; frame < 40; ++frame) {
    // The hue steps by 9 each frame, so all 40 frames use a new colour at alpha 200. The cached
    // fill of the cap beneath must stay right while each new light colour is prepared over it.
    const QColor light = QColor::fromHsv(frame * 9 % 360, 255, 255, 200);
    const QImage byQt = Paint({36, 36}, 1.0, [&](QPainter& painter) {
      DrawRoundedByQt(painter, key, {2, 2}, 0, cap);
      DrawRoundedByQt(painter, key, {2, 2}, 0, light);
    });
    const QImage cached = Paint({36, 36}, 1.0, [&](QPainter& painter) {
      QtPaintCache::DrawRounded(painter, key, {2, 2}, 0, cap);
      QtPaintCache::DrawRounded(painter, key, {2, 2}, 0, light);
    });
    // ASSERT stops at the first bad frame instead of reporting every later one.
    ASSERT_LE(LargestDifference(byQt, cached), 1) << "frame " << frame;
  }
}

// A paint of a few keys inside a large rounded panel: the panel's fill is
// plain there and its border out of reach.
TEST_F(PaintCache, APaintInsideAPanelsCornersAndBorderSeesThePanelAsQtDrawsIt) {
  const QRect panel(0, 0, 400, 300);
  // The clips are an interior patch, a patch starting just past a 2-pixel left border, and the
  // bottom-right corner, where both the curve and the border fall inside.
  for (const QRect& clip : {QRect(40, 40, 100, 60), QRect(2, 40, 100, 60), QRect(380, 280, 20, 20)}) {
    SCOPED_TRACE(std::to_string(clip.x()) + "," + std::to_string(clip.y()));
    auto draw = [&](bool cached) {
      return Paint({400, 300}, 1.0, [&](QPainter& painter) {
        painter.setClipRect(clip);
        // The fill comes first, then a 2-pixel border in a lighter colour over it, in the same
        // order on both paths.
        for (int border : {0, 2}) {
          const QColor colour = border ? QColor(60, 70, 80) : QColor(30, 33, 40);
          if (cached) {
            QtPaintCache::DrawRounded(painter, panel, {6, 6}, border, colour);
          } else {
            DrawRoundedByQt(painter, panel, {6, 6}, border, colour);
          }
        }
      });
    };
    EXPECT_LE(LargestDifference(draw(false), draw(true)), 1);
  }
}

TEST_F(PaintCache, PreparedLinesLookAsDrawTextDrawsThem) {
  struct Case {
    const char* text;
    QRect rect;
    int flags;
    int pixels;
    bool elide = false;
    double ratio = 1.0;
  };
  const Case cases[] = {
      {"Esc", {91, 18, 32, 32}, Qt::AlignCenter, 9},
      {"Caps Lock", {4, 4, 70, 32}, Qt::AlignLeft | Qt::AlignVCenter, 12},
      {"F12", {4, 4, 40, 40}, Qt::AlignRight | Qt::AlignBottom, 12},
      {"PrtSc", {7, 3, 31, 17}, Qt::AlignHCenter | Qt::AlignTop, 11},
      {"A legend far too long for its key", {5, 5, 50, 20}, Qt::AlignCenter, 12},
      {"A legend far too long for its key", {5, 5, 80, 20}, Qt::AlignLeft | Qt::AlignVCenter, 12, true},
      {"Größe 音量", {3, 3, 120, 30}, Qt::AlignLeft | Qt::AlignVCenter, 14},
      {"  spaced out ", {3, 3, 120, 30}, Qt::AlignRight | Qt::AlignVCenter, 14},
      {"Esc", {5, 7, 32, 32}, Qt::AlignCenter, 9, false, 2.0},
      {"Num Lock", {5, 7, 40, 32}, Qt::AlignLeft | Qt::AlignBottom, 12, false, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Font -1 from the table provides the family; the pixel size is then set per case so both
    // paths use the same font.
    QFont font = QtFontTable::Get(-1, CDPI{});
    font.setPixelSize(c.pixels);
    const QString text = QString::fromUtf8(c.text);
    // TextSingleLine is added for both paths, so Qt does not wrap the overlong legend that the
    // cached line keeps on one line.
    const int flags = c.flags | Qt::TextSingleLine;
    const QSize size(c.rect.right() + 10, c.rect.bottom() + 10);
    auto draw = [&](bool cached) {
      return Paint(size, c.ratio, [&](QPainter& painter) {
        painter.setFont(font);
        painter.setPen(QColor(0xE8, 0xEA, 0xF0));
        if (cached) {
          QtPaintCache::DrawLine(painter, c.rect, flags, c.text, font, {1, c.pixels, 96}, painter.pen().color(),
                                 c.elide);
        } else {
          // For elided cases, Qt's reference is elided to the rect's width with a trailing
          // ellipsis. The cached path does its own eliding when passed c.elide.
          const QString shown = c.elide ? QFontMetrics(font).elidedText(text, Qt::ElideRight, c.rect.width()) : text;
          painter.drawText(c.rect, flags, shown);
        }
      });
    };
    // Within a level of rounding: a kept line is blended as a picture.
    const QImage byQt = draw(false);
    EXPECT_LE(LargestDifference(byQt, draw(true)), 1);
    // Drawn again from the kept line.
    EXPECT_LE(LargestDifference(byQt, draw(true)), 1);
  }
}

// The painter's texts follow the font table: a changed font at the same
// index is drawn in its new size at once.
TEST_F(PaintCache, TextsFollowAChangedFont) {
  // Installs font 4 at the given size, draws "WWW" left-aligned from x=0, and returns the
  // rightmost inked column plus one. A blank canvas gives 0.
  auto inkWidth = [](int size) {
    QtFontTable::Use({{.id = 4, .name = "DejaVu Sans", .size = size}});
    const QImage canvas = Paint({200, 60}, 1.0, [](QPainter& qpainter) {
      QtPainter painter(qpainter, CDPI{});
      painter.DrawText({0, 0, 200, 60}, "WWW", 0xFFFFFFFF, 4, kAlignLeft | kAlignVCenter);
    });
    int right = -1;
    for (int y = 0; y < canvas.height(); ++y) {
      for (int x = 0; x < canvas.width(); ++x) {
        if (canvas.pixel(x, y) != kBackground) right = std::max(right, x);
      }
    }
    return right + 1;
  };
  const int small = inkWidth(12);
  const uint64_t generation = QtFontTable::Generation();
  QtFontTable::Use({{.id = 4, .name = "DejaVu Sans", .size = 12}});
  // Installing an identical font list must not bump the generation; otherwise every kept line
  // would be thrown away for nothing.
  EXPECT_EQ(QtFontTable::Generation(), generation) << "the same fonts again are no change";
  const int large = inkWidth(24);
  // Twice the size must give well over 1.5 times the ink: for example, if small is 30, large must
  // exceed 45. This shows the text was not drawn from a line kept at size 12.
  EXPECT_GT(large, small * 3 / 2);
  // Going back to size 12 must reproduce the first width exactly, so no line kept at size 24 is
  // reused.
  EXPECT_EQ(inkWidth(12), small);
  // Clearing leaves no font 4 in the table for later tests.
  QtFontTable::Clear();
}

}  // namespace
}  // namespace dui
