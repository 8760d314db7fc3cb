/*
 * Sends one framed command report to a device and waits for its matching reply. Run copies the
 * request into a zero-padded report, drops leftover input and writes under the I/O lock. It then
 * reads under that lock again until a reply echoes the request, the receiver reports out-of-reach,
 * or the time-out passes. SetTransportMode, SetOpen and SetLightPaused each restart the colour
 * stream memory. CheckReply then maps the reply's status byte to a result.
 */
#include "transport/command_channel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/debug_output.h"
#include "transport/command_report.h"

namespace halvorn {
namespace {

struct ResultName {
  int result;
  const char* name;
};
// Looked up by CommandResultName; a code missing here prints as "unknown result".
constexpr ResultName kResultNames[] = {
    {kResultSuccess, "success"},
    {kResultNoReply, "no reply (channel closed or device silent)"},
    {kResultWriteFailed, "the request could not be written"},
    {kResultOutOfReach, "the receiver cannot reach its device"},
    {kResultStatusFailed, "the device reported failure (status 0xFF)"},
    {kResultStatusRejected, "the device rejected the request (status 0xFE)"},
    {kResultBadBank, "key-table bank other than 0"},
    {kResultTooManyKeys, "the device reports more keys than a key table holds"},
    {kResultAddressPastEnd, "address past the end of the device's memory"},
    {kResultImageTooLarge, "larger than the device's memory for it"},
};

using Clock = std::chrono::steady_clock;

// At most this many leftover reports are dropped before a request: a device
// that never stops sending must not hold the exchange up for ever.
constexpr int kMaxStaleReports = 64;

// Clamped at zero so that a passed deadline asks Read for no wait, instead of wrapping to a huge
// unsigned time-out.
uint32_t RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<uint32_t>(std::max<long long>(left, 0));
}

// A reply answers a request when it echoes its code, chunk length and address;
// anything else is a late or repeated reply to another request.
bool AnswersRequest(const CommandReport& reply, const CommandReport& request) {
  return reply[kFieldCode] == request[kFieldCode] && reply[kFieldLength] == request[kFieldLength] &&
         ReportAddress(reply.data()) == ReportAddress(request.data());
}

void LogSkippedReply(const CommandReport& reply) {
  DebugPrintf("reply skipped: code %02x length %u address %04x", reply[kFieldCode], reply[kFieldLength],
              ReportAddress(reply.data()));
}

// Whatever is still waiting answers an earlier request; taken for the answer
// to the next one, it would shift every later reply by one.
void DropStaleReports(hid::HidDevice& device, bool logged) {
  CommandReport stale;
  uint32_t count = 0;
  int dropped = 0;
  while (dropped < kMaxStaleReports && device.Read(stale.data(), stale.size(), &count, 0)) ++dropped;
  if (logged && dropped > 0) DebugPrintf("%d stale report(s) dropped before the request", dropped);
}

}  // namespace

const char* CommandResultName(int result) {
  for (const ResultName& entry : kResultNames) {
    if (entry.result == result) return entry.name;
  }
  return "unknown result";
}

void LogCommandReport(const uint8_t* report) {
  // Prints 64 bytes as two lines of 32, grouped by four, so the report must hold at least 64
  // bytes.
  for (int line = 0; line < 2; ++line) {
    const uint8_t* b = report + line * 32;
    DebugPrintf(
        "%02x %02x %02x %02x   %02x %02x %02x %02x   %02x %02x %02x %02x   %02x %02x %02x %02x  "
        "%02x %02x %02x %02x  %02x %02x %02x %02x  %02x %02x %02x %02x  %02x %02x %02x %02x",
        b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
        b[14], b[15], b[16], b[17], b[18], b[19], b[20], b[21], b[22], b[23], b[24], b[25], b[26],
        b[27], b[28], b[29], b[30], b[31]);
  }
}

int CheckReply(int result, const uint8_t* reply) {
  if (result != kResultSuccess) return result;
  if (reply[kFieldStatus] == kStatusFailed) return kResultStatusFailed;
  if (reply[kFieldStatus] == kStatusRejected) return kResultStatusRejected;
  return kResultSuccess;
}

CommandChannel::CommandChannel(std::shared_ptr<hid::HidBackend> backend)
    : cable_(backend), receiver_(backend) {}

