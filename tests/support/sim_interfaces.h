// Finds a simulated device's interface the way the registry does: through
// the supported-interface table, by its role and device type.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/simulated_hid_bus.h"
#include "transport/hid_device.h"
#include "transport/supported_interfaces.h"

namespace halvorn::test {

inline std::string SimInterfacePath(const std::shared_ptr<sim::SimulatedHidBus>& bus, uint8_t role,
                                    uint8_t deviceType) {
  hid::HidDevice lister(bus);
  EXPECT_TRUE(lister.Enumerate());
  for (const auto& info : lister.EnumeratedInterfaces()) {
    auto row = FindSupportedInterface(info.vendorId, info.productId, info.interfaceNumber, info.collectionNumber,
                                      info.usagePage, info.usage);
    if (row && kSupportedInterfaceTable[*row].role == role && kSupportedInterfaceTable[*row].deviceType == deviceType) {
      return info.path;
    }
  }
  ADD_FAILURE() << "no interface of role " << int(role) << " for device type " << int(deviceType);
  return "";
}

}  // namespace halvorn::test
