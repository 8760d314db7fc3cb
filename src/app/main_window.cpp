#include "app/main_window.h"

#include "app/program_messages.h"
#include "platform/debug_output.h"
#include "profiles/language_settings.h"
#include "profiles/registry_store.h"
#include "ui/resource_manager.h"
#include "windows/msg_wnd.h"

namespace halvorn::app {
namespace {

// Told once when the settings folder cannot be made: changes are not kept.
constexpr const char* kDataFolderMessage = "message_text_40";

}  // namespace

void MainWindow::InitWindow() {
  profiles::RegistryStore store(settings_.registryKey);
  ApplyLanguage(profiles::ReadLanguageIndex(store, settings_.defaultsFolder));
}

void MainWindow::ApplyLanguage(int index) {
  if (index == languageIndex_) return;
  languageIndex_ = index;
  const auto entries = profiles::ReadLanguageConfig(settings_.defaultsFolder);
  if (!entries || index < 0 || static_cast<size_t>(index) >= entries->size()) {
    DebugPrintf("language %d is not offered: the texts stay as they are", index);
    return;
  }
  const profiles::LanguageEntry& entry = (*entries)[index];
  dui::CResourceManager& resources = dui::CResourceManager::GetInstance();
  resources.SetLanguage(entry.file);
  if (!resources.LoadLanguage()) DebugPrintf("language file %s could not be loaded", entry.file.c_str());
  resources.ReloadText();
  profiles::RegistryStore store(settings_.registryKey);
  profiles::WriteLanguageId(store, static_cast<uint32_t>(entry.id));
  m_pm.NeedUpdate();
}

void MainWindow::Notify(dui::TNotifyUI& msg) {
  WindowImplBase::Notify(msg);
  if (msg.type == dui::kNotifyWindowInit && !settings_.dataFolder && !dataFolderReported_) {
    dataFolderReported_ = true;
    windows::ShowMessage(GetHWND(), "", kDataFolderMessage, m_pm.GetDPI().GetDPI(), true, windows::kMessageOk);
  }
}

void MainWindow::OnClick(dui::TNotifyUI& msg) {
  const std::string& name = msg.sender->GetName();
  if (name == "closebtn") {
    SendMessage(dui::kWmSysCommand, dui::kScClose);
  } else if (name == "minbtn") {
    SendMessage(dui::kWmSysCommand, dui::kScMinimize);
  }
}

dui::LParam MainWindow::MessageHandler(dui::MessageId message, dui::WParam wParam, dui::LParam lParam,
                                       bool& handled) {
  handled = false;
  if (message == Messages().productTitle && message != 0) {
    // Another copy was started: this one shows itself instead.
    DebugPrintf("product-title message (%lu, %ld): showing the window", static_cast<unsigned long>(wParam),
                static_cast<long>(lParam));
    ShowAndRaise();
    handled = true;
  }
  return 0;
}

void MainWindow::ShowAndRaise() {
  if (IsMinimized()) SendMessage(dui::kWmSysCommand, dui::kScRestore);
  ShowWindow(true);
  BringToFront();
}

void MainWindow::OnFinalMessage(dui::WindowHandle) { GetQueue().Quit(0); }

}  // namespace halvorn::app
