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
// A device's worker asks the main thread to start a timer of the device's
// selector entry: wParam model index, lParam timer id << 16 | milliseconds.
inline constexpr MessageId kUwmEntryTimer = 3332;
// ... or to refresh the device's page: wParam model index.
inline constexpr MessageId kUwmRefreshPage = 3333;
// ... or to stream the frame its light thread changed: wParam model index.
// At most one is on its way per device.
inline constexpr MessageId kUwmStreamFrame = 3334;
// A device page's macro recording started (wParam 1) or ended (0): the
// device selector is off while it runs.
inline constexpr MessageId kUwmMacroRecording = 3335;
// The selector entry's timer that runs the device's re-read.
inline constexpr uintptr_t kEntryRereadTimer = 1002;
// Notification codes of keyboards and mice: the device asks to be read again
// (the second one after its profile changed).
inline constexpr uint16_t kSyncRequest = 0x401;
inline constexpr uint16_t kProfileSyncRequest = 0x402;
// How long after a synchronisation request the entry asks for a re-read.
inline constexpr uint32_t kRereadDelayMs = 50;

}  // namespace halvorn::devices
