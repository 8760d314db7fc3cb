/*
 * Tests MessageQueue. Windows are handlers that CreateWindow returns handles for, and Post, Send,
 * SetTimer and SendCopyData deliver to them. ProcessPending handles what is due on the calling
 * thread: sent messages first, then posted ones, then timers. A manual clock set to 1000 decides
 * when timers are due. Sends from other threads block until the main thread handles them, or until
 * a stop event is set or the window is destroyed. RunModal and Run loop until EndModal or Quit
 * gives them a result.
 */
#include "platform/message_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "platform/tick_clock.h"

namespace halvorn {
namespace {

using namespace std::chrono_literals;

// One handler call as the recorder saw it.
struct Received {
  MessageId message;
  WParam wParam;
  LParam lParam;
};

class MessageQueueTest : public ::testing::Test {
 protected:
  WindowHandle Recorder() {
    return queue_.CreateWindow([this](MessageId m, WParam w, LParam l) {
      received_.push_back({m, w, l});
      // Returning twice wParam shows that a Send result came from this handler: 21 gives 42.
      return static_cast<LParam>(w * 2);
    });
  }
  // Declared before queue_, so the manual clock is installed before the queue is built and removed
  // only after the queue is destroyed.
  ScopedManualClock clock_{1000};
  MessageQueue queue_;
  std::vector<Received> received_;  // main thread only
};

TEST_F(MessageQueueTest, SentMessagesComeBeforePostedOnesAndTimersLast) {
  const WindowHandle window = Recorder();
  // Timer 7 has a 10 tick period, so advancing the clock by 10 makes it due before the post and
  // the send are queued.
  ASSERT_TRUE(queue_.SetTimer(window, 7, 10));
  clock_.Advance(10);
  ASSERT_TRUE(queue_.Post(window, kWmUser + 1, 1));
  LParam result = 0;
  // Run on a worker thread so that this Send has to wait for the main thread's ProcessPending.
  auto sender = std::async(std::launch::async, [&] { return queue_.Send(window, kWmUser + 2, 21, 0, &result); });
  while (queue_.PendingSends() == 0) std::this_thread::yield();
  // The worker's send waits until the main thread has handled it.
  EXPECT_EQ(sender.wait_for(20ms), std::future_status::timeout);
  // One call handles all three kinds, in the order checked below.
  queue_.ProcessPending();
  EXPECT_TRUE(sender.get());
  EXPECT_EQ(result, 42);
  ASSERT_EQ(received_.size(), 3u);
  EXPECT_EQ(received_[0].message, kWmUser + 2);
  EXPECT_EQ(received_[1].message, kWmUser + 1);
  EXPECT_EQ(received_[2].message, kWmTimer);
  EXPECT_EQ(received_[2].wParam, 7u);
}

TEST_F(MessageQueueTest, TimersFollowTheClockAndMissedPeriodsFireOnce) {
  const WindowHandle window = Recorder();
  queue_.SetTimer(window, 1, 100);
  // Returns false when nothing was due; the timer's first tick comes one full period after
  // SetTimer.
  EXPECT_FALSE(queue_.ProcessPending());
  clock_.Advance(99);
  EXPECT_FALSE(queue_.ProcessPending());
  clock_.Advance(1);
  EXPECT_TRUE(queue_.ProcessPending());
  // Only one tick is delivered, however many periods were missed, so the count goes up by one.
  clock_.Advance(1000);  // ten periods late: one tick
  queue_.ProcessPending();
  EXPECT_EQ(received_.size(), 2u);
  // One-shot by killing in the handler.
  const WindowHandle once = queue_.CreateWindow([&](MessageId m, WParam w, LParam) {
    // Killing the timer inside its own handler makes it fire once. Over five periods this adds one
    // call, for three in all.
    if (m == kWmTimer) queue_.KillTimer(once, w);
    received_.push_back({m, w, 0});
    return LParam{0};
  });
  // Timer 1 is killed so that only the one-shot timer adds calls to received_.
  queue_.KillTimer(window, 1);
  queue_.SetTimer(once, 5, 10);
  for (int i = 0; i < 5; ++i) {
    clock_.Advance(10);
    queue_.ProcessPending();
  }
  EXPECT_EQ(received_.size(), 3u);
  // The timer was already killed in the handler, so a second kill finds nothing.
  EXPECT_FALSE(queue_.KillTimer(once, 5));
}

TEST_F(MessageQueueTest, SendFailsAtOnceForAStoppingSenderOrAGoneWindow) {
  const WindowHandle window = Recorder();
  Event stop;
  // The stop event lets a blocked sender give up; Send then returns false and the message is
  // dropped.
  auto sender = std::async(std::launch::async, [&] { return queue_.Send(window, kWmUser, 1, 0, nullptr, &stop); });
  EXPECT_EQ(sender.wait_for(20ms), std::future_status::timeout);
  stop.Set();  // the main thread is busy elsewhere (shutting down, say)
  ASSERT_EQ(sender.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(sender.get());
  queue_.ProcessPending();
  EXPECT_TRUE(received_.empty());  // the abandoned message is not handled later

  auto waiting = std::async(std::launch::async, [&] { return queue_.Send(window, kWmUser, 1, 0); });
  EXPECT_EQ(waiting.wait_for(20ms), std::future_status::timeout);
  // Destroying the window wakes the waiting sender with false. After that, Post and SetTimer to
  // the handle fail too.
  queue_.DestroyWindow(window);
  ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(waiting.get());
  EXPECT_FALSE(queue_.Post(window, kWmUser));
  EXPECT_FALSE(queue_.SetTimer(window, 1, 10));
}

TEST_F(MessageQueueTest, SendOnTheMainThreadCallsTheHandlerAtOnce) {
  const WindowHandle window = Recorder();
  LParam result = 0;
  EXPECT_TRUE(queue_.Send(window, kWmUser, 5, 0, &result));
  // On the main thread the handler runs inside Send itself, so the result is there with no
  // ProcessPending.
  EXPECT_EQ(result, 10);
  EXPECT_EQ(received_.size(), 1u);
  EXPECT_FALSE(queue_.Send(window + 100, kWmUser, 5, 0));
}

TEST_F(MessageQueueTest, CopyDataPayloadIsCopiedAndBounded) {
  std::vector<uint8_t> seen;
  const WindowHandle window = queue_.CreateWindow([&](MessageId m, WParam, LParam l) {
    if (m != kWmCopyData) return LParam{0};
    // For kWmCopyData, lParam points to a CopyData; this handler copies its payload and returns
    // its tag, so the sender sees 99.
    const auto* data = reinterpret_cast<const CopyData*>(l);
    seen = data->payload;
    return static_cast<LParam>(data->tag);
  });
  std::vector<uint8_t> payload = {1, 2, 3};
  LParam result = 0;
  auto sender = std::async(std::launch::async, [&] {
    bool ok = queue_.SendCopyData(window, 0, 99, payload, &result);
    return ok;
  });
  while (seen.empty()) queue_.ProcessPending();
  ASSERT_TRUE(sender.get());
  EXPECT_EQ(seen, payload);
  EXPECT_EQ(result, 99);
  // A payload over kMaxCopyDataBytes is refused at once, without blocking.
  EXPECT_FALSE(queue_.SendCopyData(window, 0, 1, std::vector<uint8_t>(kMaxCopyDataBytes + 1)));
}

TEST_F(MessageQueueTest, NestedModalLoopsReturnTheirResults) {
  WindowHandle outerDialog = 0, innerDialog = 0;
  std::vector<LParam> results;
  innerDialog = queue_.CreateWindow([&](MessageId m, WParam, LParam l) {
    // EndModal makes the matching RunModal return l, which is the 7 posted by the outer handler.
    if (m == kWmUser) queue_.EndModal(innerDialog, l);
    return LParam{0};
  });
  outerDialog = queue_.CreateWindow([&](MessageId m, WParam, LParam l) {
    if (m == kWmUser) {
      queue_.Post(innerDialog, kWmUser, 0, 7);
      // The inner loop runs inside the outer dialog's handler. Its 7 is pushed before the outer
      // RunModal returns 3, so the results read {7, 3}.
      results.push_back(queue_.RunModal(innerDialog));  // nested inside the outer loop
      queue_.EndModal(outerDialog, l);
    }
    return LParam{0};
  });
  queue_.Post(outerDialog, kWmUser, 0, 3);
  results.push_back(queue_.RunModal(outerDialog));
  EXPECT_EQ(results, (std::vector<LParam>{7, 3}));

  // Quit ends the modal loop and the outer loop with it.
  queue_.Post(outerDialog, kWmUser + 1);
  const WindowHandle quitter = queue_.CreateWindow([&](MessageId m, WParam, LParam) {
    if (m == kWmUser) queue_.Quit(4);
    return LParam{0};
  });
  queue_.Post(quitter, kWmUser);
  // Quit ends the modal loop with -1. Run then returns the quit code, 4, without waiting for more
  // messages.
  EXPECT_EQ(queue_.RunModal(outerDialog), -1);
  EXPECT_EQ(queue_.Run(), 4);
}

TEST(RegisteredMessages, SameNameSameIdInTheRegisteredRange) {
  // The same name always maps to the same id, distinct names get distinct ids, all ids fall within
  // the registered range, and an empty name gives 0.
  const MessageId first = MessageQueue::RegisterMessage("WM_HOOK_KEY_SINGLEKEY_MSG");
  const MessageId second = MessageQueue::RegisterMessage("Game_Start");
  EXPECT_GE(first, kFirstRegisteredMessage);
  EXPECT_LE(second, kLastRegisteredMessage);
  EXPECT_NE(first, second);
  EXPECT_EQ(MessageQueue::RegisterMessage("WM_HOOK_KEY_SINGLEKEY_MSG"), first);
  EXPECT_EQ(MessageQueue::RegisterMessage(""), 0u);
}

}  // namespace
}  // namespace halvorn
