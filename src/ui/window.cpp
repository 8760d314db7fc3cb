/*
 * Models top-level windows over a message queue. Each CWindowWnd owns a queue window whose
 * messages reach its HandleMessage, and it is listed by handle for lookup and centring. It reports
 * showing, moving, state changes and removal to one optional backend. Desktop geometry and the
 * cursor position are process-wide values that callers can set. WindowImplBase builds its controls
 * from the skin layout on kWmCreate, and routes each message first to its paint manager, then to
 * its own MessageHandler, then to the default handling here.
 */
#include "ui/window.h"

#include <map>

#include "platform/debug_output.h"
#include "ui/dialog_builder.h"

namespace dui {
namespace {

// The default desktop, used until SetDesktopGeometry is called. The available rect is what
// CenterWindow uses when there is no listed parent.
CDuiRect g_screen{0, 0, 1920, 1080};
CDuiRect g_available{0, 0, 1920, 1080};
std::function<CDuiPoint()> g_cursor;
IWindowBackend* g_backend = nullptr;

// Windows by handle, for centring on a parent (main thread only).
std::map<WindowHandle, CWindowWnd*>& Windows() {
  static std::map<WindowHandle, CWindowWnd*> windows;
  return windows;
}

class WindowControlFactory : public IDialogBuilderCallback {
 public:
  explicit WindowControlFactory(std::function<CControlUI*(std::string_view)> create)
      : create_(std::move(create)) {}
  CControlUI* CreateControl(std::string_view tag) override { return create_(tag); }

