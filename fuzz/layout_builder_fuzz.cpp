// Fuzzes the layout builder with arbitrary bytes as a layout text, then lays
// out whatever it accepts the way a window would.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "ui/control.h"
#include "ui/dialog_builder.h"
#include "ui/paint_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // No skin folder: names and includes resolve to nothing, so no file is read.
  const std::string_view layout(reinterpret_cast<const char*>(data), size);
  dui::CDialogBuilder builder;
  dui::CPaintManagerUI manager;
  manager.Init(1);
  dui::CControlUI* root = builder.Create(layout, nullptr, &manager);
  if (!root) return 0;
  manager.AttachDialog(root);
  manager.UpdateLayout();
  manager.SetDPI(144);
  manager.UpdateLayout();
  return 0;
}
