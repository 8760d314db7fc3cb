// Game events: a game tells the program what happens in it, and the current
// device shows the effect it asks for until five seconds after the last
// event; then the effect that was there before the game started comes back,
// on the device that showed the game's.
#include "app/main_window.h"
#include "devices/base/light_control_routes.h"
#include "devices/base/quenlo_usb_device.h"
#include "platform/debug_output.h"

namespace halvorn::app {

namespace {

// The events that show an effect: a start (which keeps the effect the
// device had), an end, a kill or a death. Other values change nothing.
constexpr WParam kGameStart = 0;
constexpr WParam kLastGameEvent = 2;
constexpr uint32_t kGameLightMs = 5000;

}  // namespace

void CMainWnd::OnGameMessage(WParam event, LParam effect) {
  // However it ends, the lighting comes back five seconds after the last event.
  GetQueue().SetTimer(GetHWND(), kGameLightTimer, kGameLightMs);
  devices::CQuenloUSBDevice* device = CurrentDevice();
  if (event > kLastGameEvent || !device) return;
  if (!device->HasEffect(static_cast<int>(effect))) {
    DebugPrintf("a game asked for effect %ld, which the device lacks", static_cast<long>(effect));
    return;
  }
  devices::ChangeLight(*device, [&](profiles::LightInfoRecord& light) {
    if (event == kGameStart) {
      light.oldLedMode = light.selectItem;
      gameLighting_ = GameLighting{device->Identity(), light.selectItem};
    }
    light.selectItem = static_cast<uint8_t>(effect);
  });
}

void CMainWnd::EndGameLighting() {
  // The device the game lit gets back the effect it had, whichever device
  // is shown now.
  if (!gameLighting_) return;
  const GameLighting lit = *gameLighting_;
  gameLighting_.reset();
  if (devices::CQuenloUSBDevice* device = FindDevice(lit.device)) {
    devices::ChangeLight(*device, [&](profiles::LightInfoRecord& light) { light.selectItem = lit.effect; });
  }
}

}  // namespace halvorn::app
