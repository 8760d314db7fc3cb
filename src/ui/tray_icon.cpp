/*
 * Keeps the icon's state (owner window, icon, tooltip) and tells one process-wide backend when the
 * icon is shown, retitled or removed. Mouse actions come back to the owner as posted
 * kUwmTrayNotify messages.
 */
#include "ui/tray_icon.h"

#include <utility>

namespace dui {
namespace {

ITrayBackend*& Backend() {
  // One backend pointer is shared by all icons; while it is null, icons stay models only.
  static ITrayBackend* backend = nullptr;
  return backend;
}

}  // namespace

void CTrayIcon::SetBackend(ITrayBackend* backend) { Backend() = backend; }

ITrayBackend* CTrayIcon::GetBackend() { return Backend(); }

bool CTrayIcon::CreateTrayIcon(halvorn::WindowHandle owner, std::string icon, std::string tooltip,
                               halvorn::MessageQueue* queue) {
  queue_ = queue ? queue : &halvorn::MessageQueue::Main();
  if (!owner || !queue_->IsWindow(owner)) return false;
  owner_ = owner;
  icon_ = std::move(icon);
  tooltip_ = std::move(tooltip);
  if (ITrayBackend* backend = Backend()) backend->OnTrayIconShown(*this);
  return true;
}

void CTrayIcon::SetTooltipText(std::string tooltip) {
  tooltip_ = std::move(tooltip);
  // A tooltip set before creation is kept, but it is passed to the backend only when the icon is
  // created.
  if (ITrayBackend* backend = Backend(); backend && IsVisible()) backend->OnTrayIconShown(*this);
}

void CTrayIcon::DeleteTrayIcon() {
  // owner_ doubles as the visible flag. Exchanging it for 0 makes any second delete, including the
  // destructor's, do nothing.
  if (!std::exchange(owner_, 0)) return;
  if (ITrayBackend* backend = Backend()) backend->OnTrayIconGone(*this);
}

bool CTrayIcon::OnMouse(halvorn::LParam mouseMessage) {
  return owner_ && queue_->Post(owner_, kUwmTrayNotify, 0, mouseMessage);
}

}  // namespace dui
