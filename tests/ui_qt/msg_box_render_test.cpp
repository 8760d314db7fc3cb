// The message box as people see it, from the program's own skin, at both DPIs.
// With HALVORN_GALLERY_OUT=DIR the renders are kept as message-96.png and
// message-144.png.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>

#include "support/qt_test_app.h"
#include "support/skin_in_english.h"
#include "ui/qt/qt_event_loop.h"
#include "ui/qt/qt_window_host.h"
#include "ui/resource_manager.h"
#include "windows/msg_wnd.h"

namespace halvorn::windows {
namespace {

constexpr QRgb kAccent = 0xFFE5483A;
constexpr QRgb kPanel = 0xFF1B1E27;

class MessageBoxLook : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    dui::test::TestApp();
    ASSERT_NO_FATAL_FAILURE(dui::test::UseSkinInEnglish(PROGRAM_SKIN_DIR));
  }
  void TearDown() override {
    CMsgWnd::SetShownHook(nullptr);
    dui::CPaintManagerUI::SetAllDPI(96);
  }

  dui::QtEventLoop loop_{MessageQueue::Main()};
  dui::QtWindowHost host_;
};

TEST_P(MessageBoxLook, AQuestionShowsItsTextAndAnAccentedConfirmingButton) {
  QImage shown;
  CMsgWnd::SetShownHook([&](CMsgWnd& box) {
    shown = dui::RenderWindow(box);
    box.SendMessage(dui::kWmSysCommand, dui::kScClose);
  });
  ShowMessage(0, "", "message_text_22", GetParam(), true, kMessageOkCancel);
  ASSERT_FALSE(shown.isNull());
  if (const char* out = std::getenv("HALVORN_GALLERY_OUT")) {
    shown.save(QString("%1/message-%2.png").arg(out).arg(GetParam()), "PNG");
  }
  const double scale = GetParam() / 96.0;
  EXPECT_EQ(shown.size(), QSize(qRound(380 * scale), qRound(200 * scale)));
  EXPECT_EQ(shown.pixel(qRound(40 * scale), qRound(60 * scale)), kPanel);
  // The two 96 px buttons sit side by side in the middle of the bottom row;
  // the left one, confirming, in the accent colour (away from its text).
  EXPECT_EQ(shown.pixel(qRound(190 * scale) - qRound(90 * scale), qRound(160 * scale)), kAccent);
  EXPECT_NE(shown.pixel(qRound(190 * scale) + qRound(90 * scale), qRound(160 * scale)), kAccent);
}

INSTANTIATE_TEST_SUITE_P(Dpi, MessageBoxLook, ::testing::Values(96, 144),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

}  // namespace
}  // namespace halvorn::windows
