// The macro editor's routes on a device page: the macro list and its
// buttons, recording, the row tools and the action menu's items (which the
// main window hands to the current device). A device kind with macros adds
// them in its constructor and sets its editor up once its page is built.
#pragma once

#include <span>

#include "devices/base/quenlo_usb_device.h"
#include "ui/notify_routes.h"

namespace halvorn::devices {

std::span<const dui::NotifyRoute<CQuenloUSBDevice>> MacroControlRoutes();
std::span<const dui::NotifyRoute<CQuenloUSBDevice>> MacroMenuRoutes();

// The editor of the device's page set up for the device: its folder, its
// message boxes, the recording told to the window, the list shown.
void SetUpMacroPanel(CQuenloUSBDevice& device);

}  // namespace halvorn::devices
