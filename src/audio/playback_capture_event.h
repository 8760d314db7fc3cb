// What the capture controller tells the one who computes with the captured
// sound, on the main thread, and the start operation it calls to start
// capture again after a failure.
#pragma once

#include <cstdint>
#include <span>

#include "audio/capture_messages.h"

namespace halvorn::audio {

class IPlaybackCaptureEvent {
 public:
  virtual ~IPlaybackCaptureEvent() = default;
  virtual void OnCaptureStarted(uint32_t packetMs) = 0;
  virtual void OnCaptureStopped() = 0;
  virtual void OnFormat(const CaptureFormat& format) = 0;
  virtual void OnData(std::span<const uint8_t> packet) = 0;
  // Starts capture; true when it records afterwards.
  virtual bool Start() = 0;
};

}  // namespace halvorn::audio
