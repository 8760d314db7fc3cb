// Macros end to end: macro files in a device folder, the program's download
// and key-table code, and the simulated keyboard's firmware over the
// simulated bus; every check looks at what the firmware holds.
#include "devices/base/macro_download.h"

#include <gtest/gtest.h>

#include "platform/debug_output.h"
#include "profiles/json_file.h"
#include "sim/peripheral_device.h"
#include "sim/simulation.h"
#include "support/temp_dir.h"
#include "transport/hid_path.h"
#include "transport/supported_interfaces.h"

namespace halvorn::devices {
namespace {

namespace fs = std::filesystem;
using profiles::KeyListEntry;

// Each position takes 3 bytes of the key table, so the table length set in the fixture is 3 × 126
// = 378 bytes.
constexpr uint16_t kKeyboardPositions = 126;

// The keyboard's command interface, found as the registry finds it.
std::string CommandInterfacePath(const std::shared_ptr<sim::SimulatedHidBus>& bus) {
  // The bus is enumerated, and the first interface whose supported-table row has the command role
  // is chosen. An empty path is returned when none matches, and the fixture's Open check then
  // fails.
  hid::HidDevice lister(bus);
  EXPECT_TRUE(lister.Enumerate());
  for (const auto& info : lister.EnumeratedInterfaces()) {
    auto row = FindSupportedInterface(info.vendorId, info.productId, info.interfaceNumber, info.collectionNumber,
                                      info.usagePage, info.usage);
    if (row && kSupportedInterfaceTable[*row].role == kCommandInterface) return info.path;
  }
  return "";
}

// One macro event as the editor writes it.
Json::Value Event(const char* action, int button, int type, const char* delay) {
  Json::Value event;
  event["Action"] = action;
  event["Button"] = button;
  event["Type"] = type;
  event["Delay"] = delay;
  return event;
}

KeyListEntry Key(uint16_t position, uint8_t type, uint8_t code1, uint8_t code2 = 0,
                 uint32_t defaultCode = 0x020400) {
  // The position is repeated as the default entry's position. The default code is split high byte
  // first, so 0x020400 gives 0x02, 0x04, 0x00. The default is what the key table gets when the
  // key's macro is unknown.
  return {position, type, code1, code2, position, uint8_t(defaultCode >> 16), uint8_t(defaultCode >> 8),
          uint8_t(defaultCode)};
}

// A keyboard on the simulated bus with its command channel open, and a
// device folder.
class MacroDownload : public ::testing::Test {
 protected:
  // Each setup step is only checked with EXPECT, so a failure here does not stop the test. The
  // test then fails further on, at the device.
  MacroDownload() {
    std::string error;
    bus_ = sim::InstallSimulation("keyboard", &error);
    EXPECT_NE(bus_, nullptr) << error;
    hid::SetActiveHidBackend(nullptr);
    channel_ = std::make_unique<CommandChannel>(bus_);
    EXPECT_TRUE(channel_->CableInterface().Open(CommandInterfacePath(bus_), true, true, true, false));
    channel_->SetTransportMode(kTransportCable);
    channel_->SetOpen(true);
    EXPECT_TRUE(channel_->SetTableLength(3 * kKeyboardPositions));
  }

  // The peripheral at index 1 is the keyboard that the simulation installs. The last failure test
  // unplugs that same index.
  sim::Firmware& Keyboard() const { return sim::FindPeripheral(*bus_, 1)->Device(); }
  const fs::path& Folder() const { return dir_.Path(); }

  // "macro.config" with one macro per element, identities "m<i>"; each
  // macro's file holds its events (no file for a null element).
  void WriteMacros(const std::vector<Json::Value>& eventLists) {
    Json::Value index;
    for (size_t i = 0; i < eventLists.size(); ++i) {
      const std::string identity = "m" + std::to_string(i);
      index["MacroInfo"][Json::ArrayIndex(i)]["MacroName"] = "macro " + std::to_string(i);
      index["MacroInfo"][Json::ArrayIndex(i)]["Guid"] = identity;
      if (eventLists[i].isNull()) continue;
      Json::Value file;
      file["Version"] = 64;
      file["Events"] = eventLists[i];
      ASSERT_TRUE(profiles::WriteJsonFile(profiles::MacroFilePath(Folder(), identity), file));
    }
    ASSERT_TRUE(profiles::WriteJsonFile(Folder() / profiles::kMacroIndexFile, index));
  }

  // n events that tell the macros apart: button = tag.
  static Json::Value Events(size_t n, int tag) {
    Json::Value events(Json::arrayValue);
    // Events alternate down and up and all carry button = tag, type 10 and delay "1". For example,
    // Events(3, 4) gives down, up, down of button 4.
    for (size_t i = 0; i < n; ++i) events.append(Event(i % 2 ? "up" : "down", tag, 10, "1"));
    return events;
  }

