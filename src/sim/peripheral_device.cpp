/*
 * Front end joining the bus to a shared Firmware. Command reports on the command interface go to
 * HandleCommand and their replies go back through the sink passed with the report. Other reports
 * there go to HandleOtherReport. Notifications use the sink stored while plugged.
 */
#include "sim/peripheral_device.h"

#include <array>

namespace halvorn::sim {

std::shared_ptr<SimulatedPeripheral> SimulatedPeripheral::Create(std::shared_ptr<Firmware> firmware,
                                                                 Link link) {
  // The constructor is private, so Create always yields a shared_ptr that the firmware can keep as
  // a weak notification port.
  std::shared_ptr<SimulatedPeripheral> peripheral(new SimulatedPeripheral(std::move(firmware), link));
  peripheral->firmware_->AddPort(peripheral);
  return peripheral;
}

uint16_t SimulatedPeripheral::ProductId() const {
  const DeviceTable& table = firmware_->Table();
  return link_ == Link::Receiver ? table.receiverProductId : table.cableProductId;
}

void SimulatedPeripheral::OnOutputReport(ReportSink& sink, uint8_t interfaceNumber,
                                         std::span<const uint8_t> report) {
  // Reports on other interfaces, and empty reports, are dropped without a reply.
  if (interfaceNumber != firmware_->Table().commandInterface || report.empty()) return;
  if (report[0] != kCommandReportId) {
    firmware_->HandleOtherReport(report);
    return;
  }
  for (const CommandReport& reply : firmware_->HandleCommand(link_, report)) {
    sink.Send(interfaceNumber, reply);
  }
}

void SimulatedPeripheral::OnPlugged(std::shared_ptr<ReportSink> sink) {
  std::lock_guard lock(sinkMutex_);
  sink_ = std::move(sink);
}

void SimulatedPeripheral::OnUnplugged() {
  std::lock_guard lock(sinkMutex_);
  sink_.reset();
}

bool SimulatedPeripheral::SendNotification(uint16_t code) {
  constexpr uint8_t kNotificationReportId = 3;
  std::shared_ptr<ReportSink> sink;
  {
    std::lock_guard lock(sinkMutex_);
    // The sink is copied under the lock and used outside it, so an unplug during sending cannot
    // release it mid-call.
    sink = sink_;
  }
  // A product without notifications reports false, just as an unplugged one does.
  if (!sink || !firmware_->Table().notifies) return false;
  const std::array<uint8_t, 3> report = {kNotificationReportId, static_cast<uint8_t>(code),
                                         static_cast<uint8_t>(code >> 8)};
  sink->Send(firmware_->Table().commandInterface, report);
  return true;
}

std::shared_ptr<SimulatedPeripheral> FindPeripheral(const SimulatedHidBus& bus, DeviceId id) {
  // The cast yields null for any device that is not a SimulatedPeripheral.
  return std::dynamic_pointer_cast<SimulatedPeripheral>(bus.Device(id));
}

}  // namespace halvorn::sim
