// The simulated devices end to end: the program's own command channel and
// command builders against the firmware over the simulated bus.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <thread>

#include "platform/debug_output.h"
#include "sim/peripheral_device.h"
#include "sim/sim_state_file.h"
#include "sim/simulation.h"
#include "support/temp_dir.h"
#include "transport/device_commands.h"
#include "transport/hid_path.h"
#include "transport/macro_image.h"
#include "transport/supported_interfaces.h"

namespace halvorn::sim {
namespace {

using namespace std::chrono_literals;

// The path of the device's interface in the given role, found as the
// registry finds it: through the supported-interface table.
std::string InterfacePath(const std::shared_ptr<SimulatedHidBus>& bus, DeviceId id, uint8_t role) {
  // Enumerates every interface on the bus and keeps those whose device node begins with
  // "sim/dev<id>.". The trailing dot stops id 1 from matching dev10. The first interface whose
  // supported-interface row has the requested role wins, and an empty string comes back when none
  // matches.
  hid::HidDevice lister(bus);
  EXPECT_TRUE(lister.Enumerate());
  const std::string node = "sim/dev" + std::to_string(id) + ".";
  for (const auto& info : lister.EnumeratedInterfaces()) {
    if (hid::DeviceNodeOfPath(info.path).substr(0, node.size()) != node) continue;
    auto row = FindSupportedInterface(info.vendorId, info.productId, info.interfaceNumber,
                                      info.collectionNumber, info.usagePage, info.usage);
    if (row && kSupportedInterfaceTable[*row].role == role) return info.path;
  }
  return "";
}

// The program's side of one connection, opened as the registry opens it.
struct Host {
  // Picks the channel's receiver or cable interface to match the link and opens the command
  // interface found for that device. It then sets the matching transport mode and marks the
  // channel open.
  Host(const std::shared_ptr<SimulatedHidBus>& bus, DeviceId id, Link link) : channel(bus) {
    auto& interface = link == Link::Receiver ? channel.ReceiverInterface() : channel.CableInterface();
    EXPECT_TRUE(interface.Open(InterfacePath(bus, id, kCommandInterface), true, true, true, false));
    channel.SetTransportMode(link == Link::Receiver ? kTransportReceiver : kTransportCable);
    channel.SetOpen(true);
  }
  CommandChannel channel;
};

// One bus with the listed devices, each reachable by its position in the list.
struct Rig {
  // Installs a bus for the comma-separated device list, with an optional folder for saved device
  // state. On failure the bus is null and error holds the reason.
  explicit Rig(std::string_view list, const std::filesystem::path& stateFolder = {}) {
    std::string error;
    bus = InstallSimulation(list, &error, stateFolder);
    EXPECT_NE(bus, nullptr) << error;
    hid::SetActiveHidBackend(nullptr);  // tests name the bus themselves
  }
  // Positions count from 1. A receiver and its paired cable entry return the same Firmware.
  Firmware& FirmwareAt(DeviceId id) const { return FindPeripheral(*bus, id)->Device(); }
  std::shared_ptr<SimulatedHidBus> bus;
};

// One case of a table of bad inputs.
struct NamedBytes {
  const char* what;
  std::vector<uint8_t> bytes;
};

// Byte i is seed + 7 × i, wrapping at 256, so seed 0x30 gives 0x30, 0x37, 0x3E. Since 7 is odd,
// the first 256 bytes all differ, so a shifted or misplaced copy never compares equal.
std::vector<uint8_t> Pattern(size_t length, uint8_t seed) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(seed + 7 * i);
  return bytes;
}

// Builds one macro per count, with that many events each, and packs them with BuildMacroImage.
// Every event's fields depend on its index, so no two events within a macro are alike.
std::vector<uint8_t> MacroImage(std::vector<size_t> eventCounts) {
  std::vector<MacroEvents> macros;
  for (size_t count : eventCounts) {
    MacroEvents events;
    for (size_t e = 0; e < count; ++e) events.push_back({uint16_t(10 * e), 1, e % 2 == 0, uint8_t(4 + e)});
    macros.push_back(events);
  }
  return *BuildMacroImage(macros);
}

// ---- Every command against every product ------------------------------------

struct Product {
  const char* name;
  Link link;
  // What the product has besides information, settings and status bytes.
  bool keyTable, keyByteTable, functionLayer, colourPages, macros, recoil, stream;
};

// The flags follow the field order keyTable, keyByteTable, functionLayer, colourPages, macros,
// recoil, stream. The headset has none of them, and the pad has only stream.
const Product kProducts[] = {
    {"keyboard", Link::Cable, true, true, true, true, true, false, true},
    {"keyboard-receiver", Link::Receiver, true, true, true, true, true, false, true},
    {"mouse", Link::Cable, true, false, false, false, true, true, true},
    {"mouse-receiver", Link::Receiver, true, false, false, false, true, true, true},
    {"pad", Link::Cable, false, false, false, false, false, false, true},
    {"headset", Link::Cable, false, false, false, false, false, false, false},
};

class EveryCommand : public testing::TestWithParam<Product> {};

// A command the product lacks is answered with kResultStatusFailed, the same result the Refused
// tests get for a bad request.
int Expected(bool has) { return has ? kResultSuccess : kResultStatusFailed; }

// Runs every command builder once against a never-configured device of the parameter's product,
// over the link its row names. It checks the builders' results and also the firmware's memory and
// counters.
TEST_P(EveryCommand, AnswersFromWhatTheDeviceHolds) {
  const Product& product = GetParam();
  Rig rig(product.name);
  Firmware& firmware = rig.FirmwareAt(1);
  const DeviceTable& table = firmware.Table();
  Host host(rig.bus, 1, product.link);
  CommandChannel& channel = host.channel;

  EXPECT_EQ(BeginTransfer(channel), kResultSuccess);
  // The link query holds over a cable connection too.
  EXPECT_TRUE(QueryReceiverLink(channel));

  // Information: a never-configured device says link state 0; the program
  // writes 1 and reads it back.
  DeviceInformation info;
  ASSERT_EQ(ReadDeviceInformation(channel, info), kResultSuccess);
  EXPECT_EQ(info.LinkState(), 0);
  info.bytes[7] = 1;
  // value is its own field, written and read back along with the bytes.
  info.value = 0x1234;
  EXPECT_EQ(WriteDeviceInformation(channel, info), kResultSuccess);
  DeviceInformation again;
  ASSERT_EQ(ReadDeviceInformation(channel, again), kResultSuccess);
  EXPECT_EQ(again.bytes, info.bytes);
  EXPECT_EQ(again.value, 0x1234);

  // Settings: the current on-board profile at address 0, then the last
  // profile's block written and read back.
  uint8_t current = 0xEE;
  EXPECT_EQ(ReadSettingsMemory(channel, &current, 1, 0), kResultSuccess);
  EXPECT_EQ(current, 0);
  // The last on-board profile's block starts at (onboardProfiles − 1) × settingsStride. With four
  // profiles and a stride of 128, that would be 384.
  const uint16_t base = uint16_t((table.onboardProfiles - 1) * table.settingsStride);
  const auto block = Pattern(table.settingsBlock.size(), 0x30);
  EXPECT_EQ(WriteSettingsMemory(channel, block.data(), block.size(), base), kResultSuccess);
  std::vector<uint8_t> readBack(block.size());
  EXPECT_EQ(ReadSettingsMemory(channel, readBack.data(), readBack.size(), base), kResultSuccess);
  EXPECT_EQ(readBack, block);

  // Key tables, 3 bytes per key position.
  ASSERT_TRUE(channel.SetTableLength(uint16_t(3 * info.KeyPositions())));
  // The key-table builders move TableLength() bytes, so the length is set first and keys is sized
  // from it.
  std::vector<uint8_t> keys(channel.TableLength());
  EXPECT_EQ(ReadKeyTable(channel, keys.data()), Expected(product.keyTable));
  const auto newKeys = Pattern(keys.size(), 0x51);
  EXPECT_EQ(WriteKeyTable(channel, newKeys.data(), 0), Expected(product.keyTable));
  if (product.keyTable) {
    EXPECT_EQ(ReadKeyTable(channel, keys.data()), kResultSuccess);
    EXPECT_EQ(keys, newKeys);
  }
  const auto layer = Pattern(keys.size(), 0x62);
  EXPECT_EQ(WriteFunctionLayerKeyTable(channel, layer.data(), 0), Expected(product.functionLayer));
  if (product.functionLayer) {
    // No builder reads the function layer back, so the firmware's memory is checked directly.
    EXPECT_EQ(firmware.Memory().functionLayerTable, layer);
  }
  // The key byte table holds one byte per key position, a third of the key table's size.
  std::vector<uint8_t> keyBytes(keys.size() / 3);
  EXPECT_EQ(ReadKeyByteTable(channel, keyBytes.data()), Expected(product.keyByteTable));

  // Colour page 2 (address 1024 on).
  const auto colours = Pattern(3 * info.KeyPositions(), 0x73);
  EXPECT_EQ(WriteColourPage(channel, colours.data(), colours.size(), 2),
            Expected(product.colourPages));
  std::vector<uint8_t> page(colours.size());
  EXPECT_EQ(ReadColourPage(channel, page.data(), page.size(), 2), Expected(product.colourPages));
  if (product.colourPages) {
    EXPECT_EQ(page, colours);
    // Page 2 begins at 2 × 512 = 1024, so byte 5 of the written data lies at 1029.
    EXPECT_EQ(firmware.Memory().colourPages[1024 + 5], colours[5]);
  }

  // One colour frame: the device keeps it and counts it.
  const auto frame = Pattern(3 * info.KeyPositions(), 0x84);
  EXPECT_EQ(StreamKeyColours(channel, frame.data(), frame.size()), Expected(product.stream));
  // A product without stream keeps its frame count at 0.
  EXPECT_EQ(firmware.Counters().frames, product.stream ? 1u : 0u);
  if (product.stream) {
    EXPECT_EQ(firmware.LastFrame(), frame);
    EXPECT_TRUE(firmware.Counters().hostLighting);
  }

  const auto macros = MacroImage({3, 1});
  EXPECT_EQ(WriteMacroImage(channel, macros.data(), macros.size()), Expected(product.macros));
  if (product.macros) {
    // Only the image's length is compared, since the macro memory may hold more.
    EXPECT_TRUE(std::equal(macros.begin(), macros.end(), firmware.Memory().macroMemory.begin()));
  }
  // The image has four macros, the count ARecoilImageNeedsFourGuns shows a recoil image must have.
  const auto recoil = MacroImage({0, 2, 0, 180});
  EXPECT_EQ(WriteRecoilImage(channel, recoil.data(), recoil.size()), Expected(product.recoil));
  if (product.recoil) {
    EXPECT_TRUE(std::equal(recoil.begin(), recoil.end(), firmware.Memory().recoilMemory.begin()));
  }

  // Status bytes; byte 3 says which way the device was reached.
  firmware.SetStatusByte(0, 42);
  uint8_t status[6] = {};
  EXPECT_EQ(ReadStatusBytes(channel, status, sizeof status, 0), kResultSuccess);
  // Byte 0 was set on the firmware's side just before, so the read is checked against a known 42.
  EXPECT_EQ(status[0], 42);
  EXPECT_EQ(status[3], product.link == Link::Receiver ? 1 : 0);

  EXPECT_EQ(ResumeLighting(channel), kResultSuccess);
  EXPECT_EQ(EndTransfer(channel), kResultSuccess);
  const FirmwareCounters counters = firmware.Counters();
  // ResumeLighting clears the hostLighting flag that the frame set.
  EXPECT_FALSE(counters.hostLighting);
  EXPECT_EQ(counters.resumes, 1u);
  EXPECT_EQ(counters.transfersBegun, 1u);
  EXPECT_EQ(counters.transfersEnded, 1u);
  // One transfer was begun and ended, and every report the builders sent carried a good checksum.
  EXPECT_EQ(counters.badChecksums, 0u);
}

INSTANTIATE_TEST_SUITE_P(Products, EveryCommand, testing::ValuesIn(kProducts),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so hyphens
                           // become underscores.
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// ---- What a never-configured device answers ---------------------------------

struct KeyRow {
  // position is only printed on failure. type and the two codes are matched against one 3-byte key
  // entry.
  uint8_t position, type, code1, code2;
};

TEST(FreshDevice, KeyboardHoldsTheKeysOfTheLayoutTable) {
  Rig rig("keyboard");
  Host host(rig.bus, 1, Link::Cable);
  DeviceInformation info;
  ASSERT_EQ(ReadDeviceInformation(host.channel, info), kResultSuccess);
  // The whole key table must fit within kMaxTableLength before it is requested.
  ASSERT_LE(3 * info.KeyPositions(), kMaxTableLength);
  EXPECT_GT(info.MacroMemoryUnits(), 0);
  ASSERT_TRUE(host.channel.SetTableLength(uint16_t(3 * info.KeyPositions())));
  std::vector<uint8_t> keys(host.channel.TableLength()), leds(keys.size() / 3);
  ASSERT_EQ(ReadKeyTable(host.channel, keys.data()), kResultSuccess);
  ASSERT_EQ(ReadKeyByteTable(host.channel, leds.data()), kResultSuccess);

  // Rows of the host's key layout table: each must be some device key.
  const KeyRow kLayout[] = {
      {0, 0x20, 0, 0x29},  {16, 0xA0, 0x1B, 0}, {17, 0xA0, 0x24, 0},  {62, 0x20, 0, 0x32},
      {84, 0x20, 0x02, 0}, {95, 0x20, 0x20, 0}, {110, 0xA0, 0x01, 0}, {119, 0x20, 0, 0x57},
      {120, 0xD0, 0xA2, 1}, {124, 0xD0, 0xA2, 5}, {125, 0x20, 0x80, 0},
  };
  for (const KeyRow& row : kLayout) {
    // found starts past the end, which means not found. k steps by 3, so a match only counts at
    // the start of an entry.
    size_t found = keys.size();
    for (size_t k = 0; k < keys.size(); k += 3) {
      if (keys[k] == row.type && keys[k + 1] == row.code1 && keys[k + 2] == row.code2) {
        found = k;
        break;
      }
    }
    ASSERT_LT(found, keys.size()) << "position " << int(row.position);
    // Every key with an LED can be lit by a frame of 3 × key positions bytes.
    EXPECT_LT(leds[found / 3], info.KeyPositions()) << "position " << int(row.position);
  }

  // The current profile's block: brightness 4, speed stored as 4 − speed.
  uint8_t block[33];
  ASSERT_EQ(ReadSettingsMemory(host.channel, block, sizeof block, 0), kResultSuccess);
  // Byte 0 is the current on-board profile, which is 0 on a fresh device, and bytes 2 and 3 are
  // only bounded by 4 here.
  EXPECT_EQ(block[0], 0);
  EXPECT_LE(block[2], 4);
  EXPECT_LE(block[3], 4);
}

TEST(FreshDevice, MouseHoldsEveryButtonKindAndFiveStages) {
  Rig rig("mouse");
  Host host(rig.bus, 1, Link::Cable);
  DeviceInformation info;
  ASSERT_EQ(ReadDeviceInformation(host.channel, info), kResultSuccess);
  // Two little-endian bytes read as one 16-bit value.
  EXPECT_EQ(info.bytes[9] | info.bytes[10] << 8, 0x3325);
  EXPECT_GT(info.bytes[11], 0);                        // DPI per slider step
  EXPECT_EQ(info.bytes[14] | info.bytes[15] << 8, 200);  // lowest DPI

  ASSERT_TRUE(host.channel.SetTableLength(uint16_t(3 * info.KeyPositions())));
  std::vector<uint8_t> buttons(host.channel.TableLength());
  ASSERT_EQ(ReadKeyTable(host.channel, buttons.data()), kResultSuccess);
  const std::array<uint8_t, 3> kKinds[] = {
      {0x10, 0x01, 0}, {0x10, 0x02, 0}, {0x10, 0x04, 0}, {0x10, 0x10, 0},
      {0x10, 0x08, 0}, {0x13, 0x01, 0}, {0x13, 0x02, 0}, {0x13, 0x03, 0},
      {0xA0, 0x1B, 0}, {0x16, 0x90, 0x01}, {0x14, 0x78, 0x02},
  };
  // std::search finds the three bytes anywhere in the table, not only at entry boundaries.
  for (const auto& kind : kKinds) {
    EXPECT_NE(std::search(buttons.begin(), buttons.end(), kind.begin(), kind.end()), buttons.end())
        << "kind " << int(kind[0]) << "/" << int(kind[1]);
  }

  uint8_t block[71];
  // Address 0 × 128 is profile 0's block. MouseDpiStageAndPadSync finds profile 3's active stage
  // at 3 × 128 + 12, the same byte 12 read here.
  ASSERT_EQ(ReadSettingsMemory(host.channel, block, sizeof block, 0 * 128), kResultSuccess);
  EXPECT_LT(block[11], 5);  // report-rate index
  EXPECT_LT(block[12], 5);  // active stage
  // Five 9-byte stage records start at byte 13. Stage 4 runs from 13 + 36 = 49 to 57, so byte 59
  // lies after the last record.
  for (int stage = 0; stage < 5; ++stage) {
    const uint8_t* record = block + 13 + 9 * stage;
    EXPECT_EQ(record[0], 1) << stage;
    EXPECT_LE(record[2] | record[3] << 8, info.bytes[12]) << stage;  // within the slider
  }
  EXPECT_EQ(block[59], 1);
}

// Devices 1 and 2 are the pad and the headset. Each reads a 33-byte block but writes back only its
// first 21 bytes, with byte 2 set to 3, and the headset's settings show the change.
TEST(FreshDevice, PadAndHeadsetBlocksAreReadAs33AndWrittenAs21Bytes) {
  Rig rig("pad,headset");
  for (DeviceId id : {1u, 2u}) {
    Host host(rig.bus, id, Link::Cable);
    uint8_t block[33];
    ASSERT_EQ(ReadSettingsMemory(host.channel, block, sizeof block, 0), kResultSuccess) << id;
    block[2] = 3;
    EXPECT_EQ(WriteSettingsMemory(host.channel, block, 21, 0), kResultSuccess) << id;
    uint8_t status[6];
    ASSERT_EQ(ReadStatusBytes(host.channel, status, sizeof status, 0), kResultSuccess);
    if (id == 1) {
      EXPECT_EQ(status[5], 0);  // nothing lies on the pad's charging area
    }
  }
  EXPECT_EQ(rig.FirmwareAt(2).Memory().settings[2], 3);
}

// ---- Requests the firmware refuses --------------------------------------------

// A request sent as is, checksum and all.
int RawExchange(CommandChannel& channel, CommandReport request, CommandReport* reply = nullptr) {
  CommandReport received{};
  uint32_t count = 0;
  // CheckReply turns the exchange's outcome and the received report into a result. The reply is
  // copied out even on failure, so callers can read the echoed header.
  const int result = CheckReply(
      channel.Exchange(request.data(), request.size(), received.data(), received.size(), &count),
      received.data());
  if (reply) *reply = received;
  return result;
}

// Fills the header, then at most 56 payload bytes of 0x5A, and seals the report. A length above 56
// is still kept in the header, which is how the oversized-chunk cases are made.
CommandReport SealedRequest(uint8_t code, uint8_t length, uint16_t address) {
  CommandReport request{};
  request[kFieldReportId] = kCommandReportId;
  request[kFieldCode] = code;
  request[kFieldLength] = length;
  SetReportAddress(request.data(), address);
  std::fill_n(request.begin() + kCommandPayloadOffset, std::min<size_t>(length, 56), 0x5A);
  SealCommandReport(request.data());
  return request;
}

TEST(Refused, AWrongChecksumGetsStatusFFAndChangesNothing) {
  Rig rig("keyboard");
  Host host(rig.bus, 1, Link::Cable);
  const DeviceMemory before = rig.FirmwareAt(1).Memory();
  CommandReport request = SealedRequest(kCmdWriteSettingsMemory, 4, 0);
  // Flipping one checksum bit after sealing leaves the checksum as the only thing wrong.
  request[kFieldChecksum] ^= 1;
  CommandReport reply;
  EXPECT_EQ(RawExchange(host.channel, request, &reply), kResultStatusFailed);
  EXPECT_EQ(reply[kFieldCode], kCmdWriteSettingsMemory);  // the header is echoed
  EXPECT_EQ(reply[kFieldLength], 4);
  EXPECT_EQ(rig.FirmwareAt(1).Memory(), before);
  EXPECT_EQ(rig.FirmwareAt(1).Counters().badChecksums, 1u);
}

// Each request lies just past its region. An information read of 8 bytes at 30 reaches 38, a
// settings read of 2 at the last byte reaches one past the end, and a status read of 6 at 4
// reaches 10. None of them may change memory.
TEST(Refused, AnythingOutsideItsRegionGetsStatusFF) {
  Rig rig("keyboard");
  Host host(rig.bus, 1, Link::Cable);
  Firmware& firmware = rig.FirmwareAt(1);
  const DeviceMemory before = firmware.Memory();
  const size_t settingsEnd = before.settings.size();
  const struct {
    const char* what;
    CommandReport request;
  } kCases[] = {
      {"information past byte 33", SealedRequest(kCmdReadDeviceInformation, 8, 30)},
      {"information write past byte 33", SealedRequest(kCmdWriteDeviceInformation, 34, 1)},
      {"settings read past the end", SealedRequest(kCmdReadSettingsMemory, 2, uint16_t(settingsEnd - 1))},
      {"settings write at the end", SealedRequest(kCmdWriteSettingsMemory, 1, uint16_t(settingsEnd))},
      {"key table past 3 × keys", SealedRequest(kCmdWriteKeyTable, 24, uint16_t(before.keyTable.size() - 12))},
      {"a colour page that is not there", SealedRequest(kCmdWriteColourPage, 3, 4 * 512)},
      {"colour page at the top address", SealedRequest(kCmdReadColourPage, 56, 0xFFF0)},
      {"status past byte 7", SealedRequest(kCmdReadStatusBytes, 6, 4)},
      {"a chunk of 57 bytes", SealedRequest(kCmdWriteSettingsMemory, 57, 0)},
      {"a colour frame chunk of 200 bytes", SealedRequest(kCmdKeyColourStream, 200, 0)},
      {"an unknown command", SealedRequest(0x08, 0, 0)},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(RawExchange(host.channel, c.request), kResultStatusFailed) << c.what;
  }
  EXPECT_EQ(firmware.Memory(), before);

  // The builders stop at the first refused chunk.
  std::vector<uint8_t> tooLong(settingsEnd + 10);
  // The read is ten bytes longer than settings memory, so a chunk crosses the end and the whole
  // read fails.
  EXPECT_EQ(ReadSettingsMemory(host.channel, tooLong.data(), tooLong.size(), 0), kResultStatusFailed);
}

TEST(Refused, AMalformedMacroImageKeepsTheStoredOne) {
  Rig rig("keyboard");
  Host host(rig.bus, 1, Link::Cable);
  Firmware& firmware = rig.FirmwareAt(1);
  // A good image is stored first, so each rejected one can be checked against it.
  const auto good = MacroImage({3, 1});
  ASSERT_EQ(WriteMacroImage(host.channel, good.data(), good.size()), kResultSuccess);
  const DeviceMemory stored = firmware.Memory();

  auto badMagic = good;
  badMagic[1] = 0x56;
  auto recordInsideHeader = good;
  recordInsideHeader[16] = 4;  // first record offset points into the header
  auto tooManyEvents = good;
  tooManyEvents[20] = 9;  // first record claims 9 events in a 44-byte image
  auto tooBigForMemory = MacroImage({1100});
  const NamedBytes kCases[] = {
      {"wrong magic", badMagic},
      {"record offset inside the header", recordInsideHeader},
      {"more events than the image holds", tooManyEvents},
      {"larger than the macro memory", tooBigForMemory},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(WriteMacroImage(host.channel, c.bytes.data(), c.bytes.size()), kResultStatusFailed)
        << c.what;
    EXPECT_EQ(firmware.Memory(), stored) << c.what;
  }

  // A transfer that ends before the image has arrived leaves nothing behind:
  // the next image starts afresh.
  EXPECT_EQ(BeginTransfer(host.channel), kResultSuccess);
  // Only 30 bytes of the good image are sent inside one transfer. Ending the transfer must leave
  // memory as it was.
  EXPECT_EQ(WriteMacroImage(host.channel, good.data(), 30), kResultSuccess);
  EXPECT_EQ(EndTransfer(host.channel), kResultSuccess);
  EXPECT_EQ(firmware.Memory(), stored);
  const auto next = MacroImage({2});
  EXPECT_EQ(WriteMacroImage(host.channel, next.data(), next.size()), kResultSuccess);
  EXPECT_TRUE(std::equal(next.begin(), next.end(), firmware.Memory().macroMemory.begin()));
  // Only the two complete images count, the first good one and next. Rejected and unfinished
  // images do not.
  EXPECT_EQ(firmware.Counters().macroImages, 2u);
}

TEST(Refused, ARecoilImageNeedsFourGuns) {
  Rig rig("mouse");
  Host host(rig.bus, 1, Link::Cable);
  const auto threeGuns = MacroImage({1, 1, 1});
  // Three macros are one short, so nothing is stored and recoilImages stays 0.
  EXPECT_EQ(WriteRecoilImage(host.channel, threeGuns.data(), threeGuns.size()), kResultStatusFailed);
  EXPECT_EQ(rig.FirmwareAt(1).Counters().recoilImages, 0u);
}

// ---- Receivers ---------------------------------------------------------------

TEST(Receiver, OutOfReachItAnswersAAToEverything) {
  // The keyboard is device 1 by cable and device 2 by receiver, both one Firmware.
  Rig rig("keyboard,keyboard-receiver");
  Host cable(rig.bus, 1, Link::Cable), receiver(rig.bus, 2, Link::Receiver);
  Firmware& keyboard = rig.FirmwareAt(2);
  ASSERT_EQ(&rig.FirmwareAt(1), &keyboard);  // one keyboard, two ways to reach it

  keyboard.SetOutOfReach(true);
  // While the keyboard is out of reach, the link query is false and each command through the
  // receiver gets kResultOutOfReach, while the cable still reaches it.
  EXPECT_FALSE(QueryReceiverLink(receiver.channel));
  DeviceInformation info;
  EXPECT_EQ(ReadDeviceInformation(receiver.channel, info), kResultOutOfReach);
  const uint8_t data[4] = {1, 2, 3, 4};
  EXPECT_EQ(WriteSettingsMemory(receiver.channel, data, sizeof data, 40), kResultOutOfReach);
  EXPECT_EQ(keyboard.Counters().commands, 0u);  // none reached the keyboard
  EXPECT_EQ(ReadDeviceInformation(cable.channel, info), kResultSuccess);

  keyboard.SetOutOfReach(false);
  // Back in reach, a write through the receiver is read back through the cable, so both reach the
  // same memory.
  EXPECT_TRUE(QueryReceiverLink(receiver.channel));
  EXPECT_EQ(WriteSettingsMemory(receiver.channel, data, sizeof data, 40), kResultSuccess);
  uint8_t readBack[4] = {};
  EXPECT_EQ(ReadSettingsMemory(cable.channel, readBack, sizeof readBack, 40), kResultSuccess);
  EXPECT_TRUE(std::equal(data, data + 4, readBack));
}

TEST(Receiver, EveryPairInTheListIsOneDevice) {
  // The receiver at position 1 pairs with the mouse at 2, while the mouse at 3 and each pad stand
  // alone. The paired entries share firmware yet report different product ids.
  Rig rig("mouse-receiver,mouse,mouse,pad,pad");
  EXPECT_EQ(&rig.FirmwareAt(1), &rig.FirmwareAt(2));
  EXPECT_NE(&rig.FirmwareAt(2), &rig.FirmwareAt(3));
  EXPECT_NE(&rig.FirmwareAt(4), &rig.FirmwareAt(5));
  EXPECT_EQ(rig.bus->Device(1)->ProductId(), 0x2261);
  EXPECT_EQ(rig.bus->Device(2)->ProductId(), 0x222E);
}

// ---- Notifications -----------------------------------------------------------

struct NotificationReader {
  // Opens the interface with the notification role for the device.
  NotificationReader(const std::shared_ptr<SimulatedHidBus>& bus, DeviceId id) : device(bus) {
    EXPECT_TRUE(device.Open(InterfacePath(bus, id, kNotificationInterface), true, true, true, false));
  }
  // The event code of the next report, as the synchronisation threads unpack
  // it; -1 when none came.
  int Next(uint32_t timeoutMs = 1000) {
    uint8_t report[64] = {};
    uint32_t count = 0;
    // Read fails when no report comes within timeoutMs, giving -1. Otherwise the report is
    // unpacked, and the first usage of its first item is the event code.
    if (!device.Read(report, sizeof report, &count, timeoutMs)) return -1;
    const hid::HidData* item = device.UnpackInputReport(report, count) ? device.FirstInputItem() : nullptr;
    return item && !item->usages.empty() ? item->usages[0] : -1;
  }
  hid::HidDevice device;
};

TEST(Notifications, GoThroughTheCableWhilePluggedElseTheReceiver) {
  Rig rig("keyboard,keyboard-receiver");
  NotificationReader cable(rig.bus, 1), receiver(rig.bus, 2);
  Firmware& keyboard = rig.FirmwareAt(1);

  // While the cable is plugged, the notification arrives on the cable only, and the receiver has
  // nothing even with a zero timeout.
  EXPECT_TRUE(keyboard.Notify(0x401));
  EXPECT_EQ(cable.Next(), 0x401);
  EXPECT_EQ(receiver.Next(0), -1);

  // The user switches to on-board profile 2 on the keyboard.
  EXPECT_TRUE(keyboard.SwitchOnboardProfile(2));
  // The switch is stored in settings byte 0 and sent as a notification. Profile 4 is refused.
  EXPECT_EQ(cable.Next(), 0x1002);
  EXPECT_EQ(keyboard.Memory().settings[0], 2);
  EXPECT_FALSE(keyboard.SwitchOnboardProfile(4));

  // With the cable unplugged, the next notification comes through the receiver. Out of reach,
  // Notify fails and nothing arrives within 50 ms.
  rig.bus->Unplug(1);
  EXPECT_TRUE(keyboard.Notify(0x402));
  EXPECT_EQ(receiver.Next(), 0x402);
  keyboard.SetOutOfReach(true);
  EXPECT_FALSE(keyboard.Notify(0x401));
  EXPECT_EQ(receiver.Next(50), -1);
}

// The mouse switches to profile 3, then to DPI stage 2, which is stored in profile 3's block at 3
// × 128 + 12 = 396. Stage 5 is refused, and the pad takes a profile switch but no DPI stage.
TEST(Notifications, MouseDpiStageAndPadSync) {
  Rig rig("mouse,pad,headset");
  NotificationReader mouse(rig.bus, 1), pad(rig.bus, 2);
  ASSERT_TRUE(rig.FirmwareAt(1).SwitchOnboardProfile(3));
  EXPECT_EQ(mouse.Next(), 0x1003);
  ASSERT_TRUE(rig.FirmwareAt(1).SwitchDpiStage(2));
  EXPECT_EQ(mouse.Next(), 0x1123);
  EXPECT_EQ(rig.FirmwareAt(1).Memory().settings[3 * 128 + 12], 2);
  EXPECT_FALSE(rig.FirmwareAt(1).SwitchDpiStage(5));

  EXPECT_TRUE(rig.FirmwareAt(2).SwitchOnboardProfile(0));
  EXPECT_EQ(pad.Next(), 0x401);
  EXPECT_FALSE(rig.FirmwareAt(2).SwitchDpiStage(0));
  EXPECT_FALSE(rig.FirmwareAt(3).Notify(0x401));  // the headset has no notification collection
}

// ---- The headset's LED registers ----------------------------------------------

TEST(HeadsetLeds, RegisterReportsSetTheirLeds) {
  Rig rig("headset");
  hid::HidDevice device(rig.bus);
  ASSERT_TRUE(device.Open(InterfacePath(rig.bus, 1, kCommandInterface), true, true, true, false));
  // Sends a raw 17-byte report: 0xFF, a target, a register, 0, then seven values first to first +
  // 6. Each LED's value therefore shows where it landed, so red[6] of target 0x22 is 10 + 6 = 16.
  auto send = [&](uint8_t target, uint8_t reg, uint8_t first) {
    uint8_t report[17] = {0xFF, target, reg, 0};
    for (int i = 0; i < 7; ++i) report[4 + i] = uint8_t(first + i);
    uint32_t count = 0;
    EXPECT_TRUE(device.Write(report, sizeof report, &count, 1000));
  };
  send(0x22, 0xAA, 10);  // red of LEDs 0-6
  send(0x22, 0xAF, 50);  // blue of LEDs 7-12
  send(0x44, 0xAB, 90);  // green of LEDs 0-6 on the other target
  send(0x33, 0xAA, 1);   // no such target
  send(0x22, 0xB0, 1);   // no such register

  const HeadsetLeds leds = rig.FirmwareAt(1).Leds();
  // The reports for an unknown target and an unknown register are written without error but
  // ignored, so three count.
  EXPECT_EQ(leds.Reports(), 3u);
  EXPECT_EQ(leds.Target(0x22).red[0], 10);
  EXPECT_EQ(leds.Target(0x22).red[6], 16);
  // Only seven red values were sent, so LED 7 keeps red 0.
  EXPECT_EQ(leds.Target(0x22).red[7], 0);
  EXPECT_EQ(leds.Target(0x22).blue[7], 50);
  EXPECT_EQ(leds.Target(0x22).blue[12], 55);
  EXPECT_EQ(leds.Target(0x44).green[3], 93);
  EXPECT_EQ(leds.Target(0x44).red[0], 0);
}

// ---- Colour frames -------------------------------------------------------------

TEST(ColourStream, OnlyAFrameWithoutGapsCounts) {
  Rig rig("keyboard");
  Host host(rig.bus, 1, Link::Cable);
  Firmware& keyboard = rig.FirmwareAt(1);
  const size_t frameLength = keyboard.Table().FrameLength();
  const auto first = Pattern(frameLength, 1);
  ASSERT_EQ(StreamKeyColours(host.channel, first.data(), first.size()), kResultSuccess);

  // A frame whose second chunk never came (the host dropped it while busy).
  const auto second = Pattern(frameLength, 2);
  // Only the chunks at offsets 0 and 112 are sent, each filled from the second frame and sealed
  // again. The chunk at 56 never comes, so the frame does not count and the first frame stays the
  // last one.
  for (uint16_t offset : {0, 112}) {
    CommandReport request = SealedRequest(kCmdKeyColourStream, 56, offset);
    std::copy_n(second.begin() + offset, 56, request.begin() + kCommandPayloadOffset);
    SealCommandReport(request.data());
    EXPECT_EQ(RawExchange(host.channel, request), kResultSuccess);
  }
  EXPECT_EQ(keyboard.Counters().frames, 1u);
  EXPECT_EQ(keyboard.LastFrame(), first);

  // A host that sends all 170 LED positions: the frame counts once.
  const auto wide = Pattern(510, 3);
  // 510 bytes are 3 × 170 positions. The frame counts once and is kept whole.
  ASSERT_EQ(StreamKeyColours(host.channel, wide.data(), wide.size()), kResultSuccess);
  EXPECT_EQ(keyboard.Counters().frames, 2u);
  EXPECT_EQ(keyboard.LastFrame(), wide);
}

// ---- Fault injection -------------------------------------------------------------

TEST(Faults, StatusAtTheNthChunkStopsTheCommandThere) {
  // Each status gets a new keyboard, so the fault fired in one pass cannot affect the other.
  for (uint8_t status : {kStatusFailed, kStatusRejected}) {
    Rig rig("keyboard");
    Host host(rig.bus, 1, Link::Cable);
    Firmware& keyboard = rig.FirmwareAt(1);
    ASSERT_EQ(BeginTransfer(host.channel), kResultSuccess);  // not chunked: not counted
    // The fault is armed after BeginTransfer, so the second chunk of the 132-byte write is the one
    // refused.
    keyboard.SetFaults({.failStatus = status, .failChunk = 2});
    const auto data = Pattern(132, 9);  // chunks of 56, 56, 20
    const int expected = status == kStatusFailed ? kResultStatusFailed : kResultStatusRejected;
    const uint32_t before = keyboard.Counters().commands;
    EXPECT_EQ(WriteSettingsMemory(host.channel, data.data(), data.size(), 0), expected);
    // commands counts the two chunks that reached the device.
    EXPECT_EQ(keyboard.Counters().commands - before, 2u);  // the third chunk was not sent
    const DeviceMemory memory = keyboard.Memory();
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 56, memory.settings.begin()));
    EXPECT_NE(memory.settings[56], data[56]);  // the refused chunk changed nothing
    // The same write then succeeds, because the fault has fired and does not repeat.
    EXPECT_EQ(WriteSettingsMemory(host.channel, data.data(), data.size(), 0), kResultSuccess);
  }
}

