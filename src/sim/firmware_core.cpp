/*
 * Runs the simulated firmware. HandleCommand copies a report into a zero-padded buffer, checks its
 * checksum and lets TakeFault inject any scheduled failure. Otherwise it passes the report to
 * Execute, which either reads or writes a DeviceMemory vector named in kRegionCommands, or handles
 * transfers, colour streams, macro and recoil images, status bytes and the receiver link. Each
 * successful memory change calls Persist to save the state file. mutex_ guards all state, and
 * Notify takes that lock itself, so the user-action methods release it before they notify.
 */
#include "sim/firmware_core.h"

#include <algorithm>
#include <string>

#include "platform/debug_output.h"
#include "sim/sim_state_file.h"
#include "transport/macro_image.h"

namespace halvorn::sim {
namespace {

constexpr uint8_t kStatusOk = 0;
constexpr size_t kRecoilRecords = 4;  // one per gun
// SwitchDpiStage puts the stage at bit 4 and up and the profile in the low bits; stage 2 of
// profile 1 gives 0x1121.
constexpr uint16_t kStageEvent = 0x1100;

// These commands span several reports at consecutive addresses. TakeFault arms a failChunk fault
// only on the first chunk of one of these, so a single-report command never uses it up.
bool IsChunked(uint8_t code) {
  switch (code) {
    case kCmdReadDeviceInformation:
    case kCmdReadSettingsMemory:
    case kCmdWriteSettingsMemory:
    case kCmdReadKeyTable:
    case kCmdWriteKeyTable:
    case kCmdReadColourPage:
    case kCmdWriteColourPage:
    case kCmdKeyColourStream:
    case kCmdWriteMacroImage:
    case kCmdWriteRecoilImage:
    case kCmdReadKeyByteTable:
    case kCmdWriteFunctionLayerKeyTable:
      return true;
    default:
      return false;
  }
}

// This is the declared length, which may exceed the payload area; callers compare it with
// kCommandPayloadLength.
uint8_t ChunkLength(const CommandReport& report) { return report[kFieldLength]; }

// Clamping keeps an oversized length from reading past the report, though Fits and the stream and
// image paths reject such a report anyway.
std::span<const uint8_t> Payload(const CommandReport& report) {
  return std::span(report).subspan(kCommandPayloadOffset,
                                    std::min<size_t>(ChunkLength(report), kCommandPayloadLength));
}

// The sum is taken in size_t so the 16-bit address cannot wrap. In a 512-byte region, address 500
// with length 20 reaches 520 and fails.
bool Fits(size_t regionSize, const CommandReport& request) {
  return ChunkLength(request) <= kCommandPayloadLength &&
         size_t{ReportAddress(request.data())} + ChunkLength(request) <= regionSize;
}

// On failure the reply payload is left alone; HandleCommand zeroes it afterwards.
uint8_t ReadRegion(std::span<const uint8_t> region, const CommandReport& request,
                   CommandReport& reply) {
  if (!Fits(region.size(), request)) return kStatusFailed;
  std::copy_n(region.begin() + ReportAddress(request.data()), ChunkLength(request),
              reply.begin() + kCommandPayloadOffset);
  return kStatusOk;
}

// The region is never resized, so a write can only overwrite bytes that already exist.
uint8_t WriteRegion(std::vector<uint8_t>& region, const CommandReport& request) {
  if (!Fits(region.size(), request)) return kStatusFailed;
  std::ranges::copy(Payload(request), region.begin() + ReportAddress(request.data()));
  return kStatusOk;
}

// A code the host did not ask for: what a late reply to some other request
// would carry.
uint8_t OtherCode(uint8_t code) {
  // The sum wraps within a byte, and the receiver-link query code is stepped over.
  const uint8_t other = static_cast<uint8_t>(code + 1);
  return other == kCmdQueryReceiverLink ? static_cast<uint8_t>(code + 2) : other;
}

}  // namespace

// Execute scans this table before its switch, so a code listed here never reaches the switch. Each
// entry names the DeviceMemory vector that the command reads or writes directly.
const Firmware::RegionCommand Firmware::kRegionCommands[] = {
    {kCmdReadDeviceInformation, &DeviceMemory::information, false},
    {kCmdWriteDeviceInformation, &DeviceMemory::information, true},
    {kCmdReadSettingsMemory, &DeviceMemory::settings, false},
    {kCmdWriteSettingsMemory, &DeviceMemory::settings, true},
    {kCmdReadKeyTable, &DeviceMemory::keyTable, false},
    {kCmdWriteKeyTable, &DeviceMemory::keyTable, true},
    {kCmdWriteFunctionLayerKeyTable, &DeviceMemory::functionLayerTable, true},
    {kCmdReadKeyByteTable, &DeviceMemory::keyByteTable, false},
    {kCmdReadColourPage, &DeviceMemory::colourPages, false},
    {kCmdWriteColourPage, &DeviceMemory::colourPages, true},
};

// The image assemblers and the colour stream take their sizes from the table before any memory is
// loaded.
Firmware::Firmware(const DeviceTable& table, std::filesystem::path stateFile)
    : table_(table),
      stateFile_(std::move(stateFile)),
      status_(table.status),
      macroImage_(table.MacroMemory()),
      recoilImage_(table.recoilMemory),
      stream_(table.streamLength, table.FrameLength()) {
  // With no path, Persist never saves. With a path, LoadDeviceMemory decides both the starting
  // memory and whether later saves are allowed.
  if (stateFile_.empty()) {
    memory_ = DeviceMemory::Fresh(table);
  } else {
    LoadedMemory loaded = LoadDeviceMemory(stateFile_, table);
    memory_ = std::move(loaded.memory);
    writable_ = loaded.writable;
  }
}

std::vector<CommandReport> Firmware::HandleCommand(Link link, std::span<const uint8_t> request) {
  CommandReport in{};  // a short report reads as zero-padded
  // A longer request is cut to the report size.
  std::copy_n(request.begin(), std::min(request.size(), in.size()), in.begin());
  // A report with another ID gets no reply at all, not even a failure.
  if (in[kFieldReportId] != kCommandReportId) return {};

  CommandReport reply{};
  // The reply starts as a copy of the request's bytes up to the status field.
  std::copy_n(in.begin(), kFieldStatus, reply.begin());
  std::vector<CommandReport> replies;
  std::lock_guard lock(mutex_);
  // An out-of-reach receiver answers before counting, checksum or faults, so it consumes no
  // scheduled fault.
  if (link == Link::Receiver && outOfReach_) {
    reply[kFieldCode] = kReceiverOutOfReach;
    SealCommandReport(reply.data());
    return {reply};
  }

  ++counters_.commands;
  const uint8_t code = in[kFieldCode];
  // The checksum is stored little-endian in two bytes.
  const uint16_t sent = static_cast<uint16_t>(in[kFieldChecksum] | (in[kFieldChecksum + 1] << 8));
  uint8_t status = kStatusOk;
  // Because of the else-if, a corrupt report never reaches TakeFault and advances neither
  // failReport nor failChunk.
  if (sent != CommandChecksum(in.data())) {
    ++counters_.badChecksums;
    status = kStatusFailed;
  } else if (uint8_t fault = TakeFault(in); fault != kStatusOk) {
    status = fault;
  } else {
    status = Execute(link, in, reply);
  }
  // A failed command returns an all-zero payload, so a failed read leaves no partial data.
  if (status != kStatusOk) {
    std::fill(reply.begin() + kCommandPayloadOffset, reply.end(), 0);
  }

  // The stray reply goes out first, with the request's header, another code, status 0 and an empty
  // payload, so the host has to skip it to find its answer.
  if (faults_.strayReplies > 0) {
    --faults_.strayReplies;
    CommandReport stray{};
    std::copy_n(in.begin(), kFieldStatus, stray.begin());
    stray[kFieldCode] = OtherCode(code);
    SealCommandReport(stray.data());
    replies.push_back(stray);
  }
  // The status is set after zeroing and before sealing, so the seal covers it.
  reply[kFieldStatus] = status;
  SealCommandReport(reply.data());
  replies.push_back(reply);
  return replies;
}

// failReport counts down on each report that gets here; set to 3, the third one gets failStatus.
uint8_t Firmware::TakeFault(const CommandReport& request) {
  uint8_t status = kStatusOk;
  if (faults_.failReport > 0 && --faults_.failReport == 0) status = faults_.failStatus;

  // A command's chunks carry one code at consecutive addresses; anything
  // else starts the next command.
  const uint8_t code = request[kFieldCode];
  const uint16_t address = ReportAddress(request.data());
  const bool continues = run_.chunk > 0 && code == run_.code && address == run_.end;
  // end is kept 32-bit so that address 0xFFF0 plus 56 does not wrap and break the next chunk's
  // match.
  run_ = {code, uint32_t{address} + ChunkLength(request), continues ? run_.chunk + 1 : 1};
  // With failChunk 2, a settings write split into three reports fails on its second. If that
  // command ends first, the fault is dropped rather than carried over to the next one.
  if (faults_.failChunk > 0) {
    if (chunkFaultRunning_ && !continues) {
      faults_.failChunk = 0;  // that command ended before its n-th chunk
      chunkFaultRunning_ = false;
    } else if (!chunkFaultRunning_ && !continues && IsChunked(code)) {
      chunkFaultRunning_ = true;
    }
    if (chunkFaultRunning_ && run_.chunk == faults_.failChunk) {
      status = faults_.failStatus;
      faults_.failChunk = 0;
      chunkFaultRunning_ = false;
    }
  }
  return status;
}

uint8_t Firmware::Execute(Link link, const CommandReport& request, CommandReport& reply) {
  const uint8_t code = request[kFieldCode];
  for (const RegionCommand& command : kRegionCommands) {
    if (command.code != code) continue;
    // Picks the member of memory_ that the table entry names.
    std::vector<uint8_t>& region = memory_.*command.region;
    if (!command.write) return ReadRegion(region, request, reply);
    const uint8_t status = WriteRegion(region, request);
    if (status == kStatusOk) Persist();
    return status;
  }

  switch (code) {
    case kCmdBeginTransfer:
    case kCmdEndTransfer: {
      const bool begin = code == kCmdBeginTransfer;
      ++(begin ? counters_.transfersBegun : counters_.transfersEnded);
      // Records only whether begin or end came last; nothing refuses commands outside a transfer.
      counters_.transferOpen = begin;
      // An image that has not arrived in full by now never will.
      macroImage_.Discard();
      recoilImage_.Discard();
      return kStatusOk;
    }
    case kCmdKeyColourStream:
      // A rejected chunk returns early, so hostLighting keeps its previous value.
      if (ChunkLength(request) > kCommandPayloadLength ||
          !stream_.Add(ReportAddress(request.data()), Payload(request))) {
        return kStatusFailed;
      }
      counters_.hostLighting = true;
      return kStatusOk;
    case kCmdWriteMacroImage:
      // Macro images accept any record count (0), while recoil images must parse to exactly
      // kRecoilRecords records.
      return StoreImage(macroImage_, memory_.macroMemory, 0, request, counters_.macroImages);
    case kCmdWriteRecoilImage:
      return StoreImage(recoilImage_, memory_.recoilMemory, kRecoilRecords, request,
                        counters_.recoilImages);
    case kCmdReadStatusBytes: {
      // A copy is used so that byte 3 reflects the link of this request without changing status_.
      auto status = status_;
      status[3] = link == Link::Receiver ? 1 : 0;  // which way the host reached us
      return ReadRegion(status, request, reply);
    }
    case kCmdResumeLighting:
      counters_.hostLighting = false;
      ++counters_.resumes;
      return kStatusOk;
    case kCmdQueryReceiverLink:
      reply[kCommandPayloadOffset] = kReceiverLinkUp;  // out of reach never gets here
      return kStatusOk;
    // Any code neither in kRegionCommands nor handled above fails.
    default:
      return kStatusFailed;
  }
}

// Only when the assembler reports Complete is the whole image parsed. An accepted image replaces
// the region from offset 0 and zero-fills the rest, so a shorter image leaves no tail of the old
// one.
uint8_t Firmware::StoreImage(ImageAssembler& assembler, std::vector<uint8_t>& region,
                             size_t records, const CommandReport& request, uint32_t& accepted) {
  // An over-long chunk throws away everything assembled so far.
  if (ChunkLength(request) > kCommandPayloadLength) {
    assembler.Discard();
    return kStatusFailed;
  }
  switch (assembler.Add(ReportAddress(request.data()), Payload(request))) {
    case ImageAssembler::Step::Pending:
      return kStatusOk;
    case ImageAssembler::Step::Rejected:
      return kStatusFailed;
    case ImageAssembler::Step::Complete:
      break;
  }
  const auto image = assembler.Image();
  const auto parsed = ParseMacroImage(image);
  if (!parsed || (records != 0 && parsed->size() != records)) {
    assembler.Discard();
    return kStatusFailed;
  }
  std::ranges::copy(image, region.begin());
  std::fill(region.begin() + image.size(), region.end(), 0);
  assembler.Discard();
  ++accepted;
  Persist();
  return kStatusOk;
}

// Every caller holds mutex_. Saving is skipped without a path or when LoadDeviceMemory found the
// file not writable. A success clears persistFailed_ so the next failure is logged again.
void Firmware::Persist() {
  if (stateFile_.empty() || !writable_) return;
  std::string error;
  if (SaveDeviceMemory(stateFile_, table_.name, memory_, &error)) {
    persistFailed_ = false;
  } else if (!persistFailed_) {  // once per run of failures, not per report
    persistFailed_ = true;
    DebugPrintf("simulated %s: %s", std::string(table_.name).c_str(), error.c_str());
  }
}

void Firmware::HandleOtherReport(std::span<const uint8_t> report) {
  // Non-command reports matter only to register-driven LEDs; Apply ignores malformed ones.
  if (!table_.ledRegisters) return;
  std::lock_guard lock(mutex_);
  leds_.Apply(report);
}

// Ports are held weakly, so a destroyed front end simply drops out at the next Notify; expired
// entries stay in the list.
void Firmware::AddPort(std::weak_ptr<NotificationPort> port) {
  std::lock_guard lock(mutex_);
  ports_.push_back(std::move(port));
}

// Cable ports go first. Receiver ports are tried only when no cable port accepted the notification
// and the device was in reach when the lock was held. An unplugged cable returns false, so the
// notification falls through.
bool Firmware::Notify(uint16_t code) {
  std::vector<std::shared_ptr<NotificationPort>> ports;
  bool reachable = false;
  {
    std::lock_guard lock(mutex_);
    for (const auto& weak : ports_) {
      if (auto port = weak.lock()) ports.push_back(std::move(port));
    }
    reachable = !outOfReach_;
  }
  // The ports send through the bus, which must not wait on our lock.
  bool sent = false;
  for (const auto& port : ports) {
    if (port->PortLink() == Link::Cable) sent = port->SendNotification(code) || sent;
  }
  if (sent || !reachable) return sent;
  for (const auto& port : ports) {
    if (port->PortLink() == Link::Receiver) sent = port->SendNotification(code) || sent;
  }
  return sent;
}

// settings[0] holds the current profile. Notify runs after the lock is released because it takes
// the same lock. With profileEventCarriesProfile set, profile 2 is or-ed into the event's low
// bits.
bool Firmware::SwitchOnboardProfile(uint8_t profile) {
  if (profile >= table_.onboardProfiles) return false;
  {
    std::lock_guard lock(mutex_);
    memory_.settings[0] = profile;
    Persist();
  }
  if (table_.profileEvent != 0) {
    Notify(table_.profileEventCarriesProfile ? table_.profileEvent | profile : table_.profileEvent);
  }
  return true;
}

// The stage goes into the current profile's block. A stored profile past the last one is clamped
// to the last block. With stride 64 and dpiStageByte 10, profile 1 writes byte 74.
bool Firmware::SwitchDpiStage(uint8_t stage) {
  constexpr uint8_t kStages = 5;
  if (table_.dpiStageByte == 0 || stage >= kStages) return false;
  uint8_t profile = 0;
  {
    std::lock_guard lock(mutex_);
    profile = std::min<uint8_t>(memory_.settings[0], table_.onboardProfiles - 1);
    memory_.settings[size_t{profile} * table_.settingsStride + table_.dpiStageByte] = stage;
    Persist();
  }
  Notify(static_cast<uint16_t>(kStageEvent | stage << 4 | profile));
  return true;
}

// run_ is kept, so a new failChunk counts from the next chunked command, not the one already under
// way.
void Firmware::SetFaults(const FirmwareFaults& faults) {
  std::lock_guard lock(mutex_);
  faults_ = faults;
  chunkFaultRunning_ = false;
}

void Firmware::SetOutOfReach(bool outOfReach) {
  std::lock_guard lock(mutex_);
  outOfReach_ = outOfReach;
}

// An out-of-range index is ignored; byte 3 is replaced per request by the link anyway.
void Firmware::SetStatusByte(size_t index, uint8_t value) {
  std::lock_guard lock(mutex_);
  if (index < status_.size()) status_[index] = value;
}

// Returns a copy, so callers read it without holding the lock.
DeviceMemory Firmware::Memory() const {
  std::lock_guard lock(mutex_);
  return memory_;
}

FirmwareCounters Firmware::Counters() const {
  std::lock_guard lock(mutex_);
  FirmwareCounters counters = counters_;
  // The colour stream keeps its own count of complete frames.
  counters.frames = stream_.Frames();
  return counters;
}

std::vector<uint8_t> Firmware::LastFrame() const {
  std::lock_guard lock(mutex_);
  return stream_.LastFrame();
}

HeadsetLeds Firmware::Leds() const {
  std::lock_guard lock(mutex_);
  return leds_;
}

}  // namespace halvorn::sim
