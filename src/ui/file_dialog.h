// Asking the user for a file to open or a place to save, behind an
// interface: the Qt backend shows a dialog, tests answer by script.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/message_queue.h"

namespace dui {

enum class FileDialogMode { kOpen, kSave };

struct FileDialogRequest {
  FileDialogMode mode = FileDialogMode::kOpen;
  halvorn::WindowHandle owner = 0;  // the dialog stays above this window
  // What the file type is called, as the user sees it ("Profile Files(*.json)").
  std::string filterName;
  // Name patterns of that type ("*.json").
  std::vector<std::string> patterns;
  // Added to a name typed for saving without an extension ("json").
  std::string defaultExtension;
  std::filesystem::path initialPath;  // a folder or a suggested file
};

// "*.json;" or "*.shoot;*.txt" as the program's tables write them.
std::vector<std::string> SplitFilePatterns(std::string_view patterns);

// The file name with the default extension added when it has none; an
// extension of "*" or "*.*" adds nothing.
std::filesystem::path WithDefaultExtension(std::filesystem::path file, std::string_view extension);

class IFileDialogBackend {
 public:
  virtual ~IFileDialogBackend() = default;
  // The chosen path, or nullopt when the user cancelled.
  virtual std::optional<std::filesystem::path> Run(const FileDialogRequest& request) = 0;
};

// Null: every dialog is cancelled (there is nobody to ask). Main thread.
void SetFileDialogBackend(IFileDialogBackend* backend);
IFileDialogBackend* GetFileDialogBackend();

// Runs the dialog modally; nullopt when cancelled or when no backend is set.
std::optional<std::filesystem::path> ShowFileDialog(const FileDialogRequest& request);

}  // namespace dui