TEST(Faults, AChunkFaultLapsesWithACommandTooShortForIt) {
  Rig rig("keyboard");
  Host host(rig.bus, 1, Link::Cable);
  rig.FirmwareAt(1).SetFaults({.failChunk = 3});
  uint8_t head[34];
  // 34 bytes fit in one 56-byte chunk, so this command has no third chunk and the fault lapses.
  // The three-chunk write that follows succeeds.
  EXPECT_EQ(ReadSettingsMemory(host.channel, head, sizeof head, 0), kResultSuccess);  // one chunk
  const auto data = Pattern(132, 9);
  EXPECT_EQ(WriteSettingsMemory(host.channel, data.data(), data.size(), 0), kResultSuccess);
}

// failReport counts every report, chunked or not. BeginTransfer and ResumeLighting are the first
// two, so the third, EndTransfer, is rejected, and a second EndTransfer succeeds.
TEST(Faults, StatusAtTheNthReport) {
  Rig rig("pad");
  Host host(rig.bus, 1, Link::Cable);
  rig.FirmwareAt(1).SetFaults({.failStatus = kStatusRejected, .failReport = 3});
  EXPECT_EQ(BeginTransfer(host.channel), kResultSuccess);
  EXPECT_EQ(ResumeLighting(host.channel), kResultSuccess);
  EXPECT_EQ(EndTransfer(host.channel), kResultStatusRejected);
  EXPECT_EQ(EndTransfer(host.channel), kResultSuccess);
}

