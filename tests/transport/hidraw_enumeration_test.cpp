/*
 * Runs HidDevice enumeration and HidrawBackend presence checks against a SysfsFixture, a fake root
 * that holds sys/class/hidraw entries and dev nodes. Enumerate walks the tree and yields one path
 * for each top-level collection in a node's report descriptor. NextPath hands those paths out in
 * order until it returns null, and EnumeratedInterfaces exposes the parsed information for each
 * one. The tests cover broken entries, a hostile descriptor, folder names that look like suffixes,
 * a missing tree, a reused node number, and IsPresent answering from the tree alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "platform/debug_output.h"
#include "sim/report_descriptors.h"
#include "support/sysfs_fixture.h"
#include "transport/hid_device.h"
#include "transport/hid_path.h"
#include "transport/hidraw_backend.h"
#include "transport/supported_interfaces.h"

namespace halvorn::hid {
namespace {

using test::SysfsFixture;

std::vector<std::string> AllPaths(HidDevice& lister) {
  std::vector<std::string> paths;
  while (const std::string* path = lister.NextPath()) paths.push_back(*path);
  return paths;
}

TEST(HidrawEnumeration, EveryTopLevelCollectionIsOneInterface) {
  SysfsFixture fixture;
  // The four standard nodes give 7 interfaces: hidraw0, four collections on hidraw1, the headset
  // and the mouse. Each extra node adds one.
  test::AddStandardDevices(fixture, /*extra=*/8);  // 12 nodes, 15 interfaces
  HidDevice lister(std::make_shared<HidrawBackend>(fixture.Root()));
  ASSERT_TRUE(lister.Enumerate());
  const std::vector<std::string> paths = AllPaths(lister);
  ASSERT_EQ(paths.size(), 15u);
  EXPECT_EQ(lister.NextPath(), nullptr);
  const std::string dev = fixture.Root() + "/dev/";
  // A node with a single collection gets no &col key. hidraw1 is numbered col01 to col04, one
  // entry per collection.
  EXPECT_EQ(paths[0], dev + "hidraw0#vid_320f&pid_5000&mi_00");
  EXPECT_EQ(paths[1], dev + "hidraw1#vid_320f&pid_5000&mi_01&col01");
  EXPECT_EQ(paths[4], dev + "hidraw1#vid_320f&pid_5000&mi_01&col04");
  EXPECT_EQ(paths[5], dev + "hidraw2#vid_0c76&pid_1630&mi_03");
  EXPECT_EQ(paths[14], dev + "hidraw11#vid_1234&pid_0107&mi_00");  // numeric order, not text order

  const auto& interfaces = lister.EnumeratedInterfaces();
  // An index into the enumerated interfaces, the usage page and usage of its collection, and the
  // row FindSupportedInterface must return, or nullopt when none matches.
  struct Expected {
    size_t index;
    uint16_t usagePage, usage;
    std::optional<size_t> row;
  };
  // Keyboard col01 and col02 and the mouse match no row. The consumer collection, the vendor
  // collection and the headset each match their own row.
  for (const Expected& e : {Expected{1, 0x0001, 0x06, std::nullopt}, Expected{2, 0x0001, 0x80, std::nullopt},
                            Expected{3, 0x000C, 0x01, 1}, Expected{4, 0xFF1C, 0x92, 0},
                            Expected{5, 0x000C, 0x01, 10}, Expected{6, 0x0001, 0x02, std::nullopt}}) {
    SCOPED_TRACE(e.index);
    const HidInterfaceInfo& info = interfaces[e.index];
    EXPECT_EQ(info.usagePage, e.usagePage);
    EXPECT_EQ(info.usage, e.usage);
    EXPECT_EQ(FindSupportedInterface(info.vendorId, info.productId, info.interfaceNumber,
                                     info.collectionNumber, info.usagePage, info.usage),
              e.row);
  }
  // Index 4 is the keyboard's vendor collection. Its parsed collection is kept with the interface,
  // including the input report length.
  EXPECT_EQ(interfaces[4].versionNumber, 0x0105);
  EXPECT_EQ(interfaces[4].collection->reportByteLength[0], 64);

  // Once the path list is freed, the cursor gives nothing until the next Enumerate.
  lister.FreePathList();
  EXPECT_EQ(lister.NextPath(), nullptr);
}

