/*
 * Writes a file by way of a hidden temporary beside it that is flushed and then renamed over the
 * target, reads a file up to a byte limit, and renames a damaged file to a time-stamped name
 * without replacing anything. Failures are reported through an optional string or the debugger
 * output, and each descriptor opened here is closed before returning.
 */
#include "platform/stored_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/debug_output.h"
#include "platform/local_time.h"

namespace halvorn {
namespace {

// Continues after short writes and retries on EINTR; a zero-byte write counts as failure so the
// loop cannot spin.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// A sortable stamp: four-digit year, then two-digit month, day, hour, minute and second, then
// three-digit milliseconds.
std::string LocalStamp() {
  const LocalTime now = LocalTimeNow();
  char text[80];  // room for any int, so the compiler sees nothing cut
  snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d-%03d", now.year, now.month, now.day, now.hour, now.minute,
           now.second, now.millisecond);
  return text;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string* error) {
  // A bare file name is written in the current folder.
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  // Built piece by piece: g++ 12 warns falsely about "." + string at -O2.
  std::string hidden = ".";
  hidden += file.filename().string();
  hidden += ".XXXXXX";
  std::string temp = (folder / hidden).string();
  // mkostemp replaces the six X's and creates the file exclusively, so concurrent writers each get
  // their own temporary.
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    SetError(error, "cannot create a file beside " + file.string() + ": " + strerror(errno));
    return false;
  }
  struct stat existing {};
  // Keeps an existing file's permission bits instead of the temporary's own; a new file gets 0644.
  const mode_t mode = stat(file.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
  bool written = fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
  // Saved before close can overwrite errno, for the message when an earlier step failed.
  const int savedErrno = errno;
  // A failing close also fails the write, since some file systems report write errors only on
  // close.
  written = close(fd) == 0 && written;
  if (!written || rename(temp.c_str(), file.c_str()) != 0) {
    SetError(error, "cannot write " + file.string() + ": " + strerror(written ? errno : savedErrno));
    // The temporary is removed on every failure path after its creation.
    unlink(temp.c_str());
    return false;
  }
  // The rename itself must reach the disk too.
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    // The folder's fsync result is ignored; the file is already in place.
    fsync(dir);
    close(dir);
  }
  return true;
}

FileContents ReadFileLimited(const std::filesystem::path& file, std::uintmax_t maxBytes) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  // Only a missing file or folder counts as missing; other open errors are unreadable.
  if (fd < 0) return {errno == ENOENT || errno == ENOTDIR ? FileContents::Status::kMissing
                                                          : FileContents::Status::kUnreadable, {}};
  FileContents contents;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    contents.status = FileContents::Status::kUnreadable;
  } else if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
    contents.status = FileContents::Status::kTooLarge;
  } else {
    contents.status = FileContents::Status::kRead;
    char buffer[16384];
    for (;;) {
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        // A read error discards whatever was read so far.
        contents = {FileContents::Status::kUnreadable, {}};
        break;
      }
      if (got == 0) break;
      // A file that grows while we read is held to the limit too.
      if (contents.bytes.size() + static_cast<size_t>(got) > maxBytes) {
        contents = {FileContents::Status::kTooLarge, {}};
        break;
      }
      contents.bytes.append(buffer, static_cast<size_t>(got));
    }
  }
  close(fd);
  return contents;
}

std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file) {
  const std::string base = file.filename().string() + ".bad-" + LocalStamp();
  for (int attempt = 1; attempt < 100; ++attempt) {
    std::filesystem::path aside = file.parent_path() / (attempt == 1 ? base : base + "-" + std::to_string(attempt));
    // renameat2 with RENAME_NOREPLACE: never replaces a file that appeared meanwhile.
    int moved = renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE);
    // EEXIST means the name is taken; the loop tries the plain name, then "-2" through "-99".
    if (moved != 0 && errno == EINVAL) {
      // A file system without that flag: a hard link fails on an existing name too.
      moved = link(file.c_str(), aside.c_str());
      // The original name is removed only after the link to the new name succeeded.
      if (moved == 0) unlink(file.c_str());
    }
    if (moved == 0) {
      DebugPrintf("%s is damaged; moved aside to %s", file.c_str(), aside.c_str());
      return aside;
    }
    // Any error but a taken name ends the attempts.
    if (errno != EEXIST) break;
  }
  DebugPrintf("%s is damaged and could not be moved aside: %s", file.c_str(), strerror(errno));
  return std::nullopt;
}

}  // namespace halvorn