TEST(Faults, AStrayReplyIsSkippedByTheHost) {
  for (const char* list : {"mouse", "mouse-receiver"}) {
    Rig rig(list);
    const Link link = std::string(list) == "mouse" ? Link::Cable : Link::Receiver;
    Host host(rig.bus, 1, link);
    // Two replies that do not answer the request arrive first. Both over the cable and through the
    // receiver, the result and the key count show the real answer was still found.
    rig.FirmwareAt(1).SetFaults({.strayReplies = 2});
    DeviceInformation info;
    EXPECT_EQ(ReadDeviceInformation(host.channel, info), kResultSuccess) << list;
    EXPECT_EQ(info.KeyPositions(), rig.FirmwareAt(1).Table().KeyPositions()) << list;
    EXPECT_TRUE(QueryReceiverLink(host.channel)) << list;
  }
}

TEST(Faults, UnplugInTheMiddleOfATransfer) {
  Rig rig("keyboard");
  Host host(rig.bus, 1, Link::Cable);
  Firmware& keyboard = rig.FirmwareAt(1);
  const auto table = Pattern(3 * keyboard.Table().KeyPositions(), 0x11);
  ASSERT_TRUE(host.channel.SetTableLength(uint16_t(table.size())));
  // The bus unplugs device 1 after two reports, so at 56 bytes per chunk the device keeps the
  // first 112 bytes of the table.
  rig.bus->SetFaults(1, {.unplugAfterReports = 2});
  const int result = WriteKeyTable(host.channel, table.data(), 0);
  // Either result is accepted for the chunk that meets the unplug.
  EXPECT_TRUE(result == kResultNoReply || result == kResultWriteFailed) << result;
  EXPECT_FALSE(rig.bus->IsPlugged(1));
  // The device took two chunks before it went.
  const DeviceMemory memory = keyboard.Memory();
  EXPECT_TRUE(std::equal(table.begin(), table.begin() + 112, memory.keyTable.begin()));
  EXPECT_NE(memory.keyTable[112], table[112]);
  DeviceInformation info;
  // With the device gone, a new command fails at the write.
  EXPECT_EQ(ReadDeviceInformation(host.channel, info), kResultWriteFailed);
}

