/*
 * Tests how CommandChannel exchanges 64-byte command reports with a scripted device. The tests
 * cover padding and cutting of requests, the checksum SealCommandReport writes, replies skipped
 * because they do not echo the request, leftovers dropped before each new request, the
 * out-of-reach reply in receiver mode, and the debug log lines. Each ScriptedChannel provides a
 * channel, a device, a bus and an id. A device script returns, for each request, the list of
 * reports the device sends back, and the bus can be set to fail writes.
 */
#include "transport/command_channel.h"

#include <gtest/gtest.h>

#include "platform/debug_output.h"
#include "transport/device_commands.h"
#include "support/scripted_device.h"

namespace halvorn {
namespace {

using test::ScriptedChannel;
using test::ScriptedDevice;

// Only the report id, code and status are set; every other byte is zero and the report is not
// sealed.
CommandReport Reply(uint8_t code, uint8_t status = 0) {
  CommandReport reply{};
  reply[kFieldReportId] = kCommandReportId;
  reply[kFieldCode] = code;
  reply[kFieldStatus] = status;
  return reply;
}

// The request size is passed as given, so tests can send fewer or more than 64 bytes. The count is
// discarded.
int Exchange(CommandChannel& channel, const std::vector<uint8_t>& request, CommandReport& reply) {
  uint32_t count = 0;
  return channel.Exchange(request.data(), request.size(), reply.data(), reply.size(), &count);
}

TEST(CommandReport, ChecksumCoversBytesThreeToSixtyThree) {
  CommandReport report{};
  report[kFieldReportId] = 4;
  report[kFieldCode] = kCmdBeginTransfer;
  SealCommandReport(report.data());
  // Bytes 0 to 2 are excluded from the sum, so with byte 3 the only nonzero byte counted, the
  // checksum is that code, stored low byte first in bytes 1 and 2.
  EXPECT_EQ(report[1], 0x01);
  EXPECT_EQ(report[2], 0x00);
  report.fill(0xFF);
  SealCommandReport(report.data());
  // 61 bytes of 0xFF sum to 15555 (0x3CC3), which fits in the two checksum bytes.
  EXPECT_EQ(report[1] | (report[2] << 8), 61 * 0xFF);  // bytes 0-2 do not count
}

TEST(CommandChannel, ShortRequestIsPaddedAndLongOneCut) {
  ScriptedChannel s;
  CommandReport reply{};
  std::vector<uint8_t> request(10, 0x11);
  request[0] = kCommandReportId;
  request[3] = kCmdReadStatusBytes;
  EXPECT_EQ(Exchange(s.channel, request, reply), kResultSuccess);
  std::vector<uint8_t> longRequest(80, 0x22);
  longRequest[0] = kCommandReportId;
  longRequest[3] = kCmdReadStatusBytes;
  EXPECT_EQ(Exchange(s.channel, longRequest, reply), kResultSuccess);
  const auto requests = s.device->Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The first 10 bytes arrive exactly as given, bytes 1 and 2 included, and the remaining bytes
  // are zero.
  for (size_t i = 0; i < 64; ++i) {
    const uint8_t expected = i == 0 ? kCommandReportId : i == 3 ? kCmdReadStatusBytes : 0x11;
    EXPECT_EQ(requests[0][i], i < 10 ? expected : 0) << i;
  }
  // An 80-byte request keeps its first 64 bytes, so byte 63 still carries the fill.
  EXPECT_EQ(requests[1][63], 0x22);
  EXPECT_FALSE(s.channel.IsBusy());
}

TEST(CommandChannel, OutOfReachReplyEndsAReceiverExchangeButIsSkippedByCable) {
  for (int mode : {kTransportReceiver, kTransportCable}) {
    SCOPED_TRACE(mode);
    ScriptedChannel s(mode);
    s.device->SetScript([](const CommandReport& request) {
      // The device first sends an out-of-reach reply, then the real answer.
      return std::vector<CommandReport>{Reply(kReceiverOutOfReach), ScriptedDevice::Answer(request)};
    });
    CommandReport reply{};
    std::vector<uint8_t> request = {4, 0, 0, kCmdReadSettingsMemory};
    if (mode == kTransportReceiver) {
      EXPECT_EQ(Exchange(s.channel, request, reply), kResultOutOfReach);
      // No second read: the real reply is still waiting.
      uint8_t left[64];
      uint32_t count = 0;
      // Read still returns a report afterwards, which shows that the receiver exchange stopped at
      // the out-of-reach reply.
      EXPECT_TRUE(s.channel.ReceiverInterface().Read(left, 64, &count, 0));
    } else {
      EXPECT_EQ(Exchange(s.channel, request, reply), kResultSuccess);
      EXPECT_EQ(reply[kFieldCode], kCmdReadSettingsMemory);
    }
  }
}

// A reply to another request: its code, length or address differs.
CommandReport Stray(const CommandReport& request, size_t field, uint8_t value) {
  CommandReport stray = ScriptedDevice::Answer(request);
  stray[field] = value;
  // The payload is filled with 0xEE and the report is resealed, so its checksum is valid and only
  // the changed echo field sets it apart from the answer.
  for (size_t i = kCommandPayloadOffset; i < stray.size(); ++i) stray[i] = 0xEE;
  SealCommandReport(stray.data());
  return stray;
}

TEST(CommandChannel, RepliesThatDoNotEchoTheRequestAreSkippedUntilTheAnswer) {
  ScriptedChannel s;
  s.device->SetScript([](const CommandReport& request) {
    // Each of the four strays changes one echoed field: the code, the length, or the low or high
    // address byte.
    return std::vector<CommandReport>{Stray(request, kFieldCode, 0x33), Stray(request, kFieldLength, 9),
                                      Stray(request, kFieldAddress, 0x41), Stray(request, kFieldAddress + 1, 1),
                                      ScriptedDevice::Answer(request)};
  });
  CommandReport reply{};
  DebugCapture capture;
  // The request asks for 8 bytes at address 0x0040, with the address in bytes 5 and 6, low byte
  // first.
  EXPECT_EQ(Exchange(s.channel, {4, 0, 0, kCmdReadSettingsMemory, 8, 0x40, 0}, reply), kResultSuccess);
  EXPECT_EQ(reply[kFieldCode], kCmdReadSettingsMemory);
  EXPECT_EQ(reply[kCommandPayloadOffset], 0x40);  // the answer's payload, not a stray's
  // The log shows the answer; each skipped reply has a line of its own.
  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[3], "reply skipped: code 33 length 8 address 0040");
  EXPECT_EQ(lines[7], "返回");
  // Starting at byte 3 of the answer, the line shows its code, then the echoed length 8 and
  // address 0x0040.
  EXPECT_EQ(lines[8].substr(9, 16), "05   08 40 00 00");
}

TEST(CommandChannel, OnlyRepliesToOtherRequestsMeanNoReply) {
  const auto strays = [](const CommandReport& request) {
    return std::vector<CommandReport>{Stray(request, kFieldCode, 0x33), Stray(request, kFieldCode, 0x34)};
  };
  const std::vector<uint8_t> request = {4, 0, 0, kCmdReadSettingsMemory, 8};
  ScriptedChannel s;
  s.device->SetScript(strays);
  CommandReport reply{};
  // When only strays arrive, the result is no-reply and the caller's buffer stays all zero.
  EXPECT_EQ(Exchange(s.channel, request, reply), kResultNoReply);
  EXPECT_EQ(reply, CommandReport{});  // nothing of a stray reaches the caller
  // A chunked read fails instead of handing on zeros as the device's memory.
  uint8_t memory[8];
  EXPECT_EQ(ReadSettingsMemory(s.channel, memory, sizeof memory, 0), kResultNoReply);

  ScriptedChannel receiver(kTransportReceiver);
  receiver.device->SetScript(strays);
  // count starts at 99 to show that QuietExchange sets it to 0 when no reply arrives.
  uint32_t count = 99;
  EXPECT_EQ(receiver.channel.QuietExchange(request.data(), request.size(), reply.data(), reply.size(), &count),
            kResultNoReply);
  EXPECT_EQ(count, 0u);
}

TEST(CommandChannel, LeftoverRepliesAreDroppedBeforeEachRequest) {
  // Every answer comes twice, and the device's data changes with each request.
  ScriptedChannel s;
  int requests = 0;
  s.device->SetScript([&requests](const CommandReport& request) {
    CommandReport answer = ScriptedDevice::Answer(request);
    // The first payload byte counts requests: 1 for the first, 2 for the second, and so on.
    answer[kCommandPayloadOffset] = static_cast<uint8_t>(++requests);
    SealCommandReport(answer.data());
    // Each answer is sent twice, so a copy is still queued after an exchange has read the first
    // one.
    return std::vector<CommandReport>{answer, answer};
  });
  uint8_t status[6];
  ASSERT_EQ(ReadStatusBytes(s.channel, status, sizeof status, 0), kResultSuccess);
  EXPECT_EQ(status[0], 1);
  DebugCapture capture;
  ASSERT_EQ(ReadStatusBytes(s.channel, status, sizeof status, 0), kResultSuccess);
  // The leftover copy of answer 1 was dropped before the second request went out, and the log
  // counts it.
  EXPECT_EQ(status[0], 2);  // not the first request's second copy
  EXPECT_TRUE(capture.Contains("1 stale report(s) dropped before the request"));

  // A chunked read lines each chunk up with its own answer.
  std::vector<uint8_t> memory(200);
  ASSERT_EQ(ReadSettingsMemory(s.channel, memory.data(), memory.size(), 0), kResultSuccess);
  for (size_t chunk = 0; chunk < 4; ++chunk) {
    SCOPED_TRACE(chunk);
    // 200 bytes are read in four chunks starting at 0, 56, 112 and 168. The two status reads used
    // counts 1 and 2, so the chunks carry 3 to 6 in their first byte.
    EXPECT_EQ(memory[chunk * 56], 3 + chunk);
    EXPECT_EQ(memory[chunk * 56 + 1], static_cast<uint8_t>(chunk * 56 + 1));
  }
}

TEST(CommandChannel, ClosedChannelWritesNothing) {
  ScriptedChannel s;
  // A closed channel writes nothing, logs nothing and is not left busy.
  s.channel.SetOpen(false);
  CommandReport reply{};
  DebugCapture capture;
  EXPECT_EQ(Exchange(s.channel, {4, 0, 0, kCmdBeginTransfer}, reply), kResultNoReply);
  EXPECT_TRUE(s.device->Requests().empty());
  EXPECT_TRUE(capture.Lines().empty());
  EXPECT_FALSE(s.channel.IsBusy());
}

TEST(CommandChannel, SilentDeviceAndFailedWrite) {
  ScriptedChannel s;
  // An empty script means the device never replies.
  s.device->SetScript([](const CommandReport&) { return std::vector<CommandReport>{}; });
  CommandReport reply{};
  EXPECT_EQ(Exchange(s.channel, {4, 0, 0, kCmdBeginTransfer}, reply), kResultNoReply);
  // failWrites = 1 makes the next write fail, which the exchange reports as write-failed instead
  // of no-reply.
  s.bus->SetFaults(s.id, {.failWrites = 1});
  EXPECT_EQ(Exchange(s.channel, {4, 0, 0, kCmdBeginTransfer}, reply), kResultWriteFailed);
}

TEST(CommandChannel, LogShowsRequestAndReplyAsTwoLinesEach) {
  ScriptedChannel s;
  CommandReport reply{};
  DebugCapture capture;
  std::vector<uint8_t> request(64, 0);
  for (size_t i = 0; i < 64; ++i) request[i] = static_cast<uint8_t>(i);
  request[0] = kCommandReportId;
  request[3] = kCmdBeginTransfer;
  ASSERT_EQ(Exchange(s.channel, request, reply), kResultSuccess);
  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "命令");
  // In each hex line, the first 16 bytes are split into groups of four by three spaces and the
  // next 16 by two. Bytes 1 and 2 show the request's own values.
  EXPECT_EQ(lines[1],
            "04 01 02 01   04 05 06 07   08 09 0a 0b   0c 0d 0e 0f  10 11 12 13  14 15 16 17  18 19 "
            "1a 1b  1c 1d 1e 1f");
  EXPECT_EQ(lines[2].substr(0, 11), "20 21 22 23");
  EXPECT_EQ(lines[3], "返回");

