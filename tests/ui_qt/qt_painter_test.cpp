#include "ui/qt/qt_painter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>
#include <utility>
#include <functional>

#include "platform/debug_output.h"
#include "support/qt_test_app.h"
#include "support/temp_dir.h"
#include "ui/resource_manager.h"

namespace dui {
namespace {

constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kNothing = 0x00000000;

// A transparent canvas with a QtPainter on it, and a skin folder for images.
class QtPainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::TestApp();
    QtImageCache::Clear();
    CResourceManager::GetInstance().SetResourcePath(skin_.Path());
    Begin(96);
  }
  void TearDown() override {
    End();
    QtImageCache::Clear();
    CResourceManager::GetInstance().SetResourcePath({});
  }

  void Begin(int dpi, QSize size = {40, 40}) {
    End();
    canvas_ = QImage(size, QImage::Format_ARGB32);
    canvas_.fill(Qt::transparent);
    qpainter_ = std::make_unique<QPainter>(&canvas_);
    CDPI scale;
    scale.SetDPI(dpi);
    painter_ = std::make_unique<QtPainter>(*qpainter_, scale);
  }
  // Finishes drawing so that the canvas can be read.
  void End() {
    painter_.reset();
    qpainter_.reset();
  }
  QRgb At(int x, int y) {
    End();
    return canvas_.pixel(x, y);
  }
  void SaveImage(const char* name, const QImage& image) {
    ASSERT_TRUE(image.save(QString::fromStdString((skin_.Path() / name).string()), "PNG"));
  }
  // 4x4: left half red, right half blue.
  void SaveHalves() {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(kRed);
    for (int y = 0; y < 4; ++y) {
      image.setPixel(2, y, kBlue);
      image.setPixel(3, y, kBlue);
    }
    SaveImage("halves.png", image);
  }
  // 12x12: a 4 px green frame around white.
  void SaveFrame() {
    QImage image(12, 12, QImage::Format_ARGB32);
    image.fill(kGreen);
    for (int y = 4; y < 8; ++y) {
      for (int x = 4; x < 8; ++x) image.setPixel(x, y, kWhite);
    }
    SaveImage("frame.png", image);
  }

  halvorn::test::TempDir skin_;
  QImage canvas_;
  std::unique_ptr<QPainter> qpainter_;
  std::unique_ptr<QtPainter> painter_;
};

TEST_F(QtPainterTest, FillsRoundedRectInsideItsCorners) {
  painter_->FillRect({0, 0, 40, 40}, kRed, {20, 20});
  EXPECT_EQ(At(20, 20), kRed);
  EXPECT_EQ(At(20, 0), kRed);  // edges are straight between the corners
  EXPECT_EQ(At(0, 0), kNothing);
  EXPECT_EQ(At(39, 39), kNothing);
}

TEST_F(QtPainterTest, FillsSquareRectAndSkipsTransparentColour) {
  painter_->FillRect({0, 0, 10, 10}, 0x00FF0000);
  EXPECT_EQ(At(5, 5), kNothing);
  Begin(96);
  painter_->FillRect({0, 0, 10, 10}, kRed);
  EXPECT_EQ(At(0, 0), kRed);
  EXPECT_EQ(At(9, 9), kRed);
  EXPECT_EQ(At(10, 10), kNothing);
}

TEST_F(QtPainterTest, ClipsNestAndPopBack) {
  painter_->PushClip({0, 0, 20, 20});
  painter_->PushClip({10, 10, 40, 40});  // intersects with the outer clip
  painter_->FillRect({0, 0, 40, 40}, kRed);
  painter_->PopClip();
  painter_->FillRect({0, 0, 40, 40}, kBlue);  // still inside the outer clip
  painter_->PopClip();
  painter_->PopClip();  // unbalanced: ignored
  painter_->FillRect({30, 30, 40, 40}, kGreen);
  EXPECT_EQ(At(5, 5), kBlue);
  EXPECT_EQ(At(15, 15), kBlue);
  EXPECT_EQ(At(25, 25), kNothing);
  EXPECT_EQ(At(35, 35), kGreen);
}

