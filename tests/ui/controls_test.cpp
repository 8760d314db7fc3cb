/*
 * Tests how each built-in control behaves when driven through a CPaintManagerUI on a managed
 * window, with a message queue and a manual clock. The fixture attaches a vertical root layout to
 * a 400×600 client area. Make creates a control, applies its attributes and adds it to a parent.
 * Recorder logs every notification as "sender:type", and test::UiDriver clicks, types, drags and
 * picks items by control name. The tests check which notifications user input and code changes
 * produce and in what order, along with layout, scrolling, hit testing, timers and DPI scaling.
 * RunFor advances the clock and drains the queue so that timers fire.
 */
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/message_queue.h"
#include "platform/tick_clock.h"
#include "support/ui_driver.h"
#include "ui/button.h"
#include "ui/color_palette.h"
#include "ui/combo.h"
#include "ui/edit.h"
#include "ui/label.h"
#include "ui/list.h"
#include "ui/option.h"
#include "ui/paint_manager.h"
#include "ui/progress.h"
#include "ui/rich_edit.h"
#include "ui/slider.h"

namespace dui {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Attributes = std::initializer_list<std::pair<const char*, const char*>>;

// Notifications as "sender:type".
struct Recorder : INotifyUI {
  // The string is built from the sender's name, so every control made here gets a distinct name.
  void Notify(TNotifyUI& msg) override { seen.push_back(msg.sender->GetName() + ":" + msg.type); }
  // Hands back everything recorded and leaves the list empty, so each check sees only what
  // happened since the previous Take.
  std::vector<std::string> Take() { return std::exchange(seen, {}); }
  std::vector<std::string> seen;
};

// Each attribute must be accepted and the Add must succeed. A failure is recorded without stopping
// the test, and the control is returned either way.
template <typename T>
T* Make(CContainerUI* parent, std::string name, Attributes attributes = {}) {
  auto* control = new T;
  control->SetName(std::move(name));
  for (const auto& [attribute, value] : attributes) {
    EXPECT_TRUE(control->SetAttribute(attribute, value)) << attribute << "=" << value;
  }
  EXPECT_TRUE(parent->Add(control));
  return control;
}

CDuiPoint Centre(const CDuiRect& rect) { return test::UiDriver::Centre(rect); }

class UiControlsTest : public ::testing::Test {
 protected:
  // test::CreateManagedWindow runs first, then the notifier is added and the size is set. The root
  // is attached last, so every test starts with an empty 400×600 root.
  UiControlsTest() {
    test::CreateManagedWindow(queue_, manager_);
    manager_.AddNotifier(&events_);
    manager_.SetClientSize({400, 600});
    root_ = new CVerticalLayoutUI;
    root_->SetName("root");
    manager_.AttachDialog(root_);
  }

  // Press and release at one point with no move between them.
  void ClickAt(CDuiPoint point) {
    manager_.OnButtonDown(point);
    manager_.OnButtonUp(point);
  }
  // Moves the clock once, then processes messages until ProcessPending reports none, so everything
  // due in that span is handled.
  void RunFor(uint64_t ms) {
    clock_.Advance(ms);
    while (queue_.ProcessPending()) {
    }
  }