// ---- Faults named in the --simulate list, through the real transport ---------------

TEST(ListedFaults, FailingChunk) {
  // The fault is named in the device list. With 120 bytes, the second of three chunks fails.
  Rig rig("keyboard:fail-chunk=2");
  Host host(rig.bus, 1, Link::Cable);
  std::vector<uint8_t> bytes(120);  // chunks of 56, 56 and 8
  EXPECT_EQ(ReadSettingsMemory(host.channel, bytes.data(), bytes.size(), 0), kResultStatusFailed);
  // Only the first chunked command fails; the next reads what the device holds.
  ASSERT_EQ(ReadSettingsMemory(host.channel, bytes.data(), bytes.size(), 0), kResultSuccess);
  const DeviceMemory memory = rig.FirmwareAt(1).Memory();
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), memory.settings.begin()));
}

TEST(ListedFaults, FailingReport) {
  Rig rig("pad:fail-report=2");
  Host host(rig.bus, 1, Link::Cable);
  EXPECT_EQ(BeginTransfer(host.channel), kResultSuccess);
  // The listed fail-report=2 fails the second report, ResumeLighting, with kResultStatusFailed.
  EXPECT_EQ(ResumeLighting(host.channel), kResultStatusFailed);
  EXPECT_EQ(EndTransfer(host.channel), kResultSuccess);
}

