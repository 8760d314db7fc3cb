// The program's main window: the title bar, the device selector and pages,
// and the notice shown while no device is connected.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "ui/window.h"

namespace halvorn::app {

// Where the main window finds the user's settings; folders that could not
// be had are empty.
struct MainWindowSettings {
  std::optional<std::filesystem::path> dataFolder;  // nullopt: nothing can be kept
  std::filesystem::path defaultsFolder;
  std::filesystem::path registryKey;
};

class MainWindow : public dui::WindowImplBase {
 public:
  explicit MainWindow(MainWindowSettings settings) : settings_(std::move(settings)) {}

  int LanguageIndex() const { return languageIndex_; }
  // Loads the language at the index of "Language.config" and keeps the
  // choice; nothing when the index is the current one.
  void ApplyLanguage(int index);

 protected:
  std::string GetSkinFile() override { return "XML_MAIN"; }
  void InitWindow() override;
  void Notify(dui::TNotifyUI& msg) override;
  void OnClick(dui::TNotifyUI& msg) override;
  dui::LParam MessageHandler(dui::MessageId message, dui::WParam wParam, dui::LParam lParam,
                             bool& handled) override;
  // The program ends with its main window.
  void OnFinalMessage(dui::WindowHandle window) override;

 private:
  // Restores the window from the taskbar and brings it to the front.
  void ShowAndRaise();

  MainWindowSettings settings_;
  int languageIndex_ = -1;
  bool dataFolderReported_ = false;
};

}  // namespace halvorn::app
