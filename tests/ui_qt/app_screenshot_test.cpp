// The desktop program's screenshot flags: how they are read, and the real
// program rendering its main window on the offscreen platform.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "app/screenshot_options.h"
#include "support/temp_dir.h"

namespace halvorn::app {
namespace {

std::optional<ScreenshotOptions> Parse(std::vector<const char*> args, std::string* error) {
  args.insert(args.begin(), "halvorn");
  return ParseScreenshotOptions(static_cast<int>(args.size()), args.data(), error);
}

TEST(ScreenshotOptions, ReadsFileAndDelay) {
  struct Case {
    std::vector<const char*> args;
    std::optional<std::string> file;
    int afterMs;
  };
  const Case cases[] = {
      {{}, std::nullopt, kDefaultScreenshotDelayMs},
      {{"--simulate=keyboard"}, std::nullopt, kDefaultScreenshotDelayMs},
      {{"--screenshot=out/main.png"}, "out/main.png", kDefaultScreenshotDelayMs},
      {{"--screenshot-after=250", "--simulate=mouse", "--screenshot=a.png"}, "a.png", 250},
      {{"--screenshot=a.png", "--screenshot=b.png"}, "b.png", kDefaultScreenshotDelayMs},  // the last one wins, as with any flag
  };
  for (const Case& c : cases) {
    std::string error;
    const auto options = Parse(c.args, &error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->file.has_value(), c.file.has_value());
    if (c.file) {
      EXPECT_EQ(options->file->string(), *c.file);
    }
    EXPECT_EQ(options->afterMs, c.afterMs);
  }
}

TEST(ScreenshotOptions, AllWindowsGoToAFolderUnderPlainNames) {
  std::string error;
  const auto options = Parse({"--screenshot-all=shots", "--screenshot-after=5"}, &error);
  ASSERT_TRUE(options) << error;
  EXPECT_FALSE(options->file);
  EXPECT_EQ(options->allFolder->string(), "shots");
  EXPECT_TRUE(options->Wanted());
  EXPECT_EQ(ScreenshotFileName(0, "Halvorn X905-RGB   MECHANICAL"), "window-0-Halvorn_X905-RGB___MECHANICAL.png");
  EXPECT_EQ(ScreenshotFileName(3, "../../etc/passwd"), "window-3-______etc_passwd.png");
}

TEST(ScreenshotOptions, ClicksAreTakenInOrder) {
  std::string error;
  const auto options =
      Parse({"--screenshot=a.png", "--screenshot-click=key_Op_tab,key_1", "--screenshot-click=x"}, &error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->clicks, (std::vector<std::string>{"key_Op_tab", "key_1", "x"}));
}

TEST(ScreenshotOptions, AScreenshotStartsFromACopyOfTheDataFolderGiven) {
  test::TempDir prepared;
  std::filesystem::create_directories(prepared.Path() / "keyboard");
  { std::ofstream(prepared.Path() / "keyboard" / "macro.config") << "{}"; }
  std::string error;
  const std::string data = "--screenshot-data=" + prepared.Path().string();
  const auto options = Parse({"--screenshot=a.png", data.c_str()}, &error);
  ASSERT_TRUE(options) << error;
  ASSERT_EQ(options->dataFolder, prepared.Path());
  // The scratch home points both folders elsewhere while it lives.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved;
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
    const char* value = getenv(name);
    saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  {
    ScratchHome scratch(options->dataFolder);
    ASSERT_TRUE(scratch.Ready());
    const std::filesystem::path copied = std::filesystem::path(getenv("XDG_DATA_HOME")) / "keyboard" / "macro.config";
    EXPECT_TRUE(std::filesystem::exists(copied));
    std::filesystem::remove(copied);
  }
  EXPECT_TRUE(std::filesystem::exists(prepared.Path() / "keyboard" / "macro.config")) << "the original is left alone";
  for (const auto& [name, value] : saved) value ? setenv(name, value->c_str(), 1) : unsetenv(name);
}

TEST(ScreenshotOptions, RefusesWhatCannotBeMeant) {
  const std::vector<std::vector<const char*>> cases = {
      {"--screenshot="},
      {"--screenshot=a.png", "--screenshot-after="},
      {"--screenshot=a.png", "--screenshot-after=-5"},
      {"--screenshot=a.png", "--screenshot-after=1.5"},
      {"--screenshot=a.png", "--screenshot-after=10ms"},
      {"--screenshot=a.png", "--screenshot-after=99999999999"},
      {"--screenshot-after=100"},  // a delay for no screenshot
      {"--screenshot-all="},
      {"--screenshot-click=key_Op_tab"},  // clicks for no screenshot
      {"--screenshot=a.png", "--screenshot-click="},
      {"--screenshot=a.png", "--screenshot-click=key_Op_tab,,key_1"},
      {"--screenshot=a.png", "--screenshot-data="},
      {"--screenshot=a.png", "--screenshot-data=/no/such/folder"},
      {"--screenshot-data=/tmp"},  // data for no screenshot
  };
  for (const auto& args : cases) {
    std::string error;
    EXPECT_FALSE(Parse(args, &error)) << args.back();
    EXPECT_FALSE(error.empty()) << args.back();
  }
}

// The title bar's colour as the layout gives it, so that the test follows the skin.
QRgb TitleBarColour() {
  pugi::xml_document layout;
  EXPECT_TRUE(layout.load_file(SKIN_DIR "/main.xml"));
  const pugi::xml_node bar = layout.find_node([](const pugi::xml_node& node) {
    return std::string_view(node.attribute("name").value()) == "title_bar";
  });
  std::string colour = bar.attribute("bkcolor").value();
  EXPECT_FALSE(colour.empty());
  if (colour.size() == 7) colour.insert(1, "FF");
  return static_cast<QRgb>(std::stoul(colour.substr(1), nullptr, 16));
}

// The window as the program sizes it for the (offscreen) monitor.
constexpr int kWidth = 1000;
constexpr int kHeight = 640;

TEST(ProgramScreenshot, MainWindowIsRenderedToPng) {
  test::TempDir dir;
  const std::string png = (dir.Path() / "main.png").string();
  const std::string command = "QT_QPA_PLATFORM=offscreen " HALVORN_PATH " --screenshot='" + png + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const QImage image(QString::fromStdString(png));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(kWidth, kHeight));
  const QRgb bar = TitleBarColour();
  // Corners are rounded; these spots are clear of them and of the title text.
  EXPECT_EQ(image.pixel(400, 2), bar);
  EXPECT_EQ(image.pixel(400, 37), bar);
  EXPECT_NE(image.pixel(400, 45), bar);  // the body starts below the 40 px bar
}

// The images rendered from art/ reach the skin beside the program and show
// where main.xml puts them.
TEST(ProgramScreenshot, TitleBarAndOverlayShowTheSkinImages) {
  test::TempDir dir;
  const std::string png = (dir.Path() / "main.png").string();
  const std::string command = "QT_QPA_PLATFORM=offscreen " HALVORN_PATH " --screenshot='" + png + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const QImage image(QString::fromStdString(png));
  ASSERT_EQ(image.size(), QSize(kWidth, kHeight));
  constexpr QRgb kAccent = 0xFFE5483A, kTextPrimary = 0xFFE8EAF0, kTextSecondary = 0xFF9AA1B2;
  // The logo's diamond: the 24 px logo sits 16 px in, 8 px down.
  EXPECT_EQ(image.pixel(16 + 12, 8 + 12), kAccent);
  // The middle of each 28 px button (8 px from the right edge, 8 apart):
  // the minimise bar, the crossing of the close icon's X.
  EXPECT_EQ(image.pixel(kWidth - 8 - 28 - 8 - 14, 20), kTextPrimary);
  EXPECT_EQ(image.pixel(kWidth - 8 - 14, 20), kTextPrimary);
  // The unplugged cable, 160 x 120 in the middle above the 48 px message,
  // the pair centred under the 40 px title bar; drawn in the secondary text
  // colour with an accent detail.
  const int pictureTop = 40 + (kHeight - 40 - 120 - 48) / 2;
  int secondary = 0, accent = 0;
  for (int y = pictureTop; y < pictureTop + 120; ++y) {
    for (int x = (kWidth - 160) / 2; x < (kWidth + 160) / 2; ++x) {
      secondary += image.pixel(x, y) == kTextSecondary;
      accent += image.pixel(x, y) == kAccent;
    }
  }
  EXPECT_GT(secondary, 100);
  EXPECT_GT(accent, 5);
}

// On a screen larger than 1500 x 960 the window is the layout's 1000 x 640 at 144 DPI.
TEST(ProgramScreenshot, OnALargeScreenTheWindowTakesItsFullScaledSize) {
  test::TempDir dir;
  const std::filesystem::path config = dir.Path() / "offscreen.json";
  std::ofstream(config) << R"({"screens": [{"name": "large", "x": 0, "y": 0, "width": 1920, "height": 1080,
                                            "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
  const std::string png = (dir.Path() / "main.png").string();
  const std::string command = "QT_QPA_PLATFORM='offscreen:configfile=" + config.string() + "' " HALVORN_PATH
                              " --simulate=keyboard --screenshot='" + png + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const QImage image(QString::fromStdString(png));
  EXPECT_EQ(image.size(), QSize(1500, 960));
  EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, 144, 1);
}

TEST(ProgramScreenshot, EveryOpenWindowGoesToTheFolder) {
  test::TempDir dir;
  const std::string command =
      "QT_QPA_PLATFORM=offscreen " HALVORN_PATH " --screenshot-all='" + dir.Path().string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const QImage image(QString::fromStdString(
      (dir.Path() / "window-0-Halvorn_X905-RGB___MECHANICAL__GAMING__KEYBOARD.png").string()));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(kWidth, kHeight));
}

TEST(ProgramScreenshot, UnwritablePngFails) {
  test::TempDir dir;
  const std::string png = (dir.Path() / "missing" / "main.png").string();
  const std::string command = "QT_QPA_PLATFORM=offscreen " HALVORN_PATH " --screenshot='" + png + "' 2>/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
}  // namespace halvorn::app
