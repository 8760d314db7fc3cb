/*
 * Tests the user-folder helpers: file-name sanitising, the program's folder, how the data and
 * config homes are resolved, and how a private runtime folder is created, refused or replaced by a
 * /tmp fallback. ScopedEnvironment sets or unsets one variable for a single case and restores it
 * when the case's scope ends, so cases cannot leak settings into each other. ModeOf uses lstat, so
 * a symlink reports its own mode rather than its target's.
 */
#include "platform/user_folders.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/debug_output.h"
#include "support/temp_dir.h"

namespace halvorn {
namespace {

namespace fs = std::filesystem;

// Sets (or with nullopt unsets) an environment variable and restores it.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
    // getenv's pointer may be overwritten by a later setenv, so the old value is copied into old_
    // first. old_ stays empty when the variable was unset, and the destructor then unsets it
    // again.
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // Copying is deleted so each variable is restored exactly once.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object. Every use here passes a string
  // literal.
  const char* name_;
  std::optional<std::string> old_;
};

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  // Masking with 07777 keeps the setuid, setgid and sticky bits, so a comparison with 0700 also
  // fails if any of those are set.
  return info.st_mode & 07777;
}

TEST(SafeFileName, KeepsOnlySafeBytesAndNeverNamesAnotherFolder) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"Halvorn-2.0_x", "Halvorn-2.0_x"},
      {"", "_"},
      {".", "_"},
      {"..", "__"},
      {"...", "..."},
      {"../etc/passwd", ".._etc_passwd"},
      {"a b\tc", "a_b_c"},
      {std::string("a\0b", 3), "a_b"},
      {"颜色", "______"},  // every byte of a multi-byte character
      {std::string(100, 'x'), std::string(kMaxSafeFileNameBytes, 'x')},
  };
  // A name made only of one or two dots becomes all '_', while "..." stays. '/', whitespace, NUL
  // and every byte of a multi-byte character become '_', so "颜色" (six UTF-8 bytes) gives six
  // underscores. Names are cut to kMaxSafeFileNameBytes.
  for (const auto& c : cases) EXPECT_EQ(SafeFileName(c.in), c.out) << c.in;
}

TEST(ProgramFolder, HoldsTheRunningExecutable) {
  // program_invocation_short_name is glibc's last path component of the running program's name.
  EXPECT_TRUE(fs::exists(ProgramFolder() / program_invocation_short_name));
}

TEST(UserFolders, XdgVariablesCountOnlyWhenAbsoluteThenHomeThenPasswordDatabase) {
  const passwd* entry = getpwuid(geteuid());
  ASSERT_NE(entry, nullptr);
  const fs::path passwordHome = entry->pw_dir;
  const struct {
    std::optional<std::string> xdgData, xdgConfig, home;
    fs::path data, config;
  } cases[] = {
      {"/x/data", "/x/config", "/h", "/x/data", "/x/config"},
      {"rel/data", "", "/h", "/h/.local/share", "/h/.config"},
      {std::nullopt, std::nullopt, "/h", "/h/.local/share", "/h/.config"},
      {std::nullopt, std::nullopt, "relative", passwordHome / ".local/share", passwordHome / ".config"},
      {std::nullopt, std::nullopt, std::nullopt, passwordHome / ".local/share", passwordHome / ".config"},
  };
  // An absolute XDG value wins. A relative or empty one is ignored in favour of HOME, and a
  // relative or unset HOME falls back to the password-database home of the effective user.
  for (const auto& c : cases) {
    ScopedEnvironment data("XDG_DATA_HOME", c.xdgData);
    ScopedEnvironment config("XDG_CONFIG_HOME", c.xdgConfig);
    // The three scoped variables restore in reverse order at the end of each iteration.
    ScopedEnvironment home("HOME", c.home);
    EXPECT_EQ(DataHome(), c.data);
    EXPECT_EQ(ConfigHome(), c.config);
  }
}

class PrivateRuntimeFolderTest : public ::testing::Test {
 protected:
  test::TempDir runtime;
  // runtime is declared first, so its folder exists before xdg points XDG_RUNTIME_DIR at it, and
  // xdg is destroyed and restored before the folder goes.
  ScopedEnvironment xdg{"XDG_RUNTIME_DIR", runtime.Path().string()};
};

