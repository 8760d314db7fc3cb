#include "app/main_window.h"

namespace halvorn::app {

void MainWindow::OnClick(dui::TNotifyUI& msg) {
  const std::string& name = msg.sender->GetName();
  if (name == "closebtn") {
    SendMessage(dui::kWmSysCommand, dui::kScClose);
  } else if (name == "minbtn") {
    SendMessage(dui::kWmSysCommand, dui::kScMinimize);
  }
}

void MainWindow::OnFinalMessage(dui::WindowHandle) { GetQueue().Quit(0); }

}  // namespace halvorn::app
