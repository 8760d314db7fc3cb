// The desktop program on a real X server with Qt's xcb platform, used as a
// person would: it starts beside a tray, a click on a selector entry changes
// the page, and the tray icon's menu ends it. What the offscreen platform of
// the other suites cannot show: the window as X maps it, input from the X
// server, the tray icon and its popup menu.
#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>

#include "platform/user_folders.h"
#include "profiles/file_helpers.h"
#include "profiles/product.h"
#include "support/child_process.h"
#include "support/private_bus.h"
#include "support/temp_dir.h"
#include "ui/menu.h"
#include "ui/window.h"
#include "x_server.h"

// Qt's geometry in failure messages.
void PrintTo(const QSize& size, std::ostream* out) { *out << size.width() << "x" << size.height(); }
void PrintTo(const QRect& rect, std::ostream* out) {
  *out << rect.width() << "x" << rect.height() << "+" << rect.x() << "+" << rect.y();
}

namespace halvorn::app {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::Slurp;
using test::WaitUntil;

// Generous: the sanitizer build starts slowly on a busy machine.
constexpr auto kStartLimit = 30s;
constexpr auto kShowLimit = 10s;
// Chosen from the tray menu, the program is gone within this.
constexpr auto kExitLimit = 10s;

// The window's size on any monitor, in the layout's units (96 DPI).
constexpr QSize kWindowSize(1000, 640);
// The selector strip's entries: below the 40-unit title bar, inside the
// strip's inset of 16 x 8, 168 units wide and 8 apart, each led by its
// 48-unit icon (the skin's main.xml and DeviceOption.xml).
constexpr QPoint kFirstIcon(16, 48);
constexpr int kEntryStep = 168 + 8;
constexpr int kIconSize = 48;
// A selected entry's icon is framed in the accent colour (STYLE.md); the
// strip behind the entries is plain.
constexpr QRgb kAccent = 0xE5483A;
constexpr QRgb kStripBackground = 0x161920;
// Pixels that tell: a frame or an icon has far more than this.
constexpr int kTellingPixels = 40;
// Icons in a tray are small; the program's other windows are not.
constexpr int kLargestTrayIcon = 64;

bool Near(QRgb pixel, QRgb colour, int tolerance) {
  return std::abs(qRed(pixel) - qRed(colour)) <= tolerance && std::abs(qGreen(pixel) - qGreen(colour)) <= tolerance &&
         std::abs(qBlue(pixel) - qBlue(colour)) <= tolerance;
}

int CountPixels(const QImage& image, const QRect& rect, const std::function<bool(QRgb)>& matches) {
  int count = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) count += matches(image.pixel(x, y)) ? 1 : 0;
  }
  return count;
}

// The first two selector entries as the screen shows them.
struct Selector {
  std::array<bool, 2> shown{};
  std::array<bool, 2> selected{};
  // The one entry selected, or -1.
  int Selected() const { return selected[0] == selected[1] ? -1 : (selected[0] ? 0 : 1); }
  bool Ready() const { return shown[0] && shown[1] && Selected() >= 0; }
};

// The processes that still carry the environment entry: what a run of
// the program left behind.
std::vector<std::string> ProcessesWith(const std::string& entry) {
  std::vector<std::string> found;
  for (const auto& process : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = process.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::istringstream environment(Slurp(process.path() / "environ"));
    std::string variable;
    while (std::getline(environment, variable, '\0')) {
      if (variable == entry) found.push_back(pid);
    }
  }
  return found;
}

// Where the exit item is in the tray menu the program shows with
// --simulate: the skin's visible items, then the simulated devices' submenu.
struct MenuRow {
  int index = -1;
  int rows = 0;
};
MenuRow ExitRow() {
  dui::CMenuWnd layout;
  MenuRow row;
  if (!layout.Init(Slurp(std::filesystem::path(SKIN_DIR) / "menu.xml"), {}, 0)) return row;
  for (const dui::MenuItem& item : layout.GetItems()) {
    if (!item.visible) continue;
    if (item.name == "exit") row.index = row.rows;
    ++row.rows;
  }
  ++row.rows;
  return row;
}

class DesktopSmoke : public ::testing::TestWithParam<QSize> {
 protected:
  void SetUp() override {
    for (const char* folder : {"data", "config", "run"}) std::filesystem::create_directory(home_.Path() / folder);
    std::filesystem::permissions(home_.Path() / "run", std::filesystem::perms::owner_all);
    const QSize screen = GetParam();
    scale_ = dui::MonitorLayoutDpi({screen.width(), screen.height()}) / 96.0;
    name_ = std::to_string(screen.width()) + "x" + std::to_string(screen.height());
  }

