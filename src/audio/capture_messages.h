// What the capture side and its clients say to each other: the control
// entry's key and operations, the copy-data kinds the target window gets,
// and the messages the capture thread sends its hidden window.
#pragma once

#include <cstdint>

#include "platform/message_queue.h"

namespace halvorn::audio {

// Every control call carries this key; calls with another are ignored.
inline constexpr int kCaptureControlKey = 1092;

enum class CaptureOperation : int {
  kSetTarget = 0,     // value: the target window
  kStartCapture = 1,  // start notice, then start audio capture
  kStopCapture = 2,   // stop notice, then stop audio capture
  kStartScreenSampler = 3,
  kStopScreenSampler = 4,
};

// The tag of each copy-data message to the target window.
enum class CaptureCopyKind : uintptr_t {
  kSpectrum = 1,      // 500 x 32-bit magnitudes
  kScreenSample = 2,  // six 32-bit values: mean R, G, B, spread R, G, B
  kStopping = 3,      // no payload: capture is being stopped
  kStarting = 4,      // no payload: capture is being started
};

// Written to the debug output when a start call leaves capture running.
inline constexpr const char* kCaptureRunningLine = "1123123dadwe";

// The capture thread's messages to its hidden window. The state message's
// wParam says which (below); format and packet bytes come as copy-data with
// these tags, so the thread never shares a buffer with the window's thread.
inline constexpr MessageId kCaptureStateMessage = kWmUser + 100;
inline constexpr uintptr_t kCaptureFormatTag = kWmUser + 101;
inline constexpr uintptr_t kCapturePacketTag = kWmUser + 102;

enum class CaptureState : WParam {
  kStarted = 0,  // lParam: the packet period in milliseconds
  kStopped = 1,
  kRestart = 2,  // lParam: the session that ended; start capture again
};

// The stream as the sound server delivers it: 16-bit signed little-endian
// samples, channels interleaved.
struct CaptureFormat {
  uint16_t formatTag = 1;  // PCM
  uint16_t channels = 0;
  uint32_t samplesPerSecond = 0;
  uint32_t bytesPerSecond = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 16;
};

}  // namespace halvorn::audio
