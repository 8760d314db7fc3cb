#include "app/tray_menu_placement.h"

#include <gtest/gtest.h>

#include "ui/menu.h"

namespace halvorn::app {
namespace {

using dui::CDuiPoint;
using dui::CDuiRect;

constexpr int kDefault = dui::kMenuAlignLeft | dui::kMenuAlignTop;
constexpr int kTopRight = dui::kMenuAlignTop | dui::kMenuAlignRight;
constexpr int kLeftBottom = dui::kMenuAlignLeft | dui::kMenuAlignBottom;
constexpr int kRightBottom = dui::kMenuAlignRight | dui::kMenuAlignBottom;

TEST(TrayMenuPlacement, PushedOffThePanelAtEachEdge) {
  struct Case {
    const char* label;
    CDuiRect screen;
    CDuiRect available;
    CDuiPoint cursor;
    TrayMenuPlacement expected;
  };
  const CDuiRect fullHd{0, 0, 1920, 1080};
  const Case cases[] = {
      {"bottom panel", fullHd, {0, 0, 1920, 1040}, {1800, 1060}, {{1800, 1020}, kRightBottom}},
      {"top panel", fullHd, {0, 32, 1920, 1080}, {1800, 10}, {{1800, 33}, kTopRight}},
      {"left panel", fullHd, {64, 0, 1920, 1080}, {30, 900}, {{65, 900}, kLeftBottom}},
      {"right panel", fullHd, {0, 0, 1856, 1080}, {1890, 900}, {{1855, 900}, kRightBottom}},
      {"no panel", fullHd, fullHd, {700, 500}, {{700, 500}, kDefault}},
      // A second screen to the right of the first: its own coordinates.
      {"bottom panel, second screen", {1920, 0, 3840, 1080}, {1920, 0, 3840, 1040}, {3700, 1060},
       {{3700, 1020}, kRightBottom}},
      {"top panel, screen below another", {0, 1080, 1920, 2160}, {0, 1112, 1920, 2160}, {100, 1090},
       {{100, 1113}, kTopRight}},
      // The cursor is off the panel (a menu opened from the keyboard): the panel is still found.
      {"bottom panel, cursor elsewhere", fullHd, {0, 0, 1920, 1040}, {400, 300}, {{400, 1020}, kRightBottom}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const TrayMenuPlacement placed = PlaceTrayMenu(c.screen, c.available, c.cursor);
    EXPECT_EQ(placed.point, c.expected.point);
    EXPECT_EQ(placed.alignment, c.expected.alignment);
  }
}

TEST(TrayMenuPlacement, WithTwoPanelsTheOneClickedWins) {
  // A thin bar along the top and a dock along the left, larger in area.
  const CDuiRect screen{0, 0, 1920, 1080};
  const CDuiRect available{72, 27, 1920, 1080};
  EXPECT_EQ(PlaceTrayMenu(screen, available, {1850, 12}), (TrayMenuPlacement{{1850, 28}, kTopRight}));
  EXPECT_EQ(PlaceTrayMenu(screen, available, {36, 600}), (TrayMenuPlacement{{73, 600}, kLeftBottom}));
  // Off both: the larger strip is the panel.
  EXPECT_EQ(PlaceTrayMenu(screen, available, {900, 600}), (TrayMenuPlacement{{73, 600}, kLeftBottom}));
}

TEST(TrayMenuPlacement, ANonsenseAvailableAreaMeansNoPanel) {
  const CDuiRect screen{0, 0, 1920, 1080};
  const CDuiPoint cursor{1800, 1060};
  const TrayMenuPlacement atCursor{cursor, kDefault};
  EXPECT_EQ(PlaceTrayMenu(screen, {}, cursor), atCursor);                           // empty
  EXPECT_EQ(PlaceTrayMenu(screen, {0, 500, 1920, 400}, cursor), atCursor);          // upside down
  EXPECT_EQ(PlaceTrayMenu(screen, {1920, 0, 3840, 1080}, cursor), atCursor);        // another screen's
  EXPECT_EQ(PlaceTrayMenu(screen, {-10, -10, 2000, 1100}, cursor), atCursor);       // larger than the screen
  EXPECT_EQ(PlaceTrayMenu({}, {0, 0, 1920, 1040}, cursor), atCursor);               // no screen
  // Spilling past one side still shows the panel on the other.
  EXPECT_EQ(PlaceTrayMenu(screen, {-10, -10, 2000, 1040}, cursor), (TrayMenuPlacement{{1800, 1020}, kRightBottom}));
}

}  // namespace
}  // namespace halvorn::app
