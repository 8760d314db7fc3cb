// The page every keyboard and mouse has: the picture of its keys, the
// lighting panel, the key assignment panel, the profile strip and the macro
// editor, with their routes.
#include "devices/base/key_picture_routes.h"
#include "devices/base/key_set_routes.h"
#include "devices/base/light_control_routes.h"
#include "devices/base/macro_control_routes.h"
#include "devices/base/profile_strip_routes.h"
#include "devices/base/quenlo_usb_device.h"
#include "devices/controls/key_set_control.h"
#include "devices/controls/light_control.h"
#include "devices/controls/select_panel.h"
#include "ui/paint_manager.h"

namespace halvorn::devices {

void CQuenloUSBDevice::AddKeyAndLightingRoutes() {
  AddPageRoutes<CQuenloUSBDevice>(*this, KeyPictureRoutes());
  AddPageRoutes<CQuenloUSBDevice>(*this, LightControlRoutes());
  AddPageRoutes<CQuenloUSBDevice>(*this, KeySetRoutes());
  AddPageRoutes<CQuenloUSBDevice>(*this, ProfileStripRoutes());
  AddPageRoutes<CQuenloUSBDevice>(*this, MacroControlRoutes());
  AddPageRoutes<CQuenloUSBDevice>(*this, MacroMenuRoutes());
}

bool CQuenloUSBDevice::InitKeyAndLightingPage(std::string_view pictureName, KeySetDeviceKind keys,
                                              LightDeviceKind light) {
  if (dui::CPaintManagerUI* manager = GetManager()) manager->AddNotifier(this);
  if (GetPageLayoutName().empty()) {
    CQuenloUSBDevice::Initialize();
    return false;
  }
  BindPageButtons(dynamic_cast<CSelectPanelUI*>(dui::FindNamedControl(*this, pictureName)));
  if (CKeySetControlUI* panel = KeySetPanel()) panel->SetDeviceKind(keys);
  if (CLightControlUI* panel = LightPanel()) panel->SetDeviceKind(light);
  InitProfileStrip();
  SetUpMacroPanel(*this);
  return true;
}

void CQuenloUSBDevice::ShutDownPage() {
  // A recording still running is kept.
  StopMacroRecording();
  // The pass and the notification handler use the device kind's members.
  AbortWaits();
  StopThreads();
  if (dui::CPaintManagerUI* manager = GetManager()) manager->RemoveNotifier(this);
}

}  // namespace halvorn::devices
