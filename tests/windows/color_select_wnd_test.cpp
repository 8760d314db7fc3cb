/*
 * Each picker test goes through Pick, which installs a shown hook that lays the picker out and
 * runs the test's steps with a UiDriver, then calls PickColour and blocks until a button ends the
 * window. PickColour gets this test's empty temp folder as the data folder and the shipped
 * defaults folder, so the options file starts absent and is made from the shipped copy. Results
 * are checked three ways: the returned colour, the stored JSON against the shipped copy, and the
 * window's size. TearDown clears the static hook and resets the DPI so that nothing carries over
 * to the next test. The last test covers the eight-digit hex text used in the file.
 */
#include "windows/color_select_wnd.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "platform/debug_output.h"
#include "profiles/json_file.h"
#include "support/skin_in_english.h"
#include "support/temp_dir.h"
#include "support/ui_driver.h"
#include "ui/resource_manager.h"

namespace halvorn::windows {
namespace {

namespace fs = std::filesystem;
using dui::DuiColour;
using dui::test::UiDriver;

// Alpha FF, red 0x10 = 16, green 0x20 = 32, blue 0x30 = 48. This is why the channel edits show
// "16", "32", "48", and why later expectations keep 0x2030 for green and blue.
constexpr DuiColour kOpenerColour = 0xFF102030;

// Reads the whole file byte for byte, so a set-aside copy can be compared exactly with the text
// that was written.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The picker from the program's own skin, English texts and shipped
// defaults, keeping its file in a fresh data folder.
class ColourPicker : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(dui::test::UseSkinInEnglish(SKIN_DIR));
    // Some tests pass other DPIs, so every test starts from 96.
    dui::CPaintManagerUI::SetAllDPI(96);
  }
  void TearDown() override {
    // The hook is static and holds references to Pick's arguments, which are gone once Pick
    // returns, so it must not outlive the test.
    CColorSelectWnd::SetShownHook(nullptr);
    dui::CPaintManagerUI::SetAllDPI(96);
  }

  using Steps = std::function<void(CColorSelectWnd&, UiDriver&)>;
  // Opens the picker on the colour and runs the steps in it; the steps end
  // it with one of its buttons.
  std::optional<DuiColour> Pick(DuiColour colour, const Steps& steps, int dpi = 96) {
    CColorSelectWnd::SetShownHook([&](CColorSelectWnd& picker) {
      // Laid out first so that controls have their rectangles before the driver finds or clicks
      // them; ClickPalette depends on the palette's rectangle.
      picker.GetPaintManager().UpdateLayout();
      UiDriver driver(picker.GetPaintManager());
      steps(picker, driver);
    });
    // Blocks until the picker closes, then returns the chosen colour or nullopt.
    return PickColour(0, colour, dpi, {data_.Path(), DEFAULT_DATA_DIR});
  }

  fs::path File() const { return data_.Path() / kColourOptionFileName; }
  Json::Value Stored() const { return profiles::ReadJsonFile(File()); }
  static Json::Value Shipped() { return profiles::ReadJsonFile(fs::path(DEFAULT_DATA_DIR) / kColourOptionFileName); }
  // The n-th favourite as it is now on disk, which can be read while the picker is still open.
  Json::Value StoredFavourite(int n) const { return Stored()["coloroptioninfo"]["palletDialogcollectcoloroption"][n]; }
  // Returns the red, green and blue edits' texts, in that order.
  static std::vector<std::string> Channels(UiDriver& driver) {
    std::vector<std::string> shown;
    for (const char* name : {"color_edit_r", "color_edit_g", "color_edit_b"}) {
      shown.push_back(driver.Find<dui::CEditUI>(name)->GetText());
    }
    return shown;
  }
  static DuiColour Swatch(UiDriver& driver) { return driver.Find<dui::CControlUI>("color_show_btn")->GetBkColor(); }
  // A click in the middle of the palette's field, as the user makes it.
  static DuiColour ClickPalette(CColorSelectWnd& picker, UiDriver& driver) {
    auto* palette = driver.Find<dui::CColorPaletteUI>("Pallet");
    // The pointer moves first, then presses and releases at the same point, as a real mouse click
    // would.
    const dui::CDuiPoint point = UiDriver::Centre(palette->GetPaletteRect());
    picker.GetPaintManager().OnMouseMove(point);
    picker.GetPaintManager().OnButtonDown(point);
    picker.GetPaintManager().OnButtonUp(point);
    return palette->GetSelectColor();
  }

  test::TempDir data_;
};

