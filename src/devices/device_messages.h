// The private messages the device objects, their selector entries and the
// registry's worker thread send to the main window.
#pragma once

#include "platform/message_queue.h"

namespace halvorn::devices {

inline constexpr MessageId kUwmDeviceArrive = 3090;     // wParam slot index
inline constexpr MessageId kUwmDeviceRemove = 3091;     // wParam slot index
inline constexpr MessageId kUwmNoDeviceRefresh = 3330;  // wParam link mode
inline constexpr MessageId kUwmDeviceLink = 3331;       // wParam model index, lParam 1 up / 0 down
inline constexpr MessageId kUwmPowerChanged = 3329;     // wParam power report byte 4

}  // namespace halvorn::devices
