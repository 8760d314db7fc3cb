// The control tree, layouts, focus, timers and notifications of the UI core.
#include <gtest/gtest.h>

#include "platform/tick_clock.h"
#include "ui/container.h"
#include "ui/paint_manager.h"

namespace dui {
namespace {

// Records every notification it sees.
struct Recorder : INotifyUI {
  // Each entry is the notification type, a colon and the sender's name, or nothing after the colon
  // when there is no sender, so a timer from "ticking" is stored as "timer:ticking".
  void Notify(TNotifyUI& msg) override { seen.push_back(msg.type + ":" + (msg.sender ? msg.sender->GetName() : "")); }
  std::vector<std::string> seen;
};

// A control that counts its events, for the routing rules.
struct Probe : CControlUI {
  // A width or height of 0 sets no fixed size, so in a layout that child shares whatever space the
  // fixed children leave.
  explicit Probe(std::string name, int width = 0, int height = 0) {
    SetName(std::move(name));
    SetFixedWidth(width);
    SetFixedHeight(height);
  }
  // The event is recorded before the base class handles it, so the order in events is the order of
  // arrival.
  void DoEvent(TEventUI& event) override {
    events.push_back(event.type);
    CControlUI::DoEvent(event);
  }
  std::vector<EventType> events;
};

// Builds a control from its constructor arguments, then names it; the containers here are built
// with no arguments.
template <typename T, typename... Args>
T* Make(std::string name, Args... args) {
  T* control = new T(args...);
  control->SetName(std::move(name));
  return control;
}

class UiCore : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window procedure passes every message to the manager and returns whatever result the
    // manager wrote.
    window_ = queue_.CreateWindow([this](halvorn::MessageId m, WParam w, LParam l) {
      LParam result = 0;
      manager_.MessageHandler(m, w, l, result);
      return result;
    });
    // The window must exist before Init, and the recorder is registered before any test attaches
    // controls, so it sees every notification.
    manager_.Init(window_, &queue_);
    manager_.AddNotifier(&recorder_);
  }
  // The layout runs after the size is set, so each GetPos read afterwards holds final positions.
  void Attach(CControlUI* root, CDuiSize size = {800, 572}) {
    manager_.AttachDialog(root);
    manager_.SetClientSize(size);
    manager_.UpdateLayout();
  }
  // The integer midpoint of the control's rectangle; a rectangle of 10,20,31,41 gives 20,30.
  CDuiPoint CentreOf(const std::string& name) {
    const CDuiRect r = manager_.FindControl(name)->GetPos();
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  // Declared first, so the clock is built before and destroyed after the queue and the manager.
  halvorn::ScopedManualClock clock_{0};
  halvorn::MessageQueue queue_;
  halvorn::WindowHandle window_ = 0;
  CPaintManagerUI manager_;
  Recorder recorder_;
};

TEST_F(UiCore, HorizontalAndVerticalLayoutsShareWhatFixedChildrenLeave) {
  auto* root = Make<CVerticalLayoutUI>("root");
  root->SetInset({8, 8, 8, 8});
  auto* title = new Probe("title", 0, 40);
  auto* row = Make<CHorizontalLayoutUI>("row");
  row->SetChildPadding(8);
  row->Add(new Probe("left", 200));
  row->Add(new Probe("middle"));
  auto* right = new Probe("right");
  right->SetMaxSize({100, 9999});
  row->Add(right);
  auto* floating = new Probe("badge");
  floating->SetAttribute("float", "true");
  floating->SetAttribute("pos", "10,5,30,25");
  row->Add(floating);
  root->Add(title);
  root->Add(row);
  Attach(root, {800, 572});

  // An 800 by 572 client with an inset of 8 leaves 8..792 across and 8..564 down; the 40-high
  // title takes 8..48.
  EXPECT_EQ(title->GetPos(), (CDuiRect{8, 8, 792, 48}));
  EXPECT_EQ(row->GetPos(), (CDuiRect{8, 48, 792, 564}));
  EXPECT_EQ(manager_.FindControl("left")->GetPos(), (CDuiRect{8, 48, 208, 564}));
  // 784 - 200 - 2 x 8 leaves 568 for two sharers; the right one stops at its maximum.
  EXPECT_EQ(manager_.FindControl("middle")->GetPos().GetWidth(), 284);
  EXPECT_EQ(right->GetPos().GetWidth(), 100);
  // A floating child's pos is offset from the row's top-left corner at 8,48, so 10,5,30,25 becomes
  // 18,53,38,73, and it takes no share of the row.
  EXPECT_EQ(floating->GetPos(), (CDuiRect{18, 53, 38, 73}));

  // At 144 DPI every size scales by 1.5.
  manager_.SetDPI(144);
  manager_.SetClientSize({1200, 858});
  manager_.UpdateLayout();
  // The inset becomes 12 and the title 60 high, so it spans 12..72 down and 12..1188 across a
  // 1200-wide client.
  EXPECT_EQ(title->GetPos(), (CDuiRect{12, 12, 1188, 72}));
  EXPECT_EQ(manager_.FindControl("left")->GetPos().GetWidth(), 300);
  EXPECT_EQ(floating->GetPos(), (CDuiRect{27, 80, 57, 110}));  // 7.5 rounds up
}

TEST_F(UiCore, TabLayoutShowsOneChildAndFindControlSearchesSubtrees) {
  auto* root = Make<CVerticalLayoutUI>("root");
  auto* tabs = Make<CTabLayoutUI>("pages");
  auto* first = Make<CVerticalLayoutUI>("page_1");
  first->Add(new Probe("ok"));
  auto* second = Make<CVerticalLayoutUI>("page_2");
  second->Add(new Probe("ok"));
  tabs->Add(first);
  tabs->Add(second);
  root->Add(tabs);
  Attach(root);
  // Only the first page is shown until another is selected.
  EXPECT_TRUE(first->IsVisible());
  EXPECT_FALSE(second->IsVisible());
  EXPECT_TRUE(tabs->SelectItem(1));
  EXPECT_FALSE(first->IsVisible());
  EXPECT_EQ(tabs->GetCurSel(), 1);
  // Index 2 is past the last page, so the call fails and page 1 stays selected.
  EXPECT_FALSE(tabs->SelectItem(2));
  EXPECT_EQ(manager_.FindSubControlByName(second, "ok")->GetParent(), second);
  EXPECT_EQ(manager_.FindControl("ok")->GetParent(), first);  // first in tree order
  EXPECT_EQ(manager_.FindControl("missing"), nullptr);
}

TEST_F(UiCore, FocusMovesBeforeThePressAndDisabledOrHiddenControlsGetNoInput) {
  auto* root = Make<CHorizontalLayoutUI>("root");
  auto* a = new Probe("a");
  auto* b = new Probe("b");
  auto* c = new Probe("c");
  root->Add(a);
  root->Add(b);
  root->Add(c);
  Attach(root, {300, 100});

  // A full click on a gives it the focus before the next press is tested.
  manager_.OnButtonDown(CentreOf("a"));
  manager_.OnButtonUp(CentreOf("a"));
  EXPECT_EQ(manager_.GetFocus(), a);
  a->events.clear();
  manager_.OnButtonDown(CentreOf("b"));
  ASSERT_FALSE(a->events.empty());
  EXPECT_EQ(a->events.back(), kEventKillFocus);
  // b gets the focus before its press, so SetFocus is second to last and ButtonDown last.
  EXPECT_EQ(b->events[b->events.size() - 2], kEventSetFocus);
  EXPECT_EQ(b->events.back(), kEventButtonDown);
  manager_.OnButtonUp(CentreOf("b"));

  // While c is disabled, no press, release or wheel event reaches it.
  c->SetEnabled(false);
  c->events.clear();
  const CDuiPoint atC = CentreOf("c");
  manager_.OnButtonDown(atC);
  manager_.OnButtonUp(atC);
  manager_.OnWheel(atC, 120);
  EXPECT_TRUE(c->events.empty());
  c->SetEnabled(true);
  c->SetVisible(false);
  // The layout is updated after hiding c, before the same point is pressed again.
  manager_.UpdateLayout();
  manager_.OnButtonDown(atC);
  EXPECT_TRUE(c->events.empty());

  // A control disabled while it holds the pointer gets no release.
  manager_.OnButtonDown(CentreOf("a"));
  EXPECT_EQ(manager_.GetCapture(), a);
  a->SetEnabled(false);
  // Disabling the control that holds the pointer releases the capture at once.
  EXPECT_EQ(manager_.GetCapture(), nullptr);
  a->events.clear();
  manager_.OnButtonUp(CentreOf("a"));
  EXPECT_TRUE(a->events.empty());
  a->SetEnabled(true);

  // Hiding the focused control takes the focus away.
  manager_.SetFocus(b);
  b->SetVisible(false);
  EXPECT_EQ(manager_.GetFocus(), nullptr);
}

TEST_F(UiCore, TimersNotifyUntilKilledOrTheControlIsRemoved) {
  auto* root = Make<CVerticalLayoutUI>("root");
  auto* ticking = new Probe("ticking");
  root->Add(ticking);
  Attach(root);
  // Timer 1002 fires every 500 ticks of the manual clock, so advancing by exactly 500 and running
  // the queue gives one notification.
  ASSERT_TRUE(manager_.SetTimer(ticking, 1002, 500));
  clock_.Advance(500);
  queue_.ProcessPending();
  EXPECT_EQ(recorder_.seen, (std::vector<std::string>{"timer:ticking"}));
  EXPECT_TRUE(root->Remove(ticking));  // destroyed: its timer goes with it
  clock_.Advance(500);
  // With the timer gone, the queue has nothing to run and reports false.
  EXPECT_FALSE(queue_.ProcessPending());
  EXPECT_EQ(recorder_.seen.size(), 1u);
}

TEST_F(UiCore, DeferredNotificationsOfRemovedControlsAreDropped) {
  auto* root = Make<CVerticalLayoutUI>("root");
  auto* kept = new Probe("kept");
  auto* removed = new Probe("removed");
  root->Add(kept);
  root->Add(removed);
  Attach(root);
  // The last argument defers the notification to the message queue.
  manager_.SendNotify(kept, kNotifyClick, 0, 0, true);
  manager_.SendNotify(removed, kNotifyClick, 0, 0, true);
  EXPECT_TRUE(recorder_.seen.empty());  // not before the queue runs
  root->Remove(removed);
  queue_.ProcessPending();
  EXPECT_EQ(recorder_.seen, (std::vector<std::string>{"click:kept"}));
}

TEST_F(UiCore, MalformedAttributeValuesLeaveTheControlAsItWas) {
  Probe probe("p", 10, 20);
  // Each pair is either a value that does not parse or a name with no meaning; every call must
  // fail without changing the probe.
  const std::pair<const char*, const char*> bad[] = {
      {"width", "wide"}, {"height", "-3"}, {"bkcolor", "red"}, {"bkcolor", "#12345"},
      {"padding", "1,2,3"}, {"visible", "maybe"}, {"nosuchattribute", "1"},
  };
  for (const auto& [name, value] : bad) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(probe.SetAttribute(name, value));
  }
  EXPECT_EQ(probe.GetFixedWidth(), 10);
  EXPECT_EQ(probe.GetFixedHeight(), 20);
  // No bkcolor call above changed the colour from 0.
  EXPECT_EQ(probe.GetBkColor(), 0u);
  EXPECT_TRUE(probe.IsVisible());
  EXPECT_TRUE(probe.SetAttribute("bkcolor", "#1B1E27"));
  // Six hex digits are taken as opaque, so FF fills the alpha byte.
  EXPECT_EQ(probe.GetBkColor(), 0xFF1B1E27u);
  EXPECT_TRUE(probe.SetAttribute("TextId", "message_text_3"));
  EXPECT_EQ(probe.GetText(), "message_text_3");  // no language loaded: the id itself
}

}  // namespace
}  // namespace dui
