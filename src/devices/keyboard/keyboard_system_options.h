// The keyboard's System panel: which of its controls changes which of the
// keyboard's system settings, how a change on screen becomes the value, and
// the panel's routes, made from that table.
#pragma once

#include <span>

#include "ui/notify_routes.h"

namespace halvorn::devices {

class CQuenloKeyboardDevice;

// One route per control of the panel. A user's change (not a group's
// option that was just deselected, nor a number the panel does not offer)
// goes to CQuenloKeyboardDevice::ApplySystemStages.
std::span<const dui::NotifyRoute<CQuenloKeyboardDevice>> SystemPanelRoutes();

}  // namespace halvorn::devices
