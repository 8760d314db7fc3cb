/*
 * Runs one window's controls: it owns the root control tree and turns raw mouse, keyboard and
 * focus input into control events, tracking focus, hover, capture and a popup. It merges invalid
 * rectangles into one, maps queue timers back to their controls, and delivers notifications to
 * registered notifiers at once or through a posted message. Init must come first for timers and
 * deferred notifications, which both need the queue; the pointer input handlers call UpdateLayout
 * first so hit tests see the current layout. Each manager joins a process-wide list that SetAllDPI
 * walks, and ReapObjects and ReleaseInput drop pointers into a control's subtree.
 */
#include "ui/paint_manager.h"

#include <algorithm>
#include <utility>

namespace dui {
namespace {

// The live managers: the constructor adds each, the destructor removes it.
std::vector<CPaintManagerUI*>& AllManagers() {
  static std::vector<CPaintManagerUI*> managers;
  return managers;
}

// The DPI a new manager starts with; SetAllDPI changes it.
int g_allDpi = 96;

// True when control is ancestor or lies below it; a null control gives false.
bool IsInside(const CControlUI* control, const CControlUI* ancestor) {
  for (; control; control = control->GetParent()) {
    if (control == ancestor) return true;
  }
  return false;
}

}  // namespace

CPaintManagerUI::CPaintManagerUI() {
  dpi_.SetDPI(g_allDpi);
  AllManagers().push_back(this);
}

CPaintManagerUI::~CPaintManagerUI() {
  root_.reset();
  // Kills each queue timer still registered; without a queue no timer could have been set.
  for (const auto& [queueId, key] : timerOwners_) {
    if (queue_) queue_->KillTimer(window_, queueId);
  }
  auto& managers = AllManagers();
  managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
}

// A copy, so callers may iterate while managers are created or destroyed.
std::vector<CPaintManagerUI*> CPaintManagerUI::Managers() { return AllManagers(); }

void CPaintManagerUI::Init(halvorn::WindowHandle window, halvorn::MessageQueue* queue) {
  window_ = window;
  queue_ = queue ? queue : &halvorn::MessageQueue::Main();
  deferredMessage_ = halvorn::MessageQueue::RegisterMessage("dui.DeferredNotify");
}

bool CPaintManagerUI::AttachDialog(CControlUI* root) {
  if (!root) return false;
  // Takes ownership of root and destroys any old tree, so every pointer into it is cleared before
  // the new root joins.
  root_.reset(root);
  focus_ = hover_ = capture_ = popup_ = nullptr;
  root->SetManager(this, nullptr, true);
  // The layout itself waits for the next UpdateLayout.
  layoutNeeded_ = true;
  return true;
}

void CPaintManagerUI::SetClientSize(CDuiSize size) {
  clientSize_ = size;
  layoutNeeded_ = true;
}

void CPaintManagerUI::UpdateLayout() {
  if (!layoutNeeded_ || !root_) return;
  // Each request lays out once: the root gets the whole client area, which is then repainted.
  layoutNeeded_ = false;
  root_->SetPos({0, 0, clientSize_.cx, clientSize_.cy});
  Invalidate({0, 0, clientSize_.cx, clientSize_.cy});
}

void CPaintManagerUI::Invalidate(const CDuiRect& rect) {
  if (rect.IsEmpty()) return;
  if (invalid_.IsEmpty()) {
    invalid_ = rect;
  } else {
    // The union is the bounding box: {0, 0, 10, 10} and {20, 20, 30, 30} make {0, 0, 30, 30}.
    invalid_ = {std::min(invalid_.left, rect.left), std::min(invalid_.top, rect.top),
                std::max(invalid_.right, rect.right), std::max(invalid_.bottom, rect.bottom)};
  }
  // The handler hears of every non-empty invalidation, merged or not.
  if (invalidateHandler_) invalidateHandler_();
}

// The sizing box holds border widths per side. With a client of 800 x 600 and 4-pixel borders, (2,
// 598) gives left|bottom; points outside the client area give 0.
unsigned CPaintManagerUI::SizeBoxEdgesAt(CDuiPoint point) const {
  const CDuiRect box = dpi_.Scale(windowInfo_.sizeBox);
  if (point.x < 0 || point.y < 0 || point.x >= clientSize_.cx || point.y >= clientSize_.cy) return 0;
  unsigned edges = 0;
  if (point.x < box.left) edges |= kEdgeLeft;
  if (point.x >= clientSize_.cx - box.right) edges |= kEdgeRight;
  if (point.y < box.top) edges |= kEdgeTop;
  if (point.y >= clientSize_.cy - box.bottom) edges |= kEdgeBottom;
  return edges;
}

bool CPaintManagerUI::IsInCaption(CDuiPoint point) const {
  const CDuiRect caption = dpi_.Scale(windowInfo_.caption);
  // A caption with no height means no caption; its right field is measured in from the right edge.
  if (caption.bottom <= caption.top) return false;
  return point.x >= caption.left && point.x < clientSize_.cx - caption.right && point.y >= caption.top &&
         point.y < caption.bottom;
}

// Hands out the merged rect and starts the next one empty.
CDuiRect CPaintManagerUI::TakeInvalidRect() { return std::exchange(invalid_, CDuiRect{}); }

CControlUI* CPaintManagerUI::FindControl(std::string_view name) const {
  if (!root_ || name.empty()) return nullptr;
  // The first named match in the root's search order; an empty name finds nothing.
  return root_->FindControl([name](CControlUI* c) { return c->GetName() == name; });
}

CControlUI* CPaintManagerUI::FindControl(CDuiPoint point) const {
  return root_ ? root_->FindControlAt(point) : nullptr;
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent, std::string_view name) const {
  return parent ? FindNamedControl(*parent, name) : nullptr;
}

bool CPaintManagerUI::AddNotifier(INotifyUI* notifier) {
  // A null notifier or one already registered is refused.
  if (!notifier || std::find(notifiers_.begin(), notifiers_.end(), notifier) != notifiers_.end()) {
    return false;
  }
  notifiers_.push_back(notifier);
  return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) {
  auto found = std::find(notifiers_.begin(), notifiers_.end(), notifier);
  if (found == notifiers_.end()) return false;
  notifiers_.erase(found);
  return true;
}

void CPaintManagerUI::SendNotify(CControlUI* control, std::string type, WParam wParam,
                                 LParam lParam, bool async) {
  TNotifyUI msg{std::move(type), control, {}, wParam, lParam};
  SendNotify(msg, async);
}

void CPaintManagerUI::SendNotify(TNotifyUI& msg, bool async) {
  if (async && queue_) {
    // A copy is queued and one message posted per notification; each message delivers the oldest.
    // Without a queue, async notifications are delivered at once.
    deferred_.push_back(msg);
    queue_->Post(window_, deferredMessage_);
    return;
  }
  Deliver(msg);
}

void CPaintManagerUI::Deliver(TNotifyUI& msg) {
  // A notifier may add or remove notifiers while it handles the message.
  const std::vector<INotifyUI*> notifiers = notifiers_;
  for (INotifyUI* notifier : notifiers) {
    // A notifier removed during delivery is skipped; one added during it first hears the next
    // notification.
    if (std::find(notifiers_.begin(), notifiers_.end(), notifier) != notifiers_.end()) {
      notifier->Notify(msg);
    }
  }
}

bool CPaintManagerUI::SetTimer(CControlUI* control, uintptr_t id, uint32_t elapseMs) {
  if (!control || !queue_) return false;
  const TimerKey key{control, id};
  auto found = timers_.find(key);
  // Setting the same control and id again reuses its queue id, restarting that timer; a new pair
  // takes the next counter value.
  const uintptr_t queueId = found != timers_.end() ? found->second : nextTimer_++;
  if (!queue_->SetTimer(window_, queueId, elapseMs)) return false;
  // Both maps stay in step: timers_ finds the queue id for a control's timer, timerOwners_ finds
  // the control for a queue tick in MessageHandler.
  timers_[key] = queueId;
  timerOwners_[queueId] = key;
  return true;
}

bool CPaintManagerUI::KillTimer(CControlUI* control, uintptr_t id) {
  auto found = timers_.find({control, id});
  if (found == timers_.end()) return false;
  if (queue_) queue_->KillTimer(window_, found->second);
  timerOwners_.erase(found->second);
  timers_.erase(found);
  return true;
}

void CPaintManagerUI::KillTimer(CControlUI* control) {
  for (auto timer = timers_.begin(); timer != timers_.end();) {
    if (timer->first.control == control) {
      if (queue_) queue_->KillTimer(window_, timer->second);
      timerOwners_.erase(timer->second);
      timer = timers_.erase(timer);
    } else {
      ++timer;
    }
  }
}

void CPaintManagerUI::ReleaseInput(CControlUI* control) {
  // Capture and hover inside the subtree are dropped, hover through SetHover so the control gets
  // its mouse leave; the focus stays.
  if (capture_ && IsInside(capture_, control)) capture_ = nullptr;
  if (hover_ && IsInside(hover_, control)) SetHover(nullptr, {});
}

void CPaintManagerUI::ReapObjects(CControlUI* control) {
  // For a subtree going away: the pointers are cleared without sending events, since the controls
  // may no longer take them.
  if (focus_ && IsInside(focus_, control)) focus_ = nullptr;
  if (hover_ && IsInside(hover_, control)) hover_ = nullptr;
  if (capture_ && IsInside(capture_, control)) capture_ = nullptr;
  if (popup_ && IsInside(popup_, control)) popup_ = nullptr;
  KillTimer(control);
  // Queued notifications whose sender is this control are dropped before they could reach it after
  // destruction.
  std::erase_if(deferred_, [control](const TNotifyUI& msg) { return msg.sender == control; });
}

void CPaintManagerUI::SetFocus(CControlUI* control) {
  if (control == focus_) return;
  // A control that cannot take keyboard focus or is not active leaves the focus where it was; null
  // always clears it.
  if (control && (!control->IsKeyboardEnabled() || !control->Activate())) return;
  if (CControlUI* old = std::exchange(focus_, control)) {
    TEventUI event{kEventKillFocus, old, {}};
    // The killfocus carries the control taking the focus, or 0 when the focus is cleared.
    event.lParam = reinterpret_cast<LParam>(control);
    old->DoEvent(event);
  }
  // The old control's handler may have moved the focus again.
  if (focus_ == control && control) {
    TEventUI event{kEventSetFocus, control, {}};
    control->DoEvent(event);
  }
}

void CPaintManagerUI::SetDPI(int dpi) {
  const int old = dpi_.GetDPI();
  dpi_.SetDPI(dpi);
  ResetDPIAssets();
  // Assets are reset on every call; the handler runs only when the DPI really changed.
  if (old != dpi_.GetDPI() && dpiChangedHandler_) dpiChangedHandler_(old, dpi_.GetDPI());
}

void CPaintManagerUI::SetAllDPI(int dpi) {
  // Set first, so managers created later start at the same DPI.
  g_allDpi = dpi;
  for (CPaintManagerUI* manager : AllManagers()) manager->SetDPI(dpi);
}

void CPaintManagerUI::ResetDPIAssets() {
  layoutNeeded_ = true;
  Invalidate({0, 0, clientSize_.cx, clientSize_.cy});
}

void CPaintManagerUI::SetPopup(CControlUI* owner, const CDuiRect& rect) {
  // Both the old and the new popup areas are repainted; a null owner closes the popup.
  if (popup_) Invalidate(popupRect_);
  popup_ = owner;
  popupRect_ = owner ? rect : CDuiRect{};
  Invalidate(popupRect_);
}

void CPaintManagerUI::ClosePopup(CControlUI* owner) {
  // Only the current popup's owner can close it.
  if (owner && popup_ == owner) SetPopup(nullptr, {});
}

CControlUI* CPaintManagerUI::InputTarget(CDuiPoint point) const {
  // Inside the popup rect the popup wins over the tree; an inactive popup takes the point and
  // nothing gets it.
  if (popup_ && popupRect_.Contains(point)) return popup_->Activate() ? popup_ : nullptr;
  CControlUI* control = FindControl(point);
  return control && control->Activate() ? control : nullptr;
}

void CPaintManagerUI::SendEvent(CControlUI* control, EventType type, CDuiPoint point,
                                WParam wParam, uint32_t key) {
  if (!control) return;
  TEventUI event{type, control, point, key, wParam};
  control->DoEvent(event);
}

void CPaintManagerUI::SetHover(CControlUI* control, CDuiPoint point) {
  if (control == hover_) return;
  CControlUI* old = std::exchange(hover_, control);
  // Leave goes to the old control before enter goes to the new; SendEvent skips a null side.
  SendEvent(old, kEventMouseLeave, point);
  SendEvent(hover_, kEventMouseEnter, point);
}

void CPaintManagerUI::OnMouseMove(CDuiPoint point) {
  UpdateLayout();
  // While captured, moves go only to the captured control and the hover does not change.
  if (capture_) {
    SendEvent(capture_, kEventMouseMove, point);
    return;
  }
  SetHover(InputTarget(point), point);
  SendEvent(hover_, kEventMouseMove, point);
}

void CPaintManagerUI::OnMouseLeave() {
  // Leaving the window keeps the hover while a control has the capture.
  if (!capture_) SetHover(nullptr, {});
}

void CPaintManagerUI::OnButtonDown(CDuiPoint point) {
  UpdateLayout();
  CControlUI* target = InputTarget(point);
  SetHover(target, point);
  if (!target) {
    SetFocus(nullptr);
    return;
  }
  // The focus moves first, so a killfocus reaches its control before the
  // click on the control that took the focus.
  SetFocus(target->IsKeyboardEnabled() ? target : nullptr);
  if (!target->Activate()) return;  // the focus change may have disabled it
  // Captured so later moves and the button up reach this control even outside it.
  capture_ = target;
  SendEvent(target, kEventButtonDown, point);
}

void CPaintManagerUI::OnButtonUp(CDuiPoint point) {
  // Capture ends before the button up, then a move sets the hover under the pointer again.
  CControlUI* target = std::exchange(capture_, nullptr);
  SendEvent(target, kEventButtonUp, point);
  OnMouseMove(point);
}

void CPaintManagerUI::OnDoubleClick(CDuiPoint point) {
  UpdateLayout();
  CControlUI* target = InputTarget(point);
  if (!target) return;
  // Captured so the following button up reaches this control; neither focus nor hover change.
  capture_ = target;
  SendEvent(target, kEventDoubleClick, point);
}

void CPaintManagerUI::OnRightButtonDown(CDuiPoint point) {
  UpdateLayout();
  SendEvent(InputTarget(point), kEventRightButtonDown, point);
}

void CPaintManagerUI::OnRightButtonUp(CDuiPoint point) {
  UpdateLayout();
  SendEvent(InputTarget(point), kEventRightButtonUp, point);
}

void CPaintManagerUI::OnWheel(CDuiPoint point, int delta) {
  UpdateLayout();
  // The delta goes through intptr_t so a negative value keeps its sign inside WParam.
  SendEvent(InputTarget(point), kEventScrollWheel, point, static_cast<WParam>(static_cast<intptr_t>(delta)));
}

void CPaintManagerUI::OnKeyDown(uint32_t key) {
  // Keys go only to an active focused control; without one they are dropped.
  if (focus_ && focus_->Activate()) SendEvent(focus_, kEventKeyDown, {}, 0, key);
}

void CPaintManagerUI::OnKeyUp(uint32_t key) {
  if (focus_ && focus_->Activate()) SendEvent(focus_, kEventKeyUp, {}, 0, key);
}

void CPaintManagerUI::OnChar(uint32_t character) {
  if (focus_ && focus_->Activate()) SendEvent(focus_, kEventChar, {}, 0, character);
}

void CPaintManagerUI::OnWindowFocus(bool focused) {
  // Losing the window focus drops the capture and the control focus; gaining it changes nothing.
  if (!focused) {
    capture_ = nullptr;
    SetFocus(nullptr);
  }
}

bool CPaintManagerUI::MessageHandler(halvorn::MessageId message, WParam wParam, LParam,
                                     LParam& result) {
  result = 0;
  if (message == halvorn::kWmTimer) {
    auto owner = timerOwners_.find(wParam);
    // Ticks of timers this manager did not set return false for other handlers.
    if (owner == timerOwners_.end()) return false;
    const TimerKey key = owner->second;
    TEventUI event{kEventTimer, key.control, {}, 0, key.id};
    key.control->DoEvent(event);
    return true;
  }
  if (message == deferredMessage_ && deferredMessage_ != 0) {
    // A message whose notification was removed by ReapObjects still counts as handled.
    if (deferred_.empty()) return true;
    TNotifyUI msg = std::move(deferred_.front());
    deferred_.pop_front();
    Deliver(msg);
    return true;
  }
  return false;
}

}  // namespace dui