TEST_F(PrivateRuntimeFolderTest, CreatesAnOwnerOnlyFolderUnderTheRuntimeDir) {
  // Even a umask that takes the owner's bits leaves the folder usable.
  const mode_t oldMask = umask(0777);
  const std::optional<fs::path> folder = PrivateRuntimeFolder("Halvorn/../x");
  // The umask is restored before any ASSERT can return early, so a failure cannot leave the whole
  // test process masked.
  umask(oldMask);
  ASSERT_TRUE(folder);
  // Both slashes become '_', so "Halvorn/../x" stays a single entry directly under the runtime
  // directory.
  EXPECT_EQ(*folder, runtime.Path() / "Halvorn_.._x");
  EXPECT_EQ(ModeOf(*folder), 0700u);
  EXPECT_EQ(PrivateRuntimeFolder("Halvorn/../x"), folder);  // an existing good one is used
}

TEST_F(PrivateRuntimeFolderTest, RefusesAFolderOthersCouldReachOrThatIsNotARealDirectory) {
  const fs::path good = runtime.Path() / "good";
  ASSERT_EQ(mkdir(good.c_str(), 0700), 0);
  const struct {
    const char* what;
    void (*make)(const fs::path& at, const fs::path& good);
  } cases[] = {
      {"group-writable", [](const fs::path& at, const fs::path&) { mkdir(at.c_str(), 0700), chmod(at.c_str(), 0770); }},
      {"readable by others", [](const fs::path& at, const fs::path&) { mkdir(at.c_str(), 0700), chmod(at.c_str(), 0704); }},
      {"symbolic link", [](const fs::path& at, const fs::path& good) { fs::create_directory_symlink(good, at); }},
      {"plain file", [](const fs::path& at, const fs::path&) { close(creat(at.c_str(), 0600)); }},
      {"someone else's", [](const fs::path& at, const fs::path&) { mkdir(at.c_str(), 0700), chown(at.c_str(), 4242, 4242); }},
  };
  for (const auto& c : cases) {
    if (std::string(c.what) == "someone else's" && geteuid() != 0) continue;  // only root can give it away
    // Each case gets its own folder, app-0 to app-4, from its index in the array.
    const std::string app = std::string("app-") + std::to_string(&c - cases);
    c.make(runtime.Path() / app, good);
    DebugCapture capture;
    EXPECT_EQ(PrivateRuntimeFolder(app), std::nullopt) << c.what;
    // The refusal is reported in one debug line that names the folder.
    ASSERT_EQ(capture.Lines().size(), 1u) << c.what;
    EXPECT_NE(capture.Lines()[0].find(app), std::string::npos) << capture.Lines()[0];
  }
}

TEST(PrivateRuntimeFolder, FallsBackToTmpWhenTheRuntimeDirIsUnusable) {
  test::TempDir scratch;
  const fs::path file = scratch.Path() / "file";
  close(creat(file.c_str(), 0600));
  const std::string app = "halvorn-test-" + std::to_string(getpid());
  // The fallback is /tmp/<app>-<euid>. Putting the pid in app keeps test runs that overlap from
  // sharing a folder.
  const fs::path fallback = "/tmp/" + app + "-" + std::to_string(geteuid());
  // The settings cover unset, empty, relative, missing and a regular file instead of a directory,
  // and each must lead to the same fallback.
  const std::optional<std::string> settings[] = {std::nullopt, "", "relative/dir", "/nonexistent/run",
                                                 file.string()};
  for (const auto& setting : settings) {
    ScopedEnvironment xdg("XDG_RUNTIME_DIR", setting);
    EXPECT_EQ(PrivateRuntimeFolder(app), fallback) << setting.value_or("(unset)");
  }
  EXPECT_EQ(ModeOf(fallback), 0700u);
  // The fallback lies outside any TempDir, so the test removes it itself.
  rmdir(fallback.c_str());
}

}  // namespace
}  // namespace halvorn
