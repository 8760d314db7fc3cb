// A scratch folder for fuzzers that read files: one for the whole run, in
// memory when the system has /dev/shm (every save flushes to disk).
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace halvorn::fuzz {

inline void Require(bool ok) {
  if (!ok) __builtin_trap();
}

// libFuzzer may end the process without running exit handlers, so each run
// names its folder after its process and clears away those of runs that
// are gone.
inline const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path folder = [] {
    namespace fs = std::filesystem;
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const std::string prefix = "halvorn-fuzz-";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(base, error)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) != 0) continue;
      const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
      if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), error);
    }
    const fs::path mine = base / (prefix + std::to_string(getpid()));
    fs::remove_all(mine, error);
    if (!fs::create_directory(mine, error)) __builtin_trap();
    return mine;
  }();
  return folder;
}

inline void WriteBytes(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace halvorn::fuzz
