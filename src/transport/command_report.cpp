/*
 * Sums bytes 3-63 of a command report into a 16-bit checksum that wraps past 0xFFFF, and seals the
 * report by storing that sum little-endian in bytes 1-2.
 */
#include "transport/command_report.h"

namespace halvorn {

uint16_t CommandChecksum(const uint8_t* report) {
  uint16_t sum = 0;
  for (size_t i = kFieldCode; i < kCommandReportLength; ++i) sum = static_cast<uint16_t>(sum + report[i]);
  return sum;
}

void SealCommandReport(uint8_t* report) {
  const uint16_t sum = CommandChecksum(report);
  report[kFieldChecksum] = static_cast<uint8_t>(sum);
  report[kFieldChecksum + 1] = static_cast<uint8_t>(sum >> 8);
}

}  // namespace halvorn