// The file is absent before the picker opens, so the final equality shows the picker wrote the
// shipped copy unchanged.
TEST_F(ColourPicker, OpensOnTheOpenersColourWithTheFileMadeFromTheShippedCopy) {
  ASSERT_FALSE(fs::exists(File()));
  const std::optional<DuiColour> picked = Pick(kOpenerColour, [](CColorSelectWnd& picker, UiDriver& driver) {
    EXPECT_EQ(Swatch(driver), kOpenerColour);
    EXPECT_EQ(driver.Find<dui::CColorPaletteUI>("Pallet")->GetSelectColor(), kOpenerColour);
    EXPECT_EQ(Channels(driver), (std::vector<std::string>{"16", "32", "48"}));
    // The seven-colour cycle is not a colour the opener can take.
    EXPECT_FALSE(driver.Find<dui::COptionUI>("7color")->IsEnabled());
    EXPECT_FALSE(driver.Find<dui::CControlUI>("7color_layout")->IsVisible());
    // The shipped copy stores a favourite index, so no favourite takes the
    // next colour until the user selects one.
    ClickPalette(picker, driver);
    driver.Click("okbtn");
  });
  EXPECT_TRUE(picked.has_value());
  EXPECT_EQ(Stored(), Shipped());
}

TEST_F(ColourPicker, ClosingReturnsNothingAndOnlyOnePickerOpensAtATime) {
  for (const char* button : {"closebtn", "laterbtn"}) {
    // Starts as a value, not nullopt, so the check below proves the nested call really returned
    // nullopt.
    std::optional<DuiColour> nested = 0;
    const std::optional<DuiColour> picked = Pick(kOpenerColour, [&](CColorSelectWnd&, UiDriver& driver) {
      // A second picker asked for while one is open returns nullopt, and the outer steps go on.
      nested = PickColour(0, 0xFFFFFFFF, 96, {data_.Path(), DEFAULT_DATA_DIR});
      // A colour is chosen before closing, so the nullopt result shows that closing discards it.
      driver.Click("color_option_3");
      driver.Click(button);
    });
    EXPECT_EQ(picked, std::nullopt) << button;
    EXPECT_EQ(nested, std::nullopt) << button;
  }
  // Both rounds leave no window behind.
  EXPECT_TRUE(dui::CWindowWnd::AllWindows().empty());
}

TEST_F(ColourPicker, APresetShowsItsColourAndSavesThePresetPartOnly) {
  const Json::Value before = Shipped();
  const std::optional<DuiColour> picked = Pick(kOpenerColour, [](CColorSelectWnd& picker, UiDriver& driver) {
    // Preset 8 is 0xFF0000FF, so the channels read 0, 0, 255.
    driver.Click("color_option_8");
    EXPECT_EQ(picker.GetCurrentColor(), 0xFF0000FFu);
    EXPECT_EQ(Channels(driver), (std::vector<std::string>{"0", "0", "255"}));
    driver.Click("okbtn");
  });
  EXPECT_EQ(picked, 0xFF0000FFu);
  const Json::Value info = Stored()["coloroptioninfo"];
  EXPECT_EQ(info["palletDialogcoloroption_selectitem"], 8);
  EXPECT_EQ(info["palletDialogcoloroption"][8]["color"], "FF0000FF");
  // Choosing a preset rewrites only the preset index and colours. The favourites stay exactly as
  // shipped.
  EXPECT_EQ(info["palletDialogcollectcoloroption"], before["coloroptioninfo"]["palletDialogcollectcoloroption"]);
}

TEST_F(ColourPicker, APaletteClickIsTheColourReturned) {
  DuiColour fromPalette = 0;
  const std::optional<DuiColour> picked = Pick(kOpenerColour, [&](CColorSelectWnd& picker, UiDriver& driver) {
    fromPalette = ClickPalette(picker, driver);
    // The palette's centre differs from the opener's colour, so the following checks prove that
    // the click changed the colour.
    EXPECT_NE(fromPalette, kOpenerColour);
    EXPECT_EQ(Swatch(driver), fromPalette);
    // Each edit shows one byte: red is bits 16–23, green 8–15, blue 0–7.
    EXPECT_EQ(Channels(driver),
              (std::vector<std::string>{std::to_string(fromPalette >> 16 & 0xFF),
                                        std::to_string(fromPalette >> 8 & 0xFF), std::to_string(fromPalette & 0xFF)}));
    driver.Click("okbtn");
  });
  EXPECT_EQ(picked, fromPalette);
}

