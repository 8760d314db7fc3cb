/*
 * Turns each device command into one or more 64-byte reports on a CommandChannel. Request fills
 * the header. Send seals the report, holds the lock the caller chose and exchanges the report,
 * then restarts the colour stream memory after any command that may change the LEDs, and checks
 * the reply. Chunked splits a buffer into reports addressed at base plus offset. The public
 * functions only choose the code, base, chunk size and lock. RunInTransfer holds the command lock
 * across begin, steps and end, and StreamKeyColours skips a frame the stream memory reports as
 * already delivered.
 */
#include "transport/device_commands.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <mutex>
#include <span>
#include <thread>

#include "platform/debug_output.h"

namespace halvorn {
namespace {

// Which of the channel's recursive mutexes Send holds for one exchange; None holds neither.
enum class Lock { Command, Lighting, None };
enum class Direction { Read, Write };

// Built by positional brace initialisers such as {kCmdReadSettingsMemory, base}, so the field
// order (code, base, chunk size, lock, quiet) is part of every call below; inserting a field in
// the middle would shift them all.
struct Transfer {
  uint8_t code;
  // ReadColourPage multiplies in 64 bits, so page 200 of 512 bytes gives 102400, which Chunked
  // refuses with kResultAddressPastEnd instead of truncating it to 16 bits.
  uint64_t baseAddress = 0;  // wide enough that page x page size cannot wrap
  uint32_t chunkSize = 0;  // 0: the channel's
  Lock lock = Lock::Command;
  bool quiet = false;       // the colour stream: no log, dropped while busy
};

// Zeroing all 64 bytes leaves the unused payload and status byte 7 at 0, as a request needs; the
// checksum is left for Send to seal.
CommandReport Request(uint8_t code, uint8_t length, uint16_t address) {
  CommandReport report{};
  report[kFieldReportId] = kCommandReportId;
  report[kFieldCode] = code;
  report[kFieldLength] = length;
  SetReportAddress(report.data(), address);
  return report;
}

// Commands after which the LEDs may no longer show the last streamed frame:
// a transfer, and the writes that set the device's lighting or its link.
constexpr uint8_t kCommandsThatRestartTheStream[] = {
    kCmdBeginTransfer,   kCmdEndTransfer,     kCmdWriteDeviceInformation,
    kCmdWriteSettingsMemory, kCmdWriteColourPage, kCmdResumeLighting,
};

bool RestartsTheStream(uint8_t code) {
  return std::ranges::find(kCommandsThatRestartTheStream, code) != std::end(kCommandsThatRestartTheStream);
}

// One exchange under the given lock, with the reply checked.
int Send(CommandChannel& channel, CommandReport& request, CommandReport& reply, Lock lock,
         bool quiet = false) {
  // Sealing here, after every caller has finished filling the request, keeps the checksum valid;
  // any change to the request after this line would need another seal.
  SealCommandReport(request.data());
  // For Lock::None the unique_lock stays empty and nothing is held; the mutexes are recursive, so
  // a thread already inside RunInTransfer can take the command lock again here.
  std::unique_lock<std::recursive_mutex> held;
  if (lock == Lock::Command) held = std::unique_lock(channel.CommandLock());
  if (lock == Lock::Lighting) held = std::unique_lock(channel.LightingLock());
  uint32_t count = 0;
  int result = quiet ? channel.QuietExchange(request.data(), request.size(), reply.data(),
                                             reply.size(), &count)
                     : channel.Exchange(request.data(), request.size(), reply.data(),
                                        reply.size(), &count);
  // Whether or not it succeeded, the device may have taken it.
  if (RestartsTheStream(request[kFieldCode])) channel.ColourStream().Restart();
  // The exchange result and the reply bytes both go to CheckReply, which decides the command
  // result.
  return CheckReply(result, reply.data());
}

// A command with no payload, length 0 and address 0, sent under the command lock.
int Bare(CommandChannel& channel, uint8_t code) {
  CommandReport request = Request(code, 0, 0);
  CommandReport reply{};
  return Send(channel, request, reply, Lock::Command);
}

// Sends or fetches data in chunks; stops at the first chunk that fails.
// dropped: set when a quiet chunk was left out because the channel was busy.
int Chunked(CommandChannel& channel, const Transfer& transfer, Direction direction, uint8_t* data,
            uint32_t length, bool* dropped = nullptr) {
  // A null buffer with a non-zero length is answered with kResultNoReply before anything is sent;
  // a length of 0 sends no report and succeeds.
  if (length > 0 && !data) return kResultNoReply;
  // Every chunk's address must fit the 16-bit field, or it would land elsewhere.
  if (length > 0 && transfer.baseAddress + length - 1 > 0xFFFF) return kResultAddressPastEnd;
  // A chunk size of 0 in Transfer means the channel's own. With a chunk size of 56 and a length of
  // 130, the chunks are 56, 56 and 18 bytes at offsets 0, 56 and 112.
  const uint32_t chunkSize = transfer.chunkSize ? transfer.chunkSize : channel.ChunkSize();
  for (uint32_t offset = 0; offset < length; offset += chunkSize) {
    const uint32_t chunk = std::min(chunkSize, length - offset);
    CommandReport request = Request(transfer.code, static_cast<uint8_t>(chunk),
                                    static_cast<uint16_t>(transfer.baseAddress + offset));
    if (direction == Direction::Write) {
      memcpy(request.data() + kCommandPayloadOffset, data + offset, chunk);
    }
    // Only quiet chunks are skipped while the channel is busy, and the loop goes on to the later
    // chunks, so a frame can reach the device with gaps; dropped tells the caller so.
    if (transfer.quiet && channel.IsBusy()) {
      DebugOutput("放弃灯光数据");
      if (dropped) *dropped = true;
      continue;
    }
    CommandReport reply{};
    const int result = Send(channel, request, reply, transfer.lock, transfer.quiet);
    // The first failing chunk ends the transfer. Earlier chunks stay written, and a read buffer
    // holds data only up to the failed chunk's offset.
    if (result != kResultSuccess) return result;
    if (direction == Direction::Read) {
      // The reply's payload starts at byte 8, the same place as a request's.
      memcpy(data + offset, reply.data() + kCommandPayloadOffset, chunk);
    }
  }
  return kResultSuccess;
}

int WriteChunks(CommandChannel& channel, const Transfer& transfer, const uint8_t* data,
                uint32_t length) {
  // Chunked only reads from data in the Write direction, so the const_cast never leads to writes
  // into the caller's buffer.
  return Chunked(channel, transfer, Direction::Write, const_cast<uint8_t*>(data), length);
}

int ReadChunks(CommandChannel& channel, const Transfer& transfer, uint8_t* out, uint32_t length) {
  return Chunked(channel, transfer, Direction::Read, out, length);
}

}  // namespace

int BeginTransfer(CommandChannel& channel) { return Bare(channel, kCmdBeginTransfer); }

int EndTransfer(CommandChannel& channel, int) {
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return Bare(channel, kCmdEndTransfer);
}

int ResumeLighting(CommandChannel& channel) { return Bare(channel, kCmdResumeLighting); }

int RunInTransfer(CommandChannel& channel, const std::function<int()>& steps) {
  // BeginTransfer, the steps and EndTransfer each lock again through Send on this same thread,
  // which the recursive mutex allows; another thread's commands wait until the end has been sent.
  std::lock_guard<std::recursive_mutex> held(channel.CommandLock());
  int result = BeginTransfer(channel);
  if (result == kResultSuccess) result = steps();
  const int ended = EndTransfer(channel);
  // Example: a begin that succeeds, steps that fail with result X and an end that succeeds give X;
  // when all three succeed, the end's result is returned.
  return result == kResultSuccess ? ended : result;
}

int ReadDeviceInformation(CommandChannel& channel, DeviceInformation& block) {
  uint8_t bytes[kDeviceInformationLength] = {};
  // The 34 bytes come in chunks of the channel's size from address 0. The block changes only on
  // success, so a failed read leaves the caller's copy untouched.
  const int result = ReadChunks(channel, {kCmdReadDeviceInformation}, bytes, sizeof bytes);
  if (result == kResultSuccess) {
    memcpy(block.bytes.data(), bytes, block.bytes.size());
    // Bytes 32-33 of the block, read little-endian.
    block.value = static_cast<uint16_t>(bytes[32] | (bytes[33] << 8));
  }
  return result;
}

int WriteDeviceInformation(CommandChannel& channel, const DeviceInformation& block) {
  // Sent as one report rather than in chunks: the 34 bytes fit in the 56-byte payload.
  CommandReport request = Request(kCmdWriteDeviceInformation, kDeviceInformationLength, 0);
  memcpy(request.data() + kCommandPayloadOffset, block.bytes.data(), block.bytes.size());
  request[kCommandPayloadOffset + 32] = static_cast<uint8_t>(block.value);
  request[kCommandPayloadOffset + 33] = static_cast<uint8_t>(block.value >> 8);
  CommandReport reply{};
  return Send(channel, request, reply, Lock::Command);
}

int ReadSettingsMemory(CommandChannel& channel, uint8_t* out, uint32_t length, uint16_t base) {
  // base plus length must stay within 0xFFFF, or Chunked refuses the whole read before sending
  // anything.
  return ReadChunks(channel, {kCmdReadSettingsMemory, base}, out, length);
}

int WriteSettingsMemory(CommandChannel& channel, const uint8_t* data, uint32_t length,
                        uint16_t base) {
  return WriteChunks(channel, {kCmdWriteSettingsMemory, base}, data, length);
}

int ReadKeyTable(CommandChannel& channel, uint8_t* out) {
  return ReadChunks(channel, {kCmdReadKeyTable}, out, channel.TableLength());
}

int WriteKeyTable(CommandChannel& channel, const uint8_t* data, int bank) {
  // Only bank 0 is accepted; any other bank gets kResultBadBank without a report being sent.
  if (bank != 0) return kResultBadBank;
  return WriteChunks(channel, {kCmdWriteKeyTable}, data, channel.TableLength());
}

int WriteFunctionLayerKeyTable(CommandChannel& channel, const uint8_t* data, int bank) {
  if (bank != 0) return kResultBadBank;
  return WriteChunks(channel, {kCmdWriteFunctionLayerKeyTable}, data, channel.TableLength());
}

int ReadKeyByteTable(CommandChannel& channel, uint8_t* out) {
  // Integer division of the table length: a table length of 378 reads 126 bytes.
  return ReadChunks(channel, {kCmdReadKeyByteTable}, out, channel.TableLength() / 3);
}

int ReadColourPage(CommandChannel& channel, uint8_t* out, uint32_t length, uint32_t page,
                   uint32_t pageSize) {
  // Page 3 with the default 512-byte page starts at address 1536.
  return ReadChunks(channel, {kCmdReadColourPage, uint64_t{page} * pageSize}, out, length);
}

int WriteColourPage(CommandChannel& channel, const uint8_t* data, uint32_t length, uint32_t page,
                    uint32_t pageSize) {
  // Colour page writes hold the lighting lock, while reads hold the default command lock. The
  // write restarts the colour stream through Send.
  return WriteChunks(channel, {kCmdWriteColourPage, uint64_t{page} * pageSize, 0, Lock::Lighting}, data,
                     length);
}

int StreamKeyColours(CommandChannel& channel, const uint8_t* data, uint32_t length) {
  if (length > 0 && !data) return kResultNoReply;
  // The lighting lock is held across the Delivered check, the chunks and the Keep or Restart, so
  // no other lighting command falls between the comparison and the record; Send's own lighting
  // lock nests inside it.
  std::lock_guard lock(channel.LightingLock());
  ColourStreamMemory& memory = channel.ColourStream();
  const std::span<const uint8_t> frame(data, length);
  if (memory.Delivered(frame)) return kResultSuccess;  // the LEDs show it already
  // The generation is read before the first chunk goes out and is handed to Keep with the frame.
  const uint64_t generation = memory.Generation();
  bool dropped = false;
  // The chunks use the channel's chunk size, the lighting lock and quiet exchanges, and may be
  // dropped while the channel is busy.
  const int result = Chunked(channel, {kCmdKeyColourStream, 0, 0, Lock::Lighting, true}, Direction::Write,
                             const_cast<uint8_t*>(data), length, &dropped);
  // A frame the device did not take whole is no frame it shows: the next
  // one goes out whole, even when it is the same.
  if (result == kResultSuccess && !dropped) {
    memory.Keep(frame, generation);
  } else {
    // A failed frame, or one with chunks left out, clears the memory, so the next call sends its
    // frame whole even if it is the same.
    memory.Restart();
  }
  return result;
}

int WriteMacroImage(CommandChannel& channel, const uint8_t* image, uint32_t length) {
  return WriteChunks(channel, {kCmdWriteMacroImage}, image, length);
}

int WriteRecoilImage(CommandChannel& channel, const uint8_t* image, uint32_t length) {
  // The recoil image goes out in fixed 56-byte chunks, one full payload each, with no channel lock
  // held.
  return WriteChunks(channel, {kCmdWriteRecoilImage, 0, kRecoilChunkSize, Lock::None}, image,
                     length);
}

int ReadStatusBytes(CommandChannel& channel, uint8_t* out, uint32_t length, uint16_t address) {
  // The read is capped at one payload: asking for 100 bytes reads 56. out may be null, in which
  // case the exchange still runs but nothing is copied.
  const uint32_t count = std::min<uint32_t>(length, kCommandPayloadLength);
  CommandReport request = Request(kCmdReadStatusBytes, static_cast<uint8_t>(count), address);
  CommandReport reply{};
  const int result = Send(channel, request, reply, Lock::Command);
  if (result == kResultSuccess && out) memcpy(out, reply.data() + kCommandPayloadOffset, count);
  return result;
}

bool QueryReceiverLink(CommandChannel& channel) {
  // Through a cable no report is sent and the link counts as up.
  if (!channel.ReceiverMode()) return true;
  CommandReport request = Request(kCmdQueryReceiverLink, 0, 0);
  CommandReport reply{};
  // Both the exchange must succeed and the first payload byte must be 0xFF; any other byte, such
  // as 0xAA, reports the device as out of reach.
  return Send(channel, request, reply, Lock::Command) == kResultSuccess &&
         reply[kCommandPayloadOffset] == kReceiverLinkUp;
}

}  // namespace halvorn
