/*
 * Paints controls into a RecordingPainter that logs each fill, text, image, border and bitmap call
 * with its rect, clip and colour, then checks the order and geometry of those calls. Each test
 * builds controls under a vertical root layout attached to a CPaintManagerUI on a test window,
 * setting attributes through Add, and calls Paint, which updates the layout, paints the root over
 * the whole client area or a dirty rect, and then paints any popup. Every test runs at 96 and 144
 * DPI, with expected sizes scaled through S. A manual clock and the message queue drive timed
 * behaviour such as the caret blink.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/message_queue.h"
#include "platform/tick_clock.h"
#include "support/recording_painter.h"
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
#include "ui/resource_manager.h"
#include "ui/slider.h"

namespace dui {
namespace {

using test::PaintCall;
using test::PaintKind;
using test::RecordingPainter;
using Attributes = std::initializer_list<std::pair<const char*, const char*>>;

// Controls here are found through their pointers, so they go unnamed.
template <typename T>
T* Add(CContainerUI* parent, Attributes attributes = {}) {
  // Attributes are set before the control joins its parent, and each must be accepted; release
  // passes ownership to the parent, so the returned pointer is only a handle.
  auto control = std::make_unique<T>();
  for (const auto& [attribute, value] : attributes) {
    EXPECT_TRUE(control->SetAttribute(attribute, value)) << attribute << "=" << value;
  }
  T* added = control.get();
  EXPECT_TRUE(parent->Add(control.release()));
  return added;
}

CDuiPoint Centre(const CDuiRect& rect) { return test::UiDriver::Centre(rect); }

// Every test runs at 96 and at 144 DPI; sizes in the layouts are at 96.
class UiPaintingTest : public ::testing::TestWithParam<int> {
 protected:
  // The DPI is set before the client size so S scales the 400 by 600 window to the test's DPI; the
  // root layout goes to the manager as a raw pointer through AttachDialog.
  UiPaintingTest() {
    test::CreateManagedWindow(queue_, manager_);
    manager_.SetDPI(GetParam());
    manager_.SetClientSize({S(400), S(600)});
    root_ = new CVerticalLayoutUI;
    root_->SetName("root");
    manager_.AttachDialog(root_);
  }
  ~UiPaintingTest() override { manager_.SetDPI(96); }

  // Turns a 96-DPI size into the test's DPI, so S(40) is 40 at 96 and 60 at 144.
  int S(int value) const { return manager_.GetDPI().Scale(value); }

  // The whole window (or the dirty part), then the popup, as the backend does.
  RecordingPainter Paint(std::optional<CDuiRect> dirty = {}) {
    // Layout is brought up to date first, so the positions tests read from controls match the
    // painted rects; with no dirty rect the whole client area is painted.
    manager_.UpdateLayout();
    RecordingPainter painter(GetParam());
    root_->DoPaint(painter, dirty.value_or(CDuiRect{0, 0, S(400), S(600)}));
    if (CControlUI* popup = manager_.GetPopup()) popup->DoPaintPopup(painter);
    // Every clip pushed while painting must be popped again by the end.
    EXPECT_EQ(painter.OpenClips(), 0);
    return painter;
  }

  // Moves the manual clock on, then drains the queue so every timer due by then fires before the
  // next paint.
  void RunFor(uint64_t ms) {
    clock_.Advance(ms);
    while (queue_.ProcessPending()) {
    }
  }

  // The manual clock starts at 1000 and moves only when RunFor advances it.
  halvorn::ScopedManualClock clock_{1000};
  halvorn::MessageQueue queue_;
  CPaintManagerUI manager_;
  CVerticalLayoutUI* root_ = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Dpi, UiPaintingTest, ::testing::Values(96, 144));

TEST_P(UiPaintingTest, ParentsPaintBeforeChildrenAndFloatingChildrenLast) {
  root_->SetBkColor(0xFF000001);
  auto* panel = Add<CHorizontalLayoutUI>(root_, {{"height", "40"}, {"bkcolor", "#000002"}});
  // Added first, painted last within its parent.
  Add<CLabelUI>(panel, {{"float", "true"}, {"pos", "4,4,24,24"}, {"bkimage", "badge.png"}});
  auto* caption = Add<CLabelUI>(panel, {{"text", "Caption"}, {"bkcolor", "#000003"}, {"textpadding", "10,2,6,2"}});
  Add<CLabelUI>(root_, {{"text", "After"}, {"height", "20"}});

  const RecordingPainter painter = Paint();
  // Each index is the call's position in paint order, -1 when absent, so the comparisons below
  // check the order: root, panel, caption fill and text, the floating badge although it was added
  // first, then the next sibling.
  const int rootFill = painter.IndexOfFill(0xFF000001);
  const int panelFill = painter.IndexOfFill(0xFF000002);
  const int captionFill = painter.IndexOfFill(0xFF000003);
  const int captionText = painter.IndexOfText("Caption");
  const int badge = painter.IndexOfImage("badge.png");
  const int after = painter.IndexOfText("After");
  ASSERT_GE(rootFill, 0);
  EXPECT_LT(rootFill, panelFill);
  EXPECT_LT(panelFill, captionFill);
  EXPECT_LT(captionFill, captionText);
  EXPECT_LT(captionText, badge);
  EXPECT_LT(badge, after);

  const CDuiRect p = panel->GetPos();
  EXPECT_EQ(painter.At(panelFill).rect.GetHeight(), S(40));
  // A floating pos is relative to its parent's top left and scaled: at 144 DPI, 4,4,24,24 covers
  // offsets 6 to 36.
  EXPECT_EQ(painter.At(badge).rect, (CDuiRect{p.left + S(4), p.top + S(4), p.left + S(24), p.top + S(24)}));
  const CDuiRect c = caption->GetPos();
  const PaintCall& text = painter.At(captionText);
  // textpadding is left, top, right, bottom: the text rect loses 10 on the left, 2 above and below
  // and 6 on the right, while the clip stays the whole label.
  EXPECT_EQ(text.rect, (CDuiRect{c.left + S(10), c.top + S(2), c.right - S(6), c.bottom - S(2)}));
  EXPECT_EQ(text.colour, look::kTextPrimary);  // no text colour given
  EXPECT_EQ(text.align, kAlignLeft | kAlignVCenter);
  EXPECT_EQ(text.clip, c);
}

TEST_P(UiPaintingTest, LabelTextFollowsItsLook) {
  auto* label = Add<CLabelUI>(root_, {{"text", "A long caption"}, {"height", "40"}, {"textcolor", "#112233"},
                                {"disabledtextcolor", "#445566"}, {"font", "2"}, {"align", "right"},
                                {"valign", "bottom"}, {"endellipsis", "true"}, {"wordbreak", "true"}});
  const PaintCall text = Paint().OfKind(PaintKind::kText).at(0);
  EXPECT_EQ(text.colour, 0xFF112233u);
  EXPECT_EQ(text.font, 2);
  // Each attribute adds its own flag, and the kAlignLeft and kAlignVCenter defaults seen in the
  // caption test no longer appear.
  EXPECT_EQ(text.align, kAlignRight | kAlignBottom | kAlignEndEllipsis | kAlignWordBreak);
  label->SetEnabled(false);
  // Disabling switches the text to disabledtextcolor.
  EXPECT_EQ(Paint().OfKind(PaintKind::kText).at(0).colour, 0xFF445566u);
}

TEST_P(UiPaintingTest, HiddenControlsAndControlsOutsideTheDirtyRectPaintNothing) {
  auto* hiddenPanel = Add<CVerticalLayoutUI>(root_, {{"height", "30"}, {"bkcolor", "#000001"}});
  Add<CLabelUI>(hiddenPanel, {{"text", "inside hidden"}});
  Add<CLabelUI>(root_, {{"text", "hidden"}, {"height", "30"}, {"visible", "false"}});
  auto* first = Add<CLabelUI>(root_, {{"text", "first"}, {"height", "30"}});
  auto* second = Add<CLabelUI>(root_, {{"text", "second"}, {"height", "30"}, {"bkcolor", "#000002"}});
  // The panel is hidden after its child was added, and the child disappears with it.
  hiddenPanel->SetVisible(false);

  const RecordingPainter all = Paint();
  EXPECT_EQ(all.IndexOfFill(0xFF000001), -1);
  EXPECT_EQ(all.IndexOfText("inside hidden"), -1);
  EXPECT_EQ(all.IndexOfText("hidden"), -1);
  EXPECT_GE(all.IndexOfText("first"), 0);

  // Painting just the second label's rect skips the first one: neither its text nor any call
  // clipped to it is recorded.
  const RecordingPainter part = Paint(second->GetPos());
  EXPECT_EQ(part.IndexOfText("first"), -1);
  EXPECT_EQ(part.IndexOf([&](const PaintCall& call) { return call.clip == first->GetPos(); }), -1);
  EXPECT_GE(part.IndexOfFill(0xFF000002), 0);
  EXPECT_GE(part.IndexOfText("second"), 0);
}

// A paint of a few keys inside an opaque panel need not paint what the
// panel hides; whatever shows through (rounded corners, translucent or
// partial cover, controls of their own look) is still painted.
TEST_P(UiPaintingTest, WhatAnOpaqueLayoutHidesIsNotPainted) {
  root_->SetBkColor(0xFF000001);
  // Six-digit colours are made opaque, so #000002 paints as 0xFF000002; the panel's eight-digit
  // colour carries alpha FF itself.
  auto* page = Add<CVerticalLayoutUI>(root_, {{"height", "200"}, {"bkcolor", "#000002"}});
  auto* panel = Add<CVerticalLayoutUI>(page, {{"bkcolor", "#FF000003"}, {"borderround", "12,12"}});
  Add<CLabelUI>(panel, {{"float", "true"}, {"pos", "40,40,80,80"}, {"text", "key"}});
  manager_.UpdateLayout();
  const CDuiRect p = panel->GetPos();
  struct Case {
    const char* what;
    CDuiRect dirty;
    bool rootPainted, pagePainted;
  };
  // Trace: well inside the panel, the opaque panel hides page and root; on the rounded corner the
  // page shows through and is painted; a rect reaching 20 below the panel goes past the page, so
  // the root is painted too.
  const Case cases[] = {
      {"well inside the panel", {p.left + S(40), p.top + S(40), p.left + S(80), p.top + S(80)}, false, false},
      // The page, square and opaque, still hides the window's background.
      {"on a rounded corner", {p.left, p.top, p.left + S(20), p.top + S(20)}, false, true},
      {"beyond the page", {p.left + S(40), p.top + S(40), p.right, p.bottom + S(20)}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RecordingPainter painter = Paint(c.dirty);
    EXPECT_EQ(painter.IndexOfFill(0xFF000001) >= 0, c.rootPainted);
    EXPECT_EQ(painter.IndexOfFill(0xFF000002) >= 0, c.pagePainted);
    // The panel itself is painted in every case, whatever it hides.
    EXPECT_GE(painter.IndexOfFill(0xFF000003), 0);
  }
  // A translucent panel, or a control that is no plain layout, hides nothing.
  const CDuiRect inside{p.left + S(40), p.top + S(40), p.left + S(80), p.top + S(80)};
  // Alpha 0x80 makes the panel translucent, so the page beneath it is painted again.
  panel->SetBkColor(0x80000003);
  EXPECT_GE(Paint(inside).IndexOfFill(0xFF000002), 0);
  panel->SetBkColor(0xFF000003);
  panel->SetVisible(false);
  // With the panel hidden, the button is the page's only visible child.
  auto* button = Add<CButtonUI>(page, {{"bkcolor", "#FF000004"}});
  manager_.UpdateLayout();
  // Even with an opaque background the button hides nothing, so the page under it is painted.
  EXPECT_GE(Paint(button->GetPos()).IndexOfFill(0xFF000002), 0);
}

struct QueryTexts : IQueryControlText {
  // Answers only the id "greeting"; every other id gets no text.
  std::optional<std::string> QueryControlText(std::string_view id, std::string_view) override {
    if (id == "greeting") return "Hello";
    return std::nullopt;
  }
};

TEST_P(UiPaintingTest, TextIdsArePaintedResolved) {
  QueryTexts texts;
  CResourceManager::GetInstance().SetTextQueryInterface(&texts);
  Add<CLabelUI>(root_, {{"textid", "greeting"}, {"height", "30"}});
  Add<CButtonUI>(root_, {{"textid", "greeting"}, {"height", "30"}});
  const RecordingPainter painter = Paint();
  // The resource manager is one shared instance, so the query interface is taken off again before
  // the checks run.
  CResourceManager::GetInstance().SetTextQueryInterface(nullptr);
  EXPECT_EQ(painter.OfKind(PaintKind::kText).size(), 2u);
  for (const PaintCall& text : painter.OfKind(PaintKind::kText)) EXPECT_EQ(text.text, "Hello");
}

TEST_P(UiPaintingTest, ButtonPaintsTheImageOfItsState) {
  auto* button = Add<CButtonUI>(root_, {{"height", "30"}, {"normalimage", "normal.png"}, {"hotimage", "hot.png"},
                                  {"pushedimage", "pushed.png"}, {"disabledimage", "disabled.png"}});
  manager_.UpdateLayout();
  // Gives the one painted image, or how many there were, so a wrong count shows in the failure
  // message.
  auto image = [&] {
    const auto images = Paint().OfKind(PaintKind::kImage);
    return images.size() == 1 ? images[0].text : "(" + std::to_string(images.size()) + " images)";
  };
  EXPECT_EQ(image(), "normal.png");
  manager_.OnMouseMove(Centre(button->GetPos()));
  EXPECT_EQ(image(), "hot.png");
  manager_.OnButtonDown(Centre(button->GetPos()));
  EXPECT_EQ(image(), "pushed.png");
  manager_.OnButtonUp(Centre(button->GetPos()));
  button->SetEnabled(false);
  EXPECT_EQ(image(), "disabled.png");
  button->SetDisabledImage("");
  EXPECT_EQ(image(), "normal.png");  // a state without a picture shows the normal one
}

TEST_P(UiPaintingTest, ButtonWithoutImagesTakesTheRaisedLook) {
  auto* button = Add<CButtonUI>(root_, {{"height", "28"}, {"text", "Apply"}});
  manager_.UpdateLayout();
  // The first fill recorded is the button's own background.
  auto fill = [&] { return Paint().OfKind(PaintKind::kFill).at(0); };
  EXPECT_EQ(fill().colour, look::kRaised);
  EXPECT_EQ(fill().rect, button->GetPos());
  // The raised look fills the whole button with corners rounded by 6 at 96 DPI.
  EXPECT_EQ(fill().round, (CDuiSize{S(6), S(6)}));
  manager_.OnMouseMove(Centre(button->GetPos()));
  EXPECT_EQ(fill().colour, look::kRaisedHot);
  manager_.OnButtonDown(Centre(button->GetPos()));
  EXPECT_EQ(fill().colour, look::kRaisedPushed);
  manager_.OnButtonUp(Centre(button->GetPos()));
  button->SetEnabled(false);
  const PaintCall text = Paint().OfKind(PaintKind::kText).at(0);
  EXPECT_EQ(text.colour, look::kTextDisabled);
  // Only the horizontal alignment bits are compared: the caption is centred.
  EXPECT_EQ(text.align & (kAlignCenter | kAlignRight), kAlignCenter);

  // A background colour of its own replaces the built-in look, with its
  // own colour under the pointer when the layout gives one.
  button->SetBkColor(0xFF000009);
  // An own colour is one fill in place of the raised one, not a second layer over it.
  EXPECT_EQ(Paint().OfKind(PaintKind::kFill).size(), 1u);
  button->SetEnabled(true);
  // hotbkcolor is accepted after creation; until the pointer moves over the button, the plain
  // colour stays.
  EXPECT_TRUE(button->SetAttribute("hotbkcolor", "#FF00000A"));
  EXPECT_EQ(fill().colour, 0xFF000009u);
  manager_.OnMouseMove(Centre(button->GetPos()));
  EXPECT_EQ(fill().colour, 0xFF00000Au);
  EXPECT_EQ(Paint().OfKind(PaintKind::kFill).size(), 1u);
}

TEST_P(UiPaintingTest, OptionPaintsItsSelectedImages) {
  auto* option = Add<COptionUI>(root_, {{"height", "30"}, {"normalimage", "off.png"}, {"selectedimage", "on.png"},
                                  {"selectedhotimage", "on_hot.png"}});
  auto image = [&] { return Paint().OfKind(PaintKind::kImage).at(0).text; };
  EXPECT_EQ(image(), "off.png");
  option->Selected(true, false);
  EXPECT_EQ(image(), "on.png");
  manager_.OnMouseMove(Centre(option->GetPos()));
  EXPECT_EQ(image(), "on_hot.png");
}

TEST_P(UiPaintingTest, OptionsWithoutImagesLookLikeCheckBoxesSegmentsAndTabs) {
  auto* check = Add<COptionUI>(root_, {{"height", "30"}, {"text", "Sync"}, {"selected", "true"}});
  auto* segment = Add<COptionUI>(root_, {{"height", "30"}, {"group", "dpi"}, {"selected", "true"}});
  Add<COptionUI>(root_, {{"height", "30"}, {"group", "dpi"}});
  auto* tab = Add<COptionUI>(root_, {{"height", "30"}, {"group", "tabs"}, {"selected", "true"},
                                             {"bindtablayoutname", "pages"}, {"bindtabindex", "0"}});
  auto* otherTab = Add<COptionUI>(root_, {{"height", "30"}, {"group", "tabs"},
                                                   {"bindtablayoutname", "pages"}, {"bindtabindex", "1"}});
  // accentIn keeps the rects of accent fills clipped to exactly one control's rect, which tells
  // each option's accent apart.
  const RecordingPainter painter = Paint();
  auto accentIn = [&](const CDuiRect& area) {
    std::vector<CDuiRect> found;
    for (const PaintCall& call : painter.OfKind(PaintKind::kFill)) {
      if (call.colour == look::kAccent && call.clip == area) found.push_back(call.rect);
    }
    return found;
  };

  const CDuiRect c = check->GetPos();
  // The box is 16 square, at the left and centred in height: in a 30-high row at 96 DPI its top is
  // 7 below the row's.
  const int boxTop = c.top + (c.GetHeight() - S(16)) / 2;
  const CDuiRect box{c.left, boxTop, c.left + S(16), boxTop + S(16)};
  EXPECT_GE(painter.IndexOf([&](const PaintCall& call) { return call.kind == PaintKind::kFill && call.rect == box; }),
            0);
  ASSERT_EQ(accentIn(c).size(), 1u);
  const CDuiRect mark = accentIn(c)[0];
  EXPECT_TRUE(mark.left > box.left && mark.right < box.right && mark.top > box.top && mark.bottom < box.bottom);
  const PaintCall label = painter.At(painter.IndexOfText("Sync"));
  EXPECT_GE(label.rect.left, box.right);

  // A selected option in a plain group fills its whole rect with the accent; a selected tab bound
  // to a tab layout gets only a 2-high bar along its bottom, and an unselected tab gets none.
  EXPECT_EQ(accentIn(segment->GetPos()), std::vector<CDuiRect>{segment->GetPos()});
  const CDuiRect t = tab->GetPos();
  EXPECT_EQ(accentIn(t), (std::vector<CDuiRect>{{t.left, t.bottom - S(2), t.right, t.bottom}}));
  EXPECT_TRUE(accentIn(otherTab->GetPos()).empty());
}

TEST_P(UiPaintingTest, SliderThumbAndFillSitAtTheValue) {
  struct Case {
    bool horizontal;
    int value;
  };
  for (const Case& c : {Case{true, 0}, Case{true, 25}, Case{true, 100}, Case{false, 40}}) {
    SCOPED_TRACE(testing::Message() << (c.horizontal ? "horizontal " : "vertical ") << c.value);
    root_->RemoveAll();
    auto* slider = Add<CSliderUI>(root_, {{"width", c.horizontal ? "214" : "20"},
                                                     {"height", c.horizontal ? "20" : "214"},
                                                     {"hor", c.horizontal ? "true" : "false"}});
    slider->SetValue(c.value);
    const RecordingPainter painter = Paint();
    const CDuiRect pos = slider->GetPos();
    const int thumb = S(14);
    // The thumb moves over the length minus one thumb: a 214-long slider at 96 DPI leaves 200, so
    // value 25 puts the thumb's left edge 50 in and its centre at left + 57; vertical sliders
    // count up from the bottom.
    const int travel = (c.horizontal ? pos.GetWidth() : pos.GetHeight()) - thumb;
    const int offset = static_cast<int>(std::lround(c.value / 100.0 * travel));
    const CDuiPoint centre = c.horizontal ? CDuiPoint{pos.left + thumb / 2 + offset, pos.top + pos.GetHeight() / 2}
                                          : CDuiPoint{pos.left + pos.GetWidth() / 2, pos.bottom - thumb / 2 - offset};

    const int thumbAt = painter.IndexOf([&](const PaintCall& call) {
      // The thumb is the fill rounded by half its width, a circle.
      return call.kind == PaintKind::kFill && call.round == CDuiSize{thumb / 2, thumb / 2};
    });
    ASSERT_GE(thumbAt, 0);
    EXPECT_EQ(Centre(painter.At(thumbAt).rect), centre);
    EXPECT_EQ(painter.At(thumbAt).rect.GetWidth(), thumb);

    // The fill runs to the thumb's centre, under the thumb even at the minimum.
    const int fillAt = painter.IndexOfFill(look::kAccent);
    ASSERT_GE(fillAt, 0);
    const CDuiRect fill = painter.At(fillAt).rect;
    if (c.horizontal) {
      EXPECT_EQ(fill.left, pos.left);
      EXPECT_EQ(fill.right, centre.x);
      EXPECT_EQ(fill.GetHeight(), S(4));
    } else {
      EXPECT_EQ(fill.bottom, pos.bottom);
      EXPECT_EQ(fill.top, centre.y);
      EXPECT_EQ(fill.GetWidth(), S(4));
    }
    EXPECT_LT(fillAt, thumbAt);  // the thumb lies over the fill
  }
}

TEST_P(UiPaintingTest, SliderThumbImageFollowsItsState) {
  auto* slider = Add<CSliderUI>(root_, {{"width", "214"}, {"height", "20"}, {"value", "50"},
                                                   {"thumbimage", "thumb.png"}, {"thumbhotimage", "thumb_hot.png"}});
  manager_.UpdateLayout();
  auto thumbImage = [&] { return Paint().OfKind(PaintKind::kImage).at(0); };
  EXPECT_EQ(thumbImage().text, "thumb.png");
  // The thumb image is drawn over exactly the rect GetThumbRect reports.
  EXPECT_EQ(thumbImage().rect, slider->GetThumbRect());
  // Hovering the thumb itself picks the hot image.
  manager_.OnMouseMove(Centre(slider->GetThumbRect()));
  EXPECT_EQ(thumbImage().text, "thumb_hot.png");
}

TEST_P(UiPaintingTest, ProgressFillCoversTheValuesFraction) {
  struct Case {
    bool horizontal;
    int value;
    const char* fore;
  };
  for (const Case& c : {Case{true, 30, ""}, Case{true, 100, ""}, Case{false, 30, ""}, Case{true, 45, "bar.png"},
                        Case{false, 45, "bar.png"}}) {
    SCOPED_TRACE(testing::Message() << c.horizontal << " " << c.value << " " << c.fore);
    root_->RemoveAll();
    auto* progress = Add<CProgressUI>(root_, {{"width", c.horizontal ? "200" : "20"},
                                                           {"height", c.horizontal ? "20" : "200"},
                                                           {"hor", c.horizontal ? "true" : "false"},
                                                           {"min", "0"}, {"max", "100"}});
    progress->SetValue(c.value);
    progress->SetForeImage(c.fore);
    const RecordingPainter painter = Paint();
    const CDuiRect pos = progress->GetPos();
    const int along = c.horizontal ? pos.GetWidth() : pos.GetHeight();
    // The filled length is the value's share of the bar, rounded: 30 of a 200-long bar at 96 DPI
    // fills 60, taken from the bottom when vertical.
    const int length = static_cast<int>(std::lround(along * c.value / 100.0));
    const CDuiRect part = c.horizontal ? CDuiRect{pos.left, pos.top, pos.left + length, pos.bottom}
                                       : CDuiRect{pos.left, pos.bottom - length, pos.right, pos.bottom};
    if (*c.fore) {
      // The picture keeps its full size; the clip shows the filled part.
      const int image = painter.IndexOfImage(c.fore);
      ASSERT_GE(image, 0);
      EXPECT_EQ(painter.At(image).rect, pos);
      EXPECT_EQ(painter.At(image).clip, part);
      // With a fore image, no accent fill is drawn at all.
      EXPECT_EQ(painter.IndexOfFill(look::kAccent), -1);
    } else {
      const int fill = painter.IndexOfFill(look::kAccent);
      ASSERT_GE(fill, 0);
      EXPECT_EQ(painter.At(fill).rect, part);
    }
  }
}

TEST_P(UiPaintingTest, FocusedEditShowsTheAccentBorderAndABlinkingCaret) {
  auto* edit = Add<CEditUI>(root_, {{"height", "28"}});
  Add<CEditUI>(root_, {{"height", "28"}});
  edit->SetText("abc");
  manager_.UpdateLayout();
  const CDuiRect pos = edit->GetPos();
  auto accentBorders = [](const RecordingPainter& painter) {
    std::vector<PaintCall> found;
    for (const PaintCall& call : painter.OfKind(PaintKind::kBorder)) {
      if (call.colour == look::kAccent) found.push_back(call);
    }
    return found;
  };
  auto carets = [&](const RecordingPainter& painter) {
    std::vector<CDuiRect> found;
    for (const PaintCall& call : painter.OfKind(PaintKind::kFill)) {
      // A caret is told apart as a primary-text fill exactly 1 wide at the test's DPI.
      if (call.colour == look::kTextPrimary && call.rect.GetWidth() == S(1)) found.push_back(call.rect);
    }
    return found;
  };

  RecordingPainter unfocused = Paint();
  EXPECT_TRUE(accentBorders(unfocused).empty());
  EXPECT_TRUE(carets(unfocused).empty());
  // Unfocused, the edit still paints its raised background.
  EXPECT_EQ(unfocused.IndexOfFill(look::kRaised) >= 0, true);

  manager_.SetFocus(edit);
  RecordingPainter focused = Paint();
  ASSERT_EQ(accentBorders(focused).size(), 1u);
  EXPECT_EQ(accentBorders(focused)[0].rect, pos);
  EXPECT_EQ(accentBorders(focused)[0].width, S(1));
  ASSERT_EQ(carets(focused).size(), 1u);
  const CDuiRect caret = carets(focused)[0];
  // Text starts 8 in from the edit's left edge, scaled.
  const int textLeft = pos.left + S(8);
  EXPECT_EQ(caret.left, textLeft + focused.MeasureText("abc", -1).cx);  // after the last character
  EXPECT_GT(caret.GetHeight(), 0);
  EXPECT_TRUE(caret.top >= pos.top && caret.bottom <= pos.bottom);

  // SetSel(1, 1) leaves an empty selection after "a", so the caret moves there.
  edit->SetSel(1, 1);
  EXPECT_EQ(carets(Paint()).at(0).left, textLeft + focused.MeasureText("a", -1).cx);

  RunFor(600);  // one blink: the caret is off, the border stays
  EXPECT_TRUE(carets(Paint()).empty());
  EXPECT_EQ(accentBorders(Paint()).size(), 1u);
  // Another 600 ms turns the caret back on.
  RunFor(600);
  EXPECT_EQ(carets(Paint()).size(), 1u);
}

TEST_P(UiPaintingTest, EditShowsMasksAndRightAlignsNumbers) {
  auto* secret = Add<CEditUI>(root_, {{"height", "28"}, {"password", "true"}});
  auto* number = Add<CEditUI>(root_, {{"height", "28"}, {"numberonly", "true"}});
  secret->SetText("pass");
  number->SetText("1600");
  const RecordingPainter painter = Paint();
  // A password edit paints asterisks in place of its four characters.
  EXPECT_EQ(painter.IndexOfText("pass"), -1);
  EXPECT_GE(painter.IndexOfText("****"), 0);
  const int numberText = painter.IndexOfText("1600");
  ASSERT_GE(numberText, 0);
  // numberonly right-aligns: the text ends 8 in from the right edge, scaled.
  EXPECT_EQ(painter.At(numberText).rect.left, number->GetPos().right - S(8) - painter.MeasureText("1600", -1).cx);
}

TEST_P(UiPaintingTest, ScrolledListPaintsRowsHigherAndClipsToItsInside) {
  // 92 high less 4 above and 4 below leaves 84 inside, room for three 28-high rows.
  auto* list = Add<CListUI>(root_, {{"height", "92"}, {"inset", "0,4,0,4"}});
  for (int i = 0; i < 5; ++i) Add<CListLabelElementUI>(list)->SetText("row" + std::to_string(i));
  list->SelectItem(2);
  manager_.UpdateLayout();
  // Scrolled by one row, row1 sits at the inside top and rows 1 to 3 fill the view.
  list->SetScrollPos(S(28));
  const RecordingPainter painter = Paint();
  const CDuiRect pos = list->GetPos();
  const CDuiRect inside{pos.left, pos.top + S(4), pos.right, pos.bottom - S(4)};

  EXPECT_EQ(painter.IndexOfText("row0"), -1);  // scrolled out of sight
  EXPECT_EQ(painter.IndexOfText("row4"), -1);  // below the visible three
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    const int text = painter.IndexOfText("row" + std::to_string(i));
    ASSERT_GE(text, 0);
    EXPECT_EQ(painter.At(text).rect.top, inside.top + (i - 1) * S(28));
    // Each row is clipped to its own 28-high band across the list.
    EXPECT_EQ(painter.At(text).clip, (CDuiRect{pos.left, inside.top + (i - 1) * S(28), pos.right,
                                               inside.top + i * S(28)}));
  }
  const int selected = painter.IndexOfFill(look::kSelectedRow);
  ASSERT_GE(selected, 0);
  // The selected fill covers the row's own rect, wherever scrolling put it.
  EXPECT_EQ(painter.At(selected).rect, list->GetItemAt(2)->GetPos());

  // A row half scrolled out is cut at the inset, not at the list's edge.
  list->SetScrollPos(S(14));
  const RecordingPainter half = Paint();
  const int row0 = half.IndexOfText("row0");
  ASSERT_GE(row0, 0);
  EXPECT_EQ(half.At(row0).clip.top, inside.top);
}

TEST_P(UiPaintingTest, ListRowsShowTheHotRow) {
  auto* list = Add<CListUI>(root_, {{"height", "84"}});
  Add<CListLabelElementUI>(list, {{"text", "row0"}});
  auto* row1 = Add<CListLabelElementUI>(list, {{"text", "row1"}});
  manager_.UpdateLayout();
  // Before the pointer moves, no row is hot.
  EXPECT_EQ(Paint().IndexOfFill(look::kRaisedHot), -1);
  manager_.OnMouseMove(Centre(row1->GetPos()));
  const RecordingPainter painter = Paint();
  const int hot = painter.IndexOfFill(look::kRaisedHot);
  ASSERT_GE(hot, 0);
  EXPECT_EQ(painter.At(hot).rect, row1->GetPos());
  // The hot fill comes before the row's text, so the text lies on top.
  EXPECT_LT(hot, painter.IndexOfText("row1"));
}

TEST_P(UiPaintingTest, DroppedComboPaintsItsRowsInThePopup) {
  auto* combo = Add<CComboUI>(root_, {{"height", "28"}, {"width", "120"}});
  for (const char* text : {"one", "two", "three"}) Add<CListLabelElementUI>(combo, {{"text", text}});
  combo->SelectItem(1);
  manager_.UpdateLayout();

  const RecordingPainter closed = Paint();
  ASSERT_GE(closed.IndexOfText("two"), 0);
  // Closed, only the selected item's text is painted, clipped to the combo's own rect.
  EXPECT_EQ(closed.At(closed.IndexOfText("two")).clip, combo->GetPos());
  EXPECT_EQ(closed.IndexOfText("one"), -1);

  manager_.SetFocus(combo);
  combo->DropDown();
  manager_.OnKeyDown(kKeyDown);  // the hot row moves past the selected one
  const RecordingPainter open = Paint();
  const CDuiRect drop = combo->GetDropRect();
  // The drop rect holds all three rows of 28 with nothing to spare.
  ASSERT_EQ(drop.GetHeight(), 3 * S(28));
  const int panel = open.IndexOfFill(look::kPanel);
  ASSERT_GE(panel, 0);
  EXPECT_EQ(open.At(panel).rect, drop);
  // Rows stack from the drop rect's top, 28 high each.
  auto row = [&](int i) { return CDuiRect{drop.left, drop.top + i * S(28), drop.right, drop.top + (i + 1) * S(28)}; };
  const int selected = open.IndexOfFill(look::kSelectedRow);
  const int hot = open.IndexOfFill(look::kRaisedHot);
  ASSERT_GE(selected, 0);
  ASSERT_GE(hot, 0);
  EXPECT_EQ(open.At(selected).rect, row(1));
  EXPECT_EQ(open.At(hot).rect, row(2));
  for (const char* text : {"one", "three"}) {
    const int at = open.IndexOfText(text);
    ASSERT_GE(at, 0) << text;
    // Row texts paint after the panel fill backing the popup, each clipped to one 28-high row.
    EXPECT_GT(at, panel);
    EXPECT_EQ(open.At(at).clip.GetHeight(), S(28));
  }

  combo->CloseUp();
  // CloseUp removes the popup, so only the selected text paints again.
  EXPECT_EQ(Paint().IndexOfText("one"), -1);
}

TEST_P(UiPaintingTest, ColourPaletteDrawsGeneratedFieldAndBar) {
  auto* palette = Add<CColorPaletteUI>(root_, {{"width", "120"}, {"height", "80"}, {"color", "#FF0000"}});
  manager_.UpdateLayout();
  auto bitmaps = [&] { return Paint().OfKind(PaintKind::kBitmap); };

  std::vector<PaintCall> drawn = bitmaps();
  ASSERT_EQ(drawn.size(), 2u);
  const PaintCall& field = drawn[0];
  const CDuiRect area = palette->GetPaletteRect();
  EXPECT_EQ(field.rect, area);
  ASSERT_EQ(field.bitmapSize, (CDuiSize{area.GetWidth(), area.GetHeight()}));
  const auto fieldAt = [](const PaintCall& bitmap, int x, int y) {
    // Pixels are stored row after row, bitmapSize.cx to a row.
    return bitmap.pixels[static_cast<size_t>(y) * bitmap.bitmapSize.cx + x];
  };
  EXPECT_EQ(fieldAt(field, 0, 0), 0xFFFF0000u);                            // full red at the top left
  EXPECT_EQ(fieldAt(field, 0, field.bitmapSize.cy - 1), 0xFFFFFFFFu);      // no saturation at the bottom
  // Across the field the hue changes from left to right and the saturation falls from top to
  // bottom, so the top row a third of the way across holds hue 120 at full saturation and
  // brightness.
  EXPECT_EQ(fieldAt(field, field.bitmapSize.cx / 3, 0), HsbToRgb({120, 1, 1}));
  const PaintCall& bar = drawn[1];
  EXPECT_EQ(bar.rect, palette->GetBarRect());
  // The bar ramps from black at its first pixel to the selected hue at full brightness at its
  // last.
  EXPECT_EQ(bar.pixels.front(), 0xFF000000u);
  EXPECT_EQ(bar.pixels.back(), 0xFFFF0000u);

  // A darker colour darkens the field and leaves the bar's ramp alone.
  palette->SetSelectColor(0xFF800000);
  drawn = bitmaps();
  // The field's top left now carries the darker colour itself, while the bar still ends at full
  // red.
  EXPECT_EQ(fieldAt(drawn[0], 0, 0), 0xFF800000u);
  EXPECT_EQ(drawn[1].pixels.back(), 0xFFFF0000u);

  // The marker ring is the primary-text border, and its centre is the palette marker point.
  const int ring = Paint().IndexOf([](const PaintCall& call) {
    return call.kind == PaintKind::kBorder && call.colour == look::kTextPrimary;
  });
  ASSERT_GE(ring, 0);
  EXPECT_EQ(Centre(Paint().At(ring).rect), palette->GetPaletteMarker());
}

}  // namespace
}  // namespace dui
