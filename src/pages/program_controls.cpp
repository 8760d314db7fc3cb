#include "pages/program_controls.h"

#include "devices/base/device_option.h"
#include "devices/base/quenlo_usb_device.h"
#include "devices/controls/device_key_button.h"
#include "devices/controls/device_power.h"
#include "devices/controls/key_set_control.h"
#include "devices/controls/light_control.h"
#include "devices/controls/select_panel.h"
#include "pages/circle_progress.h"
#include "ui/control_factory.h"

namespace halvorn::pages {

const std::vector<ProgramControl>& ProgramControls() {
  // The device selector, device classes and pages add their rows here as
  // they are built, in this order: CCircleProgressUI, CChartViewUI, CWndUI,
  // CSelectPanelUI, CDeviceKeyButtonUI, CCloudShareListItemUI,
  // CUpdateInfoListItemUI, CDeviceOptionUI, CMpDevicePowerUI,
  // CComboEditContainerElementUI, CHandImgButtonUI, CHandImgSelectButtonUI,
  // CRedioMacroButtonUI, CAudioRecordUI, CLightControlUI, CMacroControlUI,
  // CKeySetControlUI, CDeviceProfileUI, CShootControlUI, CMagicControlUI,
  // CVoice6533ControlUI, CQuenloUSBDevice, CQuenloMousePadDevice,
  // CQuenloVO6533Device.
  static const std::vector<ProgramControl> controls = {
      {"CCircleProgressUI", [] { return new pages::CCircleProgressUI; }},
      // CChartViewUI, CWndUI join here.
      {"CSelectPanelUI", [] { return new devices::CSelectPanelUI; }},
      {"CDeviceKeyButtonUI", [] { return new devices::CDeviceKeyButtonUI; }},
      // CCloudShareListItemUI, CUpdateInfoListItemUI join here.
      {"CDeviceOptionUI", [] { return new devices::CDeviceOptionUI; }},
      {"CMpDevicePowerUI", [] { return new devices::CMpDevicePowerUI; }},
      // CComboEditContainerElementUI ... CAudioRecordUI join here.
      {"CLightControlUI", [] { return new devices::CLightControlUI; }},
      // CMacroControlUI joins here.
      {"CKeySetControlUI", [] { return new devices::CKeySetControlUI; }},
      // CDeviceProfileUI ... CVoice6533ControlUI join here.
      {"CQuenloUSBDevice", [] { return new devices::CQuenloUSBDevice; }},
      // CQuenloMousePadDevice, CQuenloVO6533Device join here.
  };
  return controls;
}

bool RegisterProgramControls() {
  bool all = true;
  for (const ProgramControl& control : ProgramControls()) {
    all = dui::CControlFactory::GetInstance().RegistControl(control.className, control.create) && all;
  }
  return all;
}

}  // namespace halvorn::pages
