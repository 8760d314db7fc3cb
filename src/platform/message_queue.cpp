/*
 * Keeps the main thread's windows, posted and sent messages, timers and nested modal loops behind
 * one mutex. Any thread adds work through Post, Send or SetTimer, and each ends in WakeLocked,
 * which wakes the owner thread's condition wait or the installed backend. The owner drains work
 * through DispatchOne, which takes one sent message, else one posted one, else the earliest due
 * timer. It calls the handler with the lock released, so a handler may call back into the queue.
 * Run and RunModal loop on DispatchOne and WaitForWork, or hand looping to the backend, until a
 * quit or modal end is flagged.
 */
#include "platform/message_queue.h"

#include <algorithm>
#include <chrono>

#include "platform/tick_clock.h"

namespace halvorn {

struct MessageQueue::Window {
  MessageHandler handler;
};

// A send waiting for the owner thread. The sender and sent_ both hold it, so either side may drop
// it first without freeing it under the other.
struct MessageQueue::SentMessage {
  WindowHandle window;
  MessageId message;
  WParam wParam;
  LParam lParam;
  std::unique_ptr<CopyData> copy;  // the payload of a copy-data send
  // Manual reset, so once the owner or a failing path sets it, it stays set for the sender's wait.
  Event done{Event::Reset::Manual};
  // Guarded by the queue's mutex:
  bool cancelled = false;  // the sender gave up; skip it
  // Set when the window is destroyed or the queue is destroyed before the message is handled, so
  // the sender returns false.
  bool failed = false;
  LParam result = 0;
};

// The constructing thread becomes the owner; sends made from it run the handler directly.
MessageQueue::MessageQueue() : owner_(std::this_thread::get_id()) {}

// Fails and wakes every waiting sender, so none blocks on a handler that will never run.
MessageQueue::~MessageQueue() {
  std::lock_guard lock(mutex_);
  shutDown_ = true;
  for (auto& sent : sent_) {
    sent->failed = true;
    sent->done.Set();
  }
  sent_.clear();
}

MessageQueue& MessageQueue::Main() {
  static MessageQueue queue;
  return queue;
}

WindowHandle MessageQueue::CreateWindow(MessageHandler handler) {
  std::lock_guard lock(mutex_);
  // Handles count up from 1, so 0 stays free for "no window".
  const WindowHandle window = nextWindow_++;
  // Held by shared_ptr so that Deliver can keep the handler alive after releasing the lock, even
  // if DestroyWindow erases the entry meanwhile.
  windows_[window] = std::make_shared<Window>(Window{std::move(handler)});
  return window;
}

void MessageQueue::DestroyWindow(WindowHandle window) {
  std::lock_guard lock(mutex_);
  windows_.erase(window);
  std::erase_if(timers_, [window](const auto& timer) { return timer.first.first == window; });
  std::erase_if(posted_, [window](const Posted& posted) { return posted.window == window; });
  // Waiting senders for this window are woken with failed set, so they return false instead of
  // waiting forever.
  std::erase_if(sent_, [window](const std::shared_ptr<SentMessage>& sent) {
    if (sent->window != window) return false;
    sent->failed = true;
    sent->done.Set();
    return true;
  });
}

bool MessageQueue::IsWindow(WindowHandle window) const {
  std::lock_guard lock(mutex_);
  return windows_.contains(window);
}

bool MessageQueue::Post(WindowHandle window, MessageId message, WParam wParam, LParam lParam) {
  {
    std::lock_guard lock(mutex_);
    if (shutDown_ || !windows_.contains(window)) return false;
    posted_.push_back({window, message, wParam, lParam});
    WakeLocked();
  }
  return true;
}

bool MessageQueue::Send(WindowHandle window, MessageId message, WParam wParam, LParam lParam,
                        LParam* result, const Event* stop) {
  auto sent = std::make_shared<SentMessage>();
  sent->window = window;
  sent->message = message;
  sent->wParam = wParam;
  sent->lParam = lParam;
  return SendFromOtherThread(sent, result, stop);
}

bool MessageQueue::SendCopyData(WindowHandle window, WindowHandle sender, uintptr_t tag,
                                std::span<const uint8_t> payload, LParam* result,
                                const Event* stop) {
  // An oversized payload fails before anything is copied.
  if (payload.size() > kMaxCopyDataBytes) return false;
  auto sent = std::make_shared<SentMessage>();
  sent->window = window;
  sent->message = kWmCopyData;
  sent->wParam = sender;
  // The copy lives in the SentMessage, which stays alive until both sides drop it, so the address
  // in lParam is valid while the handler runs.
  sent->copy = std::make_unique<CopyData>(CopyData{sender, tag, {payload.begin(), payload.end()}});
  sent->lParam = reinterpret_cast<LParam>(sent->copy.get());
  return SendFromOtherThread(sent, result, stop);
}

bool MessageQueue::SendFromOtherThread(const std::shared_ptr<SentMessage>& sent, LParam* result,
                                       const Event* stop) {
  // On the owner thread nobody else would dispatch, so waiting would deadlock; the handler is
  // called directly and stop is ignored.
  if (IsOwnerThread()) {  // on the main thread the handler runs at once
    if (!IsWindow(sent->window)) return false;
    const LParam handled = Deliver(sent->window, sent->message, sent->wParam, sent->lParam);
    if (result) *result = handled;
    return true;
  }
  {
    std::lock_guard lock(mutex_);
    if (shutDown_ || !windows_.contains(sent->window)) return false;
    sent_.push_back(sent);
    WakeLocked();
  }
  // The worker pattern's 1 ms wait, so that the sender's stop is seen at once.
  while (sent->done.Wait(stop ? 1 : kInfinite) == WaitResult::TimedOut) {
    if (stop->IsSet()) {
      std::lock_guard lock(mutex_);
      // DispatchOne skips entries marked cancelled, and its shared_ptr keeps the entry alive until
      // then.
      sent->cancelled = true;
      return false;
    }
  }
  std::lock_guard lock(mutex_);
  if (sent->failed) return false;
  if (result) *result = sent->result;
  return true;
}

bool MessageQueue::SetTimer(WindowHandle window, uintptr_t id, uint32_t periodMs) {
  {
    std::lock_guard lock(mutex_);
    if (!windows_.contains(window)) return false;
    // A zero period becomes 1 ms, so SetTimer(w, 7, 0) first falls due one tick from now rather
    // than on every pass.
    periodMs = std::max<uint32_t>(periodMs, 1);
    // Assigning over the (window, id) entry restarts an existing timer from now with the new
    // period.
    timers_[{window, id}] = Timer{periodMs, TickCount() + periodMs};
    WakeLocked();
  }
  return true;
}

bool MessageQueue::KillTimer(WindowHandle window, uintptr_t id) {
  std::lock_guard lock(mutex_);
  return timers_.erase({window, id}) > 0;
}

void MessageQueue::Quit(int code) {
  {
    std::lock_guard lock(mutex_);
    quitRequested_ = true;
    quitCode_ = code;
    WakeLocked();
  }
}

void MessageQueue::EndModal(WindowHandle window, LParam result) {
  {
    std::lock_guard lock(mutex_);
    // Searched newest first, so only the innermost unended modal loop for that window ends, one
    // per call.
    for (auto loop = modalLoops_.rbegin(); loop != modalLoops_.rend(); ++loop) {
      if ((*loop)->window == window && !(*loop)->ended) {
        (*loop)->ended = true;
        (*loop)->result = result;
        break;
      }
    }
    // Wakes the owner so the modal loop rechecks ended.
    WakeLocked();
  }
}

LParam MessageQueue::Deliver(WindowHandle window, MessageId message, WParam wParam, LParam lParam) {
  std::shared_ptr<Window> target;
  {
    std::lock_guard lock(mutex_);
    auto found = windows_.find(window);
    // A destroyed window yields 0 without calling anything.
    if (found == windows_.end()) return 0;
    target = found->second;
  }
  return target->handler ? target->handler(message, wParam, lParam) : 0;
}

bool MessageQueue::DispatchOne(std::unique_lock<std::mutex>& lock) {
  // Cancelled sends are discarded here until a live one is found or the deque is empty.
  while (!sent_.empty()) {
    std::shared_ptr<SentMessage> sent = std::move(sent_.front());
    sent_.pop_front();
    if (sent->cancelled) continue;
    lock.unlock();
    const LParam result = Deliver(sent->window, sent->message, sent->wParam, sent->lParam);
    lock.lock();
    // Result and done are set under the lock, matching the sender's locked read of failed and
    // result.
    sent->result = result;
    sent->done.Set();
    return true;
  }
  if (!posted_.empty()) {
    const Posted posted = posted_.front();
    posted_.pop_front();
    lock.unlock();
    Deliver(posted.window, posted.message, posted.wParam, posted.lParam);
    lock.lock();
    return true;
  }
  const uint64_t now = TickCount();
  auto due = timers_.end();
  for (auto timer = timers_.begin(); timer != timers_.end(); ++timer) {
    // The due timer with the earliest due time wins; with now 100 and timers due at 90 and 95, the
    // one at 90 fires. Ties keep the first in map order.
    if (timer->second.dueMs <= now && (due == timers_.end() || timer->second.dueMs < due->second.dueMs)) {
      due = timer;
    }
  }
  if (due == timers_.end()) return false;
  // Rescheduled from now rather than from the old due time: a 10 ms timer due at 90 but handled at
  // 135 next falls due at 145.
  due->second.dueMs = now + due->second.periodMs;  // missed periods fire once
  // The key is copied before unlocking, since the handler may kill the timer and invalidate the
  // iterator.
  const auto [window, id] = due->first;
  lock.unlock();
  Deliver(window, kWmTimer, id, 0);
  lock.lock();
  return true;
}

void MessageQueue::WaitForWork(std::unique_lock<std::mutex>& lock) {
  uint64_t nextDue = UINT64_MAX;
  for (const auto& [key, timer] : timers_) nextDue = std::min(nextDue, timer.dueMs);
  // With no timers the wait has no timeout and ends only on a wake.
  if (nextDue == UINT64_MAX) {
    wake_.wait(lock);
    return;
  }
  const uint64_t now = TickCount();
  const uint64_t waitMs = nextDue > now ? nextDue - now : 0;
  // A timer that fell due since DispatchOne looked gives 0; waiting at least 1 ms keeps the wait
  // from being zero-length.
  wake_.wait_for(lock, std::chrono::milliseconds(std::max<uint64_t>(waitMs, 1)));
}

void MessageQueue::WakeLocked() {
  wake_.notify_all();
  if (backend_) backend_->Wake();
}

void MessageQueue::SetLoopBackend(ILoopBackend* backend) {
  std::lock_guard lock(mutex_);
  backend_ = backend;
}

bool MessageQueue::DispatchNext() {
  std::unique_lock lock(mutex_);
  return DispatchOne(lock);
}

std::optional<uint64_t> MessageQueue::NextTimerDue() const {
  std::lock_guard lock(mutex_);
  std::optional<uint64_t> due;
  // Stays nullopt when there are no timers.
  for (const auto& [key, timer] : timers_) due = std::min(due.value_or(UINT64_MAX), timer.dueMs);
  return due;
}

int MessageQueue::Run() {
  std::unique_lock lock(mutex_);
  // The lock is released because the backend dispatches through DispatchNext, which takes the lock
  // itself.
  if (ILoopBackend* backend = backend_) {
    lock.unlock();
    backend->RunLoop([this] {
      std::lock_guard guard(mutex_);
      return quitRequested_;
    });
    lock.lock();
    // Clearing the flag lets a later Run start anew; the code is returned as set by Quit.
    quitRequested_ = false;
    return quitCode_;
  }
  while (!quitRequested_) {
    if (!DispatchOne(lock)) WaitForWork(lock);
  }
  quitRequested_ = false;
  return quitCode_;
}

LParam MessageQueue::RunModal(WindowHandle window) {
  // The loop record lives in this frame; modalLoops_ points at it only until it is erased before
  // returning.
  ModalLoop loop{window};
  std::unique_lock lock(mutex_);
  modalLoops_.push_back(&loop);
  if (ILoopBackend* backend = backend_) {
    lock.unlock();
    backend->RunLoop([this, &loop] {
      std::lock_guard guard(mutex_);
      // A quit leaves quitRequested_ set, so once this loop returns the enclosing Run or RunModal
      // ends too.
      return loop.ended || quitRequested_;
    });
    lock.lock();
  } else {
    while (!loop.ended && !quitRequested_) {
      if (!DispatchOne(lock)) WaitForWork(lock);
    }
  }
  modalLoops_.erase(std::find(modalLoops_.begin(), modalLoops_.end(), &loop));
  // A loop ended only by quit returns -1.
  return loop.ended ? loop.result : -1;
}

bool MessageQueue::ProcessPending() {
  // Dispatches until DispatchOne finds nothing due; with a clock that does not move, each timer
  // fires at most once per call, since it is rescheduled past now.
  std::unique_lock lock(mutex_);
  bool any = false;
  while (DispatchOne(lock)) any = true;
  return any;
}

size_t MessageQueue::PendingSends() const {
  std::lock_guard lock(mutex_);
  return sent_.size();
}

MessageId MessageQueue::RegisterMessage(std::string_view name) {
  // Function-local statics shared by every queue, so registration needs its own mutex.
  static std::mutex mutex;
  static std::map<std::string, MessageId, std::less<>> registered;
  if (name.empty()) return 0;
  std::lock_guard lock(mutex);
  auto found = registered.find(name);
  if (found != registered.end()) return found->second;
  // Ids follow registration order: the first name gets 0xC000, the second 0xC001, and so on.
  const MessageId id = kFirstRegisteredMessage + static_cast<MessageId>(registered.size());
  // After 0x4000 names, new names get 0 and are not stored, while names already registered still
  // resolve.
  if (id > kLastRegisteredMessage) return 0;
  registered.emplace(std::string(name), id);
  return id;
}

}  // namespace halvorn
