// The firmware of one physical simulated device: answers the 64-byte command
// reports from its memory, sends notifications, and can be told to misbehave.
// A keyboard or mouse reached both by cable and through its receiver is one
// Firmware behind two front ends (sim/peripheral_device.h).
//
// Protocol choices:
// - Every command is taken inside or outside a begin/end transfer (0x01/0x02):
//   the host writes its information block, colour pages and colour frames
//   without one. Begin and end only throw away a macro or recoil image that
//   has not arrived in full.
// - A macro (0x15) or recoil (0x17) image is checked the moment the length in
//   its header has arrived, so the rejection (status 0xFF) answers the
//   command's own last chunk; a rejected image leaves the stored one as it
//   was. Its chunks must follow each other without a gap from offset 0.
// - Reads and writes address their region directly (colour pages: page × 512
//   + offset); anything past its end, or a chunk longer than 56 bytes, gets
//   status 0xFF and changes nothing. So does a command the product lacks
//   (e.g. key tables on the mouse pad) and an unknown code.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "sim/device_memory.h"
#include "sim/device_tables.h"
#include "sim/headset_leds.h"
#include "sim/staged_transfers.h"
#include "transport/command_report.h"

namespace halvorn::sim {

enum class Link : uint8_t { Cable, Receiver };

struct FirmwareFaults {
  uint8_t failStatus = kStatusFailed;  // or kStatusRejected
  int failChunk = 0;     // the n-th chunk (from 1) of the next chunked command gets failStatus
  int failReport = 0;    // the n-th command report from now gets failStatus
  int strayReplies = 0;  // the next n commands are first answered with another command's code
};

struct FirmwareCounters {
  uint32_t commands = 0;  // reports that reached the firmware
  uint32_t badChecksums = 0;
  uint32_t transfersBegun = 0;
  uint32_t transfersEnded = 0;
  uint32_t macroImages = 0;   // accepted
  uint32_t recoilImages = 0;  // accepted
  uint32_t resumes = 0;
  bool transferOpen = false;
  bool hostLighting = false;  // colour frames drive the LEDs until resume lighting
  uint32_t frames = 0;        // complete colour frames
};

// A front end through which the firmware can reach the host.
class NotificationPort {
 public:
  virtual ~NotificationPort() = default;
  virtual Link PortLink() const = 0;
  // False when the front end is not plugged or has no notification collection.
  virtual bool SendNotification(uint16_t code) = 0;
};

class Firmware {
 public:
  // stateFile empty: the memory lives only as long as this object.
  explicit Firmware(const DeviceTable& table, std::filesystem::path stateFile = {});
  Firmware(const Firmware&) = delete;
  Firmware& operator=(const Firmware&) = delete;

  const DeviceTable& Table() const { return table_; }

  // One output report of the command collection; the reports that answer it,
  // in order (none for a report that is not a command).
  std::vector<CommandReport> HandleCommand(Link link, std::span<const uint8_t> request);
  // Any other output report (the headset's LED registers).
  void HandleOtherReport(std::span<const uint8_t> report);

  // Notifications go through the cable when it is plugged, else through
  // each receiver whose device is in reach. False when none took it.
  void AddPort(std::weak_ptr<NotificationPort> port);
  bool Notify(uint16_t code);
  // What the user does on the device itself: change the on-board profile, or
  // (mouse) the active DPI stage of the current profile. Both change the
  // memory and tell the host. False for a number the device does not have.
  bool SwitchOnboardProfile(uint8_t profile);
  bool SwitchDpiStage(uint8_t stage);

  void SetFaults(const FirmwareFaults& faults);
  // A receiver answers code 0xAA to everything while its device is out of reach.
  void SetOutOfReach(bool outOfReach);
  void SetStatusByte(size_t index, uint8_t value);

  DeviceMemory Memory() const;
  FirmwareCounters Counters() const;
  std::vector<uint8_t> LastFrame() const;
  HeadsetLeds Leds() const;

 private:
  using Region = std::vector<uint8_t> DeviceMemory::*;
  struct RegionCommand {
    uint8_t code;
    Region region;
    bool write;
  };
  static const RegionCommand kRegionCommands[];

  uint8_t TakeFault(const CommandReport& request);
  uint8_t Execute(Link link, const CommandReport& request, CommandReport& reply);
  uint8_t StoreImage(ImageAssembler& assembler, std::vector<uint8_t>& region, size_t records,
                     const CommandReport& request, uint32_t& accepted);
  void Persist();

  const DeviceTable& table_;
  const std::filesystem::path stateFile_;

  mutable std::mutex mutex_;
  DeviceMemory memory_;
  bool writable_ = true;
  std::array<uint8_t, kStatusLength> status_;
  ImageAssembler macroImage_;
  ImageAssembler recoilImage_;
  ColourStream stream_;
  HeadsetLeds leds_;
  FirmwareCounters counters_;
  FirmwareFaults faults_;
  bool chunkFaultRunning_ = false;
  struct Run {
    uint8_t code = 0;
    uint32_t end = 0;
    int chunk = 0;
  } run_;
  bool outOfReach_ = false;
  bool persistFailed_ = false;
  std::vector<std::weak_ptr<NotificationPort>> ports_;
};

}  // namespace halvorn::sim
