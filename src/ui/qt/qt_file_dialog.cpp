/*
 * Runs a modal Qt file dialog for a FileDialogRequest and registers itself as the file dialog
 * backend while it lives. Run maps the request's owner window to a widget through the host and
 * builds the name filter with QtFileFilter. It sets open or save mode and returns the first
 * selected path, or nothing when the dialog is cancelled or destroyed.
 */
#include "ui/qt/qt_file_dialog.h"

#include <QFileDialog>
#include <QPointer>
#include <QStringList>

namespace dui {

QtFileDialogs::QtFileDialogs(const QtWindowHost& host) : host_(host) { SetFileDialogBackend(this); }

QtFileDialogs::~QtFileDialogs() {
  // Unregisters only when still installed, so a backend set later stays in place.
  if (GetFileDialogBackend() == this) SetFileDialogBackend(nullptr);
}

QString QtFileFilter(const FileDialogRequest& request) {
  QStringList patterns;
  for (const std::string& pattern : request.patterns) patterns << QString::fromStdString(pattern);
  // With no patterns every file matches: the filter becomes "* (*)". Patterns "*.png" and "*.jpg"
  // with no name give "*.png *.jpg (*.png *.jpg)".
  if (patterns.isEmpty()) patterns << QStringLiteral("*");
  // Qt reads the patterns from the last parentheses: a name that already
  // shows them in its own way keeps that, and the real list follows.
  const QString name = request.filterName.empty() ? patterns.join(' ') : QString::fromStdString(request.filterName);
  return name + QStringLiteral(" (") + patterns.join(' ') + QStringLiteral(")");
}

std::optional<std::filesystem::path> QtFileDialogs::Run(const FileDialogRequest& request) {
  QWidget* owner = nullptr;
  if (CWindowWnd* window = CWindowWnd::FromHandle(request.owner)) owner = host_.WidgetFor(*window);
  // On the heap with a guard: the owner may go away while the dialog runs.
  QPointer<QFileDialog> dialog = new QFileDialog(owner);
  dialog->setNameFilter(QtFileFilter(request));
  if (request.mode == FileDialogMode::kOpen) {
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
  } else {
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The loop strips leading '*' and '.', so "*.txt" becomes the suffix "txt".
    QString suffix = QString::fromStdString(request.defaultExtension);
    while (suffix.startsWith('*') || suffix.startsWith('.')) suffix.remove(0, 1);
    if (suffix != QStringLiteral("*")) dialog->setDefaultSuffix(suffix);
  }
  if (!request.initialPath.empty()) {
    const QString initial = QString::fromStdString(request.initialPath.string());
    std::error_code error;
    // The error_code form never throws: an unreadable or missing path counts as not a directory
    // and is preselected as a file instead.
    if (std::filesystem::is_directory(request.initialPath, error)) {
      dialog->setDirectory(initial);
    } else {
      dialog->selectFile(initial);
    }
  }
  const bool accepted = dialog->exec() == QDialog::Accepted;
  // A null guard means the dialog was destroyed with its owner during exec, so no files can be
  // read.
  if (!dialog) return std::nullopt;
  const QStringList files = dialog->selectedFiles();
  delete dialog;
  if (!accepted || files.isEmpty() || files.front().isEmpty()) return std::nullopt;
  return std::filesystem::path(files.front().toStdString());
}

}  // namespace dui
