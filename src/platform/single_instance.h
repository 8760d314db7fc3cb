// One running copy per user: an exclusive flock on a file in the private
// runtime folder. The kernel drops the lock with the process however it ends,
// so a crashed copy never keeps the next one from starting.
#pragma once

#include <filesystem>
#include <string_view>

namespace halvorn {

class InstanceGuard {
 public:
  enum class Outcome {
    kFirst,        // we hold the lock
    kAnotherRuns,  // another copy holds it
    kNoGuard,      // the folder or the lock file is unusable; see the debugger output
  };

  InstanceGuard() = default;
  ~InstanceGuard();  // releases the lock
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;

  // Takes the lock on <folder>/<SafeFileName(name)>.lock without waiting and
  // holds it until destruction or Release. A lock held from an earlier call
  // is released first.
  Outcome Acquire(const std::filesystem::path& folder, std::string_view name);
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace halvorn