void CommandChannel::SetTransportMode(int mode) {
  const bool receiver = mode == kTransportReceiver;
  receiverMode_ = receiver;
  chunkSize_ = receiver ? kReceiverChunkSize : kCableChunkSize;
  colourStream_.Restart();
}

void CommandChannel::SetOpen(bool open) {
  open_ = open;
  colourStream_.Restart();
}

void CommandChannel::SetLightPaused(bool paused) {
  lightPaused_ = paused;
  colourStream_.Restart();
}

bool CommandChannel::SetTableLength(uint16_t length) {
  if (length > kMaxTableLength) return false;
  tableLength_ = length;
  return true;
}

int CommandChannel::Exchange(const uint8_t* request, size_t requestLength, uint8_t* reply,
                             size_t replyLength, uint32_t* bytesRead) {
  return Run(request, requestLength, reply, replyLength, bytesRead, true);
}

int CommandChannel::QuietExchange(const uint8_t* request, size_t requestLength, uint8_t* reply,
                                  size_t replyLength, uint32_t* bytesRead) {
  return Run(request, requestLength, reply, replyLength, bytesRead, false);
}

int CommandChannel::Run(const uint8_t* request, size_t requestLength, uint8_t* reply,
                        size_t replyLength, uint32_t* bytesRead, bool logged) {
  if (bytesRead) *bytesRead = 0;
  // busy_ is cleared on every return path below, including the early ones.
  busy_ = true;
  if (!open_) {
    busy_ = false;
    return kResultNoReply;
  }
  CommandReport report{};
  // Longer requests are cut to the report size, and shorter ones are padded with zeros.
  memcpy(report.data(), request, std::min(requestLength, report.size()));
  if (logged) {
    DebugOutput("命令");
    LogCommandReport(report.data());
  }

  // The mode is read once, so a mode change during the exchange cannot split it across the two
  // interfaces.
  const bool receiver = receiverMode_;
  hid::HidDevice& device = receiver ? receiver_ : cable_;
  // Cable exchanges wait 1000 ms whether logged or not; only the receiver uses the shorter quiet
  // time-out.
  const uint32_t timeoutMs =
      receiver ? (logged ? kReceiverTimeoutMs : kQuietReceiverTimeoutMs) : kCableTimeoutMs;

  bool written;
  {
    // The drain and the write share one hold of ioLock_. The lock is released before reading and
    // taken again for the whole read loop.
    std::lock_guard io(ioLock_);
    DropStaleReports(device, logged);
    uint32_t count = 0;
    written = device.Write(report.data(), report.size(), &count, timeoutMs);
  }
  if (!written) {
    busy_ = false;
    return kResultWriteFailed;
  }

  // Replies land in reports of our own, so that nothing a device sends can
  // reach past the caller's buffer; only the answer is handed on.
  CommandReport answer{};
  int result = kResultNoReply;
  uint32_t count = 0;
  {
    std::lock_guard io(ioLock_);
    // One deadline covers all reads, so skipped replies use up the time-out rather than restarting
    // it.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    CommandReport received;
    for (;;) {
      received.fill(0);
      uint32_t got = 0;
      if (!device.Read(received.data(), received.size(), &got, RemainingMs(deadline))) break;
      if (AnswersRequest(received, report)) {
        result = kResultSuccess;
      } else if (receiver && received[kFieldCode] == kReceiverOutOfReach) {
        result = kResultOutOfReach;
      } else {
        if (logged) LogSkippedReply(received);
        // A skipped reply that arrived after the deadline ends the loop; otherwise the next Read
        // waits only for the time that is left.
        if (Clock::now() >= deadline) break;
        continue;
      }
      answer = received;
      count = got;
      break;
    }
  }
  // When nothing answered, answer is still all zeros, so the caller's buffer is zero-filled rather
  // than left as it was.
  if (reply && replyLength > 0) memcpy(reply, answer.data(), std::min(replyLength, answer.size()));
  // Capped at replyLength so the count never exceeds what the caller's buffer holds.
  if (bytesRead) *bytesRead = std::min<uint32_t>(count, static_cast<uint32_t>(replyLength));
  if (logged) {
    DebugOutput("返回");
    LogCommandReport(answer.data());
  }
  busy_ = false;
  return result;
}

}  // namespace halvorn
