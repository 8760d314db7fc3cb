#include "ui/qt/qt_font_loader.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/program_fonts.h"
#include "platform/debug_output.h"
#include "support/qt_test_app.h"
#include "support/temp_dir.h"
#include "ui/qt/qt_painter.h"

namespace dui {
namespace {

// The folder of the program, with the fonts the build put there.
const std::filesystem::path kProgramFolder = PROGRAM_DIR;

bool SomeFamilyHas(const QStringList& families, char32_t character) {
  for (const QString& family : families) {
    QFont font(family);
    font.setStyleStrategy(QFont::NoFontMerging);
    if (QFontInfo(font).family() == family && QFontMetrics(font).inFontUcs4(character)) return true;
  }
  return false;
}

TEST(QtFontLoader, ShippedFontsCoverEveryScriptOfTheLanguageFiles) {
  test::TestApp();
  QtFontLoader fonts(kProgramFolder, halvorn::app::kProgramFonts);
  // At start only the Latin face; a Latin text needs no other.
  ASSERT_EQ(fonts.FontIds().size(), 1u);
  EXPECT_FALSE(fonts.AddFontsFor("Keyboard Mouse é ü ñ – ©"));
  // Latin, Simplified and Traditional Chinese, Thai and Korean: each text
  // brings the faces it needs.
  for (const char* sample : {"Keyboard Mouse é ü ñ", "键盘鼠标灯光设置", "鍵盤滑鼠燈光設定", "แป้นพิมพ์เมาส์",
                             "키보드 마우스 조명"}) {
    fonts.AddFontsFor(sample);
    const QStringList families = fonts.Families();
    for (const char32_t character : QString::fromUtf8(sample).toUcs4()) {
      if (character == U' ') continue;
      EXPECT_TRUE(SomeFamilyHas(families, character)) << sample << ": U+" << std::hex << uint32_t(character);
    }
  }
  ASSERT_EQ(fonts.FontIds().size(), 3u);  // the Traditional Chinese face is not shipped
  // Latin text keeps the Latin face, whichever script came first.
  EXPECT_EQ(fonts.Families().front(), "Noto Sans");
}

// What the painter measures or draws has its fonts first: a Thai or Chinese
// text is never drawn in a face that only stands in until its own is added.
TEST(QtFontLoader, TheFontTableAddsAFontBeforeItsTextIsDrawn) {
  test::TestApp();
  QtFontLoader fonts(kProgramFolder, halvorn::app::kProgramFonts);
  fonts.ServeFontTable();
  QtFontTable::SetFont({.id = 3, .name = "Layout Face", .size = 14});
  CDPI dpi;
  auto familiesDrawnWith = [&](const char* text, bool measure) {
    QImage canvas(200, 40, QImage::Format_ARGB32);
    QPainter qpainter(&canvas);
    QtPainter painter(qpainter, dpi);
    if (measure) {
      painter.MeasureText(text, 3);
    } else {
      painter.DrawText({0, 0, 200, 40}, text, 0xFFFFFFFF, 3, 0);
    }
    return QtFontTable::Get(3, dpi).families();
  };
  // The layout's face is installed nowhere: the Latin face stands alone,
  // with no list that would have Qt search the system's faces.
  EXPECT_EQ(familiesDrawnWith("Lighting", false), QStringList{"Noto Sans"});
  const QStringList thai = familiesDrawnWith("แป้นพิมพ์", true);
  EXPECT_EQ(thai, (QStringList{"Noto Sans", "Noto Sans Thai", "sans-serif"}));
  const QStringList both = familiesDrawnWith("Keyboard 键盘", false);
  EXPECT_TRUE(both.contains("WenQuanYi Micro Hei"));
  // Added later, they still come after the Latin face.
  EXPECT_EQ(both.front(), "Noto Sans");
  EXPECT_EQ(fonts.FontIds().size(), 3u);
  QtFontTable::Clear();
}

TEST(QtFontLoader, SkipsWhatIsNoFontAndRemovesInReverseOrderOfAdding) {
  test::TestApp();
  halvorn::test::TempDir dir;
  // Two real fonts, a file that only claims to be one, an absurdly large one
  // (sparse: never read), one of another type, and a folder that is missing.
  std::filesystem::copy_file(kProgramFolder / "Font/Korvath-Regular.otf", dir.Path() / "a.otf");
  std::filesystem::copy_file(kProgramFolder / "Font/NotoSansThai-Regular.ttf", dir.Path() / "b.ttf");
  std::ofstream(dir.Path() / "c.otf") << "not a font";
  std::ofstream(dir.Path() / "d.ttc").close();
  std::filesystem::resize_file(dir.Path() / "d.ttc", QtFontLoader::kMaxFontBytes + 1);
  // The Thai face listed first, but needed only by Thai text.
  const std::vector<ShippedFont> files = {
      {"b.ttf", kThaiText}, {"a.otf", {}}, {"c.otf", {}}, {"missing.ttf", {}}, {"d.ttc", {}}};
  std::vector<int> removed;
  std::vector<int> added;
  {
    halvorn::DebugCapture capture;
    QtFontLoader fonts(dir.Path(), files, [&](int id) {
      removed.push_back(id);
      QFontDatabase::removeApplicationFont(id);
    });
    ASSERT_EQ(fonts.FontIds().size(), 1u);
    EXPECT_EQ(fonts.Families(), QStringList{"Noto Sans"});
    // A malformed sequence and characters of other scripts bring nothing.
    EXPECT_FALSE(fonts.AddFontsFor("\xE0\xB8 键盘 ‰"));
    EXPECT_TRUE(fonts.AddFontsFor("ไทย"));
    EXPECT_FALSE(fonts.AddFontsFor("ไทย"));
    added = fonts.FontIds();
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(fonts.Families(), (QStringList{"Noto Sans", "Noto Sans Thai"}));
    for (const char* skipped : {"c.otf", "missing.ttf", "d.ttc"}) {
      EXPECT_TRUE(capture.Contains(std::string("font ") + skipped + " skipped")) << skipped;
    }
  }
  // The Thai face came last and goes first.
  EXPECT_EQ(removed, (std::vector<int>{added[1], added[0]}));
  EXPECT_TRUE(QFontDatabase::applicationFontFamilies(added[0]).isEmpty());

  QtFontLoader none(dir.Path() / "missing", files);
  EXPECT_TRUE(none.FontIds().empty());
  EXPECT_FALSE(none.AddFontsFor("ไทย"));
}

}  // namespace
}  // namespace dui