// Qt is given a clip only when a drawing reaches past it: each kind of
// drawing must be cut all the same, by clips pushed before and after.
TEST_F(QtPainterTest, EveryDrawingIsCutToTheClipsItReachesPast) {
  SaveHalves();
  const std::vector<DuiColour> pixels(4, kGreen);
  const std::vector<std::pair<const char*, std::function<void(QtPainter&)>>> drawings = {
      {"fill", [](QtPainter& p) { p.FillRect({0, 0, 40, 40}, kRed); }},
      {"rounded fill", [](QtPainter& p) { p.FillRect({0, 0, 40, 40}, kRed, {4, 4}); }},
      {"border", [](QtPainter& p) { p.DrawBorder({0, 0, 40, 40}, kRed, 20); }},
      {"ellipse", [](QtPainter& p) { p.FillEllipse({-30, -30, 70, 70}, kRed); }},
      {"image", [](QtPainter& p) { p.DrawImage({0, 0, 40, 40}, "halves.png"); }},
      {"bitmap", [&](QtPainter& p) { p.DrawBitmap({0, 0, 40, 40}, 2, 2, pixels.data()); }},
      {"kept", [](QtPainter& p) { p.DrawKept({0, 0, 40, 40}, "kept", [](IPainter& in) {
         in.FillRect({0, 0, 40, 40}, kRed); }); }},
  };
  for (const auto& [what, draw] : drawings) {
    SCOPED_TRACE(what);
    Begin(96);
    painter_->PushClip({0, 0, 20, 20});
    painter_->FillRect({2, 2, 4, 4}, kWhite);  // inside: nothing given to Qt yet
    painter_->PushClip({10, 10, 40, 40});
    painter_->FillRect({12, 12, 14, 14}, kWhite);
    draw(*painter_);
    painter_->PopClip();
    painter_->FillRect({16, 0, 40, 4}, kBlue);  // past the outer clip only
    painter_->PopClip();
    painter_->FillRect({36, 36, 40, 40}, kGreen);
    // The drawing shows only where both clips meet; the rest keeps its look.
    EXPECT_NE(At(15, 15), kNothing);
    EXPECT_NE(At(15, 15), kWhite);
    const std::pair<QPoint, QRgb> expected[] = {{{3, 3}, kWhite},   {{5, 5}, kNothing},  {{25, 25}, kNothing},
                                                {{21, 15}, kNothing}, {{17, 2}, kBlue},  {{25, 2}, kNothing},
                                                {{38, 38}, kGreen}};
    for (const auto& [point, colour] : expected) EXPECT_EQ(At(point.x(), point.y()), colour) << point.x() << "," << point.y();
  }
}

TEST_F(QtPainterTest, BorderStaysInsideTheRect) {
  painter_->DrawBorder({0, 0, 20, 20}, kRed, 2);
  EXPECT_EQ(At(0, 0), kRed);
  EXPECT_EQ(At(1, 10), kRed);
  EXPECT_EQ(At(19, 10), kRed);
  EXPECT_EQ(At(2, 10), kNothing);
  EXPECT_EQ(At(10, 10), kNothing);
  EXPECT_EQ(At(20, 10), kNothing);
}

