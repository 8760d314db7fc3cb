/*
 * Loads a menu layout into a tree of MenuItem values, places the menu on screen and reports the
 * chosen item to the owner window as a posted message. Init parses XML text or a resolved resource
 * path, reads MenuElement nodes recursively under a depth limit, and sets rect_ from the point,
 * the alignment and the visible top-level items before marking the menu open and telling the
 * backend. ChooseItem searches the whole tree, posts a heap-allocated MenuCmd and closes the menu.
 * One static backend pointer is shared by every CMenuWnd.
 */
#include "ui/menu.h"

#include <pugixml.hpp>
#include <utility>

#include "platform/debug_output.h"
#include "ui/resource_manager.h"

namespace dui {
namespace {

constexpr int kMenuWidth = 160;
constexpr int kMenuRowHeight = 28;
constexpr size_t kMaxMenuDepth = 8;

// Reads the MenuElement children of parent into items, recursing into each for its submenu; an
// element nine levels below <Menu> makes its own call arrive with depth 9 and the whole read
// fails, so eight levels of nesting are allowed.
bool ReadItems(const pugi::xml_node& parent, std::vector<MenuItem>& items, size_t depth) {
  if (depth > kMaxMenuDepth) return false;
  for (const pugi::xml_node& node : parent.children("MenuElement")) {
    MenuItem item;
    item.name = node.attribute("name").as_string();
    item.text = node.attribute("text").as_string();
    item.textId = node.attribute("textid").as_string();
    item.userData = node.attribute("userdata").as_string();
    item.checked = node.attribute("checked").as_bool(false);
    item.enabled = node.attribute("enabled").as_bool(true);
    item.visible = node.attribute("visible").as_bool(true);
    // An item is appended only after its children were read, and Init keeps its own vector until
    // success, so a failed read leaves the menu's items untouched.
    if (!ReadItems(node, item.children, depth + 1)) return false;
    items.push_back(std::move(item));
  }
  return true;
}

// Depth-first: an item is checked before its submenu, and an earlier sibling's whole subtree
// before later siblings, so with duplicate names the first in that order wins.
const MenuItem* Find(const std::vector<MenuItem>& items, std::string_view name) {
  for (const MenuItem& item : items) {
    if (item.name == name) return &item;
    if (const MenuItem* found = Find(item.children, name)) return found;
  }
  return nullptr;
}

// A function-local static, so every menu sees the same backend; null until SetBackend is called.
IMenuBackend*& Backend() {
  static IMenuBackend* backend = nullptr;
  return backend;
}

}  // namespace

void CMenuWnd::SetBackend(IMenuBackend* backend) { Backend() = backend; }

IMenuBackend* CMenuWnd::GetBackend() { return Backend(); }

std::string MenuItem::ShownText() const {
  if (textId.empty()) return text;
  // Falls back to the id itself when the resource manager has no text for it.
  return CResourceManager::GetInstance().GetText(textId).value_or(textId);
}

bool CMenuWnd::Init(std::string_view layout, CDuiPoint point, halvorn::WindowHandle owner,
                    int alignment, halvorn::MessageQueue* queue) {
  // Reopening an open menu first reports it closed to the backend, and a failed Init leaves the
  // menu closed with no items.
  DestroyMenu();
  pugi::xml_document document;
  pugi::xml_parse_result parsed;
  if (!layout.empty() && layout.front() == '<') {
    parsed = document.load_buffer(layout.data(), layout.size());
  } else {
    const auto path = CResourceManager::GetInstance().ResolvePath(layout);
    if (!path) {
      halvorn::DebugPrintf("menu %.*s: no such layout", static_cast<int>(layout.size()), layout.data());
      return false;
    }
    parsed = document.load_file(path->c_str());
  }
  std::vector<MenuItem> items;
  const pugi::xml_node root = document.child("Menu");
  if (!parsed || !root || !ReadItems(root, items, 0)) {
    halvorn::DebugPrintf("menu %.*s: not a menu layout (%s)", static_cast<int>(layout.size()),
                         layout.data(), parsed ? "no <Menu> or nested too deep" : parsed.description());
    return false;
  }
  items_ = std::move(items);
  owner_ = owner;
  queue_ = queue ? queue : &halvorn::MessageQueue::Main();

  int rows = 0;
  // Only visible top-level items give rows; submenu items add no height. Three items with one
  // hidden give 2 * 28 = 56 pixels.
  for (const MenuItem& item : items_) rows += item.visible ? 1 : 0;
  const int width = kMenuWidth;
  const int height = rows * kMenuRowHeight;
  // The alignment says which side of the point the menu grows from.
  const int left = (alignment & kMenuAlignRight) ? point.x - width : point.x;
  // Only the right and bottom flags move the rect. At point (300, 200) with 56 pixels of height,
  // right|bottom gives {140, 144, 300, 200}; the default gives {300, 200, 460, 256}.
  const int top = (alignment & kMenuAlignBottom) ? point.y - height : point.y;
  rect_ = {left, top, left + width, top + height};
  open_ = true;
  if (IMenuBackend* backend = Backend()) backend->OnMenuOpened(*this);
  return true;
}

void CMenuWnd::DestroyMenu() {
  items_.clear();
  // The backend hears of a close only on the open-to-closed change, so a second DestroyMenu or the
  // destructor after ChooseItem sends nothing more.
  if (!std::exchange(open_, false)) return;
  if (IMenuBackend* backend = Backend()) backend->OnMenuClosed(*this);
}

const MenuItem* CMenuWnd::FindItem(std::string_view name) const { return Find(items_, name); }

bool CMenuWnd::ChooseItem(std::string_view name) {
  const MenuItem* item = open_ ? FindItem(name) : nullptr;
  if (!item || !item->visible || !item->enabled) return false;
  // item points into items_, so everything is copied into the command before DestroyMenu clears
  // the items; the receiver owns it and frees it with DeleteCmd.
  auto* cmd = new MenuCmd{item->name, item->userData, item->ShownText(), item->checked};
  if (!queue_->Post(owner_, kWmMenuClick, reinterpret_cast<halvorn::WParam>(cmd))) {
    delete cmd;  // the owner is gone: nobody would free it
    return false;
  }
  DestroyMenu();
  return true;
}

}  // namespace dui
