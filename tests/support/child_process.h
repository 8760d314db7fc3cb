// Runs a program of ours as a child process with an environment of the
// test's choosing, for tests of what only whole processes show.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::test {

class ChildProcess {
 public:
  // Starts program with args; env entries are set (or, with an empty value,
  // removed) on top of the test's own environment. stdout and stderr go to
  // the file given, or nowhere.
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env, const std::filesystem::path& output = {});
  // Kills a child still running.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  // The exit code once the child ended within the time; nullopt when it is
  // still running then (or was ended by a signal).
  std::optional<int> Wait(std::chrono::milliseconds limit);
  void Signal(int signal);

 private:
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
  bool ended_ = false;
};

// The program of that name on PATH, as a shell would find it; nullopt when
// there is none.
std::optional<std::filesystem::path> FindProgram(const std::string& name);

// Waits until the condition holds, checking every few milliseconds.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);

}  // namespace halvorn::test
