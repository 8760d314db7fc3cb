// Report descriptors of the simulated interfaces, byte for byte as a device
// would send them.
#pragma once

#include <cstdint>
#include <vector>

namespace halvorn::sim {

// The command collection: vendor page 0xFF1C, usage 0x92, report ID 4, 64-byte
// input and output reports (ID byte included).
std::vector<uint8_t> CommandCollection();
// The notification collection: consumer page, usage 1, report ID 3, one
// 16-bit usage per report.
std::vector<uint8_t> NotificationCollection();
// Boot-style keyboard (report ID 1) and system control (report ID 2).
std::vector<uint8_t> KeyboardCollection();
std::vector<uint8_t> SystemControlCollection();
// A plain mouse without report IDs: 3 buttons and X, Y, wheel as a range.
std::vector<uint8_t> MouseCollection();

// A peripheral's second interface: keyboard, system control, notification
// and command collections, in that order (collections 1-4).
std::vector<uint8_t> PeripheralInterface();
// The headset: one consumer collection with report ID 4 command reports.
std::vector<uint8_t> HeadsetInterface();

}  // namespace halvorn::sim