 private:
  std::function<CControlUI*(std::string_view)> create_;
};

}  // namespace

CWindowWnd::~CWindowWnd() {
  if (g_backend) g_backend->OnWindowGone(*this);
  if (window_) {
    Windows().erase(window_);
    queue_->DestroyWindow(window_);
  }
}

void CWindowWnd::SetDesktopGeometry(const CDuiRect& screen, const CDuiRect& available) {
  g_screen = screen;
  g_available = available;
}
CDuiRect CWindowWnd::GetScreenRect() { return g_screen; }
CDuiRect CWindowWnd::GetAvailableRect() { return g_available; }
void CWindowWnd::SetCursorSource(std::function<CDuiPoint()> source) { g_cursor = std::move(source); }
CDuiPoint CWindowWnd::GetCursorPos() {
  if (g_cursor) return g_cursor();
  // Without a cursor source, the cursor is taken to be at the screen's centre, for example (960,
  // 540) for the default screen.
  return {g_screen.left + g_screen.GetWidth() / 2, g_screen.top + g_screen.GetHeight() / 2};
}

// Monitors larger than 1500 by 960 are laid out at 144 DPI and others at 96; a 1920x1080 monitor
// gives 144.
int MonitorLayoutDpi(CDuiSize monitor) { return monitor.cx > 1500 && monitor.cy > 960 ? 144 : 96; }

std::vector<CWindowWnd*> CWindowWnd::AllWindows() {
  std::vector<CWindowWnd*> windows;
  for (const auto& [handle, window] : Windows()) windows.push_back(window);
  return windows;
}

void CWindowWnd::SetBackend(IWindowBackend* backend) { g_backend = backend; }

IWindowBackend* CWindowWnd::GetBackend() { return g_backend; }

CWindowWnd* CWindowWnd::FromHandle(WindowHandle window) {
  auto found = Windows().find(window);
  return found == Windows().end() ? nullptr : found->second;
}

bool CWindowWnd::Create(WindowHandle parent, std::string title, const CDuiRect& rect,
                        halvorn::MessageQueue* queue) {
  // A window object holds one queue window at a time, so a second Create is refused.
  if (window_) return false;
  queue_ = queue ? queue : &halvorn::MessageQueue::Main();
  parent_ = parent;
  title_ = std::move(title);
  rect_ = rect;
  window_ = queue_->CreateWindow([this](MessageId m, WParam w, LParam l) { return HandleMessage(m, w, l); });
  // Registered before kWmCreate is sent, so FromHandle and centring already work inside creation
  // handlers.
  Windows()[window_] = this;
  // A window that refuses its creation (-1) is destroyed at once, final
  // message included, and nothing shows.
  if (SendMessage(kWmCreate) == -1) {
    Destroy();
    return false;
  }
  return window_ != 0;
}

void CWindowWnd::ShowWindow(bool show) {
  if (!window_) return;
  visible_ = show;
  if (show) minimized_ = false;
  SendMessage(kWmShowWindow, show ? 1 : 0);
  if (g_backend && window_) g_backend->OnWindowShown(*this, show);
}

LParam CWindowWnd::ShowModal() {
  if (!window_) return -1;
  // Modal before it shows, so that the backend blocks the other windows.
  modal_ = true;
  if (g_backend) g_backend->OnWindowModal(*this, true);
  ShowWindow(true);
  // Blocks in the queue's modal loop until EndModal; the result is the value that Close passed.
  const LParam result = queue_->RunModal(window_);
  modal_ = false;
  if (g_backend) g_backend->OnWindowModal(*this, false);
  return result;
}

void CWindowWnd::Close(LParam result) {
  if (!window_) return;
  // Ends the modal loop first, then posts kWmClose carrying the result. The default handling of
  // kWmClose destroys the window.
  if (modal_) queue_->EndModal(window_, result);
  PostMessage(kWmClose, 0, result);
}

void CWindowWnd::Destroy() {
  if (!window_) return;
  SendMessage(kWmDestroy);
  // kWmDestroy is sent while the window is still live, and the handle is kept so OnFinalMessage
  // still gets it after window_ is cleared.
  const WindowHandle window = window_;
  Windows().erase(window);
  queue_->DestroyWindow(window);
  window_ = 0;
  visible_ = false;
  // The backend hears of the removal after the window is unlisted and cleared. OnFinalMessage runs
  // last, so nothing here touches the object after it.
  if (g_backend) g_backend->OnWindowGone(*this);
  OnFinalMessage(window);
}

void CWindowWnd::BringToFront() {
  if (window_ && visible_ && g_backend) g_backend->OnWindowRaised(*this);
}

void CWindowWnd::NoteWindowState(bool minimized, bool maximized) {
  minimized_ = minimized;
  maximized_ = maximized;
}

void CWindowWnd::CenterWindow() {
  CDuiRect area = g_available;
  // The parent's rect is used only when the parent is a listed window; otherwise the available
  // desktop area is used.
  if (auto parent = Windows().find(parent_); parent != Windows().end()) {
    area = parent->second->GetWindowRect();
  }
  const int width = rect_.GetWidth();
  const int height = rect_.GetHeight();
  // Example: a 400x300 window in the default 1920x1080 area goes to left 760, top 390.
  const int left = area.left + (area.GetWidth() - width) / 2;
  const int top = area.top + (area.GetHeight() - height) / 2;
  SetWindowRect({left, top, left + width, top + height});
}

void CWindowWnd::SetWindowRect(const CDuiRect& rect) {
  const bool resized = rect.GetWidth() != rect_.GetWidth() || rect.GetHeight() != rect_.GetHeight();
  const bool changed = rect != rect_;
  rect_ = rect;
  if (resized && window_) {
    // Width goes in the low 16 bits and height above them, the packing that the kWmSize handler
    // below unpacks. A move that keeps the size sends no kWmSize.
    SendMessage(kWmSize, 0, static_cast<LParam>(rect.GetWidth() | (rect.GetHeight() << 16)));
  }
  if (changed && window_ && g_backend) g_backend->OnWindowRectChanged(*this);
}

LParam CWindowWnd::SendMessage(MessageId message, WParam wParam, LParam lParam) {
  LParam result = 0;
  // Without a window nothing is sent, and the result is 0.
  if (window_) queue_->Send(window_, message, wParam, lParam, &result);
  return result;
}

bool CWindowWnd::PostMessage(MessageId message, WParam wParam, LParam lParam) {
  return window_ && queue_->Post(window_, message, wParam, lParam);
}

LParam CWindowWnd::HandleMessage(MessageId message, WParam, LParam) {
  if (message == kWmClose) Destroy();
  return 0;
}

WindowImplBase::~WindowImplBase() {
  // Texts must not be asked of a window that is gone.
  CResourceManager& resources = CResourceManager::GetInstance();
  // Cleared only when this window is the registered one, so another window's query interface stays
  // in place.
  if (resources.GetTextQueryInterface() == this) resources.SetTextQueryInterface(nullptr);
}

void WindowImplBase::Notify(TNotifyUI& msg) {
  if (msg.type == kNotifyClick) OnClick(msg);
}

LParam WindowImplBase::MessageHandler(MessageId, WParam, LParam, bool& handled) {
  // By default every message is passed on to the built-in handling.
  handled = false;
  return 0;
}

LParam WindowImplBase::OnSysCommand(WParam command, bool& handled) {
  handled = true;
  switch (command) {
    case kScMinimize:
      minimized_ = true;
      break;
    case kScMaximize:
      minimized_ = false;
      maximized_ = true;
      break;
    case kScRestore:
      // From the taskbar back to what it was; from maximised to normal.
      if (minimized_) {
        minimized_ = false;
      } else {
        maximized_ = false;
      }
      break;
    case kScClose:
      Close();
      break;
    default:
      handled = false;
  }
  // Close is left out: the backend learns of it when the posted kWmClose destroys the window.
  if (handled && command != kScClose && GetHWND() && g_backend) g_backend->OnWindowStateChanged(*this);
  return 0;
}

bool WindowImplBase::OnCreate() {
  // The paint manager is tied to this window and queue before the layout is built, because the
  // builder is given m_pm.
  m_pm.Init(GetHWND(), &GetQueue());
  WindowControlFactory factory([this](std::string_view tag) { return CreateControl(tag); });
  CDialogBuilder builder;
  CControlUI* root = builder.Create(GetSkinFile(), &factory, &m_pm);
  // A layout that fails to build makes kWmCreate return -1, so Create destroys the window.
  if (!root) {
    halvorn::DebugPrintf("window \"%s\": layout %s could not be built", GetTitle().c_str(),
                         GetSkinFile().c_str());
    return false;
  }
  m_pm.AttachDialog(root);
  m_pm.SetFonts(builder.GetFonts());
  m_pm.AddNotifier(this);
  m_pm.SetWindowInfo(builder.GetWindowInfo());
  if (rect_.IsEmpty()) {  // the layout says how big the window is
    // Example: a layout size of 400x300 at 144 DPI gives 600x450.
    const CDuiSize size = m_pm.GetDPI().Scale(builder.GetWindowInfo().size);
    rect_ = {rect_.left, rect_.top, rect_.left + size.cx, rect_.top + size.cy};
  }
  m_pm.SetClientSize({rect_.GetWidth(), rect_.GetHeight()});
  // A window keeps its size in layout units: a new DPI scales it, keeping
  // its top-left corner (a maximised window keeps the screen).
  m_pm.SetDpiChangedHandler([this](int oldDpi, int newDpi) {
    if (IsMaximized() || oldDpi <= 0) return;
    const CDuiRect& rect = GetWindowRect();
    // Example: a width of 600 going from 144 to 96 DPI becomes 400. 64-bit arithmetic keeps the
    // product from overflowing.
    const int width = static_cast<int>(int64_t{rect.GetWidth()} * newDpi / oldDpi);
    const int height = static_cast<int>(int64_t{rect.GetHeight()} * newDpi / oldDpi);
    SetWindowRect({rect.left, rect.top, rect.left + width, rect.top + height});
  });
  InitWindow();
  // windowinit reaches the root only after InitWindow, so handlers see a fully set-up window.
  m_pm.SendNotify(root, kNotifyWindowInit, 0, 0, true);
  return true;
}

LParam WindowImplBase::HandleMessage(MessageId message, WParam wParam, LParam lParam) {
  LParam result = 0;
  // The paint manager sees every message first; when it claims one, neither MessageHandler nor the
  // cases below run.
  if (m_pm.MessageHandler(message, wParam, lParam, result)) return result;
  bool handled = false;
  result = MessageHandler(message, wParam, lParam, handled);
  if (handled) return result;
  switch (message) {
    case kWmCreate:
      return OnCreate() ? 0 : -1;
    case kWmSysCommand:
      result = OnSysCommand(wParam, handled);
      return result;
    case kWmSize:
      // Unpacks what SetWindowRect packed: the width from the low 16 bits, the height from the
      // next 16.
      m_pm.SetClientSize({static_cast<int>(lParam & 0xFFFF), static_cast<int>((lParam >> 16) & 0xFFFF)});
      return 0;
    case kWmDpiChanged:
      // Only the low 16 bits of wParam carry the new DPI.
      m_pm.SetDPI(static_cast<int>(wParam & 0xFFFF));
      return 0;
    case kWmDestroy:
      OnDestroy();
      return 0;
    default:
      // Everything else, kWmClose included, falls through to CWindowWnd, which destroys the window
      // on close.
      return CWindowWnd::HandleMessage(message, wParam, lParam);
  }
}

}  // namespace dui