TEST_F(ColourPicker, ASelectedFavouriteTakesEachNewColourAndGivesItBackLater) {
  DuiColour fromPalette = 0;
  Pick(kOpenerColour, [&](CColorSelectWnd& picker, UiDriver& driver) {
    driver.Click("collect_color_option_5");
    // An empty favourite only waits for a colour.
    EXPECT_EQ(Swatch(driver), kOpenerColour);
    // With favourite 5 selected, preset 2 (0xFFFFFF00) fills it and is saved at once, while the
    // picker is still open.
    driver.Click("color_option_2");
    EXPECT_EQ(driver.Find<dui::CControlUI>("collect_color_option_5")->GetBkColor(), 0xFFFFFF00u);
    EXPECT_EQ(StoredFavourite(5)["color"], "FFFFFF00");
    // Still selected: the palette's colour replaces it.
    fromPalette = ClickPalette(picker, driver);
    driver.Click("closebtn");
  });
  // The close button returns nothing, but the favourite written before closing stays saved.
  EXPECT_EQ(StoredFavourite(5)["color"], ColorToHex8(fromPalette));
  EXPECT_EQ(StoredFavourite(5)["UserData"], "1");
  EXPECT_EQ(StoredFavourite(4), Shipped()["coloroptioninfo"]["palletDialogcollectcoloroption"][4]);

  // A second opening reads the file back: favourite 5 holds the palette colour, and the untouched
  // favourite 4 shows white.
  const std::optional<DuiColour> picked = Pick(kOpenerColour, [&](CColorSelectWnd&, UiDriver& driver) {
    EXPECT_EQ(driver.Find<dui::CControlUI>("collect_color_option_5")->GetBkColor(), fromPalette);
    EXPECT_EQ(driver.Find<dui::CControlUI>("collect_color_option_4")->GetBkColor(), 0xFFFFFFFFu);
    driver.Click("collect_color_option_5");
    EXPECT_EQ(Swatch(driver), fromPalette);
    driver.Click("okbtn");
  });
  EXPECT_EQ(picked, fromPalette);
}

TEST_F(ColourPicker, AChannelIsHeldToAByteAndNeverDisturbsTheOthers) {
  struct Case {
    // shown is the channel text after the edit loses focus. For example, "300" is held to 255, a
    // leading-digit text keeps its digits ("12abc" gives 12), and no digits at the start gives 0.
    const char* text;  // what the red edit holds when the user leaves it
    const char* shown;
  };
  // A pasted text reaches the edit whole, whatever it holds.
  for (const Case& c : {Case{"300", "255"}, Case{"", "0"}, Case{"-5", "0"}, Case{"12abc", "12"},
                        Case{"99999999999999999999", "255"}, Case{"x7", "0"}, Case{"007", "7"}}) {
    const std::optional<DuiColour> picked = Pick(kOpenerColour, [&](CColorSelectWnd&, UiDriver& driver) {
      // The click gives the red edit the focus, so the click on blue below makes it lose the focus
      // and commit.
      ASSERT_TRUE(driver.Click("color_edit_r"));
      driver.Find<dui::CEditUI>("color_edit_r")->SetText(c.text);
      driver.Click("color_edit_b");  // the red edit loses the focus
      EXPECT_EQ(Channels(driver), (std::vector<std::string>{c.shown, "32", "48"})) << c.text;
      driver.Click("okbtn");
    });
    // For "300": 255 << 16 is 0x00FF0000, and with 0xFF000000 and 0x2030 that makes 0xFFFF2030.
    // The shift binds tighter than the ors.
    EXPECT_EQ(picked, 0xFF000000u | std::stoul(c.shown) << 16 | 0x2030u) << c.text;
  }
}

TEST_F(ColourPicker, TypedChannelsTakeOnlyDigits) {
  const std::optional<DuiColour> picked = Pick(kOpenerColour, [](CColorSelectWnd&, UiDriver& driver) {
    ASSERT_TRUE(driver.Click("color_edit_g"));
    // Three backspaces are more than the two digits of "32", so the edit is empty before typing.
    for (int i = 0; i < 3; ++i) driver.PressKey(dui::kKeyBack);
    // Only "300" of "-3a00" gets in, and Return commits it, holding it to 255.
    driver.TypeText("color_edit_g", "-3a00");
    driver.PressKey(dui::kKeyReturn);
    EXPECT_EQ(Channels(driver), (std::vector<std::string>{"16", "255", "48"}));
    driver.Click("okbtn");
  });
  // Red 16 = 0x10, green 255 = 0xFF, blue 48 = 0x30.
  EXPECT_EQ(picked, 0xFF10FF30u);
}

