#include "ui/qt/qt_font_loader.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetrics>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/program_fonts.h"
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
  ASSERT_EQ(fonts.FontIds().size(), 3u);  // the Traditional Chinese face is not shipped
  const QStringList families = fonts.Families();
  // Latin, Simplified and Traditional Chinese, Thai and Korean.
  for (const char* sample : {"Keyboard Mouse é ü ñ", "键盘鼠标灯光设置", "鍵盤滑鼠燈光設定", "แป้นพิมพ์เมาส์",
                             "키보드 마우스 조명"}) {
    for (const char32_t character : QString::fromUtf8(sample).toUcs4()) {
      if (character == U' ') continue;
      EXPECT_TRUE(SomeFamilyHas(families, character)) << sample << ": U+" << std::hex << uint32_t(character);
    }
  }
  // The painter falls back on them after a layout's own face.
  QtFontTable::SetFallbackFamilies(families);
  QtFontTable::SetFont({.id = 3, .name = "Layout Face", .size = 14});
  CDPI dpi;
  const QStringList used = QtFontTable::Get(3, dpi).families();
  EXPECT_EQ(used.front(), "Layout Face");
  for (const QString& family : families) EXPECT_TRUE(used.contains(family)) << family.toStdString();
  QtFontTable::SetFallbackFamilies({});
  QtFontTable::Clear();
}

TEST(QtFontLoader, SkipsWhatIsNoFontAndRemovesInReverseOrder) {
  test::TestApp();
  halvorn::test::TempDir dir;
  // Two real fonts, a file that only claims to be one, an absurdly large one
  // (sparse: never read), one of another type, and a folder that is missing.
  std::filesystem::copy_file(kProgramFolder / "Font/Korvath-Regular.otf", dir.Path() / "a.otf");
  std::filesystem::copy_file(kProgramFolder / "Font/NotoSansThai-Regular.ttf", dir.Path() / "b.ttf");
  std::ofstream(dir.Path() / "c.otf") << "not a font";
  std::ofstream(dir.Path() / "d.ttc").close();
  std::filesystem::resize_file(dir.Path() / "d.ttc", QtFontLoader::kMaxFontBytes + 1);
  const std::vector<std::filesystem::path> files = {"a.otf", "c.otf", "missing.ttf", "d.ttc", "b.ttf"};
  std::vector<int> removed;
  std::vector<int> added;
  {
    QtFontLoader fonts(dir.Path(), files, [&](int id) {
      removed.push_back(id);
      QFontDatabase::removeApplicationFont(id);
    });
    added = fonts.FontIds();
    ASSERT_EQ(added.size(), 2u);
    EXPECT_TRUE(fonts.Families().contains("Noto Sans"));
    EXPECT_TRUE(fonts.Families().contains("Noto Sans Thai"));
  }
  EXPECT_EQ(removed, (std::vector<int>{added[1], added[0]}));
  EXPECT_TRUE(QFontDatabase::applicationFontFamilies(added[0]).isEmpty());

  QtFontLoader none(dir.Path() / "missing", files);
  EXPECT_TRUE(none.FontIds().empty());
}

}  // namespace
}  // namespace dui
