/*
 * Turns SIGTERM, SIGINT and SIGHUP into calls on a watching thread. The constructor blocks them
 * and opens a signalfd that delivers them as readable records, plus an eventfd that the destructor
 * writes to. The thread polls both, passes each signal number to onSignal, and returns once the
 * eventfd is readable. When either descriptor cannot be opened, no thread starts.
 */
#include "platform/termination_signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

#include "platform/debug_output.h"

namespace halvorn {

TerminationSignals::TerminationSignals(std::function<void(int signal)> onSignal) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  // Blocking has to come before signalfd; a signal that is not blocked still gets its default
  // action and ends the process.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signalFd_ = signalfd(-1, &signals, SFD_CLOEXEC);
  stopFd_ = eventfd(0, EFD_CLOEXEC);
  if (signalFd_ < 0 || stopFd_ < 0) {
    DebugPrintf("termination signals cannot be watched (errno %d); they are held until the program ends", errno);
    return;
  }
  thread_ = std::thread([this, onSignal = std::move(onSignal)] {
    pollfd waits[2] = {{signalFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    for (;;) {
      if (poll(waits, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (waits[1].revents) return;
      signalfd_siginfo info{};
      if (read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        DebugPrintf("signal %u: ending the program", info.ssi_signo);
        onSignal(static_cast<int>(info.ssi_signo));
      }
    }
  });
}

TerminationSignals::~TerminationSignals() {
  if (thread_.joinable()) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(stopFd_, &one, sizeof one);
    thread_.join();
  }
  if (signalFd_ >= 0) close(signalFd_);
  if (stopFd_ >= 0) close(stopFd_);
}

}  // namespace halvorn
