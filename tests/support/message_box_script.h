// Answers the program's message boxes from a script, through the boxes' own
// buttons, and keeps what each box showed.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "support/ui_driver.h"
#include "windows/msg_wnd.h"

namespace halvorn::test {

class MessageBoxScript {
 public:
  struct Shown {
    std::string title;
    std::string text;
    bool cancelShown = false;
    int dpi = 96;
  };

  MessageBoxScript() {
    windows::CMsgWnd::SetShownHook([this](windows::CMsgWnd& box) { Answer(box); });
  }
  ~MessageBoxScript() { windows::CMsgWnd::SetShownHook(nullptr); }
  MessageBoxScript(const MessageBoxScript&) = delete;
  MessageBoxScript& operator=(const MessageBoxScript&) = delete;

  // The button the next box gets clicked: "confirm_btn", "cancel_btn" or
  // "closebtn". A box with no answer left is closed with "closebtn".
  void Click(std::string button) { answers_.push_back(std::move(button)); }
  const std::vector<Shown>& Boxes() const { return shown_; }

 private:
  void Answer(windows::CMsgWnd& box) {
    dui::CPaintManagerUI& manager = box.GetPaintManager();
    manager.UpdateLayout();
    Shown shown;
    if (dui::CControlUI* title = manager.FindControl("MessageTitle")) shown.title = title->GetText();
    if (dui::CControlUI* text = manager.FindControl("MessageText")) shown.text = text->GetText();
    if (dui::CControlUI* cancel = manager.FindControl("cancel_btn")) shown.cancelShown = cancel->IsVisible();
    shown.dpi = box.GetDpi();
    shown_.push_back(shown);
    std::string button = "closebtn";
    if (!answers_.empty()) {
      button = answers_.front();
      answers_.pop_front();
    }
    dui::test::UiDriver(manager).Click(button);
  }

  std::deque<std::string> answers_;
  std::vector<Shown> shown_;
};

}  // namespace halvorn::test
