// The program's own tray menu layout, read from its skin in each shipped
// language and opened where the tray menu opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tray_menu_placement.h"
#include "platform/message_queue.h"
#include "ui/menu.h"
#include "ui/resource_manager.h"

namespace halvorn::app {
namespace {

// Loads the skin from SKIN_DIR into the shared resource manager, and gives the menus an owner
// window on a private queue that records every menu click.
class TrayMenuLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    dui::CResourceManager& resources = dui::CResourceManager::GetInstance();
    resources.SetResourcePath(SKIN_DIR);
    ASSERT_TRUE(resources.LoadResource());
    // The window handler copies the MenuCmd that w points to before DeleteCmd frees it, so chosen_
    // keeps plain values; reversing the two would read freed memory.
    owner_ = queue_.CreateWindow([this](MessageId m, WParam w, LParam) {
      if (m == dui::kWmMenuClick) {
        chosen_.push_back(*reinterpret_cast<dui::MenuCmd*>(w));
        dui::CMenuWnd::DeleteCmd(w);
      }
      return LParam{0};
    });
  }
  void TearDown() override {
    // The resource manager is a singleton, so its language and path are reset here; otherwise the
    // next test would inherit them.
    dui::CResourceManager& resources = dui::CResourceManager::GetInstance();
    resources.SetLanguage({});
    resources.SetResourcePath({});
  }

  MessageQueue queue_;
  // Stays 0 until SetUp has created the window.
  WindowHandle owner_ = 0;
  std::vector<dui::MenuCmd> chosen_;
};

TEST_F(TrayMenuLayout, ThreeItemsWithTheirTextsInEachLanguage) {
  struct Case {
    const char* language;
    std::vector<std::string> texts;
  };
  // Each case pairs a language file with the three texts expected, in menu order.
  for (const Case& c : {Case{"lang/en.xml", {"About", "Settings", "Exit"}},
                        Case{"lang/zh_CN.xml", {"关于", "设置", "退出"}}}) {
    SCOPED_TRACE(c.language);
    dui::CResourceManager::GetInstance().SetLanguage(c.language);
    ASSERT_TRUE(dui::CResourceManager::GetInstance().LoadLanguage());
    dui::CMenuWnd menu;
    // The point and alignment are arbitrary here, because only the items are checked.
    ASSERT_TRUE(menu.Init("menu.xml", {100, 100}, owner_, dui::kMenuAlignLeft | dui::kMenuAlignTop, &queue_));
    std::vector<std::string> names, texts;
    for (const dui::MenuItem& item : menu.GetItems()) {
      // Every item must be visible, enabled and have no submenu.
      EXPECT_TRUE(item.visible && item.enabled && item.children.empty()) << item.name;
      names.push_back(item.name);
      texts.push_back(item.ShownText());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"about_menu", "setwnd_menu", "exit"}));
    EXPECT_EQ(texts, c.texts);
  }
}

TEST_F(TrayMenuLayout, OpensAboveABottomPanelAndReportsTheChoice) {
  dui::CResourceManager::GetInstance().SetLanguage("lang/en.xml");
  ASSERT_TRUE(dui::CResourceManager::GetInstance().LoadLanguage());
  // 1920 x 1080 with a 40-pixel panel along the bottom, clicked on its tray.
  const TrayMenuPlacement placed = PlaceTrayMenu({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, {1800, 1060});
  dui::CMenuWnd menu;
  ASSERT_TRUE(menu.Init("menu.xml", placed.point, owner_, placed.alignment, &queue_));
  // Its bottom-right corner is 20 pixels above the panel, at the cursor's x.
  EXPECT_EQ(menu.GetRect().bottom, 1040 - 20);
  EXPECT_EQ(menu.GetRect().right, 1800);
  EXPECT_GT(menu.GetRect().GetHeight(), 0);

  ASSERT_TRUE(menu.ChooseItem("exit"));
  // The click reaches the owner's handler only when the queue runs, so chosen_ is empty until this
  // call.
  queue_.ProcessPending();
  ASSERT_EQ(chosen_.size(), 1u);
  EXPECT_EQ(chosen_[0].name, "exit");
  // The text is the English one because lang/en.xml was loaded.
  EXPECT_EQ(chosen_[0].text, "Exit");
}

}  // namespace
}  // namespace halvorn::app
