#include "platform/worker_thread.h"

#include <poll.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/debug_output.h"

namespace halvorn {
namespace {

TEST(Event, AutoResetWakesOneWaitAndClears) {
  Event event(Event::Reset::Auto);
  EXPECT_EQ(event.Wait(0), WaitResult::TimedOut);
  event.Set();
  EXPECT_EQ(event.Wait(0), WaitResult::Signalled);
  EXPECT_EQ(event.Wait(0), WaitResult::TimedOut);
}

TEST(Event, ManualResetStaysSetForEveryWaiter) {
  Event event(Event::Reset::Manual);
  std::atomic<int> woken{0};
  std::thread a([&] { if (event.Wait(kInfinite) == WaitResult::Signalled) ++woken; });
  std::thread b([&] { if (event.Wait(kInfinite) == WaitResult::Signalled) ++woken; });
  event.Set();
  a.join();
  b.join();
  EXPECT_EQ(woken, 2);
  EXPECT_TRUE(event.IsSet());
  event.Reset();
  EXPECT_EQ(event.Wait(1), WaitResult::TimedOut);
}

bool Readable(int fd, int timeoutMs = 0) {
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, timeoutMs) == 1 && (entry.revents & POLLIN);
}

TEST(Event, PollFdIsReadableExactlyWhileTheEventIsSet) {
  Event initiallySet(Event::Reset::Manual, true);
  EXPECT_TRUE(Readable(initiallySet.PollFd()));

  Event manual(Event::Reset::Manual);
  const int fd = manual.PollFd();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(manual.PollFd(), fd);  // one descriptor for the event's life
  EXPECT_FALSE(Readable(fd));
  manual.Set();
  manual.Set();  // a second Set adds nothing that one Reset would leave behind
  EXPECT_TRUE(Readable(fd));
  EXPECT_TRUE(Readable(fd));  // polling does not consume it
  manual.Reset();
  EXPECT_FALSE(Readable(fd));
  manual.Reset();
  EXPECT_FALSE(Readable(fd));

  // The wait that clears an auto-reset event clears its descriptor too.
  Event automatic(Event::Reset::Auto);
  const int autoFd = automatic.PollFd();
  automatic.Set();
  EXPECT_TRUE(Readable(autoFd));
  EXPECT_EQ(automatic.Wait(0), WaitResult::Signalled);
  EXPECT_FALSE(Readable(autoFd));
}

TEST(Event, SetFromAnotherThreadWakesAPollOnItsDescriptor) {
  Event stop;
  const int fd = stop.PollFd();
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop.Set();
  });
  EXPECT_TRUE(Readable(fd, 30000));
  setter.join();
  EXPECT_TRUE(stop.IsSet());
}

TEST(WorkerThread, LoopEndsOnStopAndReportsIt) {
  DebugCapture capture;
  std::atomic<int> iterations{0};
  WorkerThread worker;
  ASSERT_TRUE(worker.Start([&](const Event& stop) {
    RunUntilStopped(stop, [&] { ++iterations; });
    DebugOutput("KB灯光线程设定退出");
  }));
  EXPECT_FALSE(worker.Start([](const Event&) {}));  // one thread at a time
  while (iterations < 3) std::this_thread::yield();
  EXPECT_EQ(worker.Stop(kLightThreadStopMs, kThreadStopLines), StopOutcome::Ended);
  EXPECT_FALSE(worker.Running());
  EXPECT_EQ(capture.Lines(),
            (std::vector<std::string>{"KB灯光线程设定退出", "线程退出：：对象处于激发状态\n"}));
}

TEST(WorkerThread, ThreadThatIgnoresStopIsReportedAndDetachedSafely) {
  DebugCapture capture;
  auto release = std::make_shared<Event>(Event::Reset::Manual);
  auto finished = std::make_shared<std::atomic<bool>>(false);
  WorkerThread worker;
  // A body stuck in a wait that is not its stop event, co-owning what it uses.
  worker.Start([release, finished](const Event& stop) {
    release->Wait(kInfinite);
    // The stop event still belongs to the thread after the owner gave up.
    EXPECT_TRUE(stop.IsSet());
    *finished = true;
  });
  EXPECT_EQ(worker.Stop(20, kWorkerStopLines), StopOutcome::TimedOut);
  EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"所有对象处于非激发状态，超时\n"}));
  // The slot can start a new thread at once.
  EXPECT_TRUE(worker.Start([](const Event& stop) { stop.Wait(kInfinite); }));
  EXPECT_EQ(worker.Stop(1000, kWorkerStopLines), StopOutcome::Ended);
  release->Set();
  while (!*finished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(WorkerThread, StoppingWithoutAThreadIsAnError) {
  DebugCapture capture;
  WorkerThread worker;
  EXPECT_EQ(worker.Stop(100, kThreadStopLines), StopOutcome::Failed);
  EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"线程退出：：错误\n"}));
}

}  // namespace
}  // namespace halvorn