  capture.Clear();
  s.bus->SetFaults(s.id, {.failWrites = 1});
  EXPECT_EQ(Exchange(s.channel, request, reply), kResultWriteFailed);
  // A failed write logs only the request's three lines, with no reply header.
  EXPECT_EQ(capture.Lines().size(), 3u);

  capture.Clear();
  uint32_t count = 0;
  // QuietExchange completes the same exchange without writing any log line.
  EXPECT_EQ(s.channel.QuietExchange(request.data(), request.size(), reply.data(), 64, &count),
            kResultSuccess);
  EXPECT_TRUE(capture.Lines().empty());
}

TEST(CommandChannel, ModesAndTableLength) {
  CommandChannel channel;
  EXPECT_FALSE(channel.ReceiverMode());
  EXPECT_EQ(channel.ChunkSize(), kReceiverChunkSize);
  EXPECT_EQ(channel.TableLength(), 512);
  channel.SetTransportMode(kTransportCable);
  EXPECT_EQ(channel.ChunkSize(), kCableChunkSize);
  channel.SetTransportMode(kTransportReceiver);
  EXPECT_TRUE(channel.ReceiverMode());
  EXPECT_EQ(channel.ChunkSize(), kReceiverChunkSize);
  // The table length accepts 120 but refuses 513, and a refused value leaves the earlier length in
  // place.
  EXPECT_TRUE(channel.SetTableLength(120));
  EXPECT_FALSE(channel.SetTableLength(513));
  EXPECT_EQ(channel.TableLength(), 120);
}

}  // namespace
}  // namespace halvorn
