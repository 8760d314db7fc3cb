/*
 * Starts a program as a forked child with its environment adjusted and its output sent to a file,
 * and follows it until it ends. Wait polls a non-blocking waitpid through WaitUntil; once the
 * child is reaped, ended_ and exitCode_ hold the result, and Signal and the destructor then leave
 * the pid alone. FindProgram walks PATH for the first executable of a name.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

namespace halvorn::test {

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env, const std::filesystem::path& output) {
  // fork gives 0 in the child and the child's pid, or -1 on failure, in the parent; both parent
  // cases return here, so Started() is false after a failed fork.
  pid_ = fork();
  if (pid_ != 0) return;
  // This runs only in the child, so the test process keeps its own environment.
  for (const auto& [name, value] : env) {
    if (value.empty()) {
      unsetenv(name.c_str());
    } else {
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  // When the file cannot be opened, the child keeps the parent's stdout and stderr.
  const int out = open(output.empty() ? "/dev/null" : output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (out >= 0) {
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
  }
  // The test may block signals in its own threads; the program starts clean.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // argv[0] is the program path itself, and execv needs the array ended by nullptr.
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  // Reached only when execv failed; _exit skips the atexit handlers and stdio buffers the child
  // copied from the test, and Wait then sees 127.
  _exit(127);
}

ChildProcess::~ChildProcess() {
  // Once reaped, the pid may belong to another process, so it is killed only while not ended;
  // waitpid reaps it so no zombie is left.
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return std::nullopt;
  if (ended_) return exitCode_;
  WaitUntil(
      [this] {
        int status = 0;
        // WNOHANG gives 0 while the child still runs, which keeps WaitUntil polling until the
        // limit.
        if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
        ended_ = true;
        // A child ended by a signal leaves exitCode_ empty although ended_ is set.
        if (WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
        return true;
      },
      limit);
  return exitCode_;
}

void ChildProcess::Signal(int signal) {
  if (pid_ > 0 && !ended_) kill(pid_, signal);
}

std::optional<std::filesystem::path> FindProgram(const std::string& name) {
  const char* path = getenv("PATH");
  // Without PATH, only /usr/bin and /bin are searched.
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    // Empty entries are skipped and the first executable match wins.
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // The condition is tested before the deadline, so a zero limit still checks once; checks are
    // 10 ms apart.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace halvorn::test
