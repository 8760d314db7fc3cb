/*
 * Builds a modal message box from the "msgwnd" layout, fills it in, and returns the user's answer.
 * ShowMessage creates the box on the heap and sets its title, text, DPI and buttons in that order
 * before running ShowModal. Each of the three button routes closes the box with the value listed
 * in its route: 1 for confirm, 0 for the close and cancel buttons. That value becomes ShowModal's
 * result. A process-wide hook, when set, is called with the box on its init notification. The box
 * deletes itself in OnFinalMessage, so after ShowModal the box is reached only through its saved
 * window handle.
 */
#include "windows/msg_wnd.h"

#include <algorithm>
#include <array>

#include "platform/debug_output.h"

namespace halvorn::windows {
namespace {

// A function-local static, so every box shares one hook; it stays empty until SetShownHook is
// called.
CMsgWnd::ShownHook& Hook() {
  static CMsgWnd::ShownHook hook;
  return hook;
}

// The only DPI values SetDpi stores as given; any other value becomes 96.
constexpr std::array<int, 7> kAllowedDpis = {48, 72, 96, 120, 144, 168, 192};

}  // namespace

// Replaces any earlier hook; an empty function makes later boxes wait for the user again.
void CMsgWnd::SetShownHook(ShownHook hook) { Hook() = std::move(hook); }

void CMsgWnd::InitWindow() { closeButton_ = m_pm.FindControl("closebtn"); }

void CMsgWnd::SetTitle(const std::string& title) {
  if (title.empty()) return;
  if (dui::CControlUI* label = m_pm.FindControl("MessageTitle")) label->SetText(title);
}

// With isTextId the string goes in as a text id; otherwise the id is cleared first so the label
// keeps no id alongside the plain text.
void CMsgWnd::SetText(const std::string& text, bool isTextId) {
  if (text.empty()) return;
  dui::CControlUI* label = m_pm.FindControl("MessageText");
  if (!label) return;
  if (isTextId) {
    label->SetTextId(text);
  } else {
    label->SetTextId({});
    label->SetText(text);
  }
}

void CMsgWnd::SetDpi(int dpi) {
  // The comparison runs before the range check, so with dpi_ at 96 a call with 100 still proceeds:
  // 100 is not allowed, becomes 96, is stored, and SetAllDPI(96) runs.
  if (dpi == dpi_) return;
  if (std::find(kAllowedDpis.begin(), kAllowedDpis.end(), dpi) == kAllowedDpis.end()) {
    DebugOutput("MSG_WND DPI SET ERROR");
    dpi = 96;
  }
  dpi_ = dpi;
  // Called through the class rather than through this box's m_pm.
  dui::CPaintManagerUI::SetAllDPI(dpi);
}

void CMsgWnd::SetButtons(int mode) {
  dui::CControlUI* confirm = m_pm.FindControl("confirm_btn");
  dui::CControlUI* cancel = m_pm.FindControl("cancel_btn");
  // Both buttons must exist and mode must be one of the two; otherwise the layout's visibility is
  // left as it is. Confirm is always shown, and cancel is shown only for kMessageOkCancel.
  if (!confirm || !cancel || (mode != kMessageOk && mode != kMessageOkCancel)) return;
  confirm->SetVisible(true);
  cancel->SetVisible(mode == kMessageOkCancel);
}

// Registers the button routes that Notify dispatches through.
CMsgWnd::CMsgWnd() { routes_.Add(*this, OwnRoutes()); }

std::span<const dui::NotifyRoute<CMsgWnd>> CMsgWnd::OwnRoutes() {
  using Msg = dui::TNotifyUI;
  using Hit = dui::RouteHit;
  // The answer each button gives.
  static constexpr dui::NotifyRoute<CMsgWnd> kRoutes[] = {
      {{dui::kNotifyClick, "confirm_btn", dui::NameForm::kWhole, dui::NameCase::kIgnore},
       [](CMsgWnd& box, Msg&, Hit h) { box.Close(h.argument); }, 1},
      {{dui::kNotifyClick, "closebtn", dui::NameForm::kWhole, dui::NameCase::kIgnore},
       [](CMsgWnd& box, Msg&, Hit h) { box.Close(h.argument); }, 0},
      {{dui::kNotifyClick, "cancel_btn", dui::NameForm::kWhole, dui::NameCase::kIgnore},
       [](CMsgWnd& box, Msg&, Hit h) { box.Close(h.argument); }, 0},
  };
  return kRoutes;
}

void CMsgWnd::Notify(dui::TNotifyUI& msg) {
  // Routes on the sender's name, or on an empty name when there is no sender, before the base
  // class sees the message.
  routes_.Dispatch(msg, msg.sender ? std::string_view(msg.sender->GetName()) : std::string_view());
  WindowImplBase::Notify(msg);
  // The init notification arrives once the modal loop runs.
  if (msg.type == dui::kNotifyWindowInit && Hook()) Hook()(*this);
}

// Handles only the DPI-change message, taking the new DPI from the low 16 bits of wParam; for
// example, 0x00900090 gives 144. Every other message returns 0 with handled false.
dui::LParam CMsgWnd::MessageHandler(dui::MessageId message, dui::WParam wParam, dui::LParam, bool& handled) {
  handled = false;
  if (message != dui::kWmDpiChanged) return 0;
  // The paint manager scales the window with the new DPI and lays it out again.
  m_pm.SetDPI(static_cast<int>(wParam & 0xFFFF));
  m_pm.UpdateLayout();
  handled = true;
  return 0;
}

void CMsgWnd::OnFinalMessage(dui::WindowHandle window) {
  WindowImplBase::OnFinalMessage(window);
  // Frees the box after the base class is done, so nothing may touch members after this line.
  delete this;
}

int ShowMessage(dui::WindowHandle parent, const std::string& title, const std::string& text, int dpi,
                bool isTextId, int buttons) {
  auto* box = new CMsgWnd;
  // A box whose layout fails has deleted itself already.
  if (!box->Create(parent, "msgwnd")) return 0;
  box->SetTitle(title);
  box->SetText(text, isTextId);
  box->SetDpi(dpi);
  box->SetButtons(buttons);
  box->CenterWindow();
  DebugPrintf("message box: %s", text.c_str());
  // Read before ShowModal, because the box may already be deleted when ShowModal returns.
  const dui::WindowHandle handle = box->GetHWND();
  // Any result other than 1 maps to 0, so every way of closing other than confirm answers 0.
  const int result = box->ShowModal() == 1 ? 1 : 0;
  // Answered, the box closes itself. A loop ended otherwise (the program
  // quits) leaves it open: close it now, which deletes it too.
  if (dui::CWindowWnd* open = dui::CWindowWnd::FromHandle(handle)) open->SendMessage(dui::kWmClose);
  return result;
}

}  // namespace halvorn::windows
