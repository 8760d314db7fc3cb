// Where the tray menu opens. A desktop's panel (the bar that holds the tray)
// sits along one screen edge; the part of the screen it covers is what the
// screen's available area leaves out. The menu opens at the cursor, pushed
// off the panel so that it never covers it.
#pragma once

#include "ui/ui_types.h"

namespace halvorn::app {

struct TrayMenuPlacement {
  dui::CDuiPoint point;
  int alignment = 0;  // dui::MenuAlignment flags: which corner of the menu sits on the point
  bool operator==(const TrayMenuPlacement&) const = default;
};

// The menu's point and alignment for a click at cursor on a screen whose
// available area is `available`:
//   no panel        cursor,                         left | top
//   top panel       y := panel's bottom + 1,        top | right
//   left panel      x := panel's right + 1,         left | bottom
//   bottom panel    y := panel's top - 20,          right | bottom
//   right panel     x := panel's left - 1,          right | bottom
// The panel is the strip left over that holds the cursor (the tray was just
// clicked), else the largest one. An available area that is empty or lies
// outside the screen counts as no panel.
TrayMenuPlacement PlaceTrayMenu(const dui::CDuiRect& screen, const dui::CDuiRect& available, dui::CDuiPoint cursor);

}  // namespace halvorn::app
