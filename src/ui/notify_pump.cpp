/*
 * Lets a notification handler pass notifications on to named sub-handlers. NotifyPump tries this
 * handler's own HandleNotify first, then each registered virtual window in the order added,
 * recursing into their pumps, and stops at the first that takes the message.
 */
#include <algorithm>

#include "ui/ui_event.h"

namespace dui {

bool CNotifyPump::AddVirtualWnd(std::string name, CNotifyPump* handler) {
  if (!handler || name.empty()) return false;
  for (const auto& entry : virtualWnds_) {
    // Names are unique: a second registration under a name already used is refused.
    if (entry.first == name) return false;
  }
  virtualWnds_.emplace_back(std::move(name), handler);
  return true;
}

bool CNotifyPump::RemoveVirtualWnd(const std::string& name) {
  auto found = std::find_if(virtualWnds_.begin(), virtualWnds_.end(),
                            [&](const auto& entry) { return entry.first == name; });
  if (found == virtualWnds_.end()) return false;
  virtualWnds_.erase(found);
  return true;
}

bool CNotifyPump::NotifyPump(TNotifyUI& msg) {
  if (HandleNotify(msg)) return true;
  for (const auto& [name, handler] : virtualWnds_) {
    if (handler->NotifyPump(msg)) return true;
  }
  return false;
}

}  // namespace dui
