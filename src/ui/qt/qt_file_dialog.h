// File dialogs with Qt's QFileDialog (the desktop's own where it has one).
#pragma once

#include "ui/file_dialog.h"
#include "ui/qt/qt_window_host.h"

namespace dui {

// Installs itself as the file dialog backend while it lives.
class QtFileDialogs : public IFileDialogBackend {
 public:
  explicit QtFileDialogs(const QtWindowHost& host);
  ~QtFileDialogs() override;
  QtFileDialogs(const QtFileDialogs&) = delete;
  QtFileDialogs& operator=(const QtFileDialogs&) = delete;

  std::optional<std::filesystem::path> Run(const FileDialogRequest& request) override;

 private:
  const QtWindowHost& host_;
};

// "Profile Files(*.json) (*.json)" style filter text for QFileDialog.
QString QtFileFilter(const FileDialogRequest& request);

}  // namespace dui