  // Members are built in declaration order, so the clock and queue exist before manager_ and
  // outlive it. ui_ is built after manager_ because it holds a reference to it.
  halvorn::ScopedManualClock clock_{1000};
  halvorn::MessageQueue queue_;
  CPaintManagerUI manager_;
  Recorder events_;
  test::UiDriver ui_{manager_};
  CVerticalLayoutUI* root_ = nullptr;
};

// For each class, checks its class name, one accepted attribute, one value refused as malformed,
// an unknown name refused, and "width" still handled by the base class. Among the refused values
// are Combo itemheight 0, Slider step 0, Progress min 1.5 and palette colour "#12345" with only
// five hex digits.
TEST(UiControlsAttributes, ClassNamesAndMalformedValues) {
  struct Case {
    std::function<CControlUI*()> make;
    const char* className;
    const char* good;
    const char* goodValue;
    const char* bad;
    const char* badValue;
  };
  const Case cases[] = {
      {[] { return new CLabelUI; }, "Label", "align", "right", "align", "middle"},
      {[] { return new CLabelUI; }, "Label", "textcolor", "#FF112233", "textcolor", "red"},
      {[] { return new CButtonUI; }, "Button", "hotimage", "hot.png", "font", "-2"},
      {[] { return new COptionUI; }, "Option", "group", "tabs", "selected", "yes"},
      {[] { return new COptionUI; }, "Option", "bindtabindex", "2", "bindtabindex", "-1"},
      {[] { return new CEditUI; }, "Edit", "maxchar", "8", "maxchar", "-1"},
      {[] { return new CEditUI; }, "Edit", "minvalue", "-5", "maxvalue", "ten"},
      {[] { return new CRichEditUI; }, "RichEdit", "wantreturn", "false", "wantreturn", "1"},
      {[] { return new CComboUI; }, "Combo", "itemheight", "24", "itemheight", "0"},
      {[] { return new CListUI; }, "List", "inset", "1,1,1,1", "itemheight", "x"},
      {[] { return new CListLabelElementUI; }, "ListLabelElement", "text", "row", "valign", "up"},
      {[] { return new CListContainerElementUI; }, "ListContainerElement", "childpadding", "4", "height", "-3"},
      {[] { return new CSliderUI; }, "Slider", "step", "5", "step", "0"},
      {[] { return new CProgressUI; }, "Progress", "hor", "false", "min", "1.5"},
      {[] { return new CColorPaletteUI; }, "ColorPalette", "barheight", "12", "color", "#12345"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    std::unique_ptr<CControlUI> control(c.make());
    EXPECT_EQ(control->GetClass(), c.className);
    EXPECT_TRUE(control->SetAttribute(c.good, c.goodValue));
    EXPECT_FALSE(control->SetAttribute(c.bad, c.badValue));
    EXPECT_FALSE(control->SetAttribute("nosuchattribute", "1"));
    EXPECT_TRUE(control->SetAttribute("width", "40"));  // the base class still answers
  }
}

// Code changes stay silent by default, and only an explicit notify flag makes them report.
// Selected(true) with no second argument does notify: "other" reports first, then "option", which
// it deselected. An out-of-range index makes SelectItem return false.
TEST_F(UiControlsTest, ChangesByCodeDoNotNotify) {
  auto* option = Make<COptionUI>(root_, "option", {{"group", "g"}});
  Make<COptionUI>(root_, "other", {{"group", "g"}, {"selected", "true"}});
  auto* edit = Make<CEditUI>(root_, "edit");
  auto* combo = Make<CComboUI>(root_, "combo");
  auto* list = Make<CListUI>(root_, "list");
  auto* slider = Make<CSliderUI>(root_, "slider");
  auto* palette = Make<CColorPaletteUI>(root_, "palette");
  for (int i = 0; i < 3; ++i) {
    Make<CListLabelElementUI>(combo, "c" + std::to_string(i));
    Make<CListLabelElementUI>(list, "l" + std::to_string(i));
  }
  // Throws away whatever notifications building the controls produced.
  events_.Take();

  option->Selected(true, false);
  edit->SetText("typed by code");
  EXPECT_TRUE(combo->SelectItem(2));
  EXPECT_TRUE(list->SelectItem(1));
  slider->SetValue(40);
  palette->SetSelectColor(0xFF336699);
  EXPECT_THAT(events_.Take(), IsEmpty());
  EXPECT_EQ(combo->GetCurSel(), 2);
  EXPECT_EQ(list->GetCurSel(), 1);
  EXPECT_EQ(slider->GetValue(), 40);

  // Asked to, code notifies like a user would.
  static_cast<COptionUI*>(manager_.FindControl("other"))->Selected(true);
  EXPECT_TRUE(combo->SelectItem(0, true));
  EXPECT_TRUE(list->SelectItem(0, true));
  EXPECT_THAT(events_.Take(), ElementsAre("other:selectchanged", "option:selectchanged", "combo:itemselect",
                                          "list:itemselect"));
  EXPECT_FALSE(combo->SelectItem(3));
  EXPECT_FALSE(list->SelectItem(-2));
}

// Clicking a grouped option reports click, then selectchanged for the new option, then for the one
// it replaced, and the bound tab layout switches to that option's bindtabindex. Clicking the
// selected option again reports only click. An option without a group toggles on each click.
TEST_F(UiControlsTest, OptionClickNotifiesExactlyTheChangedOptionsAndDrivesItsTab) {
  auto* tabs = Make<CTabLayoutUI>(root_, "pages");
  for (int i = 0; i < 3; ++i) Make<CControlUI>(tabs, "page" + std::to_string(i));
  auto* row = Make<CHorizontalLayoutUI>(root_, "row", {{"height", "28"}});
  const char* names[] = {"lighting", "keys", "macros"};
  for (int i = 0; i < 3; ++i) {
    // The temporary from std::to_string lives until the end of the full expression, so its c_str()
    // stays valid while Make runs.
    Make<COptionUI>(row, names[i], {{"group", "func"}, {"bindtablayoutname", "pages"},
                                    {"bindtabindex", std::to_string(i).c_str()}, {"selected", i == 0 ? "true" : "false"}});
  }
  auto* check = Make<COptionUI>(root_, "check", {{"height", "28"}});
  events_.Take();

  ASSERT_TRUE(ui_.Click("keys"));
  EXPECT_THAT(events_.Take(), ElementsAre("keys:click", "keys:selectchanged", "lighting:selectchanged"));
  EXPECT_EQ(tabs->GetCurSel(), 1);
  EXPECT_FALSE(ui_.Find<COptionUI>("lighting")->IsSelected());

  ASSERT_TRUE(ui_.Click("keys"));  // already selected: no change to report
  EXPECT_THAT(events_.Take(), ElementsAre("keys:click"));
  EXPECT_TRUE(ui_.Find<COptionUI>("keys")->IsSelected());

  // By code: the group and the tab follow, silently.
  ui_.Find<COptionUI>("macros")->Selected(true, false);
  EXPECT_EQ(tabs->GetCurSel(), 2);
  EXPECT_FALSE(ui_.Find<COptionUI>("keys")->IsSelected());
  EXPECT_THAT(events_.Take(), IsEmpty());

  // Without a group an option is a check box.
  ASSERT_TRUE(ui_.Click("check"));
  EXPECT_TRUE(check->IsSelected());
  ASSERT_TRUE(ui_.Click("check"));
  EXPECT_FALSE(check->IsSelected());
  EXPECT_THAT(events_.Take(), ElementsAre("check:click", "check:selectchanged", "check:click", "check:selectchanged"));
}

// Both options set selected="true" in one group, so the later attribute deselects the earlier
// option, the way a layout is read top to bottom. CurrentImage follows state: normalimage when
// unselected, selectedimage when selected, and selectedhotimage when selected and under the
// pointer.
TEST_F(UiControlsTest, OptionsFromALayoutSettleTheirGroupAndImages) {
  auto* first = Make<COptionUI>(root_, "first", {{"group", "g"}, {"selected", "true"}, {"selectedimage", "sel.png"},
                                                 {"normalimage", "n.png"}, {"selectedhotimage", "selhot.png"}});
  auto* second = Make<COptionUI>(root_, "second", {{"group", "g"}, {"selected", "true"}});
  EXPECT_FALSE(first->IsSelected());  // the later one wins, as a layout reads
  EXPECT_TRUE(second->IsSelected());
  EXPECT_EQ(first->CurrentImage(), "n.png");
  first->Selected(true, false);
  EXPECT_EQ(first->CurrentImage(), "sel.png");
  manager_.UpdateLayout();
  manager_.OnMouseMove(Centre(first->GetPos()));
  EXPECT_EQ(first->CurrentImage(), "selhot.png");
}

// The image follows the state: hot on hover, pushed while pressed, and hot again when the held
// pointer leaves the button. Release outside produces no click, and the press has already given
// the button focus. Return and Space each click, 'A' does nothing, a right click with menu="true"
// reports menu, and a disabled button shows disabledimage.
TEST_F(UiControlsTest, ButtonClicksOnlyOnReleaseInsideOrByKeyAndShowsItsState) {
  auto* button = Make<CButtonUI>(root_, "ok", {{"height", "28"}, {"normalimage", "n"}, {"hotimage", "h"},
                                               {"pushedimage", "p"}, {"focusedimage", "f"}, {"disabledimage", "d"},
                                               {"menu", "true"}});
  Make<CControlUI>(root_, "rest");
  manager_.UpdateLayout();
  const CDuiPoint inside = Centre(button->GetPos());
  const CDuiPoint outside{inside.x, button->GetPos().bottom + 20};

  manager_.OnMouseMove(inside);
  EXPECT_EQ(button->CurrentImage(), "h");
  manager_.OnButtonDown(inside);
  EXPECT_EQ(button->CurrentImage(), "p");
  manager_.OnMouseMove(outside);
  EXPECT_EQ(button->CurrentImage(), "h");  // held, but off the button
  manager_.OnButtonUp(outside);
  EXPECT_THAT(events_.Take(), IsEmpty());
  EXPECT_EQ(button->CurrentImage(), "f");  // focused since the press

  ui_.PressKey(kKeyReturn);
  ui_.PressKey(kKeySpace);
  ui_.PressKey('A');
  EXPECT_THAT(events_.Take(), ElementsAre("ok:click", "ok:click"));
  ASSERT_TRUE(ui_.RightClick("ok"));
  EXPECT_THAT(events_.Take(), ElementsAre("ok:menu"));

  button->SetEnabled(false);
  EXPECT_EQ(button->CurrentImage(), "d");
}

// With numberonly, 'x' and '-' are dropped, so "1x5-0" leaves "150" with one textchanged for each
// of the three digits taken. Clicking apply clamps 150 to 100 first, which reports textchanged,
// then killfocus, and only then apply:click.
TEST_F(UiControlsTest, EditKillFocusArrivesBeforeTheClickThatTookTheFocus) {
  Make<CEditUI>(root_, "dpi", {{"height", "28"}, {"numberonly", "true"}, {"minvalue", "50"}, {"maxvalue", "100"}});
  Make<CButtonUI>(root_, "apply", {{"height", "28"}});
  ASSERT_TRUE(ui_.TypeText("dpi", "1x5-0"));
  EXPECT_EQ(ui_.Find<CEditUI>("dpi")->GetText(), "150");
  EXPECT_THAT(events_.Take(),
              ElementsAre("dpi:setfocus", "dpi:textchanged", "dpi:textchanged", "dpi:textchanged"));

  ASSERT_TRUE(ui_.Click("apply"));
  // The limit applies as the focus leaves, before anyone sees the click.
  EXPECT_THAT(events_.Take(), ElementsAre("dpi:textchanged", "dpi:killfocus", "apply:click"));
  EXPECT_EQ(ui_.Find<CEditUI>("dpi")->GetText(), "100");
}

// Limits apply when the focus leaves. An empty or non-numeric entry becomes the minimum, so "" and
// "abc" both give -10. A number too large for any integer still clamps to the maximum, 10.
TEST_F(UiControlsTest, EditLimitsClampWhenTheFocusLeaves) {
  auto* edit = Make<CEditUI>(root_, "value", {{"height", "28"}, {"minvalue", "-10"}, {"maxvalue", "10"}});
  Make<CButtonUI>(root_, "elsewhere", {{"height", "28"}});
  const std::pair<const char*, const char*> cases[] = {
      {"7", "7"}, {"-30", "-10"}, {"99999999999999999999999", "10"}, {"", "-10"}, {"abc", "-10"}};
  for (const auto& [typed, expected] : cases) {
    SCOPED_TRACE(typed);
    // Cleared by code, which sends no notification, so each case types into an empty edit.
    edit->SetText("");
    ASSERT_TRUE(ui_.TypeText("value", typed));
    ASSERT_TRUE(ui_.Click("elsewhere"));
    EXPECT_EQ(edit->GetText(), expected);
  }
}

// The caret counts characters, not bytes. Deleting the "é" of "h\xC3\xA9" leaves caret 1, and
// three wide characters fill 9 bytes but give caret 3. Each accepted change reports one
// notification. Backspace at the start and Delete at the end change nothing and report nothing.
// maxchar 3 lets one of "cde" in, and tab, DEL and 0x01 are dropped.
TEST_F(UiControlsTest, EditKeysWorkAtTheCaret) {
  auto* edit = Make<CEditUI>(root_, "edit", {{"height", "28"}});
  struct Step {
    bool key;
    uint32_t code;
  };
  // Turns each code point into a character step, which is sent through OnChar.
  auto chars = [](std::u32string_view text) {
    std::vector<Step> steps;
    for (char32_t c : text) steps.push_back({false, static_cast<uint32_t>(c)});
    return steps;
  };
  // Turns each code into a key step, which is sent through PressKey.
  auto keys = [](std::initializer_list<uint32_t> codes) {
    std::vector<Step> steps;
    for (uint32_t code : codes) steps.push_back({true, code});
    return steps;
  };
  struct Case {
    const char* name;
    const char* initial;
    std::vector<std::pair<const char*, const char*>> attributes;
    std::vector<Step> steps;
    const char* text;
    int caret;
    size_t changes;
  };
  const Case cases[] = {
      {"insert at home", "abc", {}, [&] { auto s = keys({kKeyHome}); s.push_back({false, 'X'}); return s; }(), "Xabc", 1, 1},
      {"backspace after left", "abc", {}, keys({kKeyLeft, kKeyBack}), "ac", 1, 1},
      {"delete at home", "abc", {}, keys({kKeyHome, kKeyDelete}), "bc", 0, 1},
      {"backspace at start", "abc", {}, keys({kKeyHome, kKeyBack, kKeyLeft}), "abc", 0, 0},
      {"delete at end", "abc", {}, keys({kKeyEnd, kKeyDelete, kKeyRight}), "abc", 3, 0},
      {"maxchar", "ab", {{"maxchar", "3"}}, chars(U"cde"), "abc", 3, 1},
      {"multibyte", "h\xC3\xA9", {}, keys({kKeyBack}), "h", 1, 1},
      {"wide characters", "", {}, chars(U"\u00FC\u4E2D\U0001F600"), "\xC3\xBC\xE4\xB8\xAD\xF0\x9F\x98\x80", 3, 3},
      {"controls dropped", "", {}, chars(U"a\tb\x7F\x01"), "ab", 2, 2},
      {"number only", "", {{"numberonly", "true"}}, chars(U"1a2 3"), "123", 3, 3},
      {"read only", "abc", {{"readonly", "true"}}, [&] { auto s = keys({kKeyBack}); s.push_back({false, 'x'}); return s; }(), "abc", 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [attribute, value] : c.attributes) ASSERT_TRUE(edit->SetAttribute(attribute, value));
    edit->SetText(c.initial);
    ASSERT_TRUE(ui_.Click("edit"));
    events_.Take();
    for (const Step& step : c.steps) step.key ? ui_.PressKey(step.code) : manager_.OnChar(step.code);
    EXPECT_EQ(edit->GetText(), c.text);
    EXPECT_EQ(edit->GetCaret(), c.caret);
    EXPECT_EQ(events_.Take().size(), c.changes);
    // One edit serves every case, so focus and any limit a case set are reset before the next
    // case.
    manager_.SetFocus(nullptr);
    edit->SetReadOnly(false);
    edit->SetNumberOnly(false);
    edit->SetMaxChar(255);
  }
}

// Password display shows one '*' per character, so the five bytes of "päss" show as four stars.
// SetSel(false) selects everything, so the typed 'x' replaces the whole text. SetSel(1, 3) and
// Delete take out "bc". SetSel(true) then collapses the selection at the end of "ad", which is
// caret 2. Return in an Edit reports return.
TEST_F(UiControlsTest, EditSelectionPasswordAndReturn) {
  auto* edit = Make<CEditUI>(root_, "secret", {{"height", "28"}, {"password", "true"}});
  edit->SetText("p\xC3\xA4ss");
  EXPECT_EQ(edit->GetDisplayText(), "****");
  ASSERT_TRUE(ui_.Click("secret"));
  edit->SetSel(false);  // everything selected: typing replaces it
  manager_.OnChar('x');
  EXPECT_EQ(edit->GetText(), "x");
  edit->SetText("abcd");
  edit->SetSel(1, 3);
  ui_.PressKey(kKeyDelete);
  EXPECT_EQ(edit->GetText(), "ad");
  edit->SetSel(true);
  EXPECT_EQ(edit->GetSelStart(), edit->GetSelEnd());
  EXPECT_EQ(edit->GetCaret(), 2);
  events_.Take();
  ui_.PressKey(kKeyReturn);
  EXPECT_THAT(events_.Take(), ElementsAre("secret:return"));
}

// With wantreturn, Return inserts a line break and reports textchanged. Without it, Return reports
// return and inserts nothing. Offsets in "first line\nab\nlast": "ab" runs from 11 to 13 and
// "last" ends at 18. Up from column 4 clamps to the end of "ab" (13), up again lands at column 2
// of the first line (2), and End goes to 10.
TEST_F(UiControlsTest, RichEditReturnInsertsALineUnlessItIsNotWanted) {
  for (const bool want : {true, false}) {
    SCOPED_TRACE(want);
    auto* rich = Make<CRichEditUI>(root_, "notes", {{"height", "56"}, {"wantreturn", want ? "true" : "false"}});
    ASSERT_TRUE(ui_.TypeText("notes", "ab"));
    events_.Take();
    ui_.PressKey(kKeyReturn);
    manager_.OnChar('c');
    EXPECT_EQ(rich->GetText(), want ? "ab\nc" : "abc");
    EXPECT_EQ(events_.Take().front(), want ? "notes:textchanged" : "notes:return");
    root_->Remove(rich);
  }
  auto* rich = Make<CRichEditUI>(root_, "lines", {{"height", "56"}});
  rich->SetText("first line\nab\nlast");
  ASSERT_TRUE(ui_.Click("lines"));
  ui_.PressKey(kKeyUp);  // from the end of "last" to column 4 of "ab": its end
  EXPECT_EQ(rich->GetCaret(), 13);
  ui_.PressKey(kKeyUp);
  EXPECT_EQ(rich->GetCaret(), 2);
  ui_.PressKey(kKeyEnd);
  EXPECT_EQ(rich->GetCaret(), 10);
}

// The rows total 1400 px. The combo spans 100 to 128 at 96 DPI, so at most 16 whole rows fit below
// it, since (600−128)/28 is about 16.9. The open list starts at the combo's bottom, holds whole
// rows and is scrolled to show row 45. Rows scrolled out have empty rects, so they can't be hit.
TEST_F(UiControlsTest, AComboListTallerThanTheWindowScrollsToEveryRow) {
  // 50 rows of 28 px under a combo near the top of a 600 px window.
  Make<CControlUI>(root_, "above", {{"height", "100"}});
  auto* combo = Make<CComboUI>(root_, "combo", {{"height", "28"}, {"itemheight", "28"}});
  for (int i = 0; i < 50; ++i) Make<CListLabelElementUI>(combo, "p" + std::to_string(i));
  Make<CControlUI>(root_, "filler");
  manager_.UpdateLayout();
  ASSERT_TRUE(combo->SelectItem(45));

  // Opened, the list fits below the combo and shows the selected row.
  ASSERT_TRUE(ui_.Click("combo"));
  ASSERT_TRUE(combo->IsDropped());
  const CDuiRect drop = combo->GetDropRect();
  EXPECT_EQ(drop.top, combo->GetPos().bottom);
  EXPECT_LE(drop.bottom, 600);
  EXPECT_EQ(drop.GetHeight() % 28, 0);
  EXPECT_TRUE(drop.Contains(combo->GetItemAt(45)->GetPos()));
  EXPECT_TRUE(combo->GetItemAt(0)->GetPos().IsEmpty()) << "rows scrolled out are not there to hit";

  // The wheel scrolls to the top and no further.
  for (int turn = 0; turn < 20; ++turn) manager_.OnWheel(Centre(drop), 120);
  EXPECT_EQ(combo->GetFirstShownRow(), 0);
  EXPECT_TRUE(drop.Contains(combo->GetItemAt(0)->GetPos()));
  // Arrow keys move the hot row and keep it in sight, down to the last one.
  for (int step = 0; step < 60; ++step) ui_.PressKey(kKeyDown);
  EXPECT_EQ(combo->GetHotItem(), 49);
  EXPECT_TRUE(drop.Contains(combo->GetItemAt(49)->GetPos()));
  // The last row is picked with the pointer where it shows.
  events_.Take();
  ClickAt(Centre(combo->GetItemAt(49)->GetPos()));
  EXPECT_FALSE(combo->IsDropped());
  EXPECT_EQ(combo->GetCurSel(), 49);
  EXPECT_THAT(events_.Take(), ElementsAre("combo:itemselect"));
}

// While a target is disabled or hidden, pointer, wheel, character and key input aimed at it must
// produce no notification from it or from the list. The driver refuses such a control with a
// failure that EXPECT_NONFATAL_FAILURE catches. The disabled pass leaves every value at its start,
// such as the palette's 0xFFFF0000.
TEST_F(UiControlsTest, DisabledAndHiddenControlsReceiveNoInput) {
  auto* button = Make<CButtonUI>(root_, "button", {{"height", "28"}});
  auto* option = Make<COptionUI>(root_, "option", {{"height", "28"}});
  auto* edit = Make<CEditUI>(root_, "edit", {{"height", "28"}});
  auto* combo = Make<CComboUI>(root_, "combo", {{"height", "28"}});
  Make<CListLabelElementUI>(combo, "item");
  auto* list = Make<CListUI>(root_, "list", {{"height", "56"}});
  auto* row = Make<CListLabelElementUI>(list, "row");
  auto* slider = Make<CSliderUI>(root_, "slider", {{"height", "28"}});
  auto* palette = Make<CColorPaletteUI>(root_, "palette", {{"height", "60"}});
  Make<CControlUI>(root_, "filler");
  CControlUI* targets[] = {button, option, edit, combo, row, slider, palette};
  manager_.UpdateLayout();

  // Pointer, wheel and keys at the control; none of it may reach it.
  auto poke = [&](CControlUI* target, bool hide) {
    SCOPED_TRACE(target->GetName() + (hide ? " hidden" : " disabled"));
    // The point is taken before the change, so it marks where the control was even once hidden.
    const CDuiPoint point{target->GetPos().left + 3, target->GetPos().top + 3};
    hide ? target->SetVisible(false) : target->SetEnabled(false);
    EXPECT_NONFATAL_FAILURE(ui_.Click(target->GetName()), hide ? "is hidden" : "is disabled");
    manager_.OnMouseMove(point);
    ClickAt(point);
    manager_.OnDoubleClick(point);
    manager_.OnButtonUp(point);
    manager_.OnWheel(point, -120);
    manager_.OnChar('7');
    ui_.PressKey(kKeyReturn);
    hide ? target->SetVisible(true) : target->SetEnabled(true);
    manager_.SetFocus(nullptr);
    for (const std::string& event : events_.Take()) {
      // rfind with position 0 succeeds only for a prefix at the start, so these lines reject any
      // event sent by the target or the list.
      EXPECT_NE(event.rfind(target->GetName() + ":", 0), 0u) << event;
      EXPECT_NE(event.rfind("list:", 0), 0u) << event;
    }
  };
  for (CControlUI* target : targets) poke(target, false);
  EXPECT_FALSE(option->IsSelected());
  EXPECT_EQ(edit->GetText(), "");
  EXPECT_EQ(combo->GetCurSel(), -1);
  EXPECT_FALSE(combo->IsDropped());
  EXPECT_EQ(list->GetCurSel(), -1);
  EXPECT_EQ(slider->GetValue(), 0);
  EXPECT_EQ(palette->GetSelectColor(), 0xFFFF0000u);
  // Hidden, a control gives its room to the next one, which may take the
  // input; only the hidden one must not.
  for (CControlUI* target : targets) poke(target, true);
  EXPECT_NONFATAL_FAILURE(ui_.Click("nothing"), "no control named \"nothing\"");
}

// Removing a control kills its timers and clears a focus it held, whether or not Remove destroys
// it. The 100 ms timer fires once in 1000 ms, so missed periods are not replayed. The caret blink
// also runs on a timer of its own. KillTimer returns false because the timer is already gone.
TEST_F(UiControlsTest, TimersStopWhenTheirControlIsRemoved) {
  for (const bool destroy : {true, false}) {
    SCOPED_TRACE(destroy ? "destroyed" : "kept");
    auto* box = Make<CVerticalLayoutUI>(root_, "box");
    auto* blinker = Make<CLabelUI>(box, "blinker", {{"height", "28"}});
    auto* edit = Make<CEditUI>(box, "field", {{"height", "28"}});
    ASSERT_TRUE(manager_.SetTimer(blinker, 5, 100));
    ASSERT_TRUE(ui_.Click("field"));  // the caret blinks on a timer of its own
    const bool caretBefore = edit->IsCaretVisible();
    RunFor(1000);
    EXPECT_THAT(events_.Take(), ElementsAre("field:setfocus", "blinker:timer"));  // missed periods fire once
    EXPECT_NE(edit->IsCaretVisible(), caretBefore);

    // With a true second argument the box is kept alive, so the test deletes it itself below.
    ASSERT_TRUE(root_->Remove(box, !destroy));
    EXPECT_EQ(manager_.GetFocus(), nullptr);
    RunFor(1000);
    EXPECT_THAT(events_.Take(), IsEmpty());
    EXPECT_FALSE(manager_.KillTimer(blinker, 5));
    if (!destroy) delete box;
  }
}

// Combo rules: it accepts only list items, and SelectItem copies the item's text. A driver pick
// notifies once, and picking the same item again doesn't. The open list lies over the button
// below, so item 0 covers its centre. The hidden item has an empty rect, and a click on the
// disabled item changes nothing. Down from 0 goes to 1, then skips 2 (disabled) and 3 (hidden) to
// reach 4.
TEST_F(UiControlsTest, ComboPickByUserNotifiesAndSkipsUnpickableItems) {
  auto* combo = Make<CComboUI>(root_, "combo", {{"height", "28"}});
  auto* below = Make<CButtonUI>(root_, "below", {{"height", "28"}});
  Make<CControlUI>(root_, "rest");
  const char* texts[] = {"Red", "Green", "Blue", "Hidden", "White"};
  for (const char* text : texts) Make<CListLabelElementUI>(combo, text, {{"text", text}});
  combo->GetItemAt(2)->SetEnabled(false);
  combo->GetItemAt(3)->SetVisible(false);
  // Lives on the stack. Add refuses it, so the combo never holds it.
  CButtonUI stray;
  EXPECT_FALSE(combo->Add(&stray));  // not an item: refused
  EXPECT_EQ(combo->GetCount(), 5);

  combo->SelectItem(1);
  EXPECT_EQ(combo->GetText(), "Green");
  EXPECT_THAT(events_.Take(), IsEmpty());

  // The open list lies over the button below and takes the click.
  ASSERT_TRUE(ui_.SelectComboItem("combo", 0));
  EXPECT_THAT(events_.Take(), ElementsAre("combo:itemselect"));
  EXPECT_FALSE(combo->IsDropped());
  EXPECT_EQ(combo->GetText(), "Red");
  ASSERT_TRUE(ui_.SelectComboItem("combo", 0));  // the same again: no change
  EXPECT_THAT(events_.Take(), IsEmpty());

  ASSERT_TRUE(ui_.Click("combo"));
  ASSERT_TRUE(combo->IsDropped());
  EXPECT_TRUE(combo->GetItemAt(0)->GetPos().Contains(Centre(below->GetPos())));
  EXPECT_TRUE(combo->GetItemAt(3)->GetPos().IsEmpty());
  ClickAt(Centre(combo->GetItemAt(2)->GetPos()));  // disabled
  EXPECT_EQ(combo->GetCurSel(), 0);
  EXPECT_NONFATAL_FAILURE(ui_.SelectComboItem("combo", 3), "no item 3");

  // Keys walk past what cannot be picked.
  ui_.PressKey(kKeyDown);
  ui_.PressKey(kKeyDown);
  EXPECT_EQ(combo->GetHotItem(), 4);
  ui_.PressKey(kKeyReturn);
  EXPECT_EQ(combo->GetCurSel(), 4);
  EXPECT_THAT(events_.Take(), ElementsAre("combo:itemselect"));

  // A click elsewhere closes the list without a pick.
  ASSERT_TRUE(ui_.Click("combo"));
  // A point near the window's bottom-right corner, outside the open list, so the click closes the
  // list without a pick.
  ClickAt({390, 590});
  EXPECT_FALSE(combo->IsDropped());
  ASSERT_TRUE(ui_.Click("below"));
  EXPECT_THAT(events_.Take(), ElementsAre("below:click"));

  // Removing the selected item leaves no selection.
  combo->RemoveAt(4);
  EXPECT_EQ(combo->GetCurSel(), -1);
  EXPECT_EQ(combo->GetText(), "");
}

// A list 100 px high (at 96 DPI) of ten rows, each 28 px.
CListUI* MakeScrollingList(CContainerUI* root) {
  // At 96 DPI, height 102 less a 1 px inset on each side leaves a 100 px view. That is less than
  // the 280 px of ten rows, so the list scrolls.
  auto* list = Make<CListUI>(root, "list", {{"height", "102"}, {"inset", "1,1,1,1"}});
  for (int i = 0; i < 10; ++i) Make<CListLabelElementUI>(list, "row" + std::to_string(i));
  Make<CControlUI>(root, "rest");
  return list;
}

// A user click reports list:itemselect then the row's itemclick. Clicking the selected row again
// reports only itemclick, and a double click adds itemactivate. The clicked row passes keys to the
// list. Moving a row carries the selection with it, and removing the selected row clears it.
TEST_F(UiControlsTest, ListSelectsByUserClickAndActivatesByDoubleClick) {
  CListUI* list = MakeScrollingList(root_);
  // Selected by code, so it reports nothing.
  list->SelectItem(2);
  EXPECT_THAT(events_.Take(), IsEmpty());

  ASSERT_TRUE(ui_.SelectListItem("list", 0));
  EXPECT_THAT(events_.Take(), ElementsAre("list:itemselect", "row0:itemclick"));
  ASSERT_TRUE(ui_.Click("row0"));
  EXPECT_THAT(events_.Take(), ElementsAre("row0:itemclick"));
  ASSERT_TRUE(ui_.DoubleClick("row1"));
  EXPECT_THAT(events_.Take(), ElementsAre("list:itemselect", "row1:itemclick", "row1:itemactivate"));

  ui_.PressKey(kKeyDown);  // the clicked row holds the focus and passes keys on
  EXPECT_EQ(list->GetCurSel(), 2);
  EXPECT_THAT(events_.Take(), ElementsAre("list:itemselect"));

  // The selection stays with its row when rows move or go.
  ASSERT_TRUE(list->SetItemIndex(list->GetItemAt(2), 5));
  EXPECT_EQ(list->GetCurSel(), 5);
  ASSERT_TRUE(list->RemoveAt(5));
  EXPECT_EQ(list->GetCurSel(), -1);
  CButtonUI stray;
  EXPECT_FALSE(list->Add(&stray));  // only rows
}

// Runs once at 96 DPI with 28 px rows and once at 144 DPI with 42 px rows. The scroll range is the
// rows' total height minus the view inside the insets; at 96 DPI that is 280 − 100 = 180. One
// notch of 120 scrolls one row, and a half notch waits for the other half. The wheel over a row
// scrolls the list, and scrolling past the end clamps to the range.
TEST_F(UiControlsTest, ListScrollsByRowsAndHitTestingFollows) {
  for (const auto& [dpi, row] : {std::pair{96, 28}, std::pair{144, 42}}) {
    SCOPED_TRACE(dpi);
    manager_.SetDPI(dpi);
    CListUI* list = MakeScrollingList(root_);
    manager_.UpdateLayout();
    const CDuiRect view = list->GetPos();
    const int inset = manager_.GetDPI().Scale(1);
    EXPECT_EQ(list->GetScrollRange(), 10 * row - (view.GetHeight() - 2 * inset));

    manager_.OnWheel(Centre(view), -120);
    EXPECT_EQ(list->GetScrollPos(), row);
    manager_.OnWheel(Centre(view), -60);  // half a notch waits for the other half
    EXPECT_EQ(list->GetScrollPos(), row);
    manager_.OnWheel(Centre(view), -60);
    EXPECT_EQ(list->GetScrollPos(), 2 * row);
    EXPECT_EQ(list->GetItemAt(2)->GetPos().top, view.top + inset);
    // The wheel over a row reaches the list too.
    manager_.OnWheel(Centre(list->GetItemAt(2)->GetPos()), 120);
    EXPECT_EQ(list->GetScrollPos(), row);

    // The row now at the top takes a click there.
    ClickAt({view.left + 5, view.top + inset + 2});
    EXPECT_EQ(list->GetCurSel(), 1);

    list->EnsureVisible(9);
    EXPECT_EQ(list->GetScrollPos(), list->GetScrollRange());
    manager_.OnWheel(Centre(view), -120);
    EXPECT_EQ(list->GetScrollPos(), list->GetScrollRange());
    list->EnsureVisible(0);
    EXPECT_EQ(list->GetScrollPos(), 0);

    // The driver scrolls to a row out of sight before clicking it.
    ASSERT_TRUE(ui_.SelectListItem("list", 8));
    EXPECT_EQ(list->GetScrollPos(), 6 * row);
    // Rows hidden under the inset are not hit.
    EXPECT_EQ(manager_.FindControl(CDuiPoint{view.left + 5, view.top}), list);
    list->GetItemAt(0)->SetVisible(false);  // a hidden row takes no room
    // A hidden row drops out of the total height, so the range shrinks by one row.
    EXPECT_EQ(list->GetScrollRange(), 9 * row - (view.GetHeight() - 2 * inset));
    // Clears the root so the second DPI pass can build a fresh list under the same names.
    root_->RemoveAll();
    events_.Take();
  }
}

// A container row is selected by a click on its label, which reports list:itemselect then the
// row's itemclick. A click on its button reports only the button's click and leaves the selection
// at -1.
TEST_F(UiControlsTest, ListContainerRowsSelectFromTheirLabelsButNotTheirButtons) {
  auto* list = Make<CListUI>(root_, "list", {{"height", "100"}});
  auto* element = Make<CListContainerElementUI>(list, "profile");
  Make<CLabelUI>(element, "profileName");
  Make<CButtonUI>(element, "deleteProfile", {{"width", "28"}});
  Make<CControlUI>(root_, "rest");

  ASSERT_TRUE(ui_.Click("deleteProfile"));
  EXPECT_THAT(events_.Take(), ElementsAre("deleteProfile:click"));
  EXPECT_EQ(list->GetCurSel(), -1);
  ASSERT_TRUE(ui_.Click("profileName"));
  EXPECT_THAT(events_.Take(), ElementsAre("list:itemselect", "profile:itemclick"));
  EXPECT_TRUE(element->IsSelected());
}

// The thumb's centre travels 100 px over the range 0 to 100, one pixel per unit. A drag reports
// movevaluechanged while moving and one valuechanged on release. A click on the track jumps to the
// value. One wheel notch moves one step, so 20 becomes 25. End goes to 100, and Right at the end
// reports nothing, which leaves two valuechanged.
TEST_F(UiControlsTest, SliderDragReportsMovesThenOneValueChange) {
  // 114 px wide with a 14 px thumb: the thumb's centre travels 100 px.
  auto* slider = Make<CSliderUI>(root_, "volume", {{"height", "28"}, {"width", "114"}, {"step", "5"}});
  Make<CControlUI>(root_, "rest");
  slider->SetValue(10);
  EXPECT_THAT(events_.Take(), IsEmpty());

  ASSERT_TRUE(ui_.DragSlider("volume", 70));
  EXPECT_THAT(events_.Take(), ElementsAre("volume:movevaluechanged", "volume:movevaluechanged", "volume:valuechanged"));
  EXPECT_FALSE(slider->IsDragging());

  // Grabbing the thumb off its centre and wiggling it across the track
  // neither moves it nor reports anything.
  const CDuiRect thumb = slider->GetThumbRect();
  manager_.OnButtonDown({thumb.left + 1, thumb.top + 1});
  manager_.OnMouseMove({thumb.left + 1, thumb.bottom - 1});
  manager_.OnButtonUp({thumb.left + 1, thumb.bottom - 1});
  EXPECT_EQ(slider->GetValue(), 70);
  EXPECT_THAT(events_.Take(), IsEmpty());

  ClickAt(slider->PointForValue(20));  // the track: a jump
  EXPECT_EQ(slider->GetValue(), 20);
  EXPECT_THAT(events_.Take(), ElementsAre("volume:valuechanged"));

  manager_.OnWheel(Centre(slider->GetPos()), 120);
  EXPECT_EQ(slider->GetValue(), 25);
  ui_.PressKey(kKeyEnd);
  ui_.PressKey(kKeyRight);  // at the end already
  EXPECT_EQ(slider->GetValue(), 100);
  EXPECT_THAT(events_.Take(), ElementsAre("volume:valuechanged", "volume:valuechanged"));
}

// PointForValue and ValueAt must invert each other for every value of a horizontal slider with a
// negative minimum and of a vertical one. On the vertical slider the maximum sits at the top,
// where y is smaller.
TEST_F(UiControlsTest, SliderValueMapsToPointsBothWays) {
  auto* row = Make<CHorizontalLayoutUI>(root_, "row", {{"height", "200"}});
  auto* across = Make<CSliderUI>(row, "across", {{"min", "-50"}, {"max", "50"}});
  auto* upright = Make<CSliderUI>(row, "upright", {{"hor", "false"}, {"max", "10"}});
  manager_.UpdateLayout();
  for (CSliderUI* slider : {across, upright}) {
    SCOPED_TRACE(slider->GetName());
    for (int value = slider->GetMinValue(); value <= slider->GetMaxValue(); ++value) {
      ASSERT_EQ(slider->ValueAt(slider->PointForValue(value)), value);
    }
  }
  EXPECT_LT(upright->PointForValue(10).y, upright->PointForValue(0).y);  // the minimum at the bottom
  ASSERT_TRUE(ui_.DragSlider("upright", 8));
  EXPECT_THAT(events_.Take(), ElementsAre("upright:movevaluechanged", "upright:movevaluechanged", "upright:valuechanged"));
}

// The value is clamped to the range, 0 to 100 here since 150 becomes 100. Raising the minimum to
// 20 lifts the value with it. Setting the maximum below the minimum pulls the minimum down to 10.
// With min equal to max, GetFraction reports 0.
TEST(UiProgress, ValueStaysWithinItsRange) {
  CProgressUI progress;
  progress.SetValue(150);
  EXPECT_EQ(progress.GetValue(), 100);
  progress.SetValue(-1);
  EXPECT_EQ(progress.GetValue(), 0);
  progress.SetMinValue(20);  // the value moves up with the range
  EXPECT_EQ(progress.GetValue(), 20);
  progress.SetMaxValue(10);  // and down; min follows max
  EXPECT_EQ(progress.GetMinValue(), 10);
  EXPECT_EQ(progress.GetValue(), 10);
  EXPECT_DOUBLE_EQ(progress.GetFraction(), 0.0);
}

// RGB to HSB and back must return the same colour for every third red and green with every blue.
// Hue is in degrees, and saturation and brightness run from 0 to 1, so grey 0x80 has brightness
// 128/255. A hue of 360 wraps to red.
TEST(UiColour, EveryColourSurvivesTheRoundTrip) {
  for (uint32_t r = 0; r < 256; r += 3) {
    for (uint32_t g = 0; g < 256; g += 3) {
      for (uint32_t b = 0; b < 256; ++b) {
        const DuiColour colour = 0xFF000000u | (r << 16) | (g << 8) | b;
        ASSERT_EQ(HsbToRgb(RgbToHsb(colour)), colour) << std::hex << colour;
      }
    }
  }
  struct Known {
    DuiColour colour;
    double hue, saturation, brightness;
  };
  for (const Known& k : {Known{0xFFFF0000, 0, 1, 1}, Known{0xFF00FF00, 120, 1, 1}, Known{0xFF0000FF, 240, 1, 1},
                         Known{0xFFFF00FF, 300, 1, 1}, Known{0xFF808080, 0, 0, 128 / 255.0}, Known{0xFF000000, 0, 0, 0}}) {
    const HsbColour hsb = RgbToHsb(k.colour);
    EXPECT_DOUBLE_EQ(hsb.hue, k.hue);
    EXPECT_DOUBLE_EQ(hsb.saturation, k.saturation);
    EXPECT_DOUBLE_EQ(hsb.brightness, k.brightness);
  }
  EXPECT_EQ(HsbToRgb({360.0, 1, 1}), 0xFFFF0000u);  // hue wraps
}

// The field is 360 px wide, one pixel per degree. The bar press, the field press and the two moves
// each report colorchanged, and the release adds nothing. The pointer ends at x 240, giving hue
// 240, and is clamped to the field's bottom row, where saturation is zero. At full brightness that
// gives white, with the marker on bottom − 1.
TEST_F(UiControlsTest, ColourPaletteFollowsClicksAndDrags) {
  // A 360 px field (one pixel a degree) over a 10 px brightness bar.
  auto* palette = Make<CColorPaletteUI>(root_, "palette", {{"width", "360"}, {"height", "117"}});
  Make<CControlUI>(root_, "rest");
  manager_.UpdateLayout();
  const DuiColour set = 0xFF3C8AE1;
  palette->SetSelectColor(set);
  EXPECT_EQ(palette->GetSelectColor(), set);
  EXPECT_THAT(events_.Take(), IsEmpty());

  const CDuiRect field = palette->GetPaletteRect();
  const CDuiRect bar = palette->GetBarRect();
  ASSERT_EQ(field.GetWidth(), 360);
  ASSERT_EQ(field.GetHeight(), 101);
  manager_.OnButtonDown({bar.right - 1, bar.top + 2});  // full brightness
  manager_.OnButtonUp({bar.right - 1, bar.top + 2});
  manager_.OnButtonDown({field.left + 120, field.top});  // green, fully saturated
  manager_.OnMouseMove({field.left + 240, field.top + 50});
  manager_.OnMouseMove({field.left + 240, field.bottom + 40});  // dragged past the field: clamped to its edge
  manager_.OnButtonUp({field.left + 240, field.bottom + 40});
  EXPECT_THAT(events_.Take(), ElementsAre("palette:colorchanged", "palette:colorchanged", "palette:colorchanged",
                                          "palette:colorchanged"));
  EXPECT_EQ(palette->GetSelectColor(), 0xFFFFFFFFu);  // no saturation at full brightness
  EXPECT_DOUBLE_EQ(palette->GetHsb().hue, 240);
  EXPECT_EQ(palette->GetPaletteMarker(), (CDuiPoint{field.left + 240, field.bottom - 1}));

  // Black keeps the hue and saturation the user had.
  palette->SetSelectColor(0xFF0000FF);
  palette->SetSelectColor(0xFF000000);
  ClickAt({bar.right - 1, bar.top + 2});
  EXPECT_EQ(palette->GetSelectColor(), 0xFF0000FFu);
}

// Every row must stack directly under the one before across the full 400 px, with its height
// scaled by DPI. The close button sits at the right edge with a scaled width of 28. The title ends
// a scaled 8 px childpadding before it, and the list's second row and the slider's thumb scale
// too. Each clickable control listed then takes the focus when clicked.
TEST_F(UiControlsTest, EveryControlTypeLaysOutInOneTreeAndScalesWithDpi) {
  struct Row {
    const char* name;
    int height;
  };
  const Row rows[] = {{"header", 28}, {"option", 28}, {"edit", 28}, {"notes", 56}, {"combo", 28},
                      {"list", 84}, {"slider", 28}, {"progress", 8}, {"palette", 60}, {"pages", 40}};
  // Looks up the height in the table, so the sizes set on the controls and the sizes checked below
  // come from one place.
  auto height = [&](const char* name) {
    for (const Row& row : rows) {
      if (std::string_view(row.name) == name) return std::to_string(row.height);
    }
    return std::string();
  };
  auto* header = Make<CHorizontalLayoutUI>(root_, "header", {{"height", height("header").c_str()}, {"childpadding", "8"}});
  Make<CLabelUI>(header, "title", {{"text", "Lighting"}});
  Make<CButtonUI>(header, "close", {{"width", "28"}});
  Make<COptionUI>(root_, "option", {{"height", height("option").c_str()}});
  Make<CEditUI>(root_, "edit", {{"height", height("edit").c_str()}});
  Make<CRichEditUI>(root_, "notes", {{"height", height("notes").c_str()}});
  Make<CComboUI>(root_, "combo", {{"height", height("combo").c_str()}});
  auto* list = Make<CListUI>(root_, "list", {{"height", height("list").c_str()}});
  Make<CListLabelElementUI>(list, "first");
  Make<CListLabelElementUI>(list, "second", {{"height", "56"}});
  Make<CSliderUI>(root_, "slider", {{"height", height("slider").c_str()}});
  Make<CProgressUI>(root_, "progress", {{"height", height("progress").c_str()}});
  Make<CColorPaletteUI>(root_, "palette", {{"height", height("palette").c_str()}});
  auto* pages = Make<CTabLayoutUI>(root_, "pages", {{"height", height("pages").c_str()}});
  Make<CLabelUI>(pages, "page0");

  for (const int dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    manager_.SetDPI(dpi);
    manager_.UpdateLayout();
    const CDPI& scale = manager_.GetDPI();
    int top = 0;
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      const CDuiRect pos = manager_.FindControl(row.name)->GetPos();
      EXPECT_EQ(pos, (CDuiRect{0, top, 400, top + scale.Scale(row.height)}));
      // Each row's top is taken from the previous row's bottom, so any gap or overlap between rows
      // fails the next check.
      top = pos.bottom;
    }
    const CDuiRect close = manager_.FindControl("close")->GetPos();
    EXPECT_EQ(close.GetWidth(), scale.Scale(28));
    EXPECT_EQ(close.right, 400);
    EXPECT_EQ(manager_.FindControl("title")->GetPos().right, close.left - scale.Scale(8));
    EXPECT_EQ(list->GetItemAt(1)->GetPos().GetHeight(), scale.Scale(56));
    EXPECT_EQ(ui_.Find<CSliderUI>("slider")->GetThumbRect().GetWidth(), scale.Scale(14));
  }
  for (const char* name : {"close", "option", "edit", "notes", "slider"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(ui_.Click(name));
    EXPECT_EQ(manager_.GetFocus(), manager_.FindControl(name));
  }
}

}  // namespace
}  // namespace dui
