/*
 * Finds the strip of the screen that the available area leaves out, and pushes the menu's point
 * off it. The intersection of the available area with the screen yields four strips along the
 * edges. The strip that holds the cursor, else the largest nonempty one, is taken as the panel.
 */
#include "app/tray_menu_placement.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "ui/menu.h"

namespace halvorn::app {
namespace {

enum class Edge { kTop, kLeft, kBottom, kRight };

struct Strip {
  Edge edge;
  dui::CDuiRect rect;
  // Width times height in 64 bits, so the area of a large screen does not overflow int.
  int64_t Area() const { return rect.IsEmpty() ? 0 : int64_t{rect.GetWidth()} * rect.GetHeight(); }
};

}  // namespace

TrayMenuPlacement PlaceTrayMenu(const dui::CDuiRect& screen, const dui::CDuiRect& available, dui::CDuiPoint cursor) {
  TrayMenuPlacement placement{cursor, dui::kMenuAlignLeft | dui::kMenuAlignTop};
  // Only the part of the available area on this screen says where a panel is.
  const dui::CDuiRect inside{std::max(available.left, screen.left), std::max(available.top, screen.top),
                             std::min(available.right, screen.right), std::min(available.bottom, screen.bottom)};
  if (screen.IsEmpty() || inside.IsEmpty()) return placement;

  // Bottom comes first, so in a corner where strips overlap the bottom one wins.
  const std::array<Strip, 4> strips{{
      {Edge::kBottom, {screen.left, inside.bottom, screen.right, screen.bottom}},
      {Edge::kTop, {screen.left, screen.top, screen.right, inside.top}},
      {Edge::kLeft, {screen.left, screen.top, inside.left, screen.bottom}},
      {Edge::kRight, {inside.right, screen.top, screen.right, screen.bottom}},
  }};
  const Strip* panel = nullptr;
  for (const Strip& strip : strips) {
    if (strip.Area() > 0 && strip.rect.Contains(cursor)) {
      panel = &strip;
      break;
    }
  }
  if (!panel) {
    const Strip& largest = *std::max_element(strips.begin(), strips.end(),
                                             [](const Strip& a, const Strip& b) { return a.Area() < b.Area(); });
    if (largest.Area() > 0) panel = &largest;
  }
  if (!panel) return placement;

  const dui::CDuiRect& bar = panel->rect;
  switch (panel->edge) {
    case Edge::kTop:
      placement.point.y = bar.bottom + 1;
      placement.alignment = dui::kMenuAlignTop | dui::kMenuAlignRight;
      break;
    case Edge::kLeft:
      placement.point.x = bar.right + 1;
      placement.alignment = dui::kMenuAlignLeft | dui::kMenuAlignBottom;
      break;
    case Edge::kBottom:
      // Example: screen 0,0,1920,1080 and available 0,0,1920,1040 give a bottom strip from y 1040;
      // a click at (1800,1060) opens the menu at (1800,1020).
      placement.point.y = bar.top - 20;
      placement.alignment = dui::kMenuAlignRight | dui::kMenuAlignBottom;
      break;
    case Edge::kRight:
      placement.point.x = bar.left - 1;
      placement.alignment = dui::kMenuAlignRight | dui::kMenuAlignBottom;
      break;
  }
  return placement;
}

}  // namespace halvorn::app
