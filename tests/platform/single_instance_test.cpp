/*
 * Tests InstanceGuard, which lets one process at a time hold a name through a lock file in a
 * folder. The parent acquires the name, then probes it from forked children, a second guard in the
 * same process and a spawned program. Together they check that the lock is seen across processes,
 * comes free on Release or when its holder is killed, and is not kept by spawned programs. They
 * also check that an unusable folder or lock path gives kNoGuard and exactly one debug line.
 */
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/debug_output.h"
#include "support/temp_dir.h"

extern char** environ;

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using Outcome = InstanceGuard::Outcome;

// Runs Acquire in a child process and returns the child's outcome.
Outcome AcquireInChild(const fs::path& folder, const char* name) {
  // The child's exit status carries the Outcome as an integer, and the parent reads it back with
  // WEXITSTATUS. This only round-trips while every Outcome value fits in the 0–255 range of an
  // exit code.
  const pid_t child = fork();
  if (child == 0) {
    InstanceGuard guard;
    // _exit skips atexit handlers and gtest teardown in the forked copy, so the child cannot print
    // test results or flush buffers it shares with the parent.
    _exit(static_cast<int>(guard.Acquire(folder, name)));
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  return static_cast<Outcome>(WEXITSTATUS(status));
}

TEST(InstanceGuard, OneHolderPerNameAcrossProcesses) {
  test::TempDir folder;
  InstanceGuard first;
  ASSERT_EQ(first.Acquire(folder.Path(), "Halvorn"), Outcome::kFirst);
  EXPECT_TRUE(first.Held());
  struct stat info {};
  // The lock file is "<name>.lock" inside the folder and must be owner-only, 0600.
  ASSERT_EQ(stat((folder.Path() / "Halvorn.lock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // The same name is taken for another process, while "Other" has its own lock file and is free.
  EXPECT_EQ(AcquireInChild(folder.Path(), "Halvorn"), Outcome::kAnotherRuns);
  EXPECT_EQ(AcquireInChild(folder.Path(), "Other"), Outcome::kFirst);
  InstanceGuard second;  // a second open of the file conflicts in one process too
  EXPECT_EQ(second.Acquire(folder.Path(), "Halvorn"), Outcome::kAnotherRuns);
  EXPECT_FALSE(second.Held());

  first.Release();
  EXPECT_EQ(AcquireInChild(folder.Path(), "Halvorn"), Outcome::kFirst);
}

TEST(InstanceGuard, AKilledHolderLeavesTheLockFree) {
  test::TempDir folder;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    InstanceGuard guard;
    const char held = guard.Acquire(folder.Path(), "Halvorn") == Outcome::kFirst ? 'y' : 'n';
    (void)!write(ready[1], &held, 1);
    pause();  // until killed
    _exit(0);
  }
  close(ready[1]);
  char held = 0;
  // This read blocks until the child has written its byte, so the parent only probes after the
  // child's Acquire has finished.
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  close(ready[0]);
  ASSERT_EQ(held, 'y');

  InstanceGuard guard;
  EXPECT_EQ(guard.Acquire(folder.Path(), "Halvorn"), Outcome::kAnotherRuns);
  // SIGKILL runs no destructor or Release in the holder, so the lock can only come free through
  // the process's death.
  kill(holder, SIGKILL);
  // Reaping the holder first makes sure it has fully exited before the name is tried again.
  ASSERT_EQ(waitpid(holder, nullptr, 0), holder);
  EXPECT_EQ(guard.Acquire(folder.Path(), "Halvorn"), Outcome::kFirst);
}

TEST(InstanceGuard, ProgramsWeStartDoNotKeepTheLock) {
  test::TempDir folder;
  InstanceGuard guard;
  ASSERT_EQ(guard.Acquire(folder.Path(), "Halvorn"), Outcome::kFirst);
  pid_t sleeper = 0;
  char sleep[] = "sleep", seconds[] = "30";
  char* argv[] = {sleep, seconds, nullptr};
  // The program is spawned while the lock is held. If it inherited the lock's descriptor, the
  // Acquire after Release would still see the name taken.
  ASSERT_EQ(posix_spawnp(&sleeper, "sleep", nullptr, nullptr, argv, environ), 0);
  guard.Release();
  InstanceGuard next;
  EXPECT_EQ(next.Acquire(folder.Path(), "Halvorn"), Outcome::kFirst);
  kill(sleeper, SIGKILL);
  waitpid(sleeper, nullptr, 0);
}

TEST(InstanceGuard, UnusableFolderOrLockFileGivesNoGuardAndSaysWhy) {
  test::TempDir folder;
  const fs::path elsewhere = folder.Path() / "elsewhere";
  close(creat(elsewhere.c_str(), 0600));
  fs::create_directory(folder.Path() / "dir.lock");
  fs::create_symlink(elsewhere, folder.Path() / "link.lock");
  // This gives four unusable cases: a missing folder, a directory, a symlink to a regular file,
  // and a FIFO where the lock file would be.
  mkfifo((folder.Path() / "fifo.lock").c_str(), 0600);
  const struct {
    fs::path folder;
    const char* name;
  } cases[] = {
      {folder.Path() / "missing", "Halvorn"},
      {folder.Path(), "dir"},
      {folder.Path(), "link"},
      {folder.Path(), "fifo"},
  };
  for (const auto& c : cases) {
    DebugCapture capture;
    InstanceGuard guard;
    EXPECT_EQ(guard.Acquire(c.folder, c.name), Outcome::kNoGuard) << c.name;
    EXPECT_FALSE(guard.Held());
    // Each refusal must explain itself in exactly one debug line.
    EXPECT_EQ(capture.Lines().size(), 1u) << c.name;
  }
}

}  // namespace
}  // namespace halvorn
