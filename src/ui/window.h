// Windows as the program uses them: a handle on the main queue with a
// message handler (CWindowWnd), and a window built from a layout with a
// paint manager and control notifications (WindowImplBase). Here they are
// models; the Qt backend shows them.
#pragma once

#include <functional>

#include <string>
#include <string_view>
#include <vector>

#include "platform/message_queue.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace dui {

class IDialogBuilderCallback;

using halvorn::MessageId;
using halvorn::WindowHandle;

// Window messages the library itself sends or understands.
inline constexpr MessageId kWmCreate = 0x0001;
inline constexpr MessageId kWmDestroy = 0x0002;
inline constexpr MessageId kWmSize = 0x0005;
inline constexpr MessageId kWmClose = 0x0010;
inline constexpr MessageId kWmShowWindow = 0x0018;
inline constexpr MessageId kWmSysCommand = 0x0112;
inline constexpr MessageId kWmDpiChanged = 0x02E0;
// kWmSysCommand wParams.
inline constexpr WParam kScMinimize = 0xF020;
inline constexpr WParam kScMaximize = 0xF030;
inline constexpr WParam kScClose = 0xF060;
inline constexpr WParam kScRestore = 0xF120;

class CWindowWnd;

// The layout DPI for a monitor of that size: 144 on monitors larger than
// 1500 x 960, else 96.
int MonitorLayoutDpi(CDuiSize monitor);

// What the backend that shows windows (Qt) learns about them; main thread.
class IWindowBackend {
 public:
  virtual ~IWindowBackend() = default;
  virtual void OnWindowShown(CWindowWnd& window, bool shown) = 0;
  virtual void OnWindowRectChanged(CWindowWnd& window) = 0;
  // A modal loop of the window starts (true, before it shows) or ends.
  virtual void OnWindowModal(CWindowWnd& window, bool modal) = 0;
  // The window is destroyed or its object goes away: forget it.
  virtual void OnWindowGone(CWindowWnd& window) = 0;
  // Minimised, maximised or restored by a system command.
  virtual void OnWindowStateChanged(CWindowWnd& window) = 0;
  // Above the other windows, with the keyboard focus.
  virtual void OnWindowRaised(CWindowWnd& window) = 0;
};

class CWindowWnd {
 public:
  CWindowWnd() = default;
  virtual ~CWindowWnd();
  CWindowWnd(const CWindowWnd&) = delete;
  CWindowWnd& operator=(const CWindowWnd&) = delete;

  WindowHandle GetHWND() const { return window_; }
  halvorn::MessageQueue& GetQueue() const { return *queue_; }

  // Makes the window (hidden) and sends it kWmCreate. queue: null for the
  // main queue. False when the window refused (its layout failed): it is
  // destroyed again and has had its final message.
  bool Create(WindowHandle parent, std::string title, const CDuiRect& rect = {},
              halvorn::MessageQueue* queue = nullptr);
  void ShowWindow(bool show = true);
  bool IsWindowVisible() const { return visible_; }
  bool IsMinimized() const { return minimized_; }
  bool IsMaximized() const { return maximized_; }
  // The desktop changed the state itself (the user minimised the window
  // from the taskbar, say): the model follows without telling the backend.
  void NoteWindowState(bool minimized, bool maximized);
  // Shows the window and runs a nested loop until Close; returns its result.
  LParam ShowModal();
  // Ends a modal loop with the result, then destroys the window.
  void Close(LParam result = 0);
  // Centres on the parent window, or on the screen without one.
  void CenterWindow();
  // Puts the shown window above the others and gives it the focus.
  void BringToFront();
  // The desktop: the whole screen, the part windows may use (the screen
  // less the desktop's panels; windows centre in it), and where the pointer
  // is (the backend tells; without one it stays at the screen's centre).
  static void SetDesktopGeometry(const CDuiRect& screen, const CDuiRect& available);
  static CDuiRect GetScreenRect();
  static CDuiRect GetAvailableRect();
  static void SetCursorSource(std::function<CDuiPoint()> source);
  static CDuiPoint GetCursorPos();
  // Every window that exists now, oldest first.
  static std::vector<CWindowWnd*> AllWindows();
  // Null: windows stay models (tests of the core).
  static void SetBackend(IWindowBackend* backend);
  static IWindowBackend* GetBackend();
  // The live window with the handle, or null.
  static CWindowWnd* FromHandle(WindowHandle window);
  bool IsModal() const { return modal_; }

  const std::string& GetTitle() const { return title_; }
  const CDuiRect& GetWindowRect() const { return rect_; }
  void SetWindowRect(const CDuiRect& rect);
  WindowHandle GetParent() const { return parent_; }

  LParam SendMessage(MessageId message, WParam wParam = 0, LParam lParam = 0);
  bool PostMessage(MessageId message, WParam wParam = 0, LParam lParam = 0);

 protected:
  virtual LParam HandleMessage(MessageId message, WParam wParam, LParam lParam);
  // The last message of a destroyed window; the object may delete itself.
  virtual void OnFinalMessage(WindowHandle window) {}
  void Destroy();

  CDuiRect rect_;
  bool minimized_ = false;
  bool maximized_ = false;  // kept while minimised: restoring goes back to it

 private:
  halvorn::MessageQueue* queue_ = nullptr;
  WindowHandle window_ = 0;
  WindowHandle parent_ = 0;
  std::string title_;
  bool visible_ = false;
  bool modal_ = false;
};

// A window whose content comes from a layout file.
// A window that wants to supply texts itself registers with
// CResourceManager::SetTextQueryInterface and overrides QueryControlText.
class WindowImplBase : public CWindowWnd, public INotifyUI, public IQueryControlText {
 public:
  ~WindowImplBase() override;
  CPaintManagerUI& GetPaintManager() { return m_pm; }

  // Handles "click" by calling OnClick; override for other notifications.
  void Notify(TNotifyUI& msg) override;
  std::optional<std::string> QueryControlText(std::string_view textId,
                                              std::string_view controlClass) override {
    return std::nullopt;
  }
  // Style flags of the window class (drop shadow and the like) for the backend.
  virtual uint32_t GetClassStyle() const { return 0; }

 protected:
  // The layout: a resource name such as "XML_MAIN" or a path in the skin.
  virtual std::string GetSkinFile() = 0;
  // A control of the program's own for a tag the library does not know.
  virtual CControlUI* CreateControl(std::string_view tag) { return nullptr; }
  virtual void OnClick(TNotifyUI& msg) {}
  // After the layout is built, before the window shows: find controls here.
  virtual void InitWindow() {}
  // Messages before the library's own handling; set handled to stop them.
  virtual LParam MessageHandler(MessageId message, WParam wParam, LParam lParam, bool& handled);
  virtual LParam OnSysCommand(WParam command, bool& handled);
  virtual void OnDestroy() {}
  LParam HandleMessage(MessageId message, WParam wParam, LParam lParam) override;
  // Builds the layout into the paint manager; false when it fails.
  virtual bool OnCreate();

  CPaintManagerUI m_pm;
};

}  // namespace dui