  void TearDown() override {
    if (!HasFailure()) return;
    for (const char* file : {"program.out", "program.log"}) {
      const std::string text = Slurp(home_.Path() / file);
      std::cout << file << " ends:\n" << text.substr(text.size() > 3000 ? text.size() - 3000 : 0) << "\n";
    }
  }

  // The program's debug output (its stdout and stderr go to program.out).
  std::filesystem::path Log() const { return home_.Path() / "program.log"; }

  std::map<std::string, std::string> ProgramEnvironment(const test::XServer& x, const test::PrivateBus& bus) const {
    // libxkbcommon-x11 copies X's atom names, which are not terminated, with
    // strndup: strict string checks read past them, though strndup does not.
    const char* sanitizer = getenv("ASAN_OPTIONS");
    return {{"ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + ":strict_string_checks=0"},
            {"DISPLAY", x.Display()},
            {"QT_QPA_PLATFORM", "xcb"},
            {"XDG_DATA_HOME", (home_.Path() / "data").string()},
            {"XDG_CONFIG_HOME", (home_.Path() / "config").string()},
            {"XDG_RUNTIME_DIR", (home_.Path() / "run").string()},
            {"HALVORN_DEBUG", Log().string()},
            // The icon goes to the test's tray, not to the user's desktop,
            // and the user's desktop settings stay out.
            {"DBUS_SESSION_BUS_ADDRESS", bus.Address()},
            {"WAYLAND_DISPLAY", ""},
            {"QT_QPA_PLATFORMTHEME", ""},
            {"QT_SCALE_FACTOR", ""},
            {"QT_SCREEN_SCALE_FACTORS", ""},
            {"HALVORN_SIMULATE", ""},
            {"HALVORN_SIM_STATE", ""}};
  }

  // A point of the window given in the layout's units.
  QPoint Scaled(QPoint origin, QPoint layout) const {
    return origin + QPoint(qRound(layout.x() * scale_), qRound(layout.y() * scale_));
  }
  QRect IconRect(const QRect& window, int entry) const {
    const QPoint topLeft = Scaled(window.topLeft(), kFirstIcon + QPoint(entry * kEntryStep, 0));
    const int side = qRound(kIconSize * scale_);
    return QRect(topLeft, QSize(side, side));
  }
  Selector ReadSelector(const QImage& screen, const QRect& window) const {
    Selector selector;
    for (int entry = 0; entry < 2; ++entry) {
      const QRect icon = IconRect(window, entry);
      selector.shown[entry] =
          CountPixels(screen, icon, [](QRgb p) { return !Near(p, kStripBackground, 12); }) > kTellingPixels;
      selector.selected[entry] =
          CountPixels(screen, icon, [](QRgb p) { return Near(p, kAccent, 40); }) > kTellingPixels;
    }
    return selector;
  }

  // Keeps the part of the screen in the build tree for a person to look at.
  void Keep(const QImage& screen, const QRect& rect, const std::string& what) const {
    const std::filesystem::path file = std::filesystem::path(PICTURE_DIR) / ("desktop_" + name_ + "_" + what + ".png");
    EXPECT_TRUE(screen.copy(rect).save(QString::fromStdString(file.string()), "PNG")) << file;
  }

  test::TempDir home_;
  double scale_ = 1;
  std::string name_;
};

TEST_P(DesktopSmoke, StartsChangesPageByClickAndEndsFromTheTrayMenu) {
  test::XServer x(GetParam());
  if (!x.Running()) GTEST_SKIP() << x.Failure();

  // A desktop around the program: a session bus without a notifier host,
  // and a tray on the screen's edge for the icon (XEmbed, as panels offer it).
  const test::PrivateBus bus;
  ASSERT_FALSE(bus.Address().empty()) << "no dbus-daemon to run";
  const auto trayer = test::FindProgram("trayer");
  ASSERT_TRUE(trayer) << "no tray to run (the trayer package)";
  ChildProcess tray(*trayer,
                    {"--edge", "bottom", "--align", "right", "--widthtype", "request", "--heighttype", "pixel",
                     "--height", "32", "--transparent", "false"},
                    {{"DISPLAY", x.Display()}}, home_.Path() / "trayer.log");
  ASSERT_TRUE(WaitUntil([&] { return !x.FindWindows({"--onlyvisible", "--class", "trayer"}).empty(); }, kShowLimit))
      << "the tray did not start: " << Slurp(home_.Path() / "trayer.log");

  ChildProcess program(HALVORN_PATH, {"--simulate=keyboard,mouse"}, ProgramEnvironment(x, bus),
                       home_.Path() / "program.out");
  std::vector<std::string> found;
  ASSERT_TRUE(WaitUntil(
      [&] {
        found = x.FindWindows({"--onlyvisible", "--name", profiles::kProductTitle});
        return !found.empty();
      },
      kStartLimit))
      << Slurp(home_.Path() / "program.out");
  const std::string main = found.front();
  // Laid out for the monitor once the devices are known: 1.5 times the
  // layout's size on a large one.
  std::optional<QRect> window;
  WaitUntil(
      [&] {
        window = x.Geometry(main);
        return window && window->size() == kWindowSize * scale_;
      },
      kShowLimit);
  ASSERT_TRUE(window);
  ASSERT_EQ(window->size(), kWindowSize * scale_);
  EXPECT_TRUE(QRect(QPoint(0, 0), GetParam()).contains(*window)) << "the window reaches off the screen";

  // Both devices in the selector, one of them chosen.
  QImage before;
  Selector selector;
  ASSERT_TRUE(WaitUntil(
      [&] {
        before = x.Screen();
        return !before.isNull() && (selector = ReadSelector(before, *window)).Ready();
      },
      kStartLimit))
      << "selector entries shown " << selector.shown[0] << selector.shown[1] << ", selected " << selector.selected[0]
      << selector.selected[1];
  Keep(before, *window, "first_page");

  // A click on the other entry's icon chooses it: its frame on the screen,
  // the selection's notification in the program.
  const int other = 1 - selector.Selected();
  const size_t logBefore = Slurp(Log()).size();
  ASSERT_TRUE(x.Click(IconRect(*window, other).center(), 1));
  QImage after;
  ASSERT_TRUE(WaitUntil(
      [&] {
        after = x.Screen();
        return !after.isNull() && ReadSelector(after, *window).Selected() == other;
      },
      kShowLimit))
      << "entry " << other << " was clicked but not chosen";
  const std::string since = Slurp(Log()).substr(logBefore);
  EXPECT_NE(since.find("selectchanged\ndevice_select\n"), std::string::npos) << since.substr(0, 2000);
  Keep(after, *window, "clicked_page");

  // The tray icon: the program's one small window, inside the tray.
  std::optional<QRect> icon;
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (const std::string& shown : x.FindWindows({"--onlyvisible", "--class", "halvorn"})) {
          const auto rect = shown == main ? std::nullopt : x.Geometry(shown);
          if (rect && rect->width() <= kLargestTrayIcon && rect->height() <= kLargestTrayIcon) icon = rect;
        }
        return icon.has_value();
      },
      kShowLimit))
      << "no tray icon of the program in the tray";

  // Its menu, on a right click: the program's other new window.
  ASSERT_TRUE(x.Click(icon->center(), 3));
  std::optional<QRect> menu;
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (const std::string& shown : x.FindWindows({"--onlyvisible", "--class", "halvorn"})) {
          const auto rect = shown == main ? std::nullopt : x.Geometry(shown);
          if (rect && *rect != *icon) menu = rect;
        }
        return menu.has_value();
      },
      kShowLimit))
      << "no menu on a right click of the tray icon";
  const QImage withMenu = x.Screen();
  ASSERT_FALSE(withMenu.isNull());
  EXPECT_TRUE(QRect(QPoint(0, 0), GetParam()).contains(*menu)) << "the menu reaches off the screen";
  // The menu beside the icon it belongs to.
  Keep(withMenu, menu->united(*icon).adjusted(-16, -16, 16, 16) & withMenu.rect(), "tray_menu");

  const MenuRow exit = ExitRow();
  ASSERT_GE(exit.index, 0) << "no exit item in the skin's menu.xml";
  const int rowMiddle = menu->top() + menu->height() * (2 * exit.index + 1) / (2 * exit.rows);
  ASSERT_TRUE(x.Click({menu->center().x(), rowMiddle}, 1));
  EXPECT_EQ(program.Wait(kExitLimit), 0) << "the program did not end from its tray menu";
  EXPECT_EQ(ProcessesWith("XDG_RUNTIME_DIR=" + (home_.Path() / "run").string()), std::vector<std::string>{});
  EXPECT_FALSE(std::filesystem::exists(home_.Path() / "run" / SafeFileName(profiles::kProductTitle) / "instance.sock"));
}

INSTANTIATE_TEST_SUITE_P(Screens, DesktopSmoke, ::testing::Values(QSize(1920, 1080), QSize(1366, 768)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                           return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

}  // namespace
}  // namespace halvorn::app
