// The main thread's message queue: windows are handles with a handler each;
// other threads reach them only by posting or sending messages.
//
// Sent messages are handled before posted ones, posted ones before timers.
// A send from the main thread calls the handler at once; from another thread
// it blocks the sender until the main thread has handled it, and fails at
// once when the window goes away, the queue shuts down or the sender's stop
// event is set, so no worker can deadlock a shutdown.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/event.h"

namespace halvorn {

using WindowHandle = uint32_t;  // 0: no window
using MessageId = uint32_t;
using WParam = uintptr_t;
using LParam = intptr_t;

inline constexpr MessageId kWmQuit = 0x0012;
inline constexpr MessageId kWmCopyData = 0x004A;
inline constexpr MessageId kWmTimer = 0x0113;
inline constexpr MessageId kWmUser = 0x0400;
inline constexpr MessageId kWmApp = 0x8000;
inline constexpr MessageId kFirstRegisteredMessage = 0xC000;
inline constexpr MessageId kLastRegisteredMessage = 0xFFFF;
inline constexpr size_t kMaxCopyDataBytes = 1 << 20;

// The lParam of a kWmCopyData message points at this; the payload is the
// queue's own copy and lives until the handler returns.
struct CopyData {
  WindowHandle sender = 0;
  uintptr_t tag = 0;  // what the payload is, agreed between the two sides
  std::vector<uint8_t> payload;
};

// Handles one message and returns its result.
using MessageHandler = std::function<LParam(MessageId message, WParam wParam, LParam lParam)>;

// A GUI toolkit's event loop that the queue runs inside (the Qt backend), so
// that one loop serves both and nothing polls.
class ILoopBackend {
 public:
  virtual ~ILoopBackend() = default;
  // Any thread, called with the queue's lock held (so it must not call back
  // into the queue): a message was posted or sent, a timer set, or a quit or
  // modal end asked for. The owner thread should look soon.
  virtual void Wake() = 0;
  // Owner thread: runs the toolkit's loop (nested when called again) until
  // finished() holds, handing the queue's work to DispatchNext as it comes.
  virtual void RunLoop(const std::function<bool()>& finished) = 0;
};

class MessageQueue {
 public:
  // The owner thread is the one that constructs the queue.
  MessageQueue();
  ~MessageQueue();
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  // The process's main queue, created on first use by the calling thread.
  static MessageQueue& Main();

  WindowHandle CreateWindow(MessageHandler handler);
  // Kills the window's timers, drops its posted messages and fails the sends
  // that wait for it.
  void DestroyWindow(WindowHandle window);
  bool IsWindow(WindowHandle window) const;
  bool IsOwnerThread() const { return std::this_thread::get_id() == owner_; }

  // Any thread. False when the window does not exist or the queue has shut down.
  bool Post(WindowHandle window, MessageId message, WParam wParam = 0, LParam lParam = 0);
  // Any thread; see above. stop: the sender's stop event, may be null.
  bool Send(WindowHandle window, MessageId message, WParam wParam, LParam lParam,
            LParam* result = nullptr, const Event* stop = nullptr);
  // A kWmCopyData send with a copy of payload (at most kMaxCopyDataBytes).
  bool SendCopyData(WindowHandle window, WindowHandle sender, uintptr_t tag,
                    std::span<const uint8_t> payload, LParam* result = nullptr,
                    const Event* stop = nullptr);

  // Timers fire as kWmTimer with wParam = id, on the tick clock; periods
  // missed while busy fire once. Setting an existing id restarts it.
  bool SetTimer(WindowHandle window, uintptr_t id, uint32_t periodMs);
  bool KillTimer(WindowHandle window, uintptr_t id);

  // Runs until Quit; returns its code. Quit while a modal loop runs ends
  // that loop and then the outer ones.
  int Run();
  void Quit(int code = 0);
  // Runs a nested loop until EndModal(window, result) and returns the result
  // (or the quit code's loop end: -1).
  LParam RunModal(WindowHandle window);
  void EndModal(WindowHandle window, LParam result);

  // Handles everything that is due now without waiting; true when something
  // was handled. For tests, with a manual clock.
  bool ProcessPending();
  // Sends from other threads that wait to be handled.
  size_t PendingSends() const;

  // With a backend installed, Run and RunModal run its loop instead of
  // waiting on their own. Owner thread; null uninstalls.
  void SetLoopBackend(ILoopBackend* backend);
  // Handles one message or timer that is due now; false when none is.
  bool DispatchNext();
  // The tick count at which the earliest timer falls due, if any.
  std::optional<uint64_t> NextTimerDue() const;

  // The same name always gives the same id, in 0xC000-0xFFFF; 0 when full
  // or the name is empty.
  static MessageId RegisterMessage(std::string_view name);

 private:
  struct Window;
  struct SentMessage;
  struct Posted {
    WindowHandle window;
    MessageId message;
    WParam wParam;
    LParam lParam;
  };
  struct Timer {
    uint32_t periodMs;
    uint64_t dueMs;
  };
  struct ModalLoop {
    WindowHandle window;
    bool ended = false;
    LParam result = -1;
  };

  bool DispatchOne(std::unique_lock<std::mutex>& lock);
  LParam Deliver(WindowHandle window, MessageId message, WParam wParam, LParam lParam);
  void WaitForWork(std::unique_lock<std::mutex>& lock);
  // Wakes the owner thread's wait or the backend's loop; lock held.
  void WakeLocked();
  bool SendFromOtherThread(const std::shared_ptr<SentMessage>& sent, LParam* result,
                           const Event* stop);

  const std::thread::id owner_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::map<WindowHandle, std::shared_ptr<Window>> windows_;
  WindowHandle nextWindow_ = 1;
  std::deque<std::shared_ptr<SentMessage>> sent_;
  std::deque<Posted> posted_;
  std::map<std::pair<WindowHandle, uintptr_t>, Timer> timers_;
  std::vector<ModalLoop*> modalLoops_;
  bool quitRequested_ = false;
  int quitCode_ = 0;
  bool shutDown_ = false;
  ILoopBackend* backend_ = nullptr;
};

}  // namespace halvorn