// Each damaged node is dropped on its own. Here hidraw0 loses its uevent, hidraw3 gets a truncated
// descriptor, and a fresh node gets an empty one.
TEST(HidrawEnumeration, BrokenEntriesAreSkippedAndTheRestListed) {
  SysfsFixture fixture;
  test::AddStandardDevices(fixture);
  fixture.RemoveFile(0, "uevent");                               // keyboard interface 0
  fixture.WriteFile(3, "report_descriptor", "\x05\x01\x09\x02\xA1");  // truncated
  const int noNumberFile =
      fixture.Add({0x320F, 0x1004, 1, sim::PeripheralInterface(), /*writeInterfaceNumberFile=*/false});
  const int empty = fixture.Add({0x320F, 0x222E, 1, {}});
  DebugCapture capture;
  HidDevice lister(std::make_shared<HidrawBackend>(fixture.Root()));
  ASSERT_TRUE(lister.Enumerate());

  std::vector<std::string> nodes;
  for (const auto& info : lister.EnumeratedInterfaces()) {
    // Takes the node name between the last '/' and the '#'.
    nodes.push_back(info.path.substr(info.path.rfind('/') + 1, info.path.find('#') - info.path.rfind('/') - 1));
  }
  // unique collapses the consecutive entries of hidraw1's four collections into one name.
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  EXPECT_EQ(nodes, (std::vector<std::string>{"hidraw1", "hidraw2", "hidraw" + std::to_string(noNumberFile)}));
  // The interface number came from HID_PHYS when bInterfaceNumber was missing.
  EXPECT_EQ(lister.EnumeratedInterfaces().back().interfaceNumber, 1);
  EXPECT_TRUE(capture.Contains("hidraw3: report descriptor rejected"));
  EXPECT_TRUE(capture.Contains("hidraw" + std::to_string(empty) + ": report descriptor rejected"));

  // A rejected descriptor is reported once, not on every poll.
  capture.Clear();
  // The rescan meets the same broken descriptors again but logs nothing about them.
  ASSERT_TRUE(lister.Enumerate());
  EXPECT_FALSE(capture.Contains("rejected"));
}

// The fixture root itself contains '#', &col, &mi_ and pid_ text. Every parser and Open must still
// read only the node's own suffix.
TEST(HidrawEnumeration, FoldersAboveTheNodeMayLookLikeAPathSuffix) {
  // A root whose name holds every key a path suffix has, and a '#'.
  SysfsFixture fixture("x&col02&mi_05 pid_1234#vid_0bad&pid_0bad&mi_07&col03");
  test::AddStandardDevices(fixture);
  HidDevice lister(std::make_shared<HidrawBackend>(fixture.Root()));
  ASSERT_TRUE(lister.Enumerate());
  ASSERT_EQ(lister.EnumeratedInterfaces().size(), 7u);
  size_t opened = 0;
  for (const HidInterfaceInfo& info : lister.EnumeratedInterfaces()) {
    SCOPED_TRACE(info.path);
    // The node keeps the whole root as its prefix, so the '#' in the root does not cut it short.
    EXPECT_EQ(DeviceNodeOfPath(info.path).substr(0, fixture.Root().size()), fixture.Root());
    EXPECT_EQ(ParseVendorId(info.path), info.vendorId);
    EXPECT_EQ(ParseProductId(info.path), info.productId);
    EXPECT_EQ(ParseInterfaceNumber(info.path), info.interfaceNumber);
    EXPECT_EQ(ParseCollectionNumber(info.path), info.collectionNumber);
    // Opening needs no access to the node beyond the fixture's empty file.
    HidDevice device(std::make_shared<HidrawBackend>(fixture.Root()));
    ASSERT_TRUE(device.Open(info.path, true, false, true, false));
    EXPECT_EQ(device.CollectionNumber(), info.collectionNumber);
    EXPECT_EQ(device.Capabilities().usagePage, info.usagePage);
    EXPECT_EQ(device.Capabilities().usage, info.usage);
    ++opened;
  }
  EXPECT_EQ(opened, 7u);
}

