// One per window: owns the control tree, lays it out, finds controls by name
// or point, routes input to them, runs their timers and delivers their
// notifications. Everything happens on the main thread.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_queue.h"
#include "ui/control.h"
#include "ui/dialog_builder.h"

namespace dui {

class CPaintManagerUI {
 public:
  CPaintManagerUI();
  ~CPaintManagerUI();
  CPaintManagerUI(const CPaintManagerUI&) = delete;
  CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

  // The window this manager serves; its timers and deferred notifications
  // run on that window's queue.
  void Init(halvorn::WindowHandle window, halvorn::MessageQueue* queue = nullptr);
  halvorn::WindowHandle GetPaintWindow() const { return window_; }
  halvorn::MessageQueue& GetQueue() const { return queue_ ? *queue_ : halvorn::MessageQueue::Main(); }

  // Takes ownership of the tree, attaches it and sends every control DoInit.
  bool AttachDialog(CControlUI* root);
  CControlUI* GetRoot() const { return root_.get(); }

  // The window's client area in pixels; the root fills it.
  void SetClientSize(CDuiSize size);
  CDuiSize GetClientSize() const { return clientSize_; }
  void NeedUpdate() { layoutNeeded_ = true; }
  bool IsUpdateNeeded() const { return layoutNeeded_; }
  // Lays the tree out when something changed since the last layout.
  void UpdateLayout();

  // What must be repainted since the backend last asked.
  void Invalidate(const CDuiRect& rect);
  CDuiRect TakeInvalidRect();
  // Called after each invalidation, so the backend asks for a repaint
  // instead of looking after every event.
  void SetInvalidateHandler(std::function<void()> handler) { invalidateHandler_ = std::move(handler); }

  // What the layout's <Window> says (sizes at 96 DPI). The caption area:
  // left and right are insets from the window's sides, top and bottom from
  // its top edge; dragging there moves the window.
  void SetWindowInfo(TWindowInfo info) { windowInfo_ = std::move(info); }
  const TWindowInfo& GetWindowInfo() const { return windowInfo_; }
  void SetCaptionRect(const CDuiRect& caption) { windowInfo_.caption = caption; }
  const CDuiRect& GetCaptionRect() const { return windowInfo_.caption; }
  // Whether the point (window pixels) lies in the scaled caption area.
  bool IsInCaption(CDuiPoint point) const;
  // Which resizing borders (the scaled size box) the point lies in: a mask
  // of kEdgeLeft ... kEdgeBottom, 0 outside them.
  unsigned SizeBoxEdgesAt(CDuiPoint point) const;
  static constexpr unsigned kEdgeLeft = 1, kEdgeTop = 2, kEdgeRight = 4, kEdgeBottom = 8;

  CControlUI* FindControl(std::string_view name) const;
  CControlUI* FindControl(CDuiPoint point) const;
  CControlUI* FindSubControlByName(CControlUI* parent, std::string_view name) const;

  bool AddNotifier(INotifyUI* notifier);
  bool RemoveNotifier(INotifyUI* notifier);
  // Delivers to every notifier now, or (async) from the queue later; a
  // deferred notification whose sender is gone by then is dropped.
  void SendNotify(CControlUI* control, std::string type, WParam wParam = 0, LParam lParam = 0,
                  bool async = false);
  void SendNotify(TNotifyUI& msg, bool async = false);

  // Control timers, delivered to the control as kEventTimer (and by it as a
  // "timer" notification). Removing a control kills its timers.
  bool SetTimer(CControlUI* control, uintptr_t id, uint32_t elapseMs);
  bool KillTimer(CControlUI* control, uintptr_t id);
  void KillTimer(CControlUI* control);

