// Runs capture sessions on a thread of their own and hands what they report
// to the event sink on the main thread, through a hidden window of the main
// thread's queue. A session that fails (no server, the server gone, the
// default output changed) is started again: at once after one that had
// recorded, otherwise after a pause that doubles from the first retry delay
// to the last, with a debug line each time.
//
// Start, Stop and Running may be called from any thread; Stop always
// returns, since every send of the session gives up when its stop is set.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "audio/playback_capture_event.h"
#include "platform/message_queue.h"

namespace halvorn::audio {

struct CaptureOptions {
  std::string server;  // the sound server's address; empty: the usual one
  uint32_t firstRetryMs = 100;
  uint32_t lastRetryMs = 5000;
  // How long a start waits for the recording to begin before it reports
  // that capture does not run (yet).
  uint32_t startWaitMs = 1000;
};

class CaptureController {
 public:
  CaptureController(IPlaybackCaptureEvent& sink, MessageQueue& queue, CaptureOptions options = {});
  ~CaptureController();
  CaptureController(const CaptureController&) = delete;
  CaptureController& operator=(const CaptureController&) = delete;

  // True when a session records afterwards; a session still connecting is
  // left to go on and reports false.
  bool Start();
  // Ends the session and any pending retry; idle afterwards.
  void Stop();
  bool Running() const;
  // Why the last session that failed did; empty when none has.
  std::string LastFailure() const;

 private:
  struct Session;
  class Reports;

  LParam OnMessage(MessageId message, WParam wParam, LParam lParam);
  void OnSessionEnded(uint64_t id);
  // Lock held. Joins the current session, which has ended.
  void ReapLocked();
  void ScheduleRetryLocked(const std::string& reason);

  IPlaybackCaptureEvent& sink_;
  MessageQueue& queue_;
  const CaptureOptions options_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  WindowHandle window_ = 0;
  std::shared_ptr<Session> session_;
  uint64_t lastSession_ = 0;
  std::string lastFailure_;
  uint32_t retryMs_;
};

}  // namespace halvorn::audio
