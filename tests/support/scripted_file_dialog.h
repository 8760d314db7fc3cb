// Answers the program's file dialogs from a script and keeps what was asked.
#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <vector>

#include "ui/file_dialog.h"

namespace halvorn::test {

class ScriptedFileDialogs : public dui::IFileDialogBackend {
 public:
  ScriptedFileDialogs() { dui::SetFileDialogBackend(this); }
  ~ScriptedFileDialogs() override {
    if (dui::GetFileDialogBackend() == this) dui::SetFileDialogBackend(nullptr);
  }

  // The next dialog chooses this path; nullopt cancels it. A dialog with
  // no answer left is cancelled.
  void Answer(std::optional<std::filesystem::path> path) { answers_.push_back(std::move(path)); }
  const std::vector<dui::FileDialogRequest>& Requests() const { return requests_; }

  std::optional<std::filesystem::path> Run(const dui::FileDialogRequest& request) override {
    requests_.push_back(request);
    if (answers_.empty()) return std::nullopt;
    auto answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
  }

 private:
  std::deque<std::optional<std::filesystem::path>> answers_;
  std::vector<dui::FileDialogRequest> requests_;
};

}  // namespace halvorn::test
