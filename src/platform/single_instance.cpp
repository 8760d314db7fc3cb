#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/debug_output.h"
#include "platform/user_folders.h"

namespace halvorn {

InstanceGuard::~InstanceGuard() { Release(); }

void InstanceGuard::Release() {
  // The file stays: removing it would let a third copy lock a new file while
  // a second still waits on the old one.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

InstanceGuard::Outcome InstanceGuard::Acquire(const std::filesystem::path& folder, std::string_view name) {
  Release();
  const std::filesystem::path file = folder / (SafeFileName(name) + ".lock");
  // O_CLOEXEC: programs we start must not inherit the lock and outlive us with it.
  const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) {
    DebugPrintf("single-instance lock %s: %s", file.c_str(), strerror(errno));
    return Outcome::kNoGuard;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    DebugPrintf("single-instance lock %s is not a plain file", file.c_str());
    close(fd);
    return Outcome::kNoGuard;
  }
  int locked;
  do {
    locked = flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) return Outcome::kAnotherRuns;
    DebugPrintf("single-instance lock %s: %s", file.c_str(), strerror(error));
    return Outcome::kNoGuard;
  }
  fd_ = fd;
  return Outcome::kFirst;
}

}  // namespace halvorn
