/*
 * Finds a product's model index by scanning the model table for the first row that matches vendor,
 * product, type and sub-type together.
 */
#include "app/device_models.h"

namespace halvorn::app {

std::optional<int> FindDeviceModel(uint16_t vendorId, uint16_t productId, uint16_t type, uint16_t subType) {
  for (size_t row = 0; row < kDeviceModelTable.size(); ++row) {
    const DeviceModel& model = kDeviceModelTable[row];
    if (model.vendorId == vendorId && model.productId == productId && model.type == type &&
        model.subType == subType) {
      return static_cast<int>(row);
    }
  }
  return std::nullopt;
}

}  // namespace halvorn::app
