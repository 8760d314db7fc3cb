// The key assignment panel's routes on a device page: a key clicked (or
// several in the rubber band) on the keys tab opens the panel on them; the
// panel's buttons, lists, modifier options and key edit act through the
// device (which keeps the keys in its profile and sends them); the layer
// options switch the layer the keys are edited on. A device kind with keys
// adds them in its constructor.
#pragma once

#include <span>

#include "devices/base/quenlo_usb_device.h"
#include "ui/notify_routes.h"

namespace halvorn::devices {

std::span<const dui::NotifyRoute<CQuenloUSBDevice>> KeySetRoutes();

}  // namespace halvorn::devices
