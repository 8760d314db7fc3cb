// The program's main window: the title bar and, until devices are shown,
// a note that none is connected.
#pragma once

#include <string>

#include "ui/window.h"

namespace halvorn::app {

// The product name as the title bar and the desktop show it.
inline constexpr const char* kProductTitle = "Halvorn X905-RGB   MECHANICAL  GAMING  KEYBOARD";

class MainWindow : public dui::WindowImplBase {
 protected:
  std::string GetSkinFile() override { return "XML_MAIN"; }
  void OnClick(dui::TNotifyUI& msg) override;
  // The program ends with its main window.
  void OnFinalMessage(dui::WindowHandle window) override;
};

}  // namespace halvorn::app
