/*
 * Tests that a window builds its controls from an XML layout, including one class it makes itself,
 * and that it centres itself, runs a modal loop that ends with a close result, follows system
 * commands and size changes, and fails cleanly on a bad layout. TestWindow records each
 * notification type and clicked control name it sees, and whether its final message arrived. Each
 * test creates it on the fixture's message queue. Some effects, such as "windowinit" and the end
 * of a close, show up only after the queue's pending messages are processed.
 */
#include <gtest/gtest.h>

#include "platform/debug_output.h"
#include "ui/container.h"
#include "ui/window.h"

namespace dui {
namespace {

using halvorn::kWmUser;

// A program control class that the window makes for its own tag.
struct KeyPad : CContainerUI {
  std::string_view GetClass() const override { return "KeyPad"; }
};

class TestWindow : public WindowImplBase {
 public:
  explicit TestWindow(std::string layout) : layout_(std::move(layout)) {}
  std::vector<std::string> notified;
  std::vector<std::string> clicked;
  bool finalMessage = false;

  void Notify(TNotifyUI& msg) override {
    notified.push_back(msg.type);
    WindowImplBase::Notify(msg);
  }

 protected:
  std::string GetSkinFile() override { return layout_; }
  CControlUI* CreateControl(std::string_view tag) override {
    // Any other tag gets nullptr; the broken-layout test shows that an unknown tag then makes
    // Create fail.
    return tag == "KeyPad" ? new KeyPad : nullptr;
  }
  void OnClick(TNotifyUI& msg) override { clicked.push_back(msg.sender->GetName()); }
  LParam MessageHandler(MessageId message, WParam wParam, LParam lParam, bool& handled) override {
    // Only kWmUser + 1 is handled: its wParam becomes the close result, which ShowModal returns (6
    // in the modal test). All other messages are left unhandled.
    handled = message == kWmUser + 1;
    if (handled) Close(static_cast<LParam>(wParam));
    return 0;
  }
  void OnFinalMessage(WindowHandle) override { finalMessage = true; }

