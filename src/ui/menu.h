// Popup menus as a model: built from a menu layout, placed at a point with
// an alignment, and reporting the chosen item to the owner window as the
// menu-click message whose wParam is a MenuCmd the receiver frees with
// CMenuWnd::DeleteCmd.
//
// Menu layout: <Menu> with <MenuElement name="..." text="..." | textid="..."
// userdata="..." checked="true|false" enabled="..." visible="..."/> items;
// an item may hold nested MenuElements (a submenu).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_queue.h"
#include "ui/ui_types.h"

namespace dui {

inline constexpr halvorn::MessageId kWmMenuClick = 0x0479;
// The notification type under which a window routes its menus' items by
// name (no control sends it: the owner makes it from kWmMenuClick).
inline constexpr const char* kNotifyMenuClick = "menuclick";

// Alignment flags of the menu relative to its point.
enum MenuAlignment : int {
  kMenuAlignLeft = 2,
  kMenuAlignTop = 4,
  kMenuAlignRight = 8,
  kMenuAlignBottom = 16,
};

struct MenuCmd {
  std::string name;
  std::string userData;
  std::string text;
  bool checked = false;
};

struct MenuItem {
  std::string name;
  std::string text;    // literal text, or empty when textId is used
  std::string textId;
  std::string userData;
  bool checked = false;
  bool enabled = true;
  bool visible = true;
  std::vector<MenuItem> children;

  std::string ShownText() const;  // the text id resolved, or the literal text
};

class CMenuWnd;

// What the backend that shows menus (Qt) learns about them; main thread.
class IMenuBackend {
 public:
  virtual ~IMenuBackend() = default;
  // The menu was opened (Init): show it.
  virtual void OnMenuOpened(CMenuWnd& menu) = 0;
  // The menu closed (an item chosen, dismissed, reopened, destroyed): forget it.
  virtual void OnMenuClosed(CMenuWnd& menu) = 0;
};

class CMenuWnd {
 public:
  CMenuWnd() = default;
  ~CMenuWnd() { DestroyMenu(); }
  CMenuWnd(const CMenuWnd&) = delete;
  CMenuWnd& operator=(const CMenuWnd&) = delete;

  // Null: menus stay models (tests of the core).
  static void SetBackend(IMenuBackend* backend);
  static IMenuBackend* GetBackend();

  // Reads the layout (a resource name or a path in the skin folder, or XML
  // text starting with '<') and places the menu. False, with a debug line,
  // when the layout cannot be read.
  bool Init(std::string_view layout, CDuiPoint point, halvorn::WindowHandle owner,
            int alignment = kMenuAlignLeft | kMenuAlignTop, halvorn::MessageQueue* queue = nullptr);
  void DestroyMenu();
  bool IsOpen() const { return open_; }

  const std::vector<MenuItem>& GetItems() const { return items_; }
  const MenuItem* FindItem(std::string_view name) const;
  // Where the menu lies on the screen: a 28-pixel row per visible item.
  CDuiRect GetRect() const { return rect_; }

  // The user picks an item: the owner gets kWmMenuClick (posted) and the
  // menu closes. False for an unknown, hidden or disabled item.
  bool ChooseItem(std::string_view name);

  static void DeleteCmd(halvorn::WParam cmd) { delete reinterpret_cast<MenuCmd*>(cmd); }

 private:
  std::vector<MenuItem> items_;
  halvorn::WindowHandle owner_ = 0;
  halvorn::MessageQueue* queue_ = nullptr;
  CDuiRect rect_;
  bool open_ = false;
};

}  // namespace dui