  CControlUI* GetFocus() const { return focus_; }
  // Moves the focus: the old control gets kEventKillFocus first.
  void SetFocus(CControlUI* control);
  CControlUI* GetHover() const { return hover_; }
  CControlUI* GetCapture() const { return capture_; }
  void SetCapture(CControlUI* control) { capture_ = control; }
  void ReleaseCapture() { capture_ = nullptr; }
  // A control's drop-down part (a combo's open list) lies over the window
  // outside the control itself; while it is open, pointer input over its
  // rectangle goes to that control.
  void SetPopup(CControlUI* owner, const CDuiRect& rect);
  void ClosePopup(CControlUI* owner);  // only when owner holds the popup
  CControlUI* GetPopup() const { return popup_; }
  const CDuiRect& GetPopupRect() const { return popupRect_; }

  void SetDPI(int dpi);
  static void SetAllDPI(int dpi);
  // Told after the DPI changed (old, new): the window scales its size.
  void SetDpiChangedHandler(std::function<void(int, int)> handler) { dpiChangedHandler_ = std::move(handler); }
  CDPI* GetDPIObj() { return &dpi_; }
  const CDPI& GetDPI() const { return dpi_; }
  // Drops whatever was prepared for the old DPI and lays out again.
  void ResetDPIAssets();

  // Input entry points, in window pixels: the Qt backend and the test
  // driver both come through here.
  void OnMouseMove(CDuiPoint point);
  void OnMouseLeave();
  void OnButtonDown(CDuiPoint point);
  void OnButtonUp(CDuiPoint point);
  void OnDoubleClick(CDuiPoint point);
  void OnRightButtonDown(CDuiPoint point);
  void OnRightButtonUp(CDuiPoint point);
  void OnWheel(CDuiPoint point, int delta);
  void OnKeyDown(uint32_t key);
  void OnKeyUp(uint32_t key);
  void OnChar(uint32_t character);
  void OnWindowFocus(bool focused);

  // The window's handler passes its messages here first; true when taken.
  bool MessageHandler(halvorn::MessageId message, WParam wParam, LParam lParam, LParam& result);

  // A control (or its subtree) was hidden or disabled: it keeps neither the
  // pointer capture nor the hover.
  void ReleaseInput(CControlUI* control);
  // A control leaves the tree: forget it as focus, hover or capture target,
  // kill its timers and drop its deferred notifications.
  void ReapObjects(CControlUI* control);

  // The fonts the window's layout declared, by id; the backend draws with them.
  void SetFonts(std::vector<TFontInfo> fonts) { fonts_ = std::move(fonts); }
  const std::vector<TFontInfo>& GetFonts() const { return fonts_; }

  // Every manager alive, for language reloads and DPI changes.
  static std::vector<CPaintManagerUI*> Managers();

 private:
  void Deliver(TNotifyUI& msg);
  // The control that takes a pointer event at the point, or null.
  CControlUI* InputTarget(CDuiPoint point) const;
  void SendEvent(CControlUI* control, EventType type, CDuiPoint point, WParam wParam = 0,
                 uint32_t key = 0);
  void SetHover(CControlUI* control, CDuiPoint point);

  halvorn::WindowHandle window_ = 0;
  halvorn::MessageQueue* queue_ = nullptr;
  std::unique_ptr<CControlUI> root_;
  CDuiSize clientSize_;
  bool layoutNeeded_ = true;
  CDuiRect invalid_;
  std::function<void()> invalidateHandler_;
  std::function<void(int, int)> dpiChangedHandler_;
  TWindowInfo windowInfo_;
  CDPI dpi_;
  std::vector<TFontInfo> fonts_;
  std::vector<INotifyUI*> notifiers_;
  std::deque<TNotifyUI> deferred_;
  halvorn::MessageId deferredMessage_ = 0;
  struct TimerKey {
    CControlUI* control;
    uintptr_t id;
    auto operator<=>(const TimerKey&) const = default;
  };
  std::map<TimerKey, uintptr_t> timers_;       // -> queue timer id
  std::map<uintptr_t, TimerKey> timerOwners_;  // queue timer id ->
  uintptr_t nextTimer_ = 0x1000;
  CControlUI* focus_ = nullptr;
  CControlUI* hover_ = nullptr;
  CControlUI* capture_ = nullptr;
  CControlUI* popup_ = nullptr;
  CDuiRect popupRect_;
};

}  // namespace dui