TEST(ListedFaults, StrayRepliesAreSkipped) {
  Rig rig("keyboard:stray-replies=3");
  Host host(rig.bus, 1, Link::Cable);
  DebugCapture capture;
  std::vector<uint8_t> bytes(116);  // three chunks, each answered by a stray first
  ASSERT_EQ(ReadSettingsMemory(host.channel, bytes.data(), bytes.size(), 0x10), kResultSuccess);
  const DeviceMemory memory = rig.FirmwareAt(1).Memory();
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), memory.settings.begin() + 0x10));
  const auto lines = capture.Lines();
  const auto skipped = [](const std::string& line) { return line.starts_with("reply skipped"); };
  // Each skipped stray leaves one debug line starting "reply skipped", three in all.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), skipped), 3);
}

TEST(ListedFaults, CableAndReceiverFaultsMeetInOneFirmware) {
  // Strays for the first two commands, then the third chunk fails, through
  // the receiver in 24-byte chunks.
  Rig rig("keyboard:fail-chunk=3,keyboard-receiver:stray-replies=2");
  // Both entries name one keyboard, so the receiver's strays and the cable's chunk fault apply
  // together. 100 bytes in 24-byte chunks fail at the third, after 48 bytes were read.
  Host host(rig.bus, 2, Link::Receiver);
  std::vector<uint8_t> bytes(100);
  EXPECT_EQ(ReadSettingsMemory(host.channel, bytes.data(), bytes.size(), 0), kResultStatusFailed);
  const DeviceMemory memory = rig.FirmwareAt(2).Memory();
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 48, memory.settings.begin()));
}