TEST_F(QtPainterTest, DrawsImagePartsWhereTheDescriptionSays) {
  SaveHalves();
  struct Case {
    const char* description;
    QPoint point;
    QRgb expected;
  };
  const Case cases[] = {
      {"halves.png", {5, 20}, kRed},
      {"halves.png", {35, 20}, kBlue},
      {"file='halves.png' source='2,0,4,4'", {5, 20}, kBlue},
      {"file='halves.png' dest='20,20,40,40'", {5, 5}, kNothing},
      {"file='halves.png' dest='20,20,40,40'", {35, 35}, kBlue},
      {"file='halves.png' mask='#FF0000'", {5, 20}, kNothing},
      {"file='halves.png' mask='#FF0000'", {35, 20}, kBlue},
      // A source beyond the image is cut to it.
      {"file='halves.png' source='2,0,100,100'", {5, 5}, kBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    Begin(96);
    EXPECT_TRUE(painter_->DrawImage({0, 0, 40, 40}, c.description));
    EXPECT_EQ(At(c.point.x(), c.point.y()), c.expected);
  }
}

// An image is read as the format its name says; one whose name says
// another format, or none, is still read by what it holds.
TEST_F(QtPainterTest, ImagesAreReadWhateverTheirNamesSay) {
  SaveHalves();
  for (const char* name : {"HALVES.PNG", "halves.jpg", "halves.bmp", "halves"}) {
    SCOPED_TRACE(name);
    std::filesystem::copy_file(skin_.Path() / "halves.png", skin_.Path() / name);
    Begin(96);
    EXPECT_TRUE(painter_->DrawImage({0, 0, 40, 40}, name));
    EXPECT_EQ(At(5, 20), kRed);
    EXPECT_EQ(At(35, 20), kBlue);
  }
}

TEST_F(QtPainterTest, FadeMakesTheImageTranslucent) {
  SaveHalves();
  EXPECT_TRUE(painter_->DrawImage({0, 0, 40, 40}, "file='halves.png' fade='128'"));
  EXPECT_NEAR(qAlpha(At(5, 20)), 128, 2);
  Begin(96);
  EXPECT_FALSE(painter_->DrawImage({0, 0, 40, 40}, "file='halves.png' fade='0'"));
  EXPECT_EQ(At(5, 20), kNothing);
}

TEST_F(QtPainterTest, NineSliceKeepsCornersAndScalesThemWithDpi) {
  SaveFrame();
  struct Case {
    int dpi;
    int x;
    QRgb expected;
  };
  // The frame is 4 px at 96 DPI and 6 px at 144 DPI on every side; stretched
  // whole it would be 13 px wide.
  const Case cases[] = {{96, 3, kGreen},   {96, 4, kWhite},   {96, 8, kWhite},   {96, 35, kWhite},
                        {96, 36, kGreen},  {144, 5, kGreen},  {144, 6, kWhite},  {144, 33, kWhite},
                        {144, 34, kGreen}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " DPI, x " << c.x);
    Begin(c.dpi);
    EXPECT_TRUE(painter_->DrawImage({0, 0, 40, 40}, "file='frame.png' corner='4,4,4,4'"));
    EXPECT_EQ(At(c.x, 20), c.expected);
    EXPECT_EQ(At(20, c.x), c.expected);
  }
}

TEST_F(QtPainterTest, HighDpiVariantReplacesTheImageWithItsSourceRectScaled) {
  SaveHalves();
  // The 144-DPI variant: 6x6, left half green, right half white.
  QImage variant(6, 6, QImage::Format_ARGB32);
  variant.fill(kGreen);
  for (int y = 0; y < 6; ++y) {
    for (int x = 3; x < 6; ++x) variant.setPixel(x, y, kWhite);
  }
  SaveImage("halves@144.png", variant);
  struct Case {
    int dpi;
    qreal deviceScale;  // the screen's own scaling
    QRgb right;         // the right half, chosen by source='2,0,4,4'
  };
  for (const Case& c : {Case{96, 1.0, kBlue}, Case{144, 1.0, kWhite}, Case{96, 1.5, kWhite}, Case{120, 1.0, kBlue}}) {
    SCOPED_TRACE(testing::Message() << c.dpi << " DPI x" << c.deviceScale);
    Begin(c.dpi);
    End();
    canvas_.setDevicePixelRatio(c.deviceScale);
    qpainter_ = std::make_unique<QPainter>(&canvas_);
    CDPI scale;
    scale.SetDPI(c.dpi);
    painter_ = std::make_unique<QtPainter>(*qpainter_, scale);
    EXPECT_TRUE(painter_->DrawImage({0, 0, 20, 20}, "file='halves.png' source='2,0,4,4'"));
    EXPECT_EQ(At(10, 10), c.right);
  }
  // Without a variant the 96-DPI image serves every DPI.
  SaveFrame();
  Begin(144);
  EXPECT_TRUE(painter_->DrawImage({0, 0, 40, 40}, "file='frame.png' corner='4,4,4,4'"));
  EXPECT_EQ(At(5, 20), kGreen);
  EXPECT_EQ(At(6, 20), kWhite);
}

