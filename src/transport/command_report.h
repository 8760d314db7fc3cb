// The 64-byte command report that requests and replies share.
//
//   0     report ID (always 4)
//   1-2   checksum: sum of bytes 3-63, little-endian
//   3     command code (0xAA from a receiver whose device is out of reach)
//   4     payload length of this report
//   5-6   offset or address, little-endian
//   7     0 in a request; status in a reply (0xFF and 0xFE are errors)
//   8-63  payload
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace halvorn {

inline constexpr size_t kCommandReportLength = 64;
inline constexpr size_t kCommandPayloadOffset = 8;
inline constexpr size_t kCommandPayloadLength = kCommandReportLength - kCommandPayloadOffset;  // 56
inline constexpr uint8_t kCommandReportId = 4;

enum CommandReportField : size_t {
  kFieldReportId = 0,
  kFieldChecksum = 1,
  kFieldCode = 3,
  kFieldLength = 4,
  kFieldAddress = 5,
  kFieldStatus = 7,
};

enum CommandCode : uint8_t {
  kCmdBeginTransfer = 0x01,
  kCmdEndTransfer = 0x02,
  kCmdReadDeviceInformation = 0x03,
  kCmdWriteDeviceInformation = 0x04,
  kCmdReadSettingsMemory = 0x05,
  kCmdWriteSettingsMemory = 0x06,
  kCmdReadKeyTable = 0x07,
  kCmdWriteKeyTable = 0x09,
  kCmdReadColourPage = 0x0A,
  kCmdWriteColourPage = 0x0B,
  kCmdKeyColourStream = 0x12,
  kCmdWriteMacroImage = 0x15,
  kCmdWriteRecoilImage = 0x17,
  kCmdReadStatusBytes = 0x1A,
  kCmdReadKeyByteTable = 0x1B,
  kCmdResumeLighting = 0x1C,
  kCmdWriteFunctionLayerKeyTable = 0x27,
  kCmdQueryReceiverLink = 0xAA,
};

// Reply status bytes that mean failure.
inline constexpr uint8_t kStatusFailed = 0xFF;
inline constexpr uint8_t kStatusRejected = 0xFE;
// The code a receiver answers with when its device is out of reach, and the
// first payload byte of a receiver's link reply when it is reachable.
inline constexpr uint8_t kReceiverOutOfReach = 0xAA;
inline constexpr uint8_t kReceiverLinkUp = 0xFF;

using CommandReport = std::array<uint8_t, kCommandReportLength>;

// Sum of the unsigned bytes 3-63.
uint16_t CommandChecksum(const uint8_t* report);
// Puts the checksum into bytes 1-2; call when every other byte is final.
void SealCommandReport(uint8_t* report);

inline uint16_t ReportAddress(const uint8_t* report) {
  return static_cast<uint16_t>(report[kFieldAddress] | (report[kFieldAddress + 1] << 8));
}
inline void SetReportAddress(uint8_t* report, uint16_t address) {
  report[kFieldAddress] = static_cast<uint8_t>(address);
  report[kFieldAddress + 1] = static_cast<uint8_t>(address >> 8);
}

}  // namespace halvorn