TEST(ListedFaults, SlowAndDroppedRepliesMeanNoReply) {
  for (const char* list : {"keyboard:slow-reply=1500", "keyboard:drop-replies=1"}) {
    SCOPED_TRACE(list);
    Rig rig(list);
    Host host(rig.bus, 1, Link::Cable);
    uint8_t status[6] = {};
    EXPECT_EQ(ReadStatusBytes(host.channel, status, sizeof status, 0), kResultNoReply);  // 1000 ms by cable
  }
  // Dropping ends; a late reply is not taken for the next request's answer.
  Rig rig("keyboard:drop-replies=1");
  Host host(rig.bus, 1, Link::Cable);
  DeviceInformation info;
  // The first command's reply is dropped. The second gets its own answer, and its key count
  // matches the table.
  EXPECT_EQ(ReadDeviceInformation(host.channel, info), kResultNoReply);
  ASSERT_EQ(ReadDeviceInformation(host.channel, info), kResultSuccess);
  EXPECT_EQ(info.KeyPositions(), rig.FirmwareAt(1).Table().KeyPositions());
}

TEST(ListedFaults, ReceiverOutOfReach) {
  Rig rig("keyboard,keyboard-receiver:out-of-reach");
  // out-of-reach is listed on the receiver entry only.
  Host receiver(rig.bus, 2, Link::Receiver);
  EXPECT_FALSE(QueryReceiverLink(receiver.channel));
  uint8_t status[6];
  EXPECT_EQ(ReadStatusBytes(receiver.channel, status, sizeof status, 0), kResultOutOfReach);
  Host cable(rig.bus, 1, Link::Cable);  // the cable reaches the keyboard all the same
  EXPECT_EQ(ReadStatusBytes(cable.channel, status, sizeof status, 0), kResultSuccess);
}

