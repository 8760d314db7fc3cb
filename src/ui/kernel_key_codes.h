// Kernel key codes (linux/input-event-codes.h: KEY_A, KEY_LEFTCTRL, ...) as
// virtual-key codes, for every reader that learns a key by its kernel code:
// the Qt key events of X11 and Wayland and the keyboard's own input device.
#pragma once

#include <cstdint>

namespace dui {

// The virtual-key code of a kernel key code; 0 for a key without one.
uint32_t VirtualKeyOfKernelCode(uint16_t code);

}  // namespace dui
