// A device that answers every output report with the same bytes as an input
// report: enough to exercise the bus and the transport above it.
#pragma once

#include <atomic>

#include "sim/simulated_hid_bus.h"

namespace halvorn::sim {

class LoopbackDevice : public SimulatedDevice {
 public:
  LoopbackDevice(uint16_t vendorId = 0x1209, uint16_t productId = 0x0001)
      : vendorId_(vendorId), productId_(productId) {}

  uint16_t VendorId() const override { return vendorId_; }
  uint16_t ProductId() const override { return productId_; }
  // Interface 0: the command collection alone.
  std::vector<SimInterface> Interfaces() const override;
  void OnOutputReport(ReportSink& sink, uint8_t interfaceNumber,
                      std::span<const uint8_t> report) override;

  uint64_t ReportsReceived() const { return received_.load(); }

 private:
  uint16_t vendorId_;
  uint16_t productId_;
  std::atomic<uint64_t> received_{0};
};

}  // namespace halvorn::sim
