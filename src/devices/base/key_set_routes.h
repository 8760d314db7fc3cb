// The key assignment panel's routes on a device page: the panel's buttons,
// lists, modifier options and key edit act through the device (which keeps
// the keys in its profile and sends them); the layer options switch the
// layer the keys are edited on. A device kind with keys adds them in its
// constructor.
#pragma once

#include <span>
#include <vector>

#include "devices/base/quenlo_usb_device.h"
#include "ui/notify_routes.h"

namespace halvorn::devices {

std::span<const dui::NotifyRoute<CQuenloUSBDevice>> KeySetRoutes();

// Opens the panel on the keys (clicked, or in the rubber band) that the
// panel's layer lets be assigned.
void OpenKeyAssignment(CQuenloUSBDevice& device, const std::vector<int>& positions);

}  // namespace halvorn::devices
