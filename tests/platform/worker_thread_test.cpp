#include "platform/worker_thread.h"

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
