// The program's one message box: a title, a text and one or two buttons,
// run modally; every question and notice to the user goes through
// ShowMessage.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "ui/notify_routes.h"
#include "ui/window.h"

namespace halvorn::windows {

// Buttons of a message box.
inline constexpr int kMessageOk = 0;        // a notice: "confirm_btn" only
inline constexpr int kMessageOkCancel = 1;  // a question: "confirm_btn" and "cancel_btn"

class CMsgWnd : public dui::WindowImplBase, public dui::INotifyRouteOwner {
 public:
  CMsgWnd();
  // Called when a box has been built and runs its modal loop; tests answer
  // boxes through it. Null: boxes wait for the user.
  using ShownHook = std::function<void(CMsgWnd&)>;
  static void SetShownHook(ShownHook hook);

  // An empty title or text leaves the layout's own.
  void SetTitle(const std::string& title);
  void SetText(const std::string& text, bool isTextId);
  // 48, 72, 96, 120, 144, 168 or 192; anything else is reported and taken as 96.
  void SetDpi(int dpi);
  int GetDpi() const { return dpi_; }
  // kMessageOk or kMessageOkCancel; other values leave the layout as it is.
  void SetButtons(int mode);
  // Its buttons' routes: each closes the box with its answer.
  const dui::CNotifyRouter& NotifyRoutes() const override { return routes_; }

 protected:
  std::string GetSkinFile() override { return "XML_MSG"; }
  void InitWindow() override;
  void Notify(dui::TNotifyUI& msg) override;
  dui::LParam MessageHandler(dui::MessageId message, dui::WParam wParam, dui::LParam lParam,
                             bool& handled) override;
  // The box deletes itself with its window.
  void OnFinalMessage(dui::WindowHandle window) override;

 private:
  static std::span<const dui::NotifyRoute<CMsgWnd>> OwnRoutes();

  dui::CNotifyRouter routes_;
  int dpi_ = 96;
  dui::CControlUI* closeButton_ = nullptr;
};

// Shows a box over parent (0 for none) and waits for the answer: 1 when the
// user confirmed, 0 for cancel, the close button or any other way of closing.
int ShowMessage(dui::WindowHandle parent, const std::string& title, const std::string& text, int dpi,
                bool isTextId, int buttons);

}  // namespace halvorn::windows
