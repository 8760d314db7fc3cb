// The lighting panel's routes on a device page: each change the user makes
// becomes the device's new light record, kept in the device and its profile
// (saved), shown, and written to the device. While every key shows its own
// colour, a colour chosen goes to the keys chosen on the picture instead.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "devices/base/quenlo_usb_device.h"
#include "ui/notify_routes.h"

namespace halvorn::devices {

std::span<const dui::NotifyRoute<CQuenloUSBDevice>> LightControlRoutes();

// The picture's keys chosen for their own colour: the rubber band's, or one
// key clicked (again: no longer chosen). Only while the effect shows every
// key in its own colour; otherwise nothing stays chosen.
void ChooseCustomColourKeys(CQuenloUSBDevice& device, const std::vector<int>& positions);
void ToggleCustomColourKey(CQuenloUSBDevice& device, int position);

// The steps of every change of the lighting: the device taken out of a
// synchronised lighting, its record changed, kept in the device and the
// profile (saved), the effect loaded, the record written to the device's
// settings and shown.
void ChangeLight(CQuenloUSBDevice& device, const std::function<void(profiles::LightInfoRecord&)>& change);

// Shows the device's light record on its panel.
void ShowLightSettings(CQuenloUSBDevice& device);

}  // namespace halvorn::devices