TEST(HidrawEnumeration, AHostileDescriptorIsRefusedAndTheRestListed) {
  // 4 KB on the keyboard's identity: 255 report IDs, each with three items of
  // 12288 one-bit fields that all report usage 1. Every button item would
  // have to list millions of usages.
  std::vector<uint8_t> hostile = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,
                                  0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x96, 0x00, 0x30};
  // Report IDs 1 to 255, each taking 2 bytes for its ID and 3 × 4 bytes for its items. That gives
  // 16 + 255 × 14 + 1 = 3587 bytes with the end item, under the 4096 checked next.
  for (int id = 1; id <= 255; ++id) {
    hostile.insert(hostile.end(), {0x85, static_cast<uint8_t>(id)});
    for (int item = 0; item < 3; ++item) hostile.insert(hostile.end(), {0x09, 0x01, 0x81, 0x02});
  }
  hostile.push_back(0xC0);
  ASSERT_LE(hostile.size(), 4096u);
  SysfsFixture fixture;
  test::AddStandardDevices(fixture);
  // Added after the standard devices, with the keyboard's vendor and product IDs and interface 1.
  const int node = fixture.Add({0x320F, 0x5000, 1, hostile});
  auto backend = std::make_shared<HidrawBackend>(fixture.Root());

  DebugCapture capture;
  HidDevice lister(backend);
  ASSERT_TRUE(lister.Enumerate());
  // The hostile node contributes no interfaces, and the log names the usage-list limit as the
  // reason.
  EXPECT_EQ(lister.EnumeratedInterfaces().size(), 7u);  // the standard devices alone
  EXPECT_TRUE(capture.Contains("hidraw" + std::to_string(node) + ": report descriptor rejected: usage lists"));
  HidDevice device(backend);
  // Opening the hostile node directly also fails. On the same backend the keyboard's vendor
  // collection (index 4) still opens.
  EXPECT_FALSE(device.Open(fixture.NodePath(node) + "#vid_320f&pid_5000&mi_01", true, true, true, false));
  EXPECT_TRUE(device.Open(lister.EnumeratedInterfaces()[4].path, true, false, true, false));
}

// A root that does not exist is not an error: Enumerate succeeds with an empty list.
TEST(HidrawEnumeration, MissingTreeMeansNoInterfaces) {
  HidDevice lister(std::make_shared<HidrawBackend>("/nonexistent-halvorn-root"));
  EXPECT_TRUE(lister.Enumerate());
  EXPECT_EQ(lister.NextPath(), nullptr);
}

// After the first Enumerate, hidraw0's device link is pointed at another fixture's headset. A
// second Enumerate must report the headset's single interface, not the four interfaces kept from
// before.
TEST(HidrawEnumeration, ReplugGetsFreshInformation) {
  SysfsFixture fixture;
  fixture.Add({0x320F, 0x5000, 1, sim::PeripheralInterface()});
  auto backend = std::make_shared<HidrawBackend>(fixture.Root());
  HidDevice lister(backend);
  ASSERT_TRUE(lister.Enumerate());
  EXPECT_EQ(lister.EnumeratedInterfaces().size(), 4u);
  // Same node number, another device behind it (a new HID device directory).
  std::filesystem::path link = std::filesystem::path(fixture.Root()) / "sys/class/hidraw/hidraw0";
  SysfsFixture other;
  other.Add({0x0C76, 0x1630, 3, sim::HeadsetInterface()});
  std::filesystem::remove(link / "device");
  std::filesystem::create_directory_symlink(other.HidDeviceDir(0), link / "device");
  ASSERT_TRUE(lister.Enumerate());
  ASSERT_EQ(lister.EnumeratedInterfaces().size(), 1u);
  EXPECT_EQ(lister.EnumeratedInterfaces()[0].productId, 0x1630);
}

