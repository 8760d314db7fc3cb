#include "ui/qt/qt_event_loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <algorithm>
#include <limits>

#include "platform/tick_clock.h"

namespace dui {

struct QtEventLoop::Level {
  const std::function<bool()>* finished;
  QEventLoop* loop;
  bool exitedByUs = false;
};

QtEventLoop::QtEventLoop(halvorn::MessageQueue& queue) : queue_(queue) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, &context_, [this] { Process(); });
  // Hiding the last window must not exit every loop: windows come and go
  // (a modal dialog over a hidden main window); only the queue's Quit ends.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    QGuiApplication::setQuitOnLastWindowClosed(false);
  }
  queue_.SetLoopBackend(this);
  ScheduleProcess();  // whatever was queued before we were installed
}

QtEventLoop::~QtEventLoop() { queue_.SetLoopBackend(nullptr); }

void QtEventLoop::Wake() {
  if (!wakePending_.exchange(true)) ScheduleProcess();
}

void QtEventLoop::ScheduleProcess() {
  // A queued call is thread-safe; it runs on the context's (main) thread.
  QMetaObject::invokeMethod(&context_, [this] { Process(); }, Qt::QueuedConnection);
}

void QtEventLoop::Process() {
  // Cleared first: a wake that comes while we dispatch must post again.
  wakePending_.store(false);
  auto innermostFinished = [this] { return !levels_.empty() && (*levels_.back()->finished)(); };
  while (!innermostFinished() && queue_.DispatchNext()) {
  }
  if (innermostFinished()) {
    Level* level = levels_.back();
    level->exitedByUs = true;
    level->loop->exit(0);
  }
  const auto due = queue_.NextTimerDue();
  if (!due) {
    timer_.stop();
    return;
  }
  const uint64_t now = halvorn::TickCount();
  const uint64_t wait = *due > now ? *due - now : 0;
  timer_.start(static_cast<int>(std::min<uint64_t>(wait, std::numeric_limits<int>::max())));
}

void QtEventLoop::RunLoop(const std::function<bool()>& finished) {
  QEventLoop loop;
  Level level{&finished, &loop};
  levels_.push_back(&level);
  ScheduleProcess();  // work may be waiting without a wake of its own
  while (!finished()) {
    level.exitedByUs = false;
    const int code = loop.exec();
    // Not our exit: Qt's application is exiting, which ends the queue too.
    if (!level.exitedByUs && !finished()) queue_.Quit(code);
  }
  levels_.erase(std::find(levels_.begin(), levels_.end(), &level));
  // Work for the outer loop that arrived while this one ran has had its wake
  // spent here; look again from the outer loop.
  ScheduleProcess();
}

}  // namespace dui
