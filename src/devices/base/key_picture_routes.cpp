#include "devices/base/key_picture_routes.h"

#include <vector>

#include "devices/base/key_set_routes.h"
#include "devices/base/light_control_routes.h"
#include "devices/controls/device_key_button.h"
#include "devices/controls/select_panel.h"

namespace halvorn::devices {
namespace {

// The button's key position: a mouse's buttons, named by their kind, sit
// at the positions its button table gives them.
void KeyClicked(CQuenloUSBDevice& device, dui::TNotifyUI& msg, dui::RouteHit) {
  const std::optional<int> position = device.KeyPositionOf(msg.sender);
  if (!position) return;
  switch (device.FunctionPanelType()) {
    case kKeyFunctionPanelType:
      OpenKeyAssignment(device, {*position});
      break;
    case kLightingFunctionPanelType:
      ToggleCustomColourKey(device, *position);
      break;
    default:
      break;
  }
}

// The band has chosen its keys already: they are the selected buttons.
void BandSelected(CQuenloUSBDevice& device, dui::TNotifyUI& msg, dui::RouteHit) {
  if (!dynamic_cast<CSelectPanelUI*>(msg.sender)) return;
  std::vector<int> positions;
  for (int j = 0; j < device.GetKeyCount(); ++j) {
    if (CDeviceKeyButtonUI* button = device.KeyButton(j); button && button->IsSelected()) positions.push_back(j);
  }
  if (device.FunctionPanelType() == kKeyFunctionPanelType) OpenKeyAssignment(device, positions);
  if (device.FunctionPanelType() == kLightingFunctionPanelType) ChooseCustomColourKeys(device, positions);
}

constexpr dui::NotifyRoute<CQuenloUSBDevice> kPictureRoutes[] = {
    {{dui::kNotifyClick, "key_", dui::NameForm::kNumbered}, &KeyClicked},
    {{kNotifySelectEnd, "", dui::NameForm::kAnySender}, &BandSelected},
};

}  // namespace

std::span<const dui::NotifyRoute<CQuenloUSBDevice>> KeyPictureRoutes() { return kPictureRoutes; }

}  // namespace halvorn::devices
