#include "ui/qt/qt_event_loop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <thread>
#include <vector>

#include "support/qt_test_app.h"

namespace dui {
namespace {

using halvorn::LParam;
using halvorn::MessageId;
using halvorn::WParam;

constexpr MessageId kStart = halvorn::kWmUser + 1;
constexpr MessageId kFromWorker = halvorn::kWmUser + 2;
constexpr MessageId kAfterModal = halvorn::kWmUser + 3;
constexpr uintptr_t kWatchdog = 99;
constexpr int kWatchdogCode = -99;

// A queue driven by Qt's loop, with one window whose handler the test sets.
// Handlers record the Qt loop level they ran at: above 0 means inside Qt's loop.
// A watchdog timer ends a hung Run with its own code instead of blocking the suite.
class QtEventLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::TestApp();
    window_ = queue_.CreateWindow([this](MessageId m, WParam w, LParam l) -> LParam {
      if (m == halvorn::kWmTimer && w == kWatchdog) {
        queue_.Quit(kWatchdogCode);
        return 0;
      }
      return handler_ ? handler_(m, w, l) : 0;
    });
    queue_.SetTimer(window_, kWatchdog, 30000);
  }
  void TearDown() override { queue_.DestroyWindow(window_); }

  static int LoopLevel() { return QThread::currentThread()->loopLevel(); }

  halvorn::MessageQueue queue_;
  QtEventLoop loop_{queue_};
  halvorn::WindowHandle window_ = 0;
  halvorn::MessageHandler handler_;
};

TEST_F(QtEventLoopTest, WorkerPostsAndSendsAreHandledInsideQtsLoop) {
  std::vector<int> levels;
  std::thread worker;
  handler_ = [&](MessageId m, WParam w, LParam) -> LParam {
    levels.push_back(LoopLevel());
    if (m == kFromWorker && w == 2) queue_.Quit(5);
    return m == kFromWorker ? static_cast<LParam>(w * 10) : 0;
  };
  LParam sendResult = 0;
  // Started from Qt's loop, so a worker exists only if that loop runs.
  QTimer::singleShot(0, [&] {
    worker = std::thread([&] {
      queue_.Send(window_, kFromWorker, 1, 0, &sendResult);
      queue_.Post(window_, kFromWorker, 2);
    });
  });
  EXPECT_EQ(queue_.Run(), 5);
  worker.join();
  EXPECT_EQ(sendResult, 10);
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_GT(levels[0], 0);
  EXPECT_GT(levels[1], 0);
}

TEST_F(QtEventLoopTest, CoreTimerFiresInsideQtsLoop) {
  int ticks = 0;
  bool qtRanMeanwhile = false;
  QTimer::singleShot(0, [&] { qtRanMeanwhile = true; });
  handler_ = [&](MessageId m, WParam w, LParam) -> LParam {
    if (m == halvorn::kWmTimer && w == 1) {
      EXPECT_GT(LoopLevel(), 0);
      if (++ticks == 3) queue_.Quit(0);
    }
    return 0;
  };
  queue_.SetTimer(window_, 1, 5);
  EXPECT_EQ(queue_.Run(), 0);
  EXPECT_EQ(ticks, 3);
  EXPECT_TRUE(qtRanMeanwhile);
}

TEST_F(QtEventLoopTest, ModalLoopNestsAndEndsBeforeLaterMessages) {
  const halvorn::WindowHandle dialog = queue_.CreateWindow([](MessageId, WParam, LParam) { return 0; });
  std::vector<std::string> order;
  int outerLevel = 0, modalLevel = 0;
  handler_ = [&](MessageId m, WParam, LParam) -> LParam {
    if (m == kStart) {
      outerLevel = LoopLevel();
      // The dialog's own work: Qt keeps running, then it ends and posts more.
      QTimer::singleShot(0, [&] {
        modalLevel = LoopLevel();
        queue_.EndModal(dialog, 42);
        queue_.Post(window_, kAfterModal);
      });
      const LParam result = queue_.RunModal(dialog);
      order.push_back("modal returned " + std::to_string(result));
    } else if (m == kAfterModal) {
      order.push_back("after modal");
      queue_.Quit(0);
    }
    return 0;
  };
  queue_.Post(window_, kStart);
  EXPECT_EQ(queue_.Run(), 0);
  EXPECT_EQ(order, (std::vector<std::string>{"modal returned 42", "after modal"}));
  EXPECT_GT(modalLevel, outerLevel);
  queue_.DestroyWindow(dialog);
}

TEST_F(QtEventLoopTest, ApplicationExitQuitsTheQueue) {
  // Qt's exit leaves every later loop returning at once until an application
  // exec ends, so this runs inside one to leave Qt as it found it.
  int runResult = 0;
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [] { QCoreApplication::exit(3); });
    runResult = queue_.Run();
  });
  QCoreApplication::exec();
  EXPECT_EQ(runResult, 3);
}

TEST_F(QtEventLoopTest, QuitEndsModalAndOuterLoops) {
  const halvorn::WindowHandle dialog = queue_.CreateWindow([](MessageId, WParam, LParam) { return 0; });
  LParam modalResult = 0;
  handler_ = [&](MessageId m, WParam, LParam) -> LParam {
    if (m == kStart) {
      QTimer::singleShot(0, [&] { queue_.Quit(8); });
      modalResult = queue_.RunModal(dialog);
    }
    return 0;
  };
  queue_.Post(window_, kStart);
  EXPECT_EQ(queue_.Run(), 8);
  EXPECT_EQ(modalResult, -1);
  queue_.DestroyWindow(dialog);
}

}  // namespace
}  // namespace dui
