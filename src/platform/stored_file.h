// The one way the program keeps files: written whole or not at all, read
// with a size limit, and a damaged file moved aside instead of overwritten.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace halvorn {

// A temporary file in the same folder, written, flushed to disk and renamed
// over the target; then the folder is flushed too. On failure the old file
// is untouched, no temporary file is left, and *error says why. A file that
// existed keeps its permissions; a new one gets 0644.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string* error = nullptr);

struct FileContents {
  enum class Status { kMissing, kRead, kUnreadable, kTooLarge };
  Status status = Status::kMissing;
  std::string bytes;  // only for kRead
};

// The whole file when it exists, can be read and is at most maxBytes long.
FileContents ReadFileLimited(const std::filesystem::path& file, std::uintmax_t maxBytes);

// Renames a damaged file to "<name>.bad-<YYYYMMDD-HHMMSS-mmm>" (with "-2",
// "-3", ... when that exists) in its folder, never replacing anything, and
// says so on the debugger output. The new path, or nullopt when it could not
// be moved.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file);

}  // namespace halvorn
