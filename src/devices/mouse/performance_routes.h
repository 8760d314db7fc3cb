// What the mouse's performance page does when its controls change: the DPI
// stages (each change kept in the profile and written to the mouse), the
// report rate, and the pointer settings the profile keeps.
#pragma once

#include <span>

#include "ui/notify_routes.h"

namespace halvorn::devices {

class CQuenloMouseDevice;

std::span<const dui::NotifyRoute<CQuenloMouseDevice>> PerformanceRoutes();

// The DPI a stage's edit holds: its leading digits (none: 0), at most the
// largest DPI a stage can have.
uint32_t EditedDpi(std::string_view text);

}  // namespace halvorn::devices
