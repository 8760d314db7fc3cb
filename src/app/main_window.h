// The program's main window: the title bar and, until devices are shown,
// a note that none is connected.
#pragma once

#include <functional>
#include <string>

#include "ui/window.h"

namespace halvorn::app {

// The product name as the title bar and the desktop show it.
inline constexpr const char* kProductTitle = "Halvorn X905-RGB   MECHANICAL  GAMING  KEYBOARD";

class MainWindow : public dui::WindowImplBase {
 public:
  // The toolkit minimises the shown window; the core only records the state.
  void SetOnMinimise(std::function<void()> minimise) { onMinimise_ = std::move(minimise); }

 protected:
  std::string GetSkinFile() override { return "XML_MAIN"; }
  void OnClick(dui::TNotifyUI& msg) override;
  // The program ends with its main window.
  void OnFinalMessage(dui::WindowHandle window) override;

 private:
  std::function<void()> onMinimise_;
};

}  // namespace halvorn::app
