/*
 * Echo device with a single interface carrying the command collection.
 */
#include "sim/loopback_device.h"

#include "sim/report_descriptors.h"

namespace halvorn::sim {

std::vector<SimInterface> LoopbackDevice::Interfaces() const {
  return {SimInterface{0, CommandCollection()}};
}

void LoopbackDevice::OnOutputReport(ReportSink& sink, uint8_t interfaceNumber,
                                    std::span<const uint8_t> report) {
  // Counts the report, then echoes it on the interface it arrived on.
  ++received_;
  sink.Send(interfaceNumber, report);
}

}  // namespace halvorn::sim