TEST_F(ColourPicker, ADamagedFileIsMovedAsideAndTheShippedCopyUsed) {
  const std::string shipped = ReadText(fs::path(DEFAULT_DATA_DIR) / kColourOptionFileName);
  struct Case {
    const char* what;
    std::string text;
  };
  // Each text is something the reader must refuse. The picker then works from the shipped copy and
  // rewrites the file.
  const Case cases[] = {
      {"not JSON", "colours, please"},
      {"not an object", "[1, 2, 3]"},
      {"half-written", shipped.substr(0, shipped.size() / 2)},
      {"favourites not an array", R"({"coloroptioninfo": {"palletDialogcollectcoloroption": "FFFF0000"}})"},
      {"a colour that is a number", R"({"coloroptioninfo": {"palletDialogcollectcoloroption": [{"color": 16}]}})"},
      {"nine hex digits", R"({"coloroptioninfo": {"palletDialogcollectcoloroption": [{"color": "1FF00FF00"}]}})"},
      {"a signed colour", R"({"coloroptioninfo": {"palletDialogcollectcoloroption": [{"color": "-1"}]}})"},
      {"user data not text", R"({"coloroptioninfo": {"palletDialogcollectcoloroption": [{"UserData": 1}]}})"},
      {"an index past 2^63", R"({"coloroptioninfo": {"palletDialogcoloroption_selectitem": 9223372036854775808}})"},
      {"an index of 1e400", R"({"coloroptioninfo": {"palletDialogcollectcoloroption_selectitem": 1e400}})"},
      {"an index as text", R"({"coloroptioninfo": {"palletDialogcoloroption_selectitem": "4"}})"},
      {"an index out of range", R"({"coloroptioninfo": {"palletDialogcoloroption_selectitem": 20}})"},
  };
  for (const Case& c : cases) {
    test::TempDir data;
    const fs::path file = data.Path() / kColourOptionFileName;
    // Written raw rather than through WriteJsonFile, so that invalid JSON lands as it is.
    std::ofstream(file, std::ios::binary) << c.text;
    std::optional<DuiColour> picked;
    CColorSelectWnd::SetShownHook([&](CColorSelectWnd& picker) {
      picker.GetPaintManager().UpdateLayout();
      UiDriver driver(picker.GetPaintManager());
      // The shipped copy's first favourite is empty and shows white, proving that the damaged text
      // was not used.
      EXPECT_EQ(driver.Find<dui::CControlUI>("collect_color_option_0")->GetBkColor(), 0xFFFFFFFFu) << c.what;
      driver.Click("okbtn");
    });
    // Reading a damaged file must not throw out of PickColour.
    EXPECT_NO_THROW(picked = PickColour(0, kOpenerColour, 96, {data.Path(), DEFAULT_DATA_DIR})) << c.what;
    EXPECT_EQ(picked, kOpenerColour) << c.what;
    EXPECT_EQ(profiles::ReadJsonFile(file), Shipped()) << c.what;
    // Everything in the folder besides the rewritten file. Exactly one such entry must exist: the
    // moved-aside original, holding its text unchanged.
    std::vector<fs::path> aside;
    for (const fs::directory_entry& entry : fs::directory_iterator(data.Path())) {
      if (entry.path() != file) aside.push_back(entry.path());
    }
    ASSERT_EQ(aside.size(), 1u) << c.what;
    EXPECT_EQ(ReadText(aside[0]), c.text) << c.what;
  }
}

TEST_F(ColourPicker, ASoundFileIsKeptAndEachSaveReplacesItWhole) {
  // A favourite the user filled, and members of a later version.
  Json::Value stored = Shipped();
  stored["coloroptioninfo"]["palletDialogcollectcoloroption"][7] = Json::Value(Json::objectValue);
  // Lowercase hex, which is read back and kept as written.
  stored["coloroptioninfo"]["palletDialogcollectcoloroption"][7]["color"] = "ff336699";
  stored["coloroptioninfo"]["palletDialogcollectcoloroption"][7]["UserData"] = "1";
  stored["coloroptioninfo"]["laterMember"] = "kept";
  ASSERT_TRUE(profiles::WriteJsonFile(File(), stored));
  // The inode from before, to tell a rewrite in place from a new file renamed over the old one.
  struct stat before {};
  ASSERT_EQ(stat(File().c_str(), &before), 0);

  Pick(kOpenerColour, [](CColorSelectWnd&, UiDriver& driver) {
    EXPECT_EQ(driver.Find<dui::CControlUI>("collect_color_option_7")->GetBkColor(), 0xFF336699u);
    driver.Click("color_option_0");
    // The later button still saves the preset index chosen before it (checked as 0 below).
    driver.Click("laterbtn");
  });
  struct stat after {};
  ASSERT_EQ(stat(File().c_str(), &after), 0);
  // A new file renamed over the old one, nothing left beside it.
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(std::distance(fs::directory_iterator(data_.Path()), fs::directory_iterator()), 1);
  const Json::Value info = Stored()["coloroptioninfo"];
  EXPECT_EQ(info["palletDialogcoloroption_selectitem"], 0);
  // A member the picker does not know survives the rewrite.
  EXPECT_EQ(info["laterMember"], "kept");
  EXPECT_EQ(info["palletDialogcollectcoloroption"][7]["color"], "ff336699");
}

