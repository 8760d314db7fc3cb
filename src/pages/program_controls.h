// The program's own control classes, registered with the control factory
// by their class names so that layouts create them by tag. Each class joins
// the table with the page or window that uses it, at its place in the order.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "ui/control.h"

namespace halvorn::pages {

struct ProgramControl {
  std::string_view className;
  std::function<dui::CControlUI*()> create;
};

// In registration order.
const std::vector<ProgramControl>& ProgramControls();

// Registers every class of the table, in order; false if one was refused.
bool RegisterProgramControls();

}  // namespace halvorn::pages
