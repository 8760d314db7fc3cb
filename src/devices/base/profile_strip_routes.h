// The profile strip's routes on a device page: the drop-down switches the
// device to the chosen profile, the menu's buttons work on the list (asking
// first where a profile would be lost or made), and each change the device
// must know of is applied to it. A device kind with profiles adds them in
// its constructor.
#pragma once

#include <span>

#include "devices/base/quenlo_usb_device.h"
#include "ui/notify_routes.h"

namespace halvorn::devices {

std::span<const dui::NotifyRoute<CQuenloUSBDevice>> ProfileStripRoutes();

// Applies the strip's selected profile to the device (loaded, shown,
// written to the device) and tells what did not go.
void ApplySelectedProfile(CQuenloUSBDevice& device);

}  // namespace halvorn::devices
