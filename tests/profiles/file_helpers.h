// Small file helpers for the profiles suites.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::test {

inline std::string Slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void Spit(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The files MoveAside made of <name> in its folder.
inline std::vector<std::filesystem::path> MovedAside(const std::filesystem::path& file) {
  std::vector<std::filesystem::path> found;
  const std::string prefix = file.filename().string() + ".bad-";
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
    if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
  }
  return found;
}

// A file just over `limit` bytes that takes no space on disk.
inline void MakeOversized(const std::filesystem::path& file, std::uintmax_t limit) {
  Spit(file, "{");
  std::filesystem::resize_file(file, limit + 1);
}

}  // namespace halvorn::test
