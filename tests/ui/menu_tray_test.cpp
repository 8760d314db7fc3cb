/*
 * Drives menus and tray icons through a message queue and a window created on it; the fixture's
 * window callback collects each menu command block and tray notification the queue delivers, so
 * tests handle pending messages before they check. Menus are built from an XML layout, opened at a
 * point with alignment flags, and clicked by item name, and a click closes them. Tray icons report
 * mouse actions only while created. A RecordingBackend, installed as both the menu and tray
 * backend for its lifetime, logs each open, close, show and removal to check that each is reported
 * once.
 */
#include <gtest/gtest.h>

#include "platform/debug_output.h"
#include "support/ui_driver.h"
#include "ui/menu.h"
#include "ui/tray_icon.h"

namespace dui {
namespace {

using halvorn::LParam;
using halvorn::WParam;

constexpr const char* kTrayMenu = R"(<Menu>
  <MenuElement name="setwnd_menu" textid="menu_settings" userdata="s"/>
  <MenuElement name="about_menu" text="About" checked="true"/>
  <MenuElement name="hidden" text="Hidden" visible="false"/>
  <MenuElement name="off" text="Off" enabled="false"/>
  <MenuElement name="exit" text="Exit"/>
</Menu>)";

class MenuAndTray : public ::testing::Test {
 protected:
  void SetUp() override {
    // The click's command block arrives as the WParam; the callback copies the MenuCmd before
    // DeleteCmd frees it.
    owner_ = queue_.CreateWindow([this](halvorn::MessageId m, WParam w, LParam l) {
      if (m == kWmMenuClick) {
        chosen_.push_back(*reinterpret_cast<MenuCmd*>(w));
        CMenuWnd::DeleteCmd(w);
      } else if (m == kUwmTrayNotify) {
        trayMessages_.push_back(l);
      }
      return LParam{0};
    });
  }
  halvorn::MessageQueue queue_;
  halvorn::WindowHandle owner_ = 0;
  std::vector<MenuCmd> chosen_;
  std::vector<LParam> trayMessages_;
};

TEST_F(MenuAndTray, ChosenItemReachesTheOwnerWithItsCommandBlock) {
  CMenuWnd menu;
  ASSERT_TRUE(menu.Init(kTrayMenu, {500, 400}, owner_, kMenuAlignRight | kMenuAlignBottom, &queue_));
  // Four visible rows of 28 px, growing up and to the left of the point.
  EXPECT_EQ(menu.GetRect(), (CDuiRect{340, 288, 500, 400}));
  // Hidden, disabled and unknown items refuse the click and keep the menu open, so the click below
  // still lands.
  EXPECT_FALSE(menu.ChooseItem("hidden"));
  EXPECT_FALSE(menu.ChooseItem("off"));
  EXPECT_FALSE(menu.ChooseItem("nonsense"));
  ASSERT_TRUE(test::UiDriver::ChooseMenuItem(menu, "about_menu"));
  EXPECT_FALSE(menu.IsOpen());
  EXPECT_FALSE(menu.ChooseItem("exit"));  // a closed menu takes no more clicks
  // Commands travel through the queue, so chosen_ stays empty until pending messages are handled.
  queue_.ProcessPending();
  ASSERT_EQ(chosen_.size(), 1u);
  EXPECT_EQ(chosen_[0].name, "about_menu");
  EXPECT_EQ(chosen_[0].text, "About");
  EXPECT_TRUE(chosen_[0].checked);

  // A menu closed by a click can be initialised again on the same object.
  ASSERT_TRUE(menu.Init(kTrayMenu, {0, 0}, owner_, kMenuAlignLeft | kMenuAlignTop, &queue_));
  ASSERT_TRUE(menu.ChooseItem("setwnd_menu"));
  queue_.ProcessPending();
  EXPECT_EQ(chosen_[1].userData, "s");
  EXPECT_EQ(chosen_[1].text, "menu_settings");  // no language loaded: the id itself
}

TEST_F(MenuAndTray, BrokenMenuLayoutsFailWithADebugLine) {
  halvorn::DebugCapture capture;
  CMenuWnd menu;
  for (const char* layout : {"<Menu><MenuElement name=", "<NotAMenu/>", "no_such_menu.xml"}) {
    SCOPED_TRACE(layout);
    EXPECT_FALSE(menu.Init(layout, {}, owner_, kMenuAlignLeft, &queue_));
    EXPECT_FALSE(menu.IsOpen());
  }
  // The three failures, a truncated layout, a wrong root and a missing file, are expected to write
  // three debug lines in all.
  EXPECT_EQ(capture.Lines().size(), 3u);
}

TEST_F(MenuAndTray, TrayReportsMouseActionsToItsOwner) {
  CTrayIcon tray;
  // Before CreateTrayIcon, mouse actions are refused and nothing is posted.
  EXPECT_FALSE(tray.OnMouse(kWmLButtonUp));  // not created yet
  ASSERT_TRUE(tray.CreateTrayIcon(owner_, "logo.ico", "Halvorn", &queue_));
  EXPECT_TRUE(tray.OnMouse(kWmLButtonUp));
  EXPECT_TRUE(tray.OnMouse(kWmRButtonUp));
  queue_.ProcessPending();
  EXPECT_EQ(trayMessages_, (std::vector<LParam>{kWmLButtonUp, kWmRButtonUp}));
  tray.DeleteTrayIcon();
  EXPECT_FALSE(tray.IsVisible());
  EXPECT_FALSE(tray.OnMouse(kWmLButtonUp));
  // A handle the queue never created is refused as owner.
  EXPECT_FALSE(tray.CreateTrayIcon(owner_ + 99, "logo.ico", "", &queue_));
}

// Whatever shows menus and tray icons learns of each opening and closing once.
class RecordingBackend : public IMenuBackend, public ITrayBackend {
 public:
  // The constructor installs this one object as both backends, and the destructor sets both to
  // null, so the recording lasts only as long as this local.
  RecordingBackend() {
    CMenuWnd::SetBackend(this);
    CTrayIcon::SetBackend(this);
  }
  ~RecordingBackend() override {
    CMenuWnd::SetBackend(nullptr);
    CTrayIcon::SetBackend(nullptr);
  }
  void OnMenuOpened(CMenuWnd&) override { events.push_back("menu opened"); }
  void OnMenuClosed(CMenuWnd&) override { events.push_back("menu closed"); }
  void OnTrayIconShown(CTrayIcon& tray) override { events.push_back("icon shown: " + tray.GetTooltipText()); }
  void OnTrayIconGone(CTrayIcon&) override { events.push_back("icon gone"); }
  std::vector<std::string> events;
};

TEST_F(MenuAndTray, TheBackendLearnsOfEachMenuOpenedAndClosed) {
  RecordingBackend backend;
  {
    CMenuWnd menu;
    EXPECT_FALSE(menu.Init("<NotAMenu/>", {}, owner_, kMenuAlignLeft, &queue_));
    ASSERT_TRUE(menu.Init(kTrayMenu, {}, owner_, kMenuAlignLeft, &queue_));
    ASSERT_TRUE(menu.Init(kTrayMenu, {}, owner_, kMenuAlignLeft, &queue_));  // opened again where it was
    ASSERT_TRUE(menu.ChooseItem("exit"));
    menu.DestroyMenu();  // closed already
    ASSERT_TRUE(menu.Init(kTrayMenu, {}, owner_, kMenuAlignLeft, &queue_));
  }  // gone while open
  // Trace: the failed Init reports nothing; reopening an open menu reports a close then an open;
  // ChooseItem closes the menu, so DestroyMenu adds nothing; destroying the still open menu
  // reports the last close.
  EXPECT_EQ(backend.events, (std::vector<std::string>{"menu opened", "menu closed", "menu opened", "menu closed",
                                                      "menu opened", "menu closed"}));
  // Handles the click ChooseItem posted, so the fixture's callback frees its command block.
  queue_.ProcessPending();
}

TEST_F(MenuAndTray, TheBackendLearnsOfEachTrayIconShownAndGone) {
  RecordingBackend backend;
  {
    CTrayIcon tray;
    tray.SetTooltipText("before");  // not created: nothing to show
    EXPECT_FALSE(tray.CreateTrayIcon(owner_ + 99, "logo.ico", "no owner", &queue_));
    ASSERT_TRUE(tray.CreateTrayIcon(owner_, "logo.ico", "Halvorn", &queue_));
    tray.SetTooltipText("Halvorn, 2 devices");
    tray.DeleteTrayIcon();
    tray.DeleteTrayIcon();
    ASSERT_TRUE(tray.CreateTrayIcon(owner_, "logo.ico", "again", &queue_));
  }  // gone while shown
  // Trace: the tooltip set before creation and the refused creation report nothing; a tooltip
  // change while shown reports another "shown" with the new text; only the first DeleteTrayIcon
  // reports "gone"; destruction while shown reports the last one.
  EXPECT_EQ(backend.events, (std::vector<std::string>{"icon shown: Halvorn", "icon shown: Halvorn, 2 devices",
                                                      "icon gone", "icon shown: again", "icon gone"}));
}

}  // namespace
}  // namespace dui
