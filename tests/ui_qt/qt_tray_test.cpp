/*
 * Tests the Qt tray binding: how a QSystemTrayIcon activation reason becomes a mouse message, that
 * a presenter over a CTrayIcon shows nothing on the offscreen platform while the icon's own model
 * still notifies its owner window, and that a QtTrayHost hands out a presenter only while an icon
 * exists. The tests that build icons make the shared QApplication through TestApp first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/qt_test_app.h"
#include "ui/qt/qt_tray.h"

namespace dui {
namespace {

// Middle clicks and unknown reasons both map to 0, that is, to no mouse message.
TEST(QtTrayTest, ActivationReasonsMapToMouseMessages) {
  struct Case {
    QSystemTrayIcon::ActivationReason reason;
    halvorn::LParam message;
  };
  for (const Case& c : {Case{QSystemTrayIcon::Trigger, kWmLButtonUp}, Case{QSystemTrayIcon::Context, kWmRButtonUp},
                        Case{QSystemTrayIcon::DoubleClick, kWmLButtonDblClk},
                        Case{QSystemTrayIcon::MiddleClick, 0}, Case{QSystemTrayIcon::Unknown, 0}}) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(TrayMouseMessage(c.reason), c.message);
  }
}

TEST(QtTrayTest, WithoutATrayNothingIsShownAndTheModelStillWorks) {
  test::TestApp();
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());  // the offscreen platform has none
  halvorn::MessageQueue queue;
  std::vector<halvorn::LParam> notified;
  const halvorn::WindowHandle owner = queue.CreateWindow([&](halvorn::MessageId m, halvorn::WParam, halvorn::LParam l) {
    if (m == kUwmTrayNotify) notified.push_back(l);
    return halvorn::LParam{0};
  });
  CTrayIcon tray;
  // The icon is created against a real owner window and queue even though the platform has no tray
  // to show it on.
  ASSERT_TRUE(tray.CreateTrayIcon(owner, "logo.ico", "Halvorn", &queue));
  QtTrayPresenter presenter(tray);
  EXPECT_FALSE(presenter.Update());
  EXPECT_FALSE(presenter.IsShown());
  // OnMouse returns true without a tray; its notification is queued, not delivered yet.
  EXPECT_TRUE(tray.OnMouse(kWmRButtonUp));
  tray.DeleteTrayIcon();
  EXPECT_FALSE(presenter.Update());
  // The notification is only delivered here, after DeleteTrayIcon, so deleting the icon does not
  // drop what it already posted: exactly one kWmRButtonUp arrives.
  queue.ProcessPending();
  EXPECT_EQ(notified, std::vector<halvorn::LParam>{kWmRButtonUp});
}

// The host follows icons without being told of them: no presenter before CreateTrayIcon, one
// after, none after DeleteTrayIcon.
TEST(QtTrayTest, TheHostPresentsEachCreatedIconUntilItIsGone) {
  test::TestApp();
  halvorn::MessageQueue queue;
  const halvorn::WindowHandle owner =
      queue.CreateWindow([](halvorn::MessageId, halvorn::WParam, halvorn::LParam) { return halvorn::LParam{0}; });
  QtTrayHost host;
  CTrayIcon tray;
  EXPECT_EQ(host.PresenterFor(tray), nullptr);
  ASSERT_TRUE(tray.CreateTrayIcon(owner, "logo.ico", "Halvorn", &queue));
  ASSERT_NE(host.PresenterFor(tray), nullptr);
  EXPECT_FALSE(host.PresenterFor(tray)->IsShown());  // the offscreen platform has no tray
  tray.DeleteTrayIcon();
  EXPECT_EQ(host.PresenterFor(tray), nullptr);
  const CTrayIcon* gone = nullptr;
  {
    CTrayIcon shortLived;
    ASSERT_TRUE(shortLived.CreateTrayIcon(owner, "logo.ico", "Halvorn", &queue));
    gone = &shortLived;
  }
  // An icon that left its scope without DeleteTrayIcon also has no presenter, so destroying an
  // icon removes it from the host.
  EXPECT_EQ(host.PresenterFor(*gone), nullptr);
}

}  // namespace
}  // namespace dui