TEST(ListedFaults, UnplugAfterReports) {
  Rig rig("keyboard:unplug-after=2");
  Host host(rig.bus, 1, Link::Cable);
  std::vector<uint8_t> bytes(120);
  // The second chunk is taken, and its reply goes with the device.
  EXPECT_EQ(ReadSettingsMemory(host.channel, bytes.data(), bytes.size(), 0), kResultNoReply);
  EXPECT_FALSE(rig.bus->IsPlugged(1));
  // The device is gone, so the next command fails at the write.
  EXPECT_EQ(ReadSettingsMemory(host.channel, bytes.data(), bytes.size(), 0), kResultWriteFailed);
}

// ---- State across restarts --------------------------------------------------------

TEST(SimState, MemorySurvivesARestart) {
  test::TempDir dir;
  // The arguments take the form of the program's command line with a state folder, so the two
  // setups in turn share saved state.
  const std::string list = "--simulate=keyboard,keyboard-receiver,mouse";
  const std::string state = "--sim-state=" + (dir.Path() / "state").string();
  const char* argv[] = {"halvorn", list.c_str(), state.c_str()};
  const auto macros = MacroImage({2, 2});
  const uint8_t block[3] = {7, 8, 9};
  {
    // The first setup lives only inside this block, and the state files are checked after the
    // block closes.
    SimulationSetup setup = SetUpSimulation(3, const_cast<char**>(argv));
    ASSERT_TRUE(setup.ok) << setup.error;
    hid::SetActiveHidBackend(nullptr);
    Host keyboard(setup.bus, 2, Link::Receiver), mouse(setup.bus, 3, Link::Cable);
    // The keyboard is written through its receiver, device 2, and read back after the restart
    // through its cable, device 1. The saved state therefore belongs to the keyboard, not to one
    // connection.
    ASSERT_EQ(WriteSettingsMemory(keyboard.channel, block, sizeof block, 33), kResultSuccess);
    ASSERT_EQ(WriteMacroImage(keyboard.channel, macros.data(), macros.size()), kResultSuccess);
    ASSERT_EQ(WriteSettingsMemory(mouse.channel, block, sizeof block, 128), kResultSuccess);
    // A colour frame is not memory: it does not survive.
    const auto frame = Pattern(33, 1);
    ASSERT_EQ(StreamKeyColours(mouse.channel, frame.data(), frame.size()), kResultSuccess);
  }
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "state" / "keyboard.state"));
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "state" / "mouse.state"));

  SimulationSetup setup = SetUpSimulation(3, const_cast<char**>(argv));
  ASSERT_TRUE(setup.ok) << setup.error;
  hid::SetActiveHidBackend(nullptr);
  Host keyboard(setup.bus, 1, Link::Cable), mouse(setup.bus, 3, Link::Cable);
  uint8_t readBack[3] = {};
  EXPECT_EQ(ReadSettingsMemory(keyboard.channel, readBack, sizeof readBack, 33), kResultSuccess);
  EXPECT_TRUE(std::equal(block, block + 3, readBack));
  const DeviceMemory memory = FindPeripheral(*setup.bus, 1)->Device().Memory();
  EXPECT_TRUE(std::equal(macros.begin(), macros.end(), memory.macroMemory.begin()));
  EXPECT_EQ(ReadSettingsMemory(mouse.channel, readBack, sizeof readBack, 128), kResultSuccess);
  EXPECT_TRUE(std::equal(block, block + 3, readBack));
  // The frame streamed before the restart is not counted by the new firmware.
  EXPECT_EQ(FindPeripheral(*setup.bus, 3)->Device().Counters().frames, 0u);
}

