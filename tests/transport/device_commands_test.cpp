/*
 * Exercises the command layer against a scripted device: each test drives a transfer over a
 * ScriptedChannel, then reads back the requests the device recorded. ChunksSent turns those
 * requests into code, length and address triples and checks each one's report ID and checksum on
 * the way, so every expectation also checks framing. Chunk sizes follow the transport: 56 bytes
 * over the cable and on the default channel, 24 through the receiver. The key-colour stream tests
 * also check which frames the channel treats as already shown and therefore leaves out.
 */
#include "transport/device_commands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <numeric>
#include <thread>

#include "platform/debug_output.h"
#include "support/scripted_device.h"

namespace halvorn {
namespace {

using test::ScriptedChannel;
using test::ScriptedDevice;

// One request as the device saw it; the defaulted equality lets whole sequences be compared with
// EXPECT_EQ.
struct Chunk {
  uint8_t code, length;
  uint16_t address;
  bool operator==(const Chunk&) const = default;
};

std::vector<Chunk> ChunksSent(const ScriptedDevice& device) {
  std::vector<Chunk> chunks;
  for (const CommandReport& r : device.Requests()) {
    EXPECT_EQ(r[0], kCommandReportId);
    // The checksum sits low byte first in bytes 1 and 2 and is computed over the whole report.
    EXPECT_EQ(r[1] | (r[2] << 8), CommandChecksum(r.data()));
    chunks.push_back({r[kFieldCode], r[kFieldLength], ReportAddress(r.data())});
  }
  return chunks;
}

// Bytes count up from 1 and wrap past 255, so a short table has no zero byte and each byte tells
// its offset; Pattern(120) holds 1 to 120.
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
  // 120 bytes split as 56 + 56 + 8 over the cable and as five full 24-byte chunks through the
  // receiver, each at its running offset.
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
    // Over the cable the last chunk starts at 112, so its first payload byte is table[112], that
    // is 113.
    EXPECT_EQ(requests.back()[kCommandPayloadOffset], table[c.chunks.back().address]);
    // The byte just past the last chunk's payload is zero, so a short final chunk carries only its
    // own bytes and no more of the table.
    EXPECT_EQ(requests.back()[kCommandPayloadOffset + c.chunks.back().length], 0);
  }
}

TEST(DeviceCommands, ReadsAssembleChunksAtTheirOffsets) {
  ScriptedChannel s(kTransportReceiver);
  DeviceInformation info;
  ASSERT_EQ(ReadDeviceInformation(s.channel, info), kResultSuccess);
  // Device information is 34 bytes, so through the receiver it takes one 24-byte chunk and a
  // 10-byte rest at 24.
  EXPECT_EQ(ChunksSent(*s.device), (std::vector<Chunk>{{0x03, 24, 0}, {0x03, 10, 24}}));
  // The scripted device answers byte i of a chunk at address a with a + i.
  EXPECT_EQ(info.KeyPositions(), 5);
  // Byte 31 comes from the second chunk: address 24 plus index 7.
  EXPECT_EQ(info.bytes[31], 31);
  // The 16-bit value is bytes 32 and 33, low byte first.
  EXPECT_EQ(info.value, 32 | (33 << 8));

  s.device->ClearRequests();
  std::vector<uint8_t> memory(60, 0xEE);
  ASSERT_EQ(ReadSettingsMemory(s.channel, memory.data(), 50, 0x100), kResultSuccess);
  // 50 bytes from 0x100 go as 24 + 24 + 2, at 0x100, 0x118 and 0x130; the chunk address is the
  // memory address, not the offset in the buffer.
  EXPECT_EQ(ChunksSent(*s.device),
            (std::vector<Chunk>{{0x05, 24, 0x100}, {0x05, 24, 0x118}, {0x05, 2, 0x130}}));
  // Byte 49 is index 1 of the chunk at 0x130, cut to 8 bits, that is 0x31.
  EXPECT_EQ(memory[49], static_cast<uint8_t>(0x130 + 1));
  EXPECT_EQ(memory[50], 0xEE);  // nothing past the length
}