TEST_F(ColourPicker, WithoutADataFolderNothingIsWritten) {
  const std::optional<DuiColour> picked = [&] {
    CColorSelectWnd::SetShownHook([](CColorSelectWnd& picker) {
      picker.GetPaintManager().UpdateLayout();
      UiDriver driver(picker.GetPaintManager());
      driver.Click("collect_color_option_1");
      driver.Click("color_option_6");
      driver.Click("okbtn");
    });
    // No data folder at all: the shipped copy is used, and nothing is saved anywhere.
    return PickColour(0, kOpenerColour, 96, {std::nullopt, DEFAULT_DATA_DIR});
  }();
  // Preset 6 is 0xFF00FFFF, returned even though favourite 1 was selected when it was chosen.
  EXPECT_EQ(picked, 0xFF00FFFFu);
  EXPECT_TRUE(fs::is_empty(data_.Path()));
}

TEST_F(ColourPicker, TheWindowScalesWithItsDpiAndAnOddDpiIsTakenAs96) {
  struct Case {
    int dpi;
    int width;
    int height;
    bool reported;
  };
  // At 144 the window is 1.5 × the 96-DPI 800 × 572, so 1200 × 858. 100 is not an accepted DPI, so
  // it is laid out at 96 and reported.
  for (const Case& c : {Case{144, 1200, 858, false}, Case{96, 800, 572, false}, Case{100, 800, 572, true}}) {
    DebugCapture capture;
    dui::CDuiRect rect;
    Pick(
        kOpenerColour,
        [&](CColorSelectWnd& picker, UiDriver& driver) {
          rect = picker.GetWindowRect();
          driver.Click("closebtn");
        },
        c.dpi);
    EXPECT_EQ(rect.GetWidth(), c.width) << c.dpi;
    EXPECT_EQ(rect.GetHeight(), c.height) << c.dpi;
    EXPECT_EQ(capture.Contains("SET_WND DPI SET ERROR"), c.reported) << c.dpi;
  }
}

TEST_F(ColourPicker, QuittingWhileThePickerIsOpenEndsItWithoutAColour) {
  // The hook quits the main queue instead of clicking a button, so the picker ends with no colour
  // and closes its window.
  EXPECT_EQ(Pick(kOpenerColour, [](CColorSelectWnd&, UiDriver&) { MessageQueue::Main().Quit(0); }), std::nullopt);
  EXPECT_TRUE(dui::CWindowWnd::AllWindows().empty());
  // Run returning 0 here shows that the picker passed the quit on to the outer loop rather than
  // consuming it.
  EXPECT_EQ(MessageQueue::Main().Run(), 0);  // the outer loop takes the quit
}

TEST(ColourText, EightHexDigitsAlphaFirstAndNothingElseReadsBack) {
  // Always eight uppercase digits with alpha first, zero-padded: 0x5 gives "00000005".
  EXPECT_EQ(ColorToHex8(0xFF12AB00), "FF12AB00");
  EXPECT_EQ(ColorToHex8(0x5), "00000005");
  struct Case {
    const char* text;
    std::optional<uint32_t> colour;
  };
  // One to eight hex digits in either case are read. An empty text, more than eight digits, a
  // sign, a 0x prefix, a space or a non-hex digit each give nullopt.
  for (const Case& c : {Case{"FF12AB00", 0xFF12AB00}, Case{"ff12ab00", 0xFF12AB00}, Case{"7", 7},
                        Case{"FFFFFFFF", 0xFFFFFFFF}, Case{"", std::nullopt}, Case{"1FFFFFFFF", std::nullopt},
                        Case{"FFFFFFFFFFFFFFFFFFFF", std::nullopt}, Case{"-1", std::nullopt}, Case{"+1", std::nullopt},
                        Case{"0x12", std::nullopt}, Case{" FF", std::nullopt}, Case{"G0", std::nullopt}}) {
    EXPECT_EQ(ColourFromHex8(c.text), c.colour) << c.text;
  }
}

}  // namespace
}  // namespace halvorn::windows