TEST(SimState, AnUnusableFileIsMovedAsideAndTheDeviceStartsFresh) {
  test::TempDir dir;
  // Changed memory in a pad's file, then the same file cut short, then a
  // keyboard's file under the pad's name.
  DeviceMemory changed = DeviceMemory::Fresh(kPadTable);
  // Starts from fresh pad memory with settings byte 2 changed, so a good load can be told apart
  // from a fresh start.
  changed.settings[2] = 1;
  auto good = EncodeDeviceMemory("pad", changed);
  auto truncated = good;
  truncated.resize(good.size() - 9);
  auto flipped = good;
  // One bit of byte 30 is flipped, and the file keeps its full length.
  flipped[30] ^= 0x40;
  const NamedBytes kCases[] = {
      {"cut short", truncated},
      {"a flipped byte", flipped},
      {"another device's state", EncodeDeviceMemory("keyboard", DeviceMemory::Fresh(kKeyboardTable))},
      {"not a state file at all", {'{', '}', '\n'}},
  };
  const auto file = dir.Path() / "pad.state";
  size_t movedAside = 0;
  for (const auto& c : kCases) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
    DebugCapture capture;
    Rig rig("pad", dir.Path());
    // Each bad file gives a fresh pad and a debug line naming the moved-aside file.
    EXPECT_EQ(rig.FirmwareAt(1).Memory(), DeviceMemory::Fresh(kPadTable)) << c.what;
    EXPECT_TRUE(capture.Contains("pad.state.bad-")) << c.what;
    EXPECT_FALSE(std::filesystem::exists(file)) << c.what;
    // Each damaged file is kept beside the others, none replaced.
    size_t kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
      // Counts the files whose names begin with "pad.state.bad-". One more on each pass shows no
      // earlier copy was replaced.
      kept += entry.path().filename().string().rfind("pad.state.bad-", 0) == 0;
    }
    EXPECT_EQ(kept, ++movedAside) << c.what;
  }

  // The good file loads as it was.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(good.data()), std::streamsize(good.size()));
  Rig rig("pad", dir.Path());
  // The good file loads unchanged, settings byte 2 included.
  EXPECT_EQ(rig.FirmwareAt(1).Memory(), changed);
}

}  // namespace
}  // namespace halvorn::sim