TEST(DeviceCommands, ColourPagesAddressPageTimes512) {
  ScriptedChannel s;
  const std::vector<uint8_t> colours = Pattern(60);
  EXPECT_EQ(WriteColourPage(s.channel, colours.data(), 60, 2), kResultSuccess);
  uint8_t back[10];
  EXPECT_EQ(ReadColourPage(s.channel, back, 10, 1), kResultSuccess);
  // Writing 60 bytes to page 2 starts at 2 x 512 = 1024 and splits 56 + 4, the second chunk at
  // 1080; reading page 1 asks at 512.
  EXPECT_EQ(ChunksSent(*s.device),
            (std::vector<Chunk>{{0x0B, 56, 1024}, {0x0B, 4, 1080}, {0x0A, 10, 512}}));
  // The address travels low byte first in bytes 5 and 6: 1024 is 0x0400.
  EXPECT_EQ(s.device->Requests()[0][5], 0x00);
  EXPECT_EQ(s.device->Requests()[0][6], 0x04);
}

TEST(DeviceCommands, FailingChunkStopsTheTransfer) {
  for (uint8_t status : {kStatusFailed, kStatusRejected}) {
    SCOPED_TRACE(status);
    ScriptedChannel s;
    // Only the chunk at address 56 gets the given status. That is the second chunk of a 150-byte
    // image split 56 + 56 + 38; all other chunks succeed.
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
  // 0xFFF0 + 64 ends at 0x10030, past the 16-bit address space, and 0xFFD0 + 100 ends at 0x10034;
  // page 200 starts at 102400.
  EXPECT_EQ(ReadSettingsMemory(s.channel, out, 64, 0xFFF0), kResultAddressPastEnd);
  EXPECT_EQ(WriteSettingsMemory(s.channel, table.data(), 100, 0xFFD0), kResultAddressPastEnd);
  EXPECT_EQ(WriteColourPage(s.channel, table.data(), 100, 200), kResultAddressPastEnd);
  EXPECT_EQ(ReadColourPage(s.channel, out, 1, 0x800000), kResultAddressPastEnd);  // not page 0: 2^32 wraps
  // None of the refused calls reaches the device.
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
  // Begin, end and resume carry no payload, so they show length 0 and address 0.
  EXPECT_EQ(ChunksSent(*s.device), (std::vector<Chunk>{{0x04, 34, 0},
                                                       {0x1A, 6, 0},
                                                       {0x1A, 56, 0x10},
                                                       {0x01, 0, 0},
                                                       {0x02, 0, 0},
                                                       {0x1C, 0, 0}}));
  const CommandReport written = s.device->Requests()[0];
  // The payload starts at byte 8, so field i of the information is written at 8 + i, and the
  // 16-bit value goes low byte first at 40 and 41.
  EXPECT_EQ(written[8 + 7], 1);
  EXPECT_EQ(written[8 + 32], 0xEF);
  EXPECT_EQ(written[8 + 33], 0xBE);
  EXPECT_EQ(status[0], 0x10);
  // Only the first 56 status bytes are filled, each answered from address 0x10 plus its index.
  EXPECT_EQ(status[55], 0x10 + 55);
}

TEST(DeviceCommands, KeyTablesReadTheChannelsTableLength) {
  ScriptedChannel s;
  // The channel holds the table length that the key-table reads use; the byte table is read as a
  // third of it.
  ASSERT_TRUE(s.channel.SetTableLength(3 * 40));
  std::vector<uint8_t> keys(120), bytes(40);
  EXPECT_EQ(ReadKeyTable(s.channel, keys.data()), kResultSuccess);
  EXPECT_EQ(ReadKeyByteTable(s.channel, bytes.data()), kResultSuccess);
  // 120 key bytes go as 56 + 56 + 8, while the byte table's 40 bytes fit one chunk of another
  // command.
  EXPECT_EQ(ChunksSent(*s.device), (std::vector<Chunk>{{0x07, 56, 0}, {0x07, 56, 56}, {0x07, 8, 112}, {0x1B, 40, 0}}));
  // keys[119] is index 7 of the chunk at 112.
  EXPECT_EQ(keys[119], 112 + 7);
}

TEST(DeviceCommands, RecoilImageUsesFullChunksEvenThroughTheReceiver) {
  ScriptedChannel s(kTransportReceiver);
  const std::vector<uint8_t> image = Pattern(100);
  EXPECT_EQ(WriteRecoilImage(s.channel, image.data(), 100), kResultSuccess);
  // 100 bytes split 56 + 44 even though the channel goes through the receiver, unlike the key
  // table above.
  EXPECT_EQ(ChunksSent(*s.device), (std::vector<Chunk>{{0x17, 56, 0}, {0x17, 44, 56}}));
}

TEST(DeviceCommands, ReceiverLinkQuery) {
  ScriptedChannel cable;
  // Over the cable the query answers true without sending anything.
  EXPECT_TRUE(QueryReceiverLink(cable.channel));
  EXPECT_TRUE(cable.device->Requests().empty());

  for (uint8_t answer : {kReceiverLinkUp, uint8_t{0x00}}) {
    ScriptedChannel s(kTransportReceiver);
    s.device->SetScript([answer](const CommandReport& request) {
      CommandReport reply = ScriptedDevice::Answer(request);
      reply[kCommandPayloadOffset] = answer;
      return std::vector<CommandReport>{reply};
    });
    // The result is true only when the first payload byte of the answer equals kReceiverLinkUp.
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

  // A slow exchange holds the channel busy while the next frame is due.
  std::vector<uint8_t> next = frame;
  // One byte is changed so the frame differs from the one already streamed and is not skipped as
  // unchanged.
  next[300] ^= 0xFF;
  s.device->ClearRequests();
  // The device's answers come 400 ms late, which keeps the status read's exchange open.
  s.bus->SetFaults(s.id, {.inputDelayMs = 400});
  auto slow = std::async(std::launch::async, [&] {
    uint8_t status[6];
    return ReadStatusBytes(s.channel, status, sizeof status, 0);
  });
  while (!s.channel.IsBusy()) std::this_thread::yield();
  // The call still reports success, though nothing of the frame is sent.
  EXPECT_EQ(StreamKeyColours(s.channel, next.data(), 510), kResultSuccess);
  EXPECT_EQ(slow.get(), kResultSuccess);
  // Only the slow status read reached the device.
  EXPECT_EQ(ChunksSent(*s.device), (std::vector<Chunk>{{0x1A, 6, 0}}));
  const auto lines = capture.Lines();
  // The log gets one line per dropped chunk, ten for the 510-byte frame.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "放弃灯光数据"), 10);

  // The device never got that frame whole: it goes out again, all of it.
  s.bus->SetFaults(s.id, {});
  s.device->ClearRequests();
  EXPECT_EQ(StreamKeyColours(s.channel, next.data(), 510), kResultSuccess);
  EXPECT_EQ(ChunksSent(*s.device).size(), 10u);
}

// The chunks of the colour stream in one call.
size_t StreamedChunks(ScriptedChannel& s, const std::vector<uint8_t>& frame) {
  // Clearing first makes the count cover this call only; only key-colour stream chunks are
  // counted.
  s.device->ClearRequests();
  EXPECT_EQ(StreamKeyColours(s.channel, frame.data(), static_cast<uint32_t>(frame.size())), kResultSuccess);
  size_t chunks = 0;
  for (const Chunk& chunk : ChunksSent(*s.device)) chunks += chunk.code == kCmdKeyColourStream;
  return chunks;
}

TEST(DeviceCommands, ColourStreamLeavesOutTheFrameTheDeviceShows) {
  for (int mode : {kTransportCable, kTransportReceiver}) {
    SCOPED_TRACE(mode);
    ScriptedChannel s(mode);
    // 510 / 56 rounds up to 10 chunks and 510 / 24 rounds up to 22.
    const size_t whole = mode == kTransportCable ? 10 : 22;  // 510 bytes in 56- or 24-byte chunks
    std::vector<uint8_t> frame = Pattern(510);
    EXPECT_EQ(StreamedChunks(s, frame), whole);
    // The same frame, right after a complete send, is left out entirely.
    EXPECT_EQ(StreamedChunks(s, frame), 0u);
    // One LED changed: the whole frame goes, from offset 0.
    frame[509] ^= 0x01;
    EXPECT_EQ(StreamedChunks(s, frame), whole);
    // The resend starts at address 0, not at the changed byte.
    EXPECT_EQ(ChunksSent(*s.device).front().address, 0);
    // Unchanged again gives 0; the 378-byte prefix that follows still goes, as 7 chunks of 56 or
    // 16 of 24.
    EXPECT_EQ(StreamedChunks(s, frame), 0u);
    // A shorter frame is another frame.
    EXPECT_EQ(StreamedChunks(s, std::vector<uint8_t>(frame.begin(), frame.begin() + 378)),
              mode == kTransportCable ? 7u : 16u);
  }
}

TEST(DeviceCommands, ColourStreamSendsTheSameFrameAgainAfterWhatMayHaveChangedTheLeds) {
  struct Case {
    const char* what;
    std::function<void(CommandChannel&)> happen;
    bool sentAgain;
  };
  // Zeros, used as the data and the target of the writes and reads in the cases.
  uint8_t buffer[64] = {};
  // Each case runs on a fresh receiver channel after a 378-byte frame has gone out in 16 chunks,
  // and tells whether that same frame must then be streamed again in full.
  const Case cases[] = {
      {"replugged", [](CommandChannel& c) {
         c.SetOpen(false);
         c.SetOpen(true);
       }, true},
      {"path set again", [](CommandChannel& c) { c.SetTransportMode(kTransportReceiver); }, true},
      {"woken up: resume lighting", [](CommandChannel& c) { ResumeLighting(c); }, true},
      {"synchronised lighting", [](CommandChannel& c) {
         c.SetLightPaused(true);
         c.SetLightPaused(false);
       }, true},
      {"transfer", [](CommandChannel& c) {
         BeginTransfer(c);
         EndTransfer(c);
       }, true},
      {"settings written", [&](CommandChannel& c) { WriteSettingsMemory(c, buffer, 33, 0); }, true},
      {"colour page written", [&](CommandChannel& c) { WriteColourPage(c, buffer, 64, 1); }, true},
      {"information written", [](CommandChannel& c) { WriteDeviceInformation(c, DeviceInformation{}); }, true},
      // Reads and the link query, as the power and link timers send them, leave the LEDs alone.
      {"status read", [&](CommandChannel& c) { ReadStatusBytes(c, buffer, 6, 0); }, false},
      {"settings read", [&](CommandChannel& c) { ReadSettingsMemory(c, buffer, 33, 0); }, false},
      {"link query", [](CommandChannel& c) { QueryReceiverLink(c); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedChannel s(kTransportReceiver);
    const std::vector<uint8_t> frame = Pattern(378);
    ASSERT_EQ(StreamedChunks(s, frame), 16u);
    c.happen(s.channel);
    EXPECT_EQ(StreamedChunks(s, frame), c.sentAgain ? 16u : 0u);
  }
}

TEST(DeviceCommands, AColourFrameThatFailedIsNotTakenForShown) {
  ScriptedChannel s;
  const std::vector<uint8_t> shown = Pattern(510);
  std::vector<uint8_t> failed = shown;
  failed[0] ^= 0xFF;
  ASSERT_EQ(StreamedChunks(s, shown), 10u);
  // The device refuses the third chunk of the next frame once.
  std::atomic<bool> refuse{true};
  s.device->SetScript([&](const CommandReport& request) {
    // exchange(false) returns true only the first time, so exactly one request at address 112, the
    // third chunk, is refused.
    const bool fail = ReportAddress(request.data()) == 112 && refuse.exchange(false);
    return std::vector<CommandReport>{ScriptedDevice::Answer(request, fail ? kStatusFailed : 0)};
  });
  // The refusal ends the stream with the status error.
  EXPECT_EQ(StreamKeyColours(s.channel, failed.data(), 510), kResultStatusFailed);
  // Neither frame is known to be on the LEDs now: both go out whole.
  EXPECT_EQ(StreamedChunks(s, shown), 10u);
  EXPECT_EQ(StreamedChunks(s, failed), 10u);
  // Once the failed frame has gone out whole it counts as shown, and a repeat sends nothing.
  EXPECT_EQ(StreamedChunks(s, failed), 0u);
}

}  // namespace
}  // namespace halvorn
