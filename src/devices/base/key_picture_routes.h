// The device picture's routes: a key clicked, or keys taken in the rubber
// band, go to the tab shown. On the keys tab they are the keys to assign;
// on the lighting tab, while every key shows its own colour, the keys whose
// colour the next colour chosen sets.
#pragma once

#include <span>

#include "devices/base/quenlo_usb_device.h"
#include "ui/notify_routes.h"

namespace halvorn::devices {

std::span<const dui::NotifyRoute<CQuenloUSBDevice>> KeyPictureRoutes();

}  // namespace halvorn::devices
