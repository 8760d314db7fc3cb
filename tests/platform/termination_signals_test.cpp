/*
 * Sends SIGTERM, SIGINT and SIGHUP to its own process in turn. Each must reach the
 * TerminationSignals callback with its number instead of ending the process, and the inner block
 * destroys each watcher before the next signal.
 */
#include "platform/termination_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <vector>

#include "platform/event.h"

namespace halvorn {
namespace {

TEST(TerminationSignals, EachSignalReachesTheCallbackInsteadOfEndingTheProcess) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    Event arrived;
    std::atomic<int> seen{0};
    {
      TerminationSignals watch([&](int number) {
        seen = number;
        arrived.Set();
      });
      ASSERT_TRUE(watch.Watching());
      ASSERT_EQ(kill(getpid(), signal), 0);
      ASSERT_EQ(arrived.Wait(5000), WaitResult::Signalled);
    }
    EXPECT_EQ(seen.load(), signal);
  }
}

}  // namespace
}  // namespace halvorn
