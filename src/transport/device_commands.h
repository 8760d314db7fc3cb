// Every command the devices understand, each built on a CommandChannel.
// Results are those of CommandChannel (kResultSuccess, ...). Chunked
// transfers stop at the first chunk that does not succeed.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "transport/command_channel.h"
#include "transport/command_report.h"

namespace halvorn {

// The 34-byte device information block (0x03 / 0x04).
struct DeviceInformation {
  std::array<uint8_t, 32> bytes{};
  uint16_t value = 0;  // bytes 32-33

  uint8_t KeyPositions() const { return bytes[5]; }
  uint8_t MacroMemoryUnits() const { return bytes[6]; }  // of 128 bytes
  uint8_t LinkState() const { return bytes[7]; }
};
inline constexpr uint32_t kDeviceInformationLength = 34;
inline constexpr uint32_t kMacroMemoryUnitBytes = 128;
inline constexpr uint32_t kColourPageSize = 512;
inline constexpr uint32_t kRecoilChunkSize = 56;
// The mouse's memory for recoil patterns.
inline constexpr uint32_t kRecoilMemoryBytes = 4096;

int BeginTransfer(CommandChannel& channel);
int EndTransfer(CommandChannel& channel, int unused = 0);  // waits 10 ms first
// Begins a transfer, runs steps (a command result) when that worked, and
// ends the transfer in any case (a begin that failed may have reached the
// device all the same). The command lock is held throughout, so that
// nothing else lands inside. The result is the first that failed: the
// beginning's, the steps', else the end's.
int RunInTransfer(CommandChannel& channel, const std::function<int()>& steps);
int ReadDeviceInformation(CommandChannel& channel, DeviceInformation& block);
int WriteDeviceInformation(CommandChannel& channel, const DeviceInformation& block);
int ReadSettingsMemory(CommandChannel& channel, uint8_t* out, uint32_t length, uint16_t base);
int WriteSettingsMemory(CommandChannel& channel, const uint8_t* data, uint32_t length,
                        uint16_t base);
// The key tables are the channel's table length long (3 bytes per key
// position); the key byte table a third of it.
int ReadKeyTable(CommandChannel& channel, uint8_t* out);
int WriteKeyTable(CommandChannel& channel, const uint8_t* data, int bank);
int WriteFunctionLayerKeyTable(CommandChannel& channel, const uint8_t* data, int bank);
int ReadKeyByteTable(CommandChannel& channel, uint8_t* out);
int ReadColourPage(CommandChannel& channel, uint8_t* out, uint32_t length, uint32_t page,
                   uint32_t pageSize = kColourPageSize);
int WriteColourPage(CommandChannel& channel, const uint8_t* data, uint32_t length, uint32_t page,
                    uint32_t pageSize = kColourPageSize);
// One lighting frame, 3 bytes per LED position; chunks due while another
// exchange runs are dropped. A frame equal to the last one the device took
// whole, with no restart of the stream since (see ColourStreamMemory), is
// not sent again: success without a report.
int StreamKeyColours(CommandChannel& channel, const uint8_t* data, uint32_t length);
int WriteMacroImage(CommandChannel& channel, const uint8_t* image, uint32_t length);
int WriteRecoilImage(CommandChannel& channel, const uint8_t* image, uint32_t length);
// One report: at most 56 bytes from the given address.
int ReadStatusBytes(CommandChannel& channel, uint8_t* out, uint32_t length, uint16_t address);
int ResumeLighting(CommandChannel& channel);
// True by cable without asking; through the receiver, true only when it
// answers that its device is reachable.
bool QueryReceiverLink(CommandChannel& channel);

}  // namespace halvorn
