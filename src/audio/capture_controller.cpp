/*
 * Drives capture sessions and carries their reports to the sink on the thread of the hidden
 * window's queue. Start makes the window once, then a Session whose thread runs RunLoopbackCapture
 * with a Reports object that sends format, packets and state to that window, and waits up to
 * startWaitMs for the session to leave kConnecting. OnMessage hands state and copy-data to the
 * sink, and a failed session's kRestart post leads to OnSessionEnded, which calls the sink's Start
 * at once or arms the retry timer. mutex_ guards session_, window_, the phases and the retry
 * delay; changed_ wakes a waiting Start.
 */
#include "audio/capture_controller.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "audio/loopback_capture.h"
#include "platform/debug_output.h"

namespace halvorn::audio {
namespace {

constexpr uintptr_t kRetryTimer = 1;

// A session moves from kConnecting to kRecording when Started reports, and to kEnded when its
// thread finishes; it may go straight from kConnecting to kEnded.
enum class Phase { kConnecting, kRecording, kEnded };

}  // namespace

struct CaptureController::Session {
  // Taken from ++lastSession_, so the first session is 1; the kRestart post carries it so that
  // OnSessionEnded can ignore an older session's end.
  uint64_t id = 0;
  Event stop;
  std::thread thread;
  // Under the controller's lock:
  Phase phase = Phase::kConnecting;
  bool recorded = false;  // it had started recording
  std::string reason;     // why it failed
};

// The session's reports, on its thread: to the hidden window, by sends that
// give up when the session's stop is set.
class CaptureController::Reports : public ICaptureReports {
 public:
  Reports(CaptureController& owner, Session& session, WindowHandle window)
      : owner_(owner), session_(session), window_(window) {}

  bool Started(const CaptureFormat& format, uint32_t packetMs, const std::string& source) override {
    // Said before the start that waits for it returns.
    DebugPrintf("audio capture: recording %s (%u Hz, %u channels)", source.c_str(), format.samplesPerSecond,
                format.channels);
    {
      std::lock_guard lock(owner_.mutex_);
      session_.phase = Phase::kRecording;
      session_.recorded = true;
    }
    owner_.changed_.notify_all();
    // The format goes as raw bytes, which OnMessage accepts only when the payload is exactly
    // sizeof(CaptureFormat).
    uint8_t bytes[sizeof format];
    std::memcpy(bytes, &format, sizeof format);
    // A send that gives up because stop was set makes Started return false, which ends the session
    // as stopped.
    return owner_.queue_.SendCopyData(window_, 0, kCaptureFormatTag, bytes, nullptr, &session_.stop) &&
           owner_.queue_.Send(window_, kCaptureStateMessage, static_cast<WParam>(CaptureState::kStarted), packetMs,
                              nullptr, &session_.stop);
  }

  bool Packet(std::span<const uint8_t> bytes) override {
    return owner_.queue_.SendCopyData(window_, 0, kCapturePacketTag,
                                      bytes.first(std::min(bytes.size(), kMaxCopyDataBytes)), nullptr, &session_.stop);
  }

  // Called while the loopback session is torn down, before RunLoopbackCapture returns, so kStopped
  // is sent before this session is marked ended.
  void Stopped() override {
    owner_.queue_.Send(window_, kCaptureStateMessage, static_cast<WParam>(CaptureState::kStopped), 0, nullptr,
                       &session_.stop);
  }

