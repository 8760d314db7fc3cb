#include "transport/command_channel.h"

#include <gtest/gtest.h>

#include "platform/debug_output.h"
#include "support/scripted_device.h"

namespace halvorn {
namespace {

using test::ScriptedChannel;
using test::ScriptedDevice;

CommandReport Reply(uint8_t code, uint8_t status = 0) {
  CommandReport reply{};
  reply[kFieldReportId] = kCommandReportId;
  reply[kFieldCode] = code;
  reply[kFieldStatus] = status;
  return reply;
}

int Exchange(CommandChannel& channel, const std::vector<uint8_t>& request, CommandReport& reply) {
  uint32_t count = 0;
  return channel.Exchange(request.data(), request.size(), reply.data(), reply.size(), &count);
}

TEST(CommandReport, ChecksumCoversBytesThreeToSixtyThree) {
  CommandReport report{};
  report[kFieldReportId] = 4;
  report[kFieldCode] = kCmdBeginTransfer;
  SealCommandReport(report.data());
  EXPECT_EQ(report[1], 0x01);
  EXPECT_EQ(report[2], 0x00);
  report.fill(0xFF);
  SealCommandReport(report.data());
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
  for (size_t i = 0; i < 64; ++i) {
    const uint8_t expected = i == 0 ? kCommandReportId : i == 3 ? kCmdReadStatusBytes : 0x11;
    EXPECT_EQ(requests[0][i], i < 10 ? expected : 0) << i;
  }
  EXPECT_EQ(requests[1][63], 0x22);
  EXPECT_FALSE(s.channel.IsBusy());
}

TEST(CommandChannel, OutOfReachReplyEndsAReceiverExchangeButIsSkippedByCable) {
  for (int mode : {kTransportReceiver, kTransportCable}) {
    SCOPED_TRACE(mode);
    ScriptedChannel s(mode);
    s.device->SetScript([](const CommandReport& request) {
      return std::vector<CommandReport>{Reply(kReceiverOutOfReach), ScriptedDevice::Answer(request)};
    });
    CommandReport reply{};
    std::vector<uint8_t> request = {4, 0, 0, kCmdReadSettingsMemory};
    if (mode == kTransportReceiver) {
      EXPECT_EQ(Exchange(s.channel, request, reply), kResultOutOfReach);
      // No second read: the real reply is still waiting.
      uint8_t left[64];
      uint32_t count = 0;
      EXPECT_TRUE(s.channel.ReceiverInterface().Read(left, 64, &count, 0));
    } else {
      EXPECT_EQ(Exchange(s.channel, request, reply), kResultSuccess);
      EXPECT_EQ(reply[kFieldCode], kCmdReadSettingsMemory);
    }
  }
}

TEST(CommandChannel, ForeignRepliesTwiceLeaveTheLastOneForTheCaller) {
  ScriptedChannel s;
  s.device->SetScript([](const CommandReport&) {
    return std::vector<CommandReport>{Reply(0x33), Reply(0x34, kStatusFailed), Reply(0x35)};
  });
  CommandReport reply{};
  EXPECT_EQ(Exchange(s.channel, {4, 0, 0, kCmdReadSettingsMemory}, reply), kResultSuccess);
  EXPECT_EQ(reply[kFieldCode], 0x34);
  EXPECT_EQ(CheckReply(kResultSuccess, reply.data()), kResultStatusFailed);
}

TEST(CommandChannel, ClosedChannelWritesNothing) {
  ScriptedChannel s;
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
  s.device->SetScript([](const CommandReport&) { return std::vector<CommandReport>{}; });
  CommandReport reply{};
  EXPECT_EQ(Exchange(s.channel, {4, 0, 0, kCmdBeginTransfer}, reply), kResultNoReply);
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
  EXPECT_EQ(lines[1],
            "04 01 02 01   04 05 06 07   08 09 0a 0b   0c 0d 0e 0f  10 11 12 13  14 15 16 17  18 19 "
            "1a 1b  1c 1d 1e 1f");
  EXPECT_EQ(lines[2].substr(0, 11), "20 21 22 23");
  EXPECT_EQ(lines[3], "返回");

  capture.Clear();
  s.bus->SetFaults(s.id, {.failWrites = 1});
  EXPECT_EQ(Exchange(s.channel, request, reply), kResultWriteFailed);
  EXPECT_EQ(capture.Lines().size(), 3u);

  capture.Clear();
  uint32_t count = 0;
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
  EXPECT_TRUE(channel.SetTableLength(120));
  EXPECT_FALSE(channel.SetTableLength(513));
  EXPECT_EQ(channel.TableLength(), 120);
}

}  // namespace
}  // namespace halvorn
