#include "transport/device_commands.h"

#include <gtest/gtest.h>

#include <future>
#include <numeric>
#include <thread>

#include "platform/debug_output.h"
#include "support/scripted_device.h"

namespace halvorn {
namespace {

using test::ScriptedChannel;
using test::ScriptedDevice;

struct Chunk {
  uint8_t code, length;
  uint16_t address;
  bool operator==(const Chunk&) const = default;
};

std::vector<Chunk> ChunksSent(const ScriptedDevice& device) {
  std::vector<Chunk> chunks;
  for (const CommandReport& r : device.Requests()) {
    EXPECT_EQ(r[0], kCommandReportId);
    EXPECT_EQ(r[1] | (r[2] << 8), CommandChecksum(r.data()));
    chunks.push_back({r[kFieldCode], r[kFieldLength], ReportAddress(r.data())});
  }
  return chunks;
}

std::vector<uint8_t> Pattern(size_t length) {
  std::vector<uint8_t> bytes(length);
  std::iota(bytes.begin(), bytes.end(), uint8_t{1});
  return bytes;
}

TEST(DeviceCommands, KeyTableChunksFollowTheTransportMode) {
  const std::vector<uint8_t> table = Pattern(120);
  struct Case {
    int mode;
    std::vector<Chunk> chunks;
  };
  const Case cases[] = {
      {kTransportCable, {{0x09, 56, 0}, {0x09, 56, 56}, {0x09, 8, 112}}},
      {kTransportReceiver,
       {{0x09, 24, 0}, {0x09, 24, 24}, {0x09, 24, 48}, {0x09, 24, 72}, {0x09, 24, 96}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ScriptedChannel s(c.mode);
    ASSERT_TRUE(s.channel.SetTableLength(120));
    EXPECT_EQ(WriteKeyTable(s.channel, table.data(), 0), kResultSuccess);
    EXPECT_EQ(ChunksSent(*s.device), c.chunks);
    // The payload of each chunk is the table's bytes at its offset.
    const auto requests = s.device->Requests();
    EXPECT_EQ(requests.back()[kCommandPayloadOffset], table[c.chunks.back().address]);
    EXPECT_EQ(requests.back()[kCommandPayloadOffset + c.chunks.back().length], 0);
  }
}

TEST(DeviceCommands, ReadsAssembleChunksAtTheirOffsets) {
  ScriptedChannel s(kTransportReceiver);
  DeviceInformation info;
  ASSERT_EQ(ReadDeviceInformation(s.channel, info), kResultSuccess);
  EXPECT_EQ(ChunksSent(*s.device), (std::vector<Chunk>{{0x03, 24, 0}, {0x03, 10, 24}}));
  // The scripted device answers byte i of a chunk at address a with a + i.
  EXPECT_EQ(info.KeyPositions(), 5);
  EXPECT_EQ(info.bytes[31], 31);
  EXPECT_EQ(info.value, 32 | (33 << 8));

  s.device->ClearRequests();
  std::vector<uint8_t> memory(60, 0xEE);
  ASSERT_EQ(ReadSettingsMemory(s.channel, memory.data(), 50, 0x100), kResultSuccess);
  EXPECT_EQ(ChunksSent(*s.device),
            (std::vector<Chunk>{{0x05, 24, 0x100}, {0x05, 24, 0x118}, {0x05, 2, 0x130}}));
  EXPECT_EQ(memory[49], static_cast<uint8_t>(0x130 + 1));
  EXPECT_EQ(memory[50], 0xEE);  // nothing past the length
}

TEST(DeviceCommands, ColourPagesAddressPageTimes512) {
  ScriptedChannel s;
  const std::vector<uint8_t> colours = Pattern(60);
  EXPECT_EQ(WriteColourPage(s.channel, colours.data(), 60, 2), kResultSuccess);
  uint8_t back[10];
  EXPECT_EQ(ReadColourPage(s.channel, back, 10, 1), kResultSuccess);
  EXPECT_EQ(ChunksSent(*s.device),
            (std::vector<Chunk>{{0x0B, 56, 1024}, {0x0B, 4, 1080}, {0x0A, 10, 512}}));
  EXPECT_EQ(s.device->Requests()[0][5], 0x00);
  EXPECT_EQ(s.device->Requests()[0][6], 0x04);
}

TEST(DeviceCommands, FailingChunkStopsTheTransfer) {
  for (uint8_t status : {kStatusFailed, kStatusRejected}) {
    SCOPED_TRACE(status);
    ScriptedChannel s;
    s.device->SetScript([status](const CommandReport& request) {
      return std::vector<CommandReport>{
          ScriptedDevice::Answer(request, ReportAddress(request.data()) == 56 ? status : 0)};
    });
    const std::vector<uint8_t> image = Pattern(150);
    EXPECT_EQ(WriteMacroImage(s.channel, image.data(), 150),
              status == kStatusFailed ? kResultStatusFailed : kResultStatusRejected);
    EXPECT_EQ(ChunksSent(*s.device).size(), 2u);  // the third chunk is never sent
  }
}

TEST(DeviceCommands, RefusalsBeforeAnythingIsSent) {
  ScriptedChannel s;
  const std::vector<uint8_t> table = Pattern(512);
  EXPECT_EQ(WriteKeyTable(s.channel, table.data(), 1), kResultBadBank);
  EXPECT_EQ(WriteFunctionLayerKeyTable(s.channel, table.data(), 2), kResultBadBank);
  // An address range past 0xFFFF would wrap onto other data.
  uint8_t out[64];
  EXPECT_EQ(ReadSettingsMemory(s.channel, out, 64, 0xFFF0), kResultAddressPastEnd);
  EXPECT_EQ(WriteSettingsMemory(s.channel, table.data(), 100, 0xFFD0), kResultAddressPastEnd);
  EXPECT_EQ(WriteColourPage(s.channel, table.data(), 100, 200), kResultAddressPastEnd);
  EXPECT_EQ(ReadColourPage(s.channel, out, 1, 0x800000), kResultAddressPastEnd);  // not page 0: 2^32 wraps
  EXPECT_TRUE(s.device->Requests().empty());
  EXPECT_STREQ(CommandResultName(kResultAddressPastEnd), "address past the end of the device's memory");
  // The last byte of the address space is still reachable.
  EXPECT_EQ(ReadSettingsMemory(s.channel, out, 16, 0xFFF0), kResultSuccess);
}

TEST(DeviceCommands, SingleReportCommands) {
  ScriptedChannel s;
  DeviceInformation info;
  info.bytes[7] = 1;
  info.value = 0xBEEF;
  EXPECT_EQ(WriteDeviceInformation(s.channel, info), kResultSuccess);
  uint8_t status[64];
  EXPECT_EQ(ReadStatusBytes(s.channel, status, 6, 0), kResultSuccess);
  EXPECT_EQ(ReadStatusBytes(s.channel, status, 64, 0x10), kResultSuccess);  // cut to one payload
  EXPECT_EQ(BeginTransfer(s.channel), kResultSuccess);
  EXPECT_EQ(EndTransfer(s.channel), kResultSuccess);
  EXPECT_EQ(ResumeLighting(s.channel), kResultSuccess);
  EXPECT_EQ(ChunksSent(*s.device), (std::vector<Chunk>{{0x04, 34, 0},
                                                       {0x1A, 6, 0},
                                                       {0x1A, 56, 0x10},
                                                       {0x01, 0, 0},
                                                       {0x02, 0, 0},
                                                       {0x1C, 0, 0}}));
  const CommandReport written = s.device->Requests()[0];
  EXPECT_EQ(written[8 + 7], 1);
  EXPECT_EQ(written[8 + 32], 0xEF);
  EXPECT_EQ(written[8 + 33], 0xBE);
  EXPECT_EQ(status[0], 0x10);
  EXPECT_EQ(status[55], 0x10 + 55);
}

TEST(DeviceCommands, KeyTablesReadTheChannelsTableLength) {
  ScriptedChannel s;
  ASSERT_TRUE(s.channel.SetTableLength(3 * 40));
  std::vector<uint8_t> keys(120), bytes(40);
  EXPECT_EQ(ReadKeyTable(s.channel, keys.data()), kResultSuccess);
  EXPECT_EQ(ReadKeyByteTable(s.channel, bytes.data()), kResultSuccess);
  EXPECT_EQ(ChunksSent(*s.device), (std::vector<Chunk>{{0x07, 56, 0}, {0x07, 56, 56}, {0x07, 8, 112}, {0x1B, 40, 0}}));
  EXPECT_EQ(keys[119], 112 + 7);
}

TEST(DeviceCommands, RecoilImageUsesFullChunksEvenThroughTheReceiver) {
  ScriptedChannel s(kTransportReceiver);
  const std::vector<uint8_t> image = Pattern(100);
  EXPECT_EQ(WriteRecoilImage(s.channel, image.data(), 100), kResultSuccess);
  EXPECT_EQ(ChunksSent(*s.device), (std::vector<Chunk>{{0x17, 56, 0}, {0x17, 44, 56}}));
}

TEST(DeviceCommands, ReceiverLinkQuery) {
  ScriptedChannel cable;
  EXPECT_TRUE(QueryReceiverLink(cable.channel));
  EXPECT_TRUE(cable.device->Requests().empty());

  for (uint8_t answer : {kReceiverLinkUp, uint8_t{0x00}}) {
    ScriptedChannel s(kTransportReceiver);
    s.device->SetScript([answer](const CommandReport& request) {
      CommandReport reply = ScriptedDevice::Answer(request);
      reply[kCommandPayloadOffset] = answer;
      return std::vector<CommandReport>{reply};
    });
    EXPECT_EQ(QueryReceiverLink(s.channel), answer == kReceiverLinkUp);
    EXPECT_EQ(ChunksSent(*s.device), (std::vector<Chunk>{{0xAA, 0, 0}}));
  }
}

TEST(DeviceCommands, ColourStreamDropsChunksWhileAnotherExchangeRuns) {
  ScriptedChannel s;
  const std::vector<uint8_t> frame = Pattern(510);
  DebugCapture capture;
  EXPECT_EQ(StreamKeyColours(s.channel, frame.data(), 510), kResultSuccess);
  EXPECT_EQ(ChunksSent(*s.device).size(), 10u);  // 9 x 56 + 6
  EXPECT_FALSE(capture.Contains("命令"));       // the quiet exchange logs nothing

  // A slow exchange holds the channel busy while the frame is due.
  s.device->ClearRequests();
  s.bus->SetFaults(s.id, {.inputDelayMs = 400});
  auto slow = std::async(std::launch::async, [&] { return BeginTransfer(s.channel); });
  while (!s.channel.IsBusy()) std::this_thread::yield();
  EXPECT_EQ(StreamKeyColours(s.channel, frame.data(), 510), kResultSuccess);
  EXPECT_EQ(slow.get(), kResultSuccess);
  EXPECT_EQ(ChunksSent(*s.device), (std::vector<Chunk>{{0x01, 0, 0}}));
  const auto lines = capture.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "放弃灯光数据"), 10);
}

}  // namespace
}  // namespace halvorn