 private:
  CaptureController& owner_;
  Session& session_;
  const WindowHandle window_;
};

CaptureController::CaptureController(IPlaybackCaptureEvent& sink, MessageQueue& queue, CaptureOptions options)
    : sink_(sink), queue_(queue), options_(std::move(options)), retryMs_(options_.firstRetryMs) {}

CaptureController::~CaptureController() { Stop(); }

bool CaptureController::Start() {
  std::unique_lock lock(mutex_);
  // A session that ended no longer counts: it is joined and a new one made.
  if (session_ && session_->phase == Phase::kEnded) ReapLocked();
  // A session still connecting or recording is kept; the answer is only whether it records.
  if (session_) return session_->phase == Phase::kRecording;

  if (!window_) {
    window_ = queue_.CreateWindow(
        [this](MessageId message, WParam wParam, LParam lParam) { return OnMessage(message, wParam, lParam); });
  }
  queue_.KillTimer(window_, kRetryTimer);
  auto session = std::make_shared<Session>();
  session->id = ++lastSession_;
  session_ = session;
  // The thread holds its own shared_ptr, so the Session outlives session_ being cleared by Stop or
  // ReapLocked.
  session->thread = std::thread([this, session, window = window_] {
    Reports reports(*this, *session, window);
    const CaptureEnd end = RunLoopbackCapture(options_.server, session->stop, reports);
    {
      std::lock_guard lock(mutex_);
      session->phase = Phase::kEnded;
      session->reason = end.reason;
      if (end.failed) lastFailure_ = end.reason;
    }
    changed_.notify_all();
    // The window's thread starts capture again (or, for a session that
    // never recorded, waits first).
    if (end.failed)
      queue_.Post(window, kCaptureStateMessage, static_cast<WParam>(CaptureState::kRestart),
                  static_cast<LParam>(session->id));
  });

  // Wakes when Started or the thread's end step notifies, or when Stop takes session_ away; after
  // startWaitMs a session still connecting is left running and Start returns false.
  changed_.wait_for(lock, std::chrono::milliseconds(options_.startWaitMs),
                    [&] { return session_ != session || session->phase != Phase::kConnecting; });
  if (session_ != session) return false;  // stopped meanwhile
  if (session->phase == Phase::kRecording) {
    retryMs_ = options_.firstRetryMs;
    return true;
  }
  // A failure always carries a reason, so an empty one means stopped and no retry. The kRestart
  // posted for this session later finds session_ gone or newer and is ignored.
  if (session->phase == Phase::kEnded) {
    const std::string reason = session->reason;
    ReapLocked();
    if (!reason.empty()) ScheduleRetryLocked(reason);
  }
  return false;
}

void CaptureController::Stop() {
  std::shared_ptr<Session> session;
  {
    std::lock_guard lock(mutex_);
    // Moved out under the lock so that a waiting Start sees session_ != session and gives up.
    session = std::move(session_);
    if (window_) queue_.KillTimer(window_, kRetryTimer);
    retryMs_ = options_.firstRetryMs;
  }
  changed_.notify_all();  // a start that waits for this session gives up
  // Joined outside the lock: the session's thread takes mutex_ to mark itself ended, so joining
  // while holding it could wait forever.
  if (session) {
    session->stop.Set();
    if (session->thread.joinable()) session->thread.join();
  }
  std::lock_guard lock(mutex_);
  // A Start from another thread during the join may have made a new session that needs the window;
  // it is then kept.
  if (!session_ && window_) {
    queue_.DestroyWindow(window_);
    window_ = 0;
  }
}

bool CaptureController::Running() const {
  std::lock_guard lock(mutex_);
  return session_ && session_->phase == Phase::kRecording;
}

std::string CaptureController::LastFailure() const {
  std::lock_guard lock(mutex_);
  return lastFailure_;
}

void CaptureController::ReapLocked() {
  // Its thread only posts and returns once the session has ended, and
  // takes no lock: joining here cannot wait for us.
  const std::shared_ptr<Session> session = std::move(session_);
  if (session->thread.joinable()) session->thread.join();
}

void CaptureController::ScheduleRetryLocked(const std::string& reason) {
  DebugPrintf("audio capture: %s; trying again in %u ms", reason.c_str(), retryMs_);
  queue_.SetTimer(window_, kRetryTimer, retryMs_);
  // With the default options the delays run 100, 200, 400, 800, 1600, 3200, then 5000 each time;
  // Start resets it once a session records, and Stop always does.
  retryMs_ = std::min(retryMs_ * 2, options_.lastRetryMs);
}

void CaptureController::OnSessionEnded(uint64_t id) {
  std::string reason;
  {
    std::lock_guard lock(mutex_);
    // Start may already have reaped this session within its wait, or a newer session may be
    // current.
    if (!session_ || session_->id != id || session_->phase != Phase::kEnded) return;  // already dealt with
    const bool recorded = session_->recorded;
    reason = session_->reason;
    ReapLocked();
    if (!recorded) return ScheduleRetryLocked(reason);
  }
  // It had recorded: the server went or the default output changed; start
  // on whatever is there now.
  DebugPrintf("audio capture: %s; starting again", reason.c_str());
  sink_.Start();
}

LParam CaptureController::OnMessage(MessageId message, WParam wParam, LParam lParam) {
  if (message == kCaptureStateMessage) {
    switch (static_cast<CaptureState>(wParam)) {
      case CaptureState::kStarted:
        sink_.OnCaptureStarted(static_cast<uint32_t>(lParam));
        break;
      case CaptureState::kStopped:
        sink_.OnCaptureStopped();
        break;
      case CaptureState::kRestart:
        OnSessionEnded(static_cast<uint64_t>(lParam));
        break;
    }
  } else if (message == kWmCopyData) {
    // lParam points to the message's CopyData.
    const auto& copy = *reinterpret_cast<const CopyData*>(lParam);
    if (copy.tag == kCaptureFormatTag && copy.payload.size() == sizeof(CaptureFormat)) {
      CaptureFormat format;
      std::memcpy(&format, copy.payload.data(), sizeof format);
      sink_.OnFormat(format);
    } else if (copy.tag == kCapturePacketTag) {
      sink_.OnData(copy.payload);
    }
  } else if (message == kWmTimer && wParam == kRetryTimer) {
    {
      std::lock_guard lock(mutex_);
      if (window_) queue_.KillTimer(window_, kRetryTimer);
    }
    sink_.Start();
  }
  return 0;
}

}  // namespace halvorn::audio