TEST_F(QtPainterTest, MissingOrCorruptImageDrawsNothingAndIsReportedOncePerFile) {
  std::ofstream(skin_.Path() / "corrupt.png") << "\x89PNG but not really";
  halvorn::DebugCapture capture;
  for (int round = 0; round < 3; ++round) {
    for (const char* name : {"missing.png", "corrupt.png", "file='missing.png' fade='10'"}) {
      EXPECT_FALSE(painter_->DrawImage({0, 0, 40, 40}, name)) << name;
    }
  }
  EXPECT_FALSE(painter_->DrawImage({0, 0, 40, 40}, "file='x.png' fade='300'"));
  EXPECT_FALSE(painter_->DrawImage({0, 0, 40, 40}, "file='x.png' fade='300'"));
  EXPECT_EQ(At(20, 20), kNothing);
  int missing = 0, corrupt = 0, malformed = 0;
  for (const std::string& line : capture.Lines()) {
    missing += line.find("missing.png") != std::string::npos;
    corrupt += line.find("corrupt.png") != std::string::npos;
    malformed += line.find("fade='300'") != std::string::npos;
  }
  EXPECT_EQ(missing, 1);
  EXPECT_EQ(corrupt, 1);
  EXPECT_EQ(malformed, 1);
  EXPECT_EQ(capture.Lines().size(), 3u);
}

TEST_F(QtPainterTest, BitmapIsScaledIntoTheRect) {
  const DuiColour pixels[] = {kRed, kBlue};
  painter_->DrawBitmap({0, 0, 20, 10}, 2, 1, pixels);
  painter_->DrawBitmap({0, 20, 20, 30}, 2, 1, nullptr);
  painter_->DrawBitmap({0, 20, 20, 30}, 0, 1, pixels);
  EXPECT_EQ(At(2, 5), kRed);
  EXPECT_EQ(At(17, 5), kBlue);
  EXPECT_EQ(At(10, 25), kNothing);
}

// The first and last columns with any drawn pixel, or -1 when none is.
std::pair<int, int> InkColumns(const QImage& image) {
  int first = -1, last = -1;
  for (int x = 0; x < image.width(); ++x) {
    for (int y = 0; y < image.height(); ++y) {
      if (qAlpha(image.pixel(x, y)) != 0) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  }
  return {first, last};
}

TEST_F(QtPainterTest, TextFollowsAlignmentAndStaysInItsRect) {
  Begin(96, {200, 30});
  painter_->DrawText({0, 0, 200, 30}, "Hi", kWhite, -1, kAlignLeft | kAlignVCenter);
  End();
  const auto [leftFirst, leftLast] = InkColumns(canvas_);
  ASSERT_GE(leftFirst, 0);
  EXPECT_LT(leftLast, 40);

  Begin(96, {200, 30});
  painter_->DrawText({0, 0, 200, 30}, "Hi", kWhite, -1, kAlignRight | kAlignVCenter);
  End();
  EXPECT_GT(InkColumns(canvas_).first, 160);

}

// How many separate bands of rows hold ink: one per line of text.
int InkLines(const QImage& image) {
  int lines = 0;
  bool inLine = false;
  for (int y = 0; y < image.height(); ++y) {
    bool ink = false;
    for (int x = 0; x < image.width() && !ink; ++x) ink = qAlpha(image.pixel(x, y)) != 0;
    if (ink && !inLine) ++lines;
    inLine = ink;
  }
  return lines;
}

TEST_F(QtPainterTest, WordBreakWrapsAndSingleLineDoesNot) {
  const char* text = "a rather long device name";
  Begin(96, {80, 120});
  painter_->DrawText({0, 0, 80, 120}, text, kWhite, -1, kAlignWordBreak);
  End();
  EXPECT_GE(InkLines(canvas_), 2);
  Begin(96, {80, 120});
  painter_->DrawText({0, 0, 80, 120}, text, kWhite, -1, kAlignEndEllipsis | kAlignVCenter);
  End();
  EXPECT_EQ(InkLines(canvas_), 1);
}

TEST_F(QtPainterTest, WordBreakWithEllipsisCutsTheLastLineThatFits) {
  const QFont font = QtFontTable::Get(-1, CDPI{});
  const QFontMetrics metrics(font);
  const QString text = "one two three four five six seven eight nine ten eleven twelve";
  const int twoLines = metrics.lineSpacing() * 2 + metrics.lineSpacing() / 2;
  const QStringList lines = WrapTextWithEllipsis(text, font, 90, twoLines).split('\n');
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
  for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), 90);
  // Text that fits is left whole.
  EXPECT_EQ(WrapTextWithEllipsis("one two", font, 90, twoLines), "one two");
  Begin(96, {90, twoLines});
  painter_->DrawText({0, 0, 90, twoLines}, text.toStdString(), kWhite, -1, kAlignWordBreak | kAlignEndEllipsis);
  End();
  EXPECT_EQ(InkLines(canvas_), 2);
}

