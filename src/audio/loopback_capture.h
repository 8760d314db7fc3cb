// One capture session on the sound server (PulseAudio, or PipeWire through
// its PulseAudio server): what the default output plays, recorded from that
// output's monitor as 16-bit interleaved samples the server converts to,
// until the stop event, the server's end, or a change of the default output.
// Runs on the calling thread with a main loop of its own that also wakes on
// the stop event.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "audio/capture_messages.h"
#include "platform/event.h"

namespace halvorn::audio {

// How often the server hands over a packet.
inline constexpr uint32_t kCapturePacketMs = 10;

// What a session reports, on its own thread. False from one of them ends
// the session as stopped.
class ICaptureReports {
 public:
  virtual ~ICaptureReports() = default;
  // The stream records; nothing was reported before.
  virtual bool Started(const CaptureFormat& format, uint32_t packetMs, const std::string& source) = 0;
  virtual bool Packet(std::span<const uint8_t> bytes) = 0;
  // The stream that had started is closed.
  virtual void Stopped() = 0;
};

struct CaptureEnd {
  bool failed = false;  // false: the stop event or a report ended it
  std::string reason;   // why it failed, for the debug output
};

// server: the server's address ("unix:/path"), empty for the one the
// environment and client configuration name.
CaptureEnd RunLoopbackCapture(const std::string& server, const Event& stop, ICaptureReports& reports);

}  // namespace halvorn::audio
