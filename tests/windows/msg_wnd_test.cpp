/*
 * Tests the message box through a MessageBoxScript. Before each ShowMessage the test tells the
 * script which button to click, and the script records each box shown (title, text, DPI, whether
 * the cancel button shows). ShowMessage blocks until that click and returns 1 only for the
 * confirming button. Other tests end the box from CMsgWnd's shown hook instead.
 */
#include "windows/msg_wnd.h"

#include <gtest/gtest.h>

#include "platform/debug_output.h"
#include "support/skin_in_english.h"
#include "support/message_box_script.h"
#include "ui/resource_manager.h"

namespace halvorn::windows {
namespace {

// The message box from the program's own skin and English texts.
class MessageBox : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(dui::test::UseSkinInEnglish(SKIN_DIR));
    dui::CPaintManagerUI::SetAllDPI(96);
  }
  void TearDown() override { dui::CPaintManagerUI::SetAllDPI(96); }

  test::MessageBoxScript script_;
};

TEST_F(MessageBox, OnlyTheConfirmingButtonAnswersOne) {
  struct Case {
    int buttons;
    const char* click;
    int result;
    bool cancelShown;
  };
  // The close button answers 0 as cancel does. The cancel button shows only with kMessageOkCancel.
  for (const Case& c : {Case{kMessageOkCancel, "confirm_btn", 1, true}, Case{kMessageOkCancel, "cancel_btn", 0, true},
                        Case{kMessageOkCancel, "closebtn", 0, true}, Case{kMessageOk, "confirm_btn", 1, false},
                        Case{kMessageOk, "closebtn", 0, false}}) {
    script_.Click(c.click);
    EXPECT_EQ(ShowMessage(0, "", "message_text_22", 96, true, c.buttons), c.result) << c.click;
    ASSERT_FALSE(script_.Boxes().empty());
    EXPECT_EQ(script_.Boxes().back().cancelShown, c.cancelShown) << c.click;
  }
}

TEST_F(MessageBox, TitleAndTextFromIdsPlainTextOrTheLayout) {
  script_.Click("confirm_btn");
  // With true the text is a string id: "message_text_4" shows as "Delete this macro?". With false,
  // as below, the text is shown as given.
  ShowMessage(0, "Profiles", "message_text_4", 96, true, kMessageOkCancel);
  script_.Click("confirm_btn");
  ShowMessage(0, "", "The device refused the settings (error 7).", 96, false, kMessageOk);
  script_.Click("confirm_btn");
  // An empty title or text leaves the layout's own.
  ShowMessage(0, "", "", 96, true, kMessageOk);
  ASSERT_EQ(script_.Boxes().size(), 3u);
  EXPECT_EQ(script_.Boxes()[0].title, "Profiles");
  EXPECT_EQ(script_.Boxes()[0].text, "Delete this macro?");
  EXPECT_EQ(script_.Boxes()[1].title, "Halvorn");  // the layout's own title
  EXPECT_EQ(script_.Boxes()[1].text, "The device refused the settings (error 7).");
  EXPECT_EQ(script_.Boxes()[2].text, "");  // the layout's own (empty) text
}

TEST_F(MessageBox, DpiOutsideTheListIsReportedAndTakenAs96) {
  struct Case {
    int dpi;
    int taken;
    bool reported;
  };
  // 144 and 192 are accepted. 100 and 0 fall back to 96 and are logged.
  for (const Case& c : {Case{144, 144, false}, Case{100, 96, true}, Case{192, 192, false}, Case{0, 96, true}}) {
    DebugCapture capture;
    script_.Click("confirm_btn");
    ShowMessage(0, "", "message_text_4", c.dpi, true, kMessageOk);
    EXPECT_EQ(script_.Boxes().back().dpi, c.taken) << c.dpi;
    EXPECT_EQ(capture.Contains("MSG_WND DPI SET ERROR"), c.reported) << c.dpi;
  }
}

TEST_F(MessageBox, QuittingWhileABoxIsOpenEndsAndDeletesIt) {
  CMsgWnd::SetShownHook([](CMsgWnd&) { MessageQueue::Main().Quit(0); });
  EXPECT_EQ(ShowMessage(0, "", "message_text_22", 96, true, kMessageOkCancel), 0);
  // Nothing is left open (and the leak checker finds no box).
  EXPECT_TRUE(dui::CWindowWnd::AllWindows().empty());
  EXPECT_EQ(MessageQueue::Main().Run(), 0);  // the outer loop takes the quit
}

TEST_F(MessageBox, TheBoxScalesWithItsDpi) {
  dui::CWindowWnd* shown = nullptr;
  dui::CDuiRect rect;
  CMsgWnd::SetShownHook([&](CMsgWnd& box) {
    shown = &box;
    rect = box.GetWindowRect();
    // Closed by the system close command, so no button is needed.
    box.SendMessage(dui::kWmSysCommand, dui::kScClose);
  });
  ShowMessage(0, "", "message_text_4", 144, true, kMessageOk);
  ASSERT_TRUE(shown);
  // 144 DPI is 1.5 × 96, so 380 × 1.5 = 570 and 200 × 1.5 = 300.
  EXPECT_EQ(rect.GetWidth(), 570);  // 380 x 200 at 96 DPI
  EXPECT_EQ(rect.GetHeight(), 300);
}

}  // namespace
}  // namespace halvorn::windows