TEST_F(QtPainterTest, MeasuresTextWithTheFontsMetrics) {
  const CDuiSize wide = painter_->MeasureText("WWWW", -1);
  const CDuiSize narrow = painter_->MeasureText("iiii", -1);
  EXPECT_GT(wide.cx, narrow.cx);  // real glyph widths, not a per-character guess
  EXPECT_EQ(wide.cy, narrow.cy);
  EXPECT_EQ(painter_->MeasureText("", -1).cx, 0);
  Begin(144);
  EXPECT_GT(painter_->MeasureText("WWWW", -1).cx, wide.cx);
}

// The fallback families are asked for when the first font is resolved,
// once: start-up goes on while the faces they name are still being added.
TEST_F(QtPainterTest, FontTableAsksForTheFallbackFamiliesAtTheFirstFontResolved) {
  int asked = 0;
  QtFontTable::SetFallbackFamiliesSource([&asked] {
    ++asked;
    return QStringList{"Noto Sans", "Noto Sans Thai"};
  });
  QtFontTable::SetFont({.id = 4, .name = "Noto Serif", .size = 14});
  EXPECT_EQ(asked, 0);
  // A face the system has leads; the program's faces follow, the system's sans last.
  EXPECT_EQ(QtFontTable::Get(4, CDPI{}).families(),
            (QStringList{"Noto Serif", "Noto Sans", "Noto Sans Thai", "sans-serif"}));
  QtFontTable::Get(-1, CDPI{});
  EXPECT_EQ(asked, 1);
  QtFontTable::SetFallbackFamilies({});
  QtFontTable::Clear();
}

TEST_F(QtPainterTest, FontTableScalesDeclaredFontsWithDpi) {
  CDPI dpi;
  dpi.SetDPI(144);
  EXPECT_EQ(QtFontTable::Get(-1, dpi).pixelSize(), 21);  // the default 14 px
  QtFontTable::SetFont({.id = 2, .name = "DejaVu Sans", .size = 18, .bold = true});
  const QFont font = QtFontTable::Get(2, dpi);
  EXPECT_EQ(font.pixelSize(), 27);
  EXPECT_TRUE(font.bold());
  QtFontTable::SetFont({.id = 0, .name = "DejaVu Sans", .size = 12, .isDefault = true});
  EXPECT_EQ(QtFontTable::Get(7, dpi).pixelSize(), 18);  // unknown: the declared default
  QtFontTable::Clear();
  EXPECT_EQ(QtFontTable::Get(2, dpi).pixelSize(), 21);
}

}  // namespace
}  // namespace dui