// The hook given to the backend counts its calls and fails each one. opens staying 0 at the end
// shows that IsPresent answers from the tree without opening any node.
TEST(HidrawPresence, IsAskedOfTheTreeWithoutOpeningTheNode) {
  namespace fs = std::filesystem;
  SysfsFixture fixture;
  test::AddStandardDevices(fixture);
  std::atomic<int> opens{0};
  auto backend = std::make_shared<HidrawBackend>(fixture.Root(), [&](const std::string&, int) {
    ++opens;
    return -1;
  });
  HidDevice lister(backend);
  ASSERT_TRUE(lister.Enumerate());
  const std::string keyboard = fixture.NodePath(1) + "#vid_320f&pid_5000&mi_01&col04";
  const std::string headset = fixture.NodePath(2) + "#vid_0c76&pid_1630&mi_03";
  const std::string mouse = fixture.NodePath(3) + "#vid_046d&pid_c077&mi_00";
  struct Case {
    std::string path;
    bool present;
  };
  // A path is present only when its node exists under the root, its vendor and product IDs match
  // the device behind the node, and its collection number exists.
  const Case cases[] = {
      {keyboard, true},
      {headset, true},
      {fixture.NodePath(1) + "#vid_320f&pid_5000&mi_01&col07", false},  // no such collection
      {fixture.NodePath(1) + "#vid_320f&pid_50ec&mi_01&col04", false},  // another device's path
      {fixture.Root() + "/dev/hidraw9#vid_320f&pid_5000&mi_01&col04", false},
      {"/dev/hidraw1#vid_320f&pid_5000&mi_01&col04", false},  // outside the tree
  };
  for (const Case& c : cases) EXPECT_EQ(backend->IsPresent(c.path), c.present) << c.path;

  // Unplug(2) takes the headset out of the tree.
  fixture.Unplug(2);
  EXPECT_FALSE(backend->IsPresent(headset));
  // Either half gone is enough: the node, or the sysfs entry.
  fs::remove(fs::path(fixture.Root()) / "dev/hidraw3");
  EXPECT_FALSE(backend->IsPresent(mouse));
  fs::remove(fs::path(fixture.Root()) / "sys/class/hidraw/hidraw1");
  EXPECT_FALSE(backend->IsPresent(keyboard));
  EXPECT_EQ(opens, 0);
}

// The node keeps its number, but the device link now leads to a headset. The keyboard's path
// becomes absent, while the headset's path on that same node is present.
TEST(HidrawPresence, ANodeNumberTakenByAnotherDeviceIsNotTheOldOne) {
  SysfsFixture fixture;
  fixture.Add({0x320F, 0x5000, 1, sim::PeripheralInterface()});
  auto backend = std::make_shared<HidrawBackend>(fixture.Root());
  const std::string keyboard = fixture.NodePath(0) + "#vid_320f&pid_5000&mi_01&col04";
  ASSERT_TRUE(backend->IsPresent(keyboard));
  std::filesystem::path link = std::filesystem::path(fixture.Root()) / "sys/class/hidraw/hidraw0";
  SysfsFixture other;
  other.Add({0x0C76, 0x1630, 3, sim::HeadsetInterface()});
  std::filesystem::remove(link / "device");
  std::filesystem::create_directory_symlink(other.HidDeviceDir(0), link / "device");
  EXPECT_FALSE(backend->IsPresent(keyboard));
  EXPECT_TRUE(backend->IsPresent(fixture.NodePath(0) + "#vid_0c76&pid_1630&mi_03"));
}

// For a fixture root, WatchChanges gives no change watcher.
TEST(HidrawPresence, AFixtureTreeIsNotWatched) {
  SysfsFixture fixture;
  EXPECT_EQ(HidrawBackend(fixture.Root()).WatchChanges(), nullptr);
}

}  // namespace
}  // namespace halvorn::hid
