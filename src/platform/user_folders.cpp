/*
 * Finds the program's folder, the home folder, the XDG data and config homes, and a private
 * runtime folder, using the environment, /proc and the password database. Absolute environment
 * values win, and HomeFolder is the fallback for the data and config homes. PrivateRuntimeFolder
 * names its folder through SafeFileName and creates it with mode 0700. It then checks with lstat
 * that the folder is a real directory owned by the effective user with no group or other bits, so
 * a folder that already existed passes the same test.
 */
#include "platform/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/debug_output.h"

namespace halvorn {
namespace {

bool IsSafeFileNameByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

// The variable's value when it is an absolute path; relative values are
// ignored as the base directory rules ask.
std::optional<std::filesystem::path> AbsoluteFromEnvironment(const char* variable) {
  const char* value = getenv(variable);
  // Only a leading '/' counts as absolute, so an unset, empty or relative value gives nullopt.
  if (!value || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}

std::filesystem::path UnderHome(const char* variable, const char* relative) {
  if (auto folder = AbsoluteFromEnvironment(variable)) return *folder;
  const std::filesystem::path home = HomeFolder();
  if (home.empty()) {
    DebugPrintf("no home folder for $%s to fall back on", variable);
    return {};
  }
  return home / relative;
}

// Whether folder is usable as our private folder; says why not.
bool IsPrivateFolder(const std::filesystem::path& folder) {
  struct stat info {};
  // lstat rather than stat, so a symbolic link is seen as itself instead of being followed.
  if (lstat(folder.c_str(), &info) != 0) {
    DebugPrintf("private folder %s: %s", folder.c_str(), strerror(errno));
    return false;
  }
  if (S_ISLNK(info.st_mode)) {
    DebugPrintf("private folder %s is a symbolic link; not using it", folder.c_str());
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    DebugPrintf("private folder %s is not a directory; not using it", folder.c_str());
    return false;
  }
  if (info.st_uid != geteuid()) {
    DebugPrintf("private folder %s belongs to uid %u, not to us (%u); not using it", folder.c_str(),
                static_cast<unsigned>(info.st_uid), static_cast<unsigned>(geteuid()));
    return false;
  }
  // 077 covers the group and other bits: mode 0750 has 050 set and is refused, while 0700 passes.
  if ((info.st_mode & 077) != 0) {
    DebugPrintf("private folder %s has mode %04o; others may enter it, not using it", folder.c_str(),
                static_cast<unsigned>(info.st_mode & 07777));
    return false;
  }
  return true;
}

bool IsOwnDirectory(const char* path) {
  struct stat info {};
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
}

}  // namespace

std::string SafeFileName(std::string_view name) {
  // The cut is by bytes, but every non-ASCII byte becomes '_' anyway, so a split character leaves
  // nothing broken.
  std::string safe(name.substr(0, kMaxSafeFileNameBytes));
  for (char& c : safe) {
    if (!IsSafeFileNameByte(c)) c = '_';
  }
  // "." and ".." are made of safe bytes but name other folders.
  if (safe.empty() || safe == "." || safe == "..") safe.assign(std::max<size_t>(safe.size(), 1), '_');
  // By here the length is kept: "." has become "_", ".." has become "__", and an empty name has
  // become "_".
  return safe;
}

std::filesystem::path ProgramFolder() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  // A failed or relative link falls back to the current folder; if that also fails, the error
  // overload returns an empty path.
  if (!error && exe.is_absolute()) return exe.parent_path();
  return std::filesystem::current_path(error);
}

std::filesystem::path HomeFolder() {
  if (auto home = AbsoluteFromEnvironment("HOME")) return *home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when it has no suggested size, hence the 16384 fallback.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // Doubles the buffer while the entry does not fit and stops once the buffer is at least 1 MiB.
  // Any other failure, or no entry for the uid, leaves found null.
  while (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (found && found->pw_dir && found->pw_dir[0] == '/') return found->pw_dir;
  return {};
}

std::filesystem::path DataHome() { return UnderHome("XDG_DATA_HOME", ".local/share"); }

std::filesystem::path ConfigHome() { return UnderHome("XDG_CONFIG_HOME", ".config"); }

std::optional<std::filesystem::path> PrivateRuntimeFolder(std::string_view app) {
  const std::string safeApp = SafeFileName(app);
  std::filesystem::path folder;
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  // IsOwnDirectory follows links with stat; it only vets the base folder, and the app folder
  // inside it gets the stricter check below.
  if (runtime && runtime[0] == '/' && IsOwnDirectory(runtime)) {
    folder = std::filesystem::path(runtime) / safeApp;
  } else {
    // The uid in the name keeps each user's folder apart in the shared /tmp.
    folder = std::filesystem::path("/tmp") / (safeApp + "-" + std::to_string(geteuid()));
  }
  // EEXIST is not a failure: a folder left from an earlier run is reused, provided it passes the
  // same checks below.
  if (mkdir(folder.c_str(), 0700) == 0) {
    // The umask may have taken the owner's own bits away.
    if (chmod(folder.c_str(), 0700) != 0) {
      DebugPrintf("private folder %s: %s", folder.c_str(), strerror(errno));
      return std::nullopt;
    }
  } else if (errno != EEXIST) {
    DebugPrintf("cannot create private folder %s: %s", folder.c_str(), strerror(errno));
    return std::nullopt;
  }
  // One check for a folder we just made and one that was there: either way
  // it must be ours alone before locks and sockets go in.
  if (!IsPrivateFolder(folder)) return std::nullopt;
  return folder;
}

}  // namespace halvorn