  // What the keyboard's macro memory holds, read as an image.
  std::vector<MacroEvents> MacroMemory() const {
    const std::vector<uint8_t> memory = Keyboard().Memory().macroMemory;
    // Bytes 2 and 3 of the image hold its total length, low byte first. The parse is cut to that
    // length, capped at the memory's size.
    const size_t length = memory[2] | memory[3] << 8;
    const auto parsed = ParseMacroImage(std::span(memory).first(std::min(length, memory.size())));
    EXPECT_TRUE(parsed.has_value());
    return parsed.value_or(std::vector<MacroEvents>{});
  }

  void SetMacroMemoryUnits(uint8_t units) {
    DeviceInformation information;
    ASSERT_EQ(ReadDeviceInformation(*channel_, information), kResultSuccess);
    // Byte 6 of the information block holds the macro memory size in units. The overflow test
    // shows 1 unit taking 126 bytes but not 130.
    information.bytes[6] = units;
    ASSERT_EQ(WriteDeviceInformation(*channel_, information), kResultSuccess);
  }

  test::TempDir dir_;
  std::shared_ptr<sim::SimulatedHidBus> bus_;
  std::unique_ptr<CommandChannel> channel_;
  // DownloadMacros fills this from the keyboard, which is why MacroMemoryUnits can be checked
  // after a download.
  DeviceInformation information_;
};

TEST_F(MacroDownload, EachEventReachesTheMacroMemoryAsFourBytes) {
  Json::Value events(Json::arrayValue);
  events.append(Event("down", 4, 10, "300"));
  events.append(Event("up", 4, 10, "0"));
  WriteMacros({events});
  const std::vector<int> used = CollectUsedMacros({Key(0, 0x70, 0)}, Folder());
  ASSERT_EQ(used, std::vector<int>{0});

  ASSERT_EQ(DownloadMacros(*channel_, Folder(), used, information_), 0);
  EXPECT_EQ(information_.MacroMemoryUnits(), 32);  // read from the keyboard first
  const std::vector<uint8_t> memory = Keyboard().Memory().macroMemory;
  const std::vector<uint8_t> image(memory.begin(), memory.begin() + 30);
  // The image is laid out as follows. Magic 0xAA 0x55 comes first, then the total length 30 and
  // the macro count 1, making a 16-byte header. Next come one 2-byte offset (18) per macro, then
  // the macro's 4-byte event count. Last come 4 bytes per event: delay 300 = 0x012C low byte
  // first, 0x8A = type 10 with the press bit 0x80, then button 4. The total is 16 + 2 + 4 + 8 =
  // 30.
  EXPECT_EQ(image, (std::vector<uint8_t>{0xAA, 0x55, 30, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // header
                                         18, 0,                                                 // offset
                                         2, 0, 0, 0,                                            // 2 events
                                         0x2C, 0x01, 0x8A, 0x04, 0x00, 0x00, 0x0A, 0x04}));
  const sim::FirmwareCounters counters = Keyboard().Counters();
  EXPECT_EQ(counters.macroImages, 1u);
  // Every transfer that was begun was ended, and none is left open.
  EXPECT_EQ(counters.transfersEnded, counters.transfersBegun);
  EXPECT_FALSE(counters.transferOpen);
}

TEST_F(MacroDownload, KeysReferToTheirMacrosPlaceInTheImage) {
  std::vector<Json::Value> macros;
  // Macro i gets i + 1 events tagged 0x10 + i. Each macro's event count and first button therefore
  // show which macro sits at which place.
  for (int i = 0; i < 8; ++i) macros.push_back(Events(i + 1, 0x10 + i));
  WriteMacros(macros);
  const std::vector<KeyListEntry> keys = {
      Key(0, 0x70, 5), Key(1, 0x70, 2), Key(2, 0x71, 5, 0x33), Key(3, 0x04, 0x05),
      Key(4, 0x70, 7), Key(5, 0x70, 9, 0, 0x020B00),  // only 8 macros: its default
  };
  // Keys of type 0x70 and 0x71 refer to macros by code1, listed once each in first-seen order. So
  // macro 5 appears once, and macro 9, past the 8 written, is left out.
  EXPECT_EQ(CollectUsedMacros(keys, Folder()), (std::vector<int>{5, 2, 7}));
  // The function layer's macros join the same order, after the standard layer's.
  const std::vector<KeyListEntry> functionKeys = {Key(0, 0x70, 3), Key(1, 0x70, 7)};
  std::vector<int> order = CollectUsedMacros(keys, functionKeys, Folder());
  // Macro 7 is already in the order from the standard layer, so the function layer appends only 3.
  ASSERT_EQ(order, (std::vector<int>{5, 2, 7, 3}));

  ASSERT_EQ(DownloadMacros(*channel_, Folder(), order, information_), 0);
  const std::vector<MacroEvents> image = MacroMemory();
  ASSERT_EQ(image.size(), 4u);
  const uint8_t tags[] = {0x15, 0x12, 0x17, 0x13};
  const size_t counts[] = {6, 3, 8, 4};
  for (size_t m = 0; m < 4; ++m) {
    ASSERT_EQ(image[m].size(), counts[m]);
    EXPECT_EQ(image[m][0].code, tags[m]);
    EXPECT_TRUE(image[m][0].down);
    EXPECT_FALSE(image[m][1].down);
  }

  const std::vector<uint8_t> before = Keyboard().Memory().functionLayerTable;
  ASSERT_EQ(WriteKeyTable(*channel_, KeyLayer::kStandard, keys, Folder(), order), kResultSuccess);
  EXPECT_EQ(order, (std::vector<int>{5, 2, 7, 3}));
  const std::vector<uint8_t> table = Keyboard().Memory().keyTable;
  ASSERT_EQ(table.size(), 3u * kKeyboardPositions);
  // Each macro key's code becomes its macro's place in the order: 5 → 0, 2 → 1, 7 → 2. Other bytes
  // pass through, such as 0x33 and the plain 0x04 key. The key naming the unknown macro 9 gets its
  // default 0x02, 0x0B, 0.
  EXPECT_EQ(std::vector<uint8_t>(table.begin(), table.begin() + 18),
            (std::vector<uint8_t>{0x70, 0, 0, 0x70, 1, 0, 0x71, 0, 0x33, 0x04, 0x05, 0, 0x70, 2, 0, 0x02, 0x0B, 0}));
  EXPECT_EQ(Keyboard().Memory().functionLayerTable, before);

  // The function layer goes to its own table, pointing at the places the
  // image holds its macros at.
  ASSERT_EQ(WriteKeyTable(*channel_, KeyLayer::kFunction, functionKeys, Folder(), order), kResultSuccess);
  EXPECT_EQ(order, (std::vector<int>{5, 2, 7, 3}));
  const std::vector<uint8_t> layer = Keyboard().Memory().functionLayerTable;
  // Macro 3 sits at place 3 and macro 7 at place 2. Positions without an entry stay zero.
  EXPECT_EQ(std::vector<uint8_t>(layer.begin(), layer.begin() + 9), (std::vector<uint8_t>{0x70, 3, 0, 0x70, 2, 0, 0, 0, 0}));
  EXPECT_EQ(Keyboard().Memory().keyTable, table);
}

TEST(CollectUsedMacros, PassesOverAbsentPositionsAndUnknownMacros) {
  const std::vector<KeyListEntry> keys = {Key(0, 0x70, 3), Key(1, 0x70, 1), Key(2, 0x71, 0), Key(3, 0x70, 8),
                                          Key(4, 0x72, 2), Key(5, 0x71, 1)};
  // Positions for which the predicate returns true are passed over. Skipping position 0 drops
  // macro 3, so the list is {1, 0}. Macro 8 is past the count of 8, the 0x72 key refers to none,
  // and the second reference to 1 adds nothing.
  EXPECT_EQ(CollectUsedMacros(keys, 8, [](uint16_t position) { return position == 0; }),
            (std::vector<int>{1, 0}));
  EXPECT_EQ(CollectUsedMacros(keys, 8), (std::vector<int>{3, 1, 0}));
  // With a macro count of 0 every reference is unknown. A folder without the macro index gives
  // nothing either.
  EXPECT_TRUE(CollectUsedMacros(keys, 0).empty());
  test::TempDir missing;
  EXPECT_TRUE(CollectUsedMacros(keys, missing.Path()).empty());
}

TEST(DeviceKeyTable, PositionsOutsideTheTableAreLeftOut) {
  std::vector<int> order;
  // The table is 7 bytes long, so position 2, which would need bytes 6 to 8, is left out entirely.
  // Position 0 stays zero, and position 1 takes bytes 3 to 5.
  const auto table = DeviceKeyTable({Key(1, 0x70, 0), Key(2, 0x05, 6, 7)}, 7, 1, order);
  EXPECT_EQ(table, (std::vector<uint8_t>{0, 0, 0, 0x70, 0, 0, 0}));
  EXPECT_EQ(order, std::vector<int>{0});
}

TEST_F(MacroDownload, AnImageTooLargeForTheMemoryIsNotSent) {
  struct Case {
    uint8_t units;
    std::vector<size_t> events;
    int expected;
  };
  // Each image is a 16-byte header plus, per macro, a 2-byte offset, a 4-byte count and 4 bytes
  // per event. For example, 26 events make 16 + 2 + 4 + 104 = 126 bytes.
  const Case cases[] = {
      {0, {3, 1}, 12},   // 16 + 18 + 10 = 44 bytes into none
      {1, {26}, 0},      // 126 bytes into 128
      {1, {27}, 1},      // 130: two bytes too many still costs an event
      {1, {20, 10}, 6},  // 16 + 86 + 46 = 148
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "units " << int(c.units) << ", expected " << c.expected);
    std::vector<Json::Value> macros;
    for (size_t n : c.events) macros.push_back(Events(n, 4));
    WriteMacros(macros);
    SetMacroMemoryUnits(c.units);
    const std::vector<uint8_t> before = Keyboard().Memory().macroMemory;
    const uint32_t images = Keyboard().Counters().macroImages;
    std::vector<int> all;
    for (size_t m = 0; m < c.events.size(); ++m) all.push_back(int(m));

    EXPECT_EQ(DownloadMacros(*channel_, Folder(), all, information_), c.expected);
    EXPECT_EQ(information_.MacroMemoryUnits(), c.units);
    // Only a zero result sends an image. Any other result leaves both the image counter and the
    // macro memory as they were.
    EXPECT_EQ(Keyboard().Counters().macroImages, images + (c.expected == 0 ? 1 : 0));
    if (c.expected != 0) {
      EXPECT_EQ(Keyboard().Memory().macroMemory, before);
    }
  }
}

TEST_F(MacroDownload, NothingToSendSendsNothing) {
  const uint32_t commands = Keyboard().Counters().commands;
  EXPECT_EQ(DownloadMacros(*channel_, Folder(), {0}, information_), 0);  // no "macro.config"
  WriteMacros({Events(2, 4)});
  EXPECT_EQ(DownloadMacros(*channel_, Folder(), {}, information_), 0);
  // Neither call sent a command, not even the information read: with no index file or an empty
  // order, the keyboard is never contacted.
  EXPECT_EQ(Keyboard().Counters().commands, commands);
}

TEST_F(MacroDownload, MissingOrUnusableMacroFilesKeepTheirPlaceWithoutEvents) {
  WriteMacros({Events(2, 4), Json::Value(), Events(1, 6)});
  Json::Value index = profiles::ReadJsonFile(Folder() / profiles::kMacroIndexFile);
  // A macro identity with a parent-folder step yields no events, just as a missing file does.
  index["MacroInfo"][2]["Guid"] = "../m2";
  profiles::WriteJsonFile(Folder() / profiles::kMacroIndexFile, index);
  // Macro 1 has no file, macro 2 has the changed identity and 40 is past the index. Each one still
  // takes a place in the image with zero events, so places keep matching the order.
  ASSERT_EQ(DownloadMacros(*channel_, Folder(), {1, 0, 2, 40}, information_), 0);
  const std::vector<MacroEvents> image = MacroMemory();
  ASSERT_EQ(image.size(), 4u);
  EXPECT_EQ(image[0].size(), 0u);
  EXPECT_EQ(image[1].size(), 2u);
  EXPECT_EQ(image[2].size(), 0u);
  EXPECT_EQ(image[3].size(), 0u);
}

TEST_F(MacroDownload, ADeviceThatDoesNotTakeTheImageIsAFailure) {
  WriteMacros({Events(2, 4)});
  const std::vector<uint8_t> before = Keyboard().Memory().macroMemory;
  // Reports: information, begin, the image's one chunk.
  Keyboard().SetFaults({.failReport = 3});
  EXPECT_EQ(DownloadMacros(*channel_, Folder(), {0}, information_), kDownloadFailed);
  EXPECT_EQ(Keyboard().Memory().macroMemory, before);
  EXPECT_FALSE(Keyboard().Counters().transferOpen);  // ended all the same

  bus_->Unplug(1);
  DebugCapture capture;
  EXPECT_EQ(DownloadMacros(*channel_, Folder(), {0}, information_), kDownloadFailed);
  // Once the keyboard is unplugged, the information block cannot be read. The download fails
  // before sending, and the reason is written to the debug output.
  EXPECT_TRUE(capture.Contains("information block could not be read"));
}

TEST_F(MacroDownload, WithoutAConnectionTheKnownMemorySizeDecidesAndNothingIsSent) {
  WriteMacros({Events(3, 4), Events(1, 4)});
  channel_->SetOpen(false);
  DeviceInformation known;
  // With the channel closed, the passed-in information decides the memory size. A default block
  // gives the same 44-byte image into no memory, as in the overflow table, so 12 is returned. One
  // unit fits it, and in both cases no command reaches the keyboard.
  EXPECT_EQ(DownloadMacros(*channel_, Folder(), {0, 1}, known), 12);
  known.bytes[6] = 1;
  EXPECT_EQ(DownloadMacros(*channel_, Folder(), {0, 1}, known), 0);
  EXPECT_EQ(Keyboard().Counters().commands, 0u);
}

}  // namespace
}  // namespace halvorn::devices
