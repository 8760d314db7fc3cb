// Input and control events, and the notifications controls send.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/message_queue.h"
#include "ui/ui_types.h"

namespace dui {

class CControlUI;

using halvorn::LParam;
using halvorn::WParam;

enum EventType {
  kEventMouseMove,
  kEventMouseEnter,
  kEventMouseLeave,
  kEventButtonDown,
  kEventButtonUp,
  kEventDoubleClick,
  kEventRightButtonDown,
  kEventRightButtonUp,
  kEventScrollWheel,  // wParam: wheel delta as a signed value (120 a notch)
  kEventKeyDown,
  kEventKeyUp,
  kEventChar,
  kEventSetFocus,
  kEventKillFocus,
  kEventTimer,        // wParam: timer id
};

// Key codes the library itself interprets (others pass through as given).
enum KeyCode : uint32_t {
  kKeyBack = 0x08,
  kKeyTab = 0x09,
  kKeyReturn = 0x0D,
  kKeyEscape = 0x1B,
  kKeySpace = 0x20,
  kKeyEnd = 0x23,
  kKeyHome = 0x24,
  kKeyLeft = 0x25,
  kKeyUp = 0x26,
  kKeyRight = 0x27,
  kKeyDown = 0x28,
  kKeyDelete = 0x2E,
};

struct TEventUI {
  EventType type;
  CControlUI* sender = nullptr;
  CDuiPoint mouse;
  uint32_t key = 0;  // key code for key events, character for kEventChar
  WParam wParam = 0;
  LParam lParam = 0;
};

// A notification: what happened ("click", "selectchanged", ...) and to whom.
struct TNotifyUI {
  std::string type;
  CControlUI* sender = nullptr;
  CDuiPoint mouse;
  WParam wParam = 0;
  LParam lParam = 0;
};

// Notification types the library sends.
inline constexpr const char* kNotifyClick = "click";
inline constexpr const char* kNotifySelectChanged = "selectchanged";
inline constexpr const char* kNotifyItemSelect = "itemselect";
inline constexpr const char* kNotifyItemClick = "itemclick";
inline constexpr const char* kNotifyItemActivate = "itemactivate";
inline constexpr const char* kNotifyValueChanged = "valuechanged";
inline constexpr const char* kNotifyMoveValueChanged = "movevaluechanged";
inline constexpr const char* kNotifyWindowInit = "windowinit";
inline constexpr const char* kNotifyTimer = "timer";
inline constexpr const char* kNotifySetFocus = "setfocus";
inline constexpr const char* kNotifyKillFocus = "killfocus";
inline constexpr const char* kNotifyTextChanged = "textchanged";
inline constexpr const char* kNotifyReturn = "return";
inline constexpr const char* kNotifyDoubleClick = "dbclick";
inline constexpr const char* kNotifyCheckClick = "checkclick";
inline constexpr const char* kNotifyColorChanged = "colorchanged";
inline constexpr const char* kNotifyMenu = "menu";

class INotifyUI {
 public:
  virtual ~INotifyUI() = default;
  virtual void Notify(TNotifyUI& msg) = 0;
};

// Passes notifications on to sub-handlers registered by name.
class CNotifyPump {
 public:
  virtual ~CNotifyPump() = default;
  bool AddVirtualWnd(std::string name, CNotifyPump* handler);
  bool RemoveVirtualWnd(const std::string& name);
  // Offers the notification to every registered handler; true when one took it.
  virtual bool NotifyPump(TNotifyUI& msg);
  // A handler's own reaction; true when it handled the notification.
  virtual bool HandleNotify(TNotifyUI& msg) { return false; }

 private:
  std::vector<std::pair<std::string, CNotifyPump*>> virtualWnds_;
};

}  // namespace dui
