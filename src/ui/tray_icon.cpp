#include "ui/tray_icon.h"

namespace dui {

bool CTrayIcon::CreateTrayIcon(halvorn::WindowHandle owner, std::string icon, std::string tooltip,
                               halvorn::MessageQueue* queue) {
  queue_ = queue ? queue : &halvorn::MessageQueue::Main();
  if (!owner || !queue_->IsWindow(owner)) return false;
  owner_ = owner;
  icon_ = std::move(icon);
  tooltip_ = std::move(tooltip);
  return true;
}

void CTrayIcon::DeleteTrayIcon() { owner_ = 0; }

bool CTrayIcon::OnMouse(halvorn::LParam mouseMessage) {
  return owner_ && queue_->Post(owner_, kUwmTrayNotify, 0, mouseMessage);
}

}  // namespace dui
