// The notification-area icon as a model: it exists or not, carries a
// tooltip, and reports mouse actions on it to its owner window as
// UWM_TRAY_NOTIFY with the mouse message in lParam.
#pragma once

#include <string>

#include "platform/message_queue.h"

namespace dui {

inline constexpr halvorn::MessageId kUwmTrayNotify = 0x0401;
// Mouse messages a tray notification carries.
inline constexpr halvorn::LParam kWmLButtonUp = 0x0202;
inline constexpr halvorn::LParam kWmLButtonDblClk = 0x0203;
inline constexpr halvorn::LParam kWmRButtonUp = 0x0205;

class CTrayIcon;

// What the backend that shows the icon (Qt) learns about it; main thread.
class ITrayBackend {
 public:
  virtual ~ITrayBackend() = default;
  // The icon was created or its tooltip changed: show it as it is now.
  virtual void OnTrayIconShown(CTrayIcon& tray) = 0;
  // The icon was deleted or its object goes away: forget it.
  virtual void OnTrayIconGone(CTrayIcon& tray) = 0;
};

class CTrayIcon {
 public:
  CTrayIcon() = default;
  ~CTrayIcon() { DeleteTrayIcon(); }
  CTrayIcon(const CTrayIcon&) = delete;
  CTrayIcon& operator=(const CTrayIcon&) = delete;

  // Null: the icon stays a model (tests of the core).
  static void SetBackend(ITrayBackend* backend);
  static ITrayBackend* GetBackend();

  bool CreateTrayIcon(halvorn::WindowHandle owner, std::string icon, std::string tooltip,
                      halvorn::MessageQueue* queue = nullptr);
  void DeleteTrayIcon();
  bool IsVisible() const { return owner_ != 0; }
  void SetTooltipText(std::string tooltip);
  const std::string& GetTooltipText() const { return tooltip_; }
  const std::string& GetIcon() const { return icon_; }

  // A mouse action on the icon (the backend or a test calls this).
  bool OnMouse(halvorn::LParam mouseMessage);

 private:
  halvorn::WindowHandle owner_ = 0;
  halvorn::MessageQueue* queue_ = nullptr;
  std::string icon_;
  std::string tooltip_;
};

}  // namespace dui
