#include "ui/file_dialog.h"

#include <algorithm>

namespace dui {
namespace {

IFileDialogBackend* g_backend = nullptr;

}  // namespace

std::vector<std::string> SplitFilePatterns(std::string_view patterns) {
  std::vector<std::string> result;
  size_t start = 0;
  while (start <= patterns.size()) {
    const size_t end = std::min(patterns.find(';', start), patterns.size());
    std::string_view pattern = patterns.substr(start, end - start);
    while (!pattern.empty() && pattern.front() == ' ') pattern.remove_prefix(1);
    while (!pattern.empty() && pattern.back() == ' ') pattern.remove_suffix(1);
    if (!pattern.empty()) result.emplace_back(pattern);
    start = end + 1;
  }
  return result;
}

std::filesystem::path WithDefaultExtension(std::filesystem::path file, std::string_view extension) {
  while (!extension.empty() && (extension.front() == '*' || extension.front() == '.')) extension.remove_prefix(1);
  if (extension.empty() || extension == "*" || file.empty() || file.has_extension()) return file;
  file += ".";
  file += std::string(extension);
  return file;
}

void SetFileDialogBackend(IFileDialogBackend* backend) { g_backend = backend; }

IFileDialogBackend* GetFileDialogBackend() { return g_backend; }

std::optional<std::filesystem::path> ShowFileDialog(const FileDialogRequest& request) {
  if (!g_backend) return std::nullopt;
  auto chosen = g_backend->Run(request);
  if (!chosen || chosen->empty()) return std::nullopt;
  if (request.mode == FileDialogMode::kSave) return WithDefaultExtension(std::move(*chosen), request.defaultExtension);
  return chosen;
}

}  // namespace dui
