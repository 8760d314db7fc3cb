// One loop for the main queue and Qt.
//
// The queue wakes us through its loop backend hook: Wake() (any thread)
// posts one queued call to the main thread, coalesced while one is pending,
// and a single-shot QTimer is armed for the queue's earliest timer. Either
// dispatches the queue's due work one message at a time, so nothing polls.
//
// MessageQueue::Run and RunModal, with this backend installed, run a
// QEventLoop each (nested for modal loops) until their end condition holds.
// The program runs the queue's Run rather than QApplication::exec: the
// queue's Quit ends that loop and with it the application, and Qt asking the
// application to exit (QCoreApplication::exit) becomes the queue's Quit.
#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <vector>

#include "platform/message_queue.h"

namespace dui {

class QtEventLoop : public halvorn::ILoopBackend {
 public:
  // Needs a QCoreApplication; installs itself on the queue (main thread).
  explicit QtEventLoop(halvorn::MessageQueue& queue = halvorn::MessageQueue::Main());
  ~QtEventLoop() override;
  QtEventLoop(const QtEventLoop&) = delete;
  QtEventLoop& operator=(const QtEventLoop&) = delete;

  void Wake() override;
  void RunLoop(const std::function<bool()>& finished) override;

 private:
  struct Level;
  // Dispatches due work until none is left or the innermost loop's end
  // condition holds, ends that loop if so, and re-arms the timer.
  void Process();
  void ScheduleProcess();

  halvorn::MessageQueue& queue_;
  QObject context_;  // the target of the queued calls; its thread is the main thread
  QTimer timer_;
  std::atomic<bool> wakePending_{false};
  std::vector<Level*> levels_;
};

}  // namespace dui
