// The colour picker as people see it, from the program's own skin, at both
// DPIs. With HALVORN_GALLERY_OUT=DIR the renders are kept as
// colour-picker-96.png and colour-picker-144.png.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>

#include "support/qt_test_app.h"
#include "support/skin_in_english.h"
#include "support/temp_dir.h"
#include "support/ui_driver.h"
#include "ui/qt/qt_event_loop.h"
#include "ui/qt/qt_window_host.h"
#include "ui/resource_manager.h"
#include "windows/color_select_wnd.h"

namespace halvorn::windows {
namespace {

constexpr QRgb kAccent = 0xFFE5483A;
constexpr QRgb kTitleBar = 0xFF1B1E27;
constexpr dui::DuiColour kOpenerColour = 0xFF3FC37A;

class ColourPickerLook : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    dui::test::TestApp();
    ASSERT_NO_FATAL_FAILURE(dui::test::UseSkinInEnglish(PROGRAM_SKIN_DIR));
  }
  void TearDown() override {
    CColorSelectWnd::SetShownHook(nullptr);
    dui::CPaintManagerUI::SetAllDPI(96);
  }

  dui::QtEventLoop loop_{MessageQueue::Main()};
  dui::QtWindowHost host_;
  test::TempDir data_;
};

TEST_P(ColourPickerLook, TheSwatchShowsTheOpenersColourBesideTheTilesAndAnAccentedOk) {
  QImage shown;
  CColorSelectWnd::SetShownHook([&](CColorSelectWnd& picker) {
    picker.GetPaintManager().UpdateLayout();
    // A favourite chosen, so that its ring shows.
    dui::test::UiDriver(picker.GetPaintManager()).Click("collect_color_option_2");
    shown = dui::RenderWindow(picker);
    picker.SendMessage(dui::kWmSysCommand, dui::kScClose);
  });
  PickColour(0, kOpenerColour, GetParam(), {data_.Path(), DEFAULT_DATA_DIR});
  ASSERT_FALSE(shown.isNull());
  if (const char* out = std::getenv("HALVORN_GALLERY_OUT")) {
    const QString file = QString("%1/colour-picker-%2.png").arg(out).arg(GetParam());
    shown.save(file, "PNG");
    printf("colour picker render: %s\n", file.toUtf8().constData());
  }
  const double scale = GetParam() / 96.0;
  auto at = [&](int x, int y) { return shown.pixel(qRound(x * scale), qRound(y * scale)); };
  EXPECT_EQ(shown.size(), QSize(qRound(800 * scale), qRound(572 * scale)));
  EXPECT_EQ(at(400, 20), kTitleBar);
  EXPECT_EQ(at(72, 460), kOpenerColour);  // the swatch
  EXPECT_EQ(at(438, 102), 0xFFFF0000u);   // the first preset tile
  EXPECT_EQ(at(686, 524), kAccent);       // "okbtn", away from its text
}

INSTANTIATE_TEST_SUITE_P(Dpi, ColourPickerLook, ::testing::Values(96, 144),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

}  // namespace
}  // namespace halvorn::windows