 private:
  std::string layout_;
};

constexpr const char* kLayout = R"(<Window size="400,300">
  <VerticalLayout name="root">
    <Control name="title" height="40"/>
    <KeyPad name="keys"><Control name="key_1"/></KeyPad>
  </VerticalLayout>
</Window>)";

class Windows : public ::testing::Test {
 protected:
  // Both desktop rectangles are fixed at 1920 x 1080 so that the centring results below are exact.
  void SetUp() override { CWindowWnd::SetDesktopGeometry({0, 0, 1920, 1080}, {0, 0, 1920, 1080}); }
  halvorn::MessageQueue queue_;
};

TEST_F(Windows, CreateBuildsTheLayoutWithTheWindowsOwnClasses) {
  TestWindow window(kLayout);
  ASSERT_TRUE(window.Create(0, "Halvorn", {}, &queue_));
  CPaintManagerUI& pm = window.GetPaintManager();
  // An empty rect passed to Create gives the layout's own size of 400,300.
  EXPECT_EQ(window.GetWindowRect(), (CDuiRect{0, 0, 400, 300}));
  ASSERT_NE(pm.FindControl("keys"), nullptr);
  EXPECT_EQ(pm.FindControl("keys")->GetClass(), "KeyPad");
  EXPECT_NE(pm.FindSubControlByName(pm.FindControl("keys"), "key_1"), nullptr);
  pm.UpdateLayout();
  // The first child of the 400 px wide vertical layout sits at the top and takes its height of 40.
  EXPECT_EQ(pm.FindControl("title")->GetPos(), (CDuiRect{0, 0, 400, 40}));

  EXPECT_TRUE(window.notified.empty());  // "windowinit" comes from the queue
  queue_.ProcessPending();
  EXPECT_EQ(window.notified, (std::vector<std::string>{"windowinit"}));

  pm.SendNotify(pm.FindControl("title"), kNotifyClick);
  EXPECT_EQ(window.clicked, (std::vector<std::string>{"title"}));
}

TEST_F(Windows, CentringOnTheScreenOrOnTheParent) {
  TestWindow main(kLayout), child(kLayout);
  ASSERT_TRUE(main.Create(0, "main", {0, 0, 800, 572}, &queue_));
  main.CenterWindow();
  // Centred on the 1920 x 1080 screen: (1920 - 800) / 2 = 560 and (1080 - 572) / 2 = 254.
  EXPECT_EQ(main.GetWindowRect(), (CDuiRect{560, 254, 1360, 826}));
  ASSERT_TRUE(child.Create(main.GetHWND(), "SetWnd", {0, 0, 630, 500}, &queue_));
  child.CenterWindow();
  // Centred on its parent: the parent's centre is (960, 540), so 960 - 315 = 645 and 540 - 250 =
  // 290.
  EXPECT_EQ(child.GetWindowRect(), (CDuiRect{645, 290, 1275, 790}));
}

TEST_F(Windows, ModalLoopReturnsTheCloseResultAndTheWindowGoes) {
  TestWindow dialog(kLayout);
  ASSERT_TRUE(dialog.Create(0, "message", {}, &queue_));
  const WindowHandle handle = dialog.GetHWND();
  // The message is posted before ShowModal, so the loop picks it up and the handler closes the
  // window with wParam 6.
  queue_.Post(handle, kWmUser + 1, 6);
  EXPECT_EQ(dialog.ShowModal(), 6);
  queue_.ProcessPending();  // the close that follows the loop's end
  EXPECT_TRUE(dialog.finalMessage);
  EXPECT_FALSE(queue_.IsWindow(handle));
  EXPECT_EQ(dialog.GetHWND(), 0u);
}

TEST_F(Windows, SystemCommandsAndSizeChanges) {
  TestWindow window(kLayout);
  ASSERT_TRUE(window.Create(0, "Halvorn", {}, &queue_));
  window.ShowWindow(true);
  // SendMessage delivers straight away, so each state check can follow its command directly.
  window.SendMessage(kWmSysCommand, kScMinimize);
  EXPECT_TRUE(window.IsMinimized());
  window.SendMessage(kWmSysCommand, kScRestore);
  EXPECT_FALSE(window.IsMinimized());
  // Restoring from the taskbar goes back to maximised; restoring again, to normal.
  window.SendMessage(kWmSysCommand, kScMaximize);
  window.SendMessage(kWmSysCommand, kScMinimize);
  window.SendMessage(kWmSysCommand, kScRestore);
  EXPECT_TRUE(window.IsMaximized());
  EXPECT_FALSE(window.IsMinimized());
  window.SendMessage(kWmSysCommand, kScRestore);
  EXPECT_FALSE(window.IsMaximized());
  window.SetWindowRect({0, 0, 600, 450});
  // The paint manager's client size follows the new window rect.
  EXPECT_EQ(window.GetPaintManager().GetClientSize(), (CDuiSize{600, 450}));
  window.SendMessage(kWmSysCommand, kScClose);
  // The close from kScClose finishes only once the queue is processed, which is when
  // OnFinalMessage runs.
  queue_.ProcessPending();
  EXPECT_TRUE(window.finalMessage);
}

TEST_F(Windows, ABrokenLayoutFailsTheCreateMessageWithADebugLine) {
  halvorn::DebugCapture capture;
  TestWindow window("<Window><NoSuchControl/></Window>");
  EXPECT_FALSE(window.Create(0, "broken", {}, &queue_));
  EXPECT_EQ(window.GetPaintManager().GetRoot(), nullptr);
  EXPECT_TRUE(capture.Contains("could not be built"));
  // Destroyed again: nothing is left to show or to run a modal loop on.
  EXPECT_EQ(window.GetHWND(), 0u);
  EXPECT_TRUE(window.finalMessage);
  // With no window left, ShowModal returns -1 at once.
  EXPECT_EQ(window.ShowModal(), -1);
}

}  // namespace
}  // namespace dui
