// The program's main window layout with the program's own classes, but none
// of its registry: a test or benchmark puts a device's page in by hand.
#pragma once

#include <string>
#include <string_view>

#include "app/main_window.h"
#include "ui/window.h"

namespace halvorn::devices::test {

class MainWindowLayout : public dui::WindowImplBase {
 protected:
  std::string GetSkinFile() override { return "XML_MAIN"; }
  dui::CControlUI* CreateControl(std::string_view tag) override { return program_.CreateControl(tag); }

 public:
  app::CMainWnd program_{app::MainWindowSettings{}};
};

}  // namespace halvorn::devices::test
