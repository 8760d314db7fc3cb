// One USB identity of a simulated product on the bus: the product's own
// cable connection, or the 2.4 GHz receiver that reaches it. Both front ends
// of one keyboard or mouse share its Firmware.
#pragma once

#include <memory>
#include <mutex>

#include "sim/firmware_core.h"
#include "sim/simulated_hid_bus.h"

namespace halvorn::sim {

class SimulatedPeripheral : public SimulatedDevice,
                            public NotificationPort,
                            public std::enable_shared_from_this<SimulatedPeripheral> {
 public:
  // Registers the front end with the firmware for notifications. A receiver
  // link needs a table with a receiver product id.
  static std::shared_ptr<SimulatedPeripheral> Create(std::shared_ptr<Firmware> firmware, Link link);

  uint16_t VendorId() const override { return firmware_->Table().vendorId; }
  uint16_t ProductId() const override;
  std::vector<SimInterface> Interfaces() const override { return firmware_->Table().interfaces(); }
  void OnOutputReport(ReportSink& sink, uint8_t interfaceNumber,
                      std::span<const uint8_t> report) override;
  void OnPlugged(std::shared_ptr<ReportSink> sink) override;
  void OnUnplugged() override;

  Link PortLink() const override { return link_; }
  // Report ID 3 and the 16-bit code, little-endian, on the notification collection.
  bool SendNotification(uint16_t code) override;

  Firmware& Device() const { return *firmware_; }

 private:
  SimulatedPeripheral(std::shared_ptr<Firmware> firmware, Link link)
      : firmware_(std::move(firmware)), link_(link) {}

  const std::shared_ptr<Firmware> firmware_;
  const Link link_;
  std::mutex sinkMutex_;
  std::shared_ptr<ReportSink> sink_;  // set while plugged
};

// The firmware behind a plugged simulated peripheral; null for any other
// device or an id that is not plugged.
std::shared_ptr<SimulatedPeripheral> FindPeripheral(const SimulatedHidBus& bus, DeviceId id);

}  // namespace halvorn::sim
