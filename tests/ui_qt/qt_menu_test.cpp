/*
 * Tests that a menu model, once initialised from markup, is shown as a Qt popup carrying the
 * model's items, position and look. They also check that choosing an item posts a command to the
 * owner window through the message queue, while dismissing the popup only closes the model.
 * QtMenuPresenter shows one model directly; QtMenuHost keeps one popup per model, replaces it when
 * the model is reopened, and lets it be deleted later. Each test processes Qt's events before
 * checking popup state and drains the queue before checking commands.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <vector>

#include "support/qt_test_app.h"
#include "ui/control.h"
#include "ui/qt/qt_menu.h"

namespace dui {
namespace {

// Five top-level items: one hidden, so four appear, one disabled, one checked, and one holding a
// submenu.
constexpr const char* kMenu = R"(<Menu>
  <MenuElement name="settings" text="Settings" userdata="s"/>
  <MenuElement name="mute" text="Mute" checked="true"/>
  <MenuElement name="hidden" text="Hidden" visible="false"/>
  <MenuElement name="off" text="Off" enabled="false"/>
  <MenuElement name="profiles" text="Profiles">
    <MenuElement name="profile2" text="Profile 2" userdata="2"/>
  </MenuElement>
</Menu>)";

// Qt's queued work, and the work that it queues in turn.
void Settle() {
  // Three passes, because deleting a popup can be queued by a handler that itself ran from the
  // queue; one pass would leave it alive.
  for (int pass = 0; pass < 3; ++pass) QCoreApplication::processEvents();
}

class QtMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::TestApp();
    // The owner stands in for a window that receives menu choices. The message's WParam carries a
    // MenuCmd that the handler must free with DeleteCmd, and only after copying it into chosen_.
    owner_ = queue_.CreateWindow([this](halvorn::MessageId m, halvorn::WParam w, halvorn::LParam) {
      if (m == kWmMenuClick) {
        chosen_.push_back(*reinterpret_cast<MenuCmd*>(w));
        CMenuWnd::DeleteCmd(w);
      }
      return halvorn::LParam{0};
    });
  }
  halvorn::MessageQueue queue_;
  halvorn::WindowHandle owner_ = 0;
  std::vector<MenuCmd> chosen_;
};

TEST_F(QtMenuTest, PopupHasTheProgramsDarkPanelLook) {
  CMenuWnd model;
  ASSERT_TRUE(model.Init(kMenu, {300, 200}, owner_, kMenuAlignLeft | kMenuAlignTop, &queue_));
  QtMenuPresenter presenter(model);
  ASSERT_TRUE(presenter.Show());
  Settle();
  const QImage picture = presenter.Menu()->grab().toImage();
  ASSERT_FALSE(picture.isNull());
  // Inside the border, beside the first row's text: the panel colour.
  EXPECT_EQ(picture.pixelColor(4, picture.height() - 3).rgb() & 0xFFFFFF, look::kPanel & 0xFFFFFF);
  EXPECT_GE(presenter.Menu()->actionGeometry(presenter.ActionFor("settings")).height(), 28);
}

TEST_F(QtMenuTest, ShowsTheModelsItemsAtItsRect) {
  CMenuWnd model;
  ASSERT_TRUE(model.Init(kMenu, {300, 200}, owner_, kMenuAlignLeft | kMenuAlignTop, &queue_));
  QtMenuPresenter presenter(model);
  ASSERT_TRUE(presenter.Show());
  QMenu* menu = presenter.Menu();
  ASSERT_TRUE(menu && menu->isVisible());
  // With left and top alignment, the rect's point becomes the popup's top-left corner as given.
  EXPECT_EQ(menu->pos(), QPoint(300, 200));

  QStringList shown;
  for (QAction* action : menu->actions()) shown << action->text();
  EXPECT_EQ(shown, (QStringList{"Settings", "Mute", "Off", "Profiles"}));
  EXPECT_EQ(presenter.ActionFor("hidden"), nullptr);
  EXPECT_TRUE(presenter.ActionFor("mute")->isChecked());
  // Without a checked attribute an item is a plain action, not a checkable one.
  EXPECT_FALSE(presenter.ActionFor("settings")->isCheckable());
  EXPECT_FALSE(presenter.ActionFor("off")->isEnabled());
  QMenu* submenu = presenter.ActionFor("profiles")->menu();
  ASSERT_TRUE(submenu);
  EXPECT_EQ(submenu->actions().value(0), presenter.ActionFor("profile2"));
}

TEST_F(QtMenuTest, TriggeredActionReachesTheOwner) {
  struct Case {
    const char* item;
    const char* userData;
  };
  for (const Case& c : {Case{"settings", "s"}, Case{"profile2", "2"}}) {
    SCOPED_TRACE(c.item);
    chosen_.clear();
    CMenuWnd model;
    ASSERT_TRUE(model.Init(kMenu, {0, 0}, owner_, kMenuAlignLeft | kMenuAlignTop, &queue_));
    QtMenuPresenter presenter(model);
    ASSERT_TRUE(presenter.Show());
    presenter.ActionFor(c.item)->trigger();
    // Triggering closes the model at once, but the choice travels as a posted message: chosen_
    // stays empty until ProcessPending.
    EXPECT_FALSE(model.IsOpen());
    queue_.ProcessPending();
    ASSERT_EQ(chosen_.size(), 1u);
    EXPECT_EQ(chosen_[0].name, c.item);
    EXPECT_EQ(chosen_[0].userData, c.userData);
  }
}

TEST_F(QtMenuTest, DismissingThePopupClosesTheModel) {
  CMenuWnd model;
  ASSERT_TRUE(model.Init(kMenu, {0, 0}, owner_, kMenuAlignLeft | kMenuAlignTop, &queue_));
  QtMenuPresenter presenter(model);
  ASSERT_TRUE(presenter.Show());
  presenter.Menu()->hide();
  QCoreApplication::processEvents();
  EXPECT_FALSE(model.IsOpen());
  queue_.ProcessPending();
  EXPECT_TRUE(chosen_.empty());
  // Show returns false here, so a dismissed model cannot be brought back by the same presenter.
  EXPECT_FALSE(presenter.Show());  // a closed model has nothing to show
}

TEST_F(QtMenuTest, TheHostShowsAnOpenedMenuUntilAnItemIsChosen) {
  QtMenuHost host;
  CMenuWnd model;
  ASSERT_TRUE(model.Init(kMenu, {300, 200}, owner_, kMenuAlignLeft | kMenuAlignTop, &queue_));
  const QPointer<QMenu> popup = host.PopupFor(model);
  ASSERT_TRUE(popup && popup->isVisible());
  EXPECT_EQ(popup->pos(), QPoint(300, 200));
  // Chosen inside the popup's own signal: the popup goes once Qt is done with it.
  popup->findChild<QAction*>("settings")->trigger();
  EXPECT_FALSE(model.IsOpen());
  // The host forgets the popup immediately, yet the QPointer still holds it. Deletion is deferred
  // until Qt returns from the triggered signal, and Settle makes it happen.
  EXPECT_EQ(host.PopupFor(model), nullptr);
  ASSERT_TRUE(popup);
  EXPECT_FALSE(popup->isVisible());
  Settle();
  EXPECT_FALSE(popup);
  queue_.ProcessPending();
  ASSERT_EQ(chosen_.size(), 1u);
  EXPECT_EQ(chosen_[0].name, "settings");
}

TEST_F(QtMenuTest, TheHostLetsADismissedOrReopenedOrVanishedMenuGo) {
  QtMenuHost host;
  CMenuWnd model;
  ASSERT_TRUE(model.Init(kMenu, {0, 0}, owner_, kMenuAlignLeft | kMenuAlignTop, &queue_));
  QPointer<QMenu> first = host.PopupFor(model);
  first->hide();
  Settle();
  EXPECT_FALSE(model.IsOpen());
  EXPECT_FALSE(first);

  // Opened again while shown: a new popup in the old one's place.
  ASSERT_TRUE(model.Init(kMenu, {0, 0}, owner_, kMenuAlignLeft | kMenuAlignTop, &queue_));
  first = host.PopupFor(model);
  // Initialising the same model again while its popup is visible makes the host build a new popup
  // at the new point and retire the old one.
  ASSERT_TRUE(model.Init(kMenu, {10, 10}, owner_, kMenuAlignLeft | kMenuAlignTop, &queue_));
  const QPointer<QMenu> second = host.PopupFor(model);
  ASSERT_TRUE(second && second != first);
  EXPECT_TRUE(second->isVisible());
  Settle();
  EXPECT_FALSE(first);

  // Dismissed, and the model gone before Qt's queued look at it: nothing
  // touches the model afterwards.
  QPointer<QMenu> vanished;
  {
    CMenuWnd shortLived;
    ASSERT_TRUE(shortLived.Init(kMenu, {0, 0}, owner_, kMenuAlignLeft | kMenuAlignTop, &queue_));
    vanished = host.PopupFor(shortLived);
    vanished->hide();
  }
  Settle();
  EXPECT_FALSE(vanished);
  queue_.ProcessPending();
  EXPECT_TRUE(chosen_.empty());
}

}  // namespace
}  // namespace dui
