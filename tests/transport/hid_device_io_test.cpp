/*
 * Tests HidDevice over the hidraw backend on a fixture sysfs tree, with each device node replaced
 * by a socket pair so the test can play the device on the far end. The fixture adds one interface
 * whose collections the tests open by path. Writes are read back from the device side, and reports
 * written there are what HidDevice reads, filters by collection and pads. Further tests feed
 * hand-built report descriptors, or a backend that hands out a ready collection, to check how
 * input reports unpack into items and which collections Open refuses.
 */
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "platform/debug_output.h"
#include "sim/report_descriptors.h"
#include "support/sysfs_fixture.h"
#include "transport/hid_device.h"
#include "transport/hidraw_backend.h"

namespace halvorn::hid {
namespace {

using namespace std::chrono_literals;

// Device nodes stand in as socket pairs: the backend gets one end, the test
// plays the device on the other.
class SocketNodes {
 public:
  // Closes every device end still held; the ends of unplugged nodes were already closed and
  // erased.
  ~SocketNodes() {
    for (auto& [node, fds] : deviceSide_) {
      for (int fd : fds) close(fd);
    }
  }
  // Each open of a node makes a fresh socket pair: the backend gets one end, and the other is kept
  // under the node's path. Sequenced packets keep message boundaries, so each write on either end
  // arrives as one report.
  HidrawBackend::NodeOpener Opener() {
    return [this](const std::string& node, int) {
      int fds[2];
      // Returning -1 stands for a failed open.
      if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) return -1;
      // The lock covers the map, which both the opener and the test use.
      std::lock_guard lock(mutex_);
      deviceSide_[node].push_back(fds[1]);
      return fds[0];
    };
  }
  // The device end of the node's latest open.
  int DeviceSide(const std::string& node) {
    std::lock_guard lock(mutex_);
    auto found = deviceSide_.find(node);
    // Returns -1 when the node was never opened or has been unplugged.
    return found == deviceSide_.end() || found->second.empty() ? -1 : found->second.back();
  }
  // Closing the device ends makes the backend's end see its peer gone.
  void Unplug(const std::string& node) {
    std::lock_guard lock(mutex_);
    for (int fd : deviceSide_[node]) close(fd);
    deviceSide_.erase(node);
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::vector<int>> deviceSide_;
};

std::vector<uint8_t> Report(std::initializer_list<uint8_t> head, size_t length) {
  // The head comes first, then zero bytes up to length; a head longer than length would be cut.
  std::vector<uint8_t> report(head);
  report.resize(length, 0);
  return report;
}

class HidDeviceIo : public ::testing::Test {
 protected:
  void SetUp() override {
    // Vendor 0x320F, product 0x5000, interface 1.
    fixture_.Add({0x320F, 0x5000, 1, sim::PeripheralInterface()});
    backend_ = std::make_shared<HidrawBackend>(fixture_.Root(), nodes_.Opener());
  }
  std::string PathOf(int collection) {
    // Collection numbers are written with a leading 0, so this form fits collections 1 to 9 only.
    return fixture_.NodePath(0) + "#vid_320f&pid_5000&mi_01&col0" + std::to_string(collection);
  }
  // The device end of the node's most recent open, which changes when a test opens again.
  int Device() { return nodes_.DeviceSide(fixture_.NodePath(0)); }
  void Send(const std::vector<uint8_t>& report) {
    // The whole report must go in one write; a failed ASSERT here returns only from Send.
    ASSERT_EQ(write(Device(), report.data(), report.size()), static_cast<ssize_t>(report.size()));
  }

  test::SysfsFixture fixture_;
  SocketNodes nodes_;
  std::shared_ptr<HidrawBackend> backend_;
};

TEST_F(HidDeviceIo, OpenGivesTheCollectionsCapabilities) {
  HidDevice device(backend_);
  ASSERT_TRUE(device.Open(PathOf(4), true, true, true, false));
  EXPECT_TRUE(device.IsOpen());
  EXPECT_EQ(device.Attributes().vendorId, 0x320F);
  EXPECT_EQ(device.Attributes().productId, 0x5000);
  EXPECT_EQ(device.Capabilities().usagePage, 0xFF1C);
  EXPECT_EQ(device.Capabilities().usage, 0x92);
  // Collection 4 of the peripheral interface is a vendor collection with 64-byte reports.
  EXPECT_EQ(device.Capabilities().inputReportByteLength, 64);
  EXPECT_EQ(device.Capabilities().outputReportByteLength, 64);
  EXPECT_EQ(device.InterfaceNumber(), 1u);
  EXPECT_EQ(device.CollectionNumber(), 4u);
  device.Close();
  EXPECT_FALSE(device.IsOpen());
  device.Close();  // closing twice does nothing
  // After Close the collection number reads 0.
  EXPECT_EQ(device.CollectionNumber(), 0u);
}

TEST_F(HidDeviceIo, OpenRefusesPathsThatNoLongerMatchTheNode) {
  HidDevice device(backend_);
  // Each path names the node but not what it holds: another product ID, a collection the
  // descriptor lacks, and then a node outside the fixture.
  EXPECT_FALSE(device.Open(fixture_.NodePath(0) + "#vid_320f&pid_50ec&mi_01&col04", true, true, true, false));
  EXPECT_FALSE(device.Open(fixture_.NodePath(0) + "#vid_320f&pid_5000&mi_01&col07", true, true, true, false));
  EXPECT_FALSE(device.Open(fixture_.Root() + "/dev/hidraw9#vid_320f&pid_5000&mi_01&col04", true, true, true, false));
  EXPECT_FALSE(device.IsOpen());
}

TEST_F(HidDeviceIo, WriteSendsTheReportAndReadKeepsOnlyItsCollectionsReports) {
  HidDevice device(backend_);
  ASSERT_TRUE(device.Open(PathOf(4), true, true, true, false));
  const std::vector<uint8_t> request = Report({0x04, 0x01, 0x00, 0x01}, 64);
  uint32_t written = 0;
  ASSERT_TRUE(device.Write(request.data(), 64, &written, 1000));
  EXPECT_EQ(written, 64u);
  uint8_t received[128];
  // The device end reads exactly the 64 bytes written, in one message.
  ASSERT_EQ(read(Device(), received, sizeof received), 64);
  EXPECT_EQ(std::vector<uint8_t>(received, received + 64), request);

  Send(Report({0x03, 0x01, 0x04}, 3));   // a notification: another collection
  Send(Report({0x04, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xAB}, 64));
  uint8_t reply[64];
  uint32_t read = 0;
  // Read passes over the ID 3 report and returns the ID 4 one.
  ASSERT_TRUE(device.Read(reply, sizeof reply, &read, 1000));
  EXPECT_EQ(read, 64u);
  EXPECT_EQ(reply[0], 0x04);
  EXPECT_EQ(reply[8], 0xAB);

  // A short report is zero-padded to the input report length.
  Send(Report({0x04, 0x02, 0x00, 0x7F}, 10));
  // Filling with 0xEE shows that the zeros at the end come from padding, not from earlier
  // contents.
  memset(reply, 0xEE, sizeof reply);
  ASSERT_TRUE(device.Read(reply, sizeof reply, &read, 1000));
  EXPECT_EQ(read, 64u);
  EXPECT_EQ(reply[3], 0x7F);
  EXPECT_EQ(reply[63], 0x00);
}

TEST_F(HidDeviceIo, ReadTimesOutWithNothingTransferred) {
  HidDevice device(backend_);
  ASSERT_TRUE(device.Open(PathOf(4), true, true, true, false));
  Send(Report({0x03, 0x01}, 3));  // only a report of another collection arrives
  uint8_t reply[64];
  // Starting at 99 shows that a failed read sets the count to 0.
  uint32_t read = 99;
  EXPECT_FALSE(device.Read(reply, sizeof reply, &read, 30));
  EXPECT_EQ(read, 0u);
}

TEST_F(HidDeviceIo, ClosedOrUnpluggedDeviceFailsAtOnce) {
  HidDevice device(backend_);
  uint8_t buffer[64] = {4};
  uint32_t count = 99;
  // A device never opened fails even with no time limit, and it clears the count.
  EXPECT_FALSE(device.Read(buffer, 64, &count, kInfinite));
  EXPECT_FALSE(device.Write(buffer, 64, &count, kInfinite));
  EXPECT_EQ(count, 0u);

  ASSERT_TRUE(device.Open(PathOf(4), true, true, true, false));
  // Once the device end is closed, both calls fail at once instead of waiting.
  nodes_.Unplug(fixture_.NodePath(0));
  EXPECT_FALSE(device.Read(buffer, 64, &count, kInfinite));
  EXPECT_FALSE(device.Write(buffer, 64, &count, kInfinite));
}

TEST_F(HidDeviceIo, CloseAbortOrReopenWakesAReadWaitingForever) {
  using Stop = std::function<void(HidDevice&)>;
  // Three ways to end a read that waits with no limit: closing, aborting, or opening another
  // collection on the same device.
  const std::pair<const char*, Stop> stops[] = {
      {"close", [](HidDevice& d) { d.Close(); }},
      {"abort", [](HidDevice& d) { d.Abort(); }},
      {"re-open", [this](HidDevice& d) { EXPECT_TRUE(d.Open(PathOf(3), true, true, true, false)); }},
  };
  for (const auto& [name, stop] : stops) {
    SCOPED_TRACE(name);
    HidDevice device(backend_);
    ASSERT_TRUE(device.Open(PathOf(4), true, true, true, false));
    auto reader = std::async(std::launch::async, [&] {
      uint8_t buffer[64];
      uint32_t count = 0;
      return device.Read(buffer, sizeof buffer, &count, kInfinite);
    });
    while (!device.IsReading()) std::this_thread::yield();
    stop(device);
    // Without the wake-up the read would wait forever.
    ASSERT_EQ(reader.wait_for(5s), std::future_status::ready);
    // The woken read reports failure, and the device no longer counts as reading.
    EXPECT_FALSE(reader.get());
    EXPECT_FALSE(device.IsReading());
  }
}

TEST_F(HidDeviceIo, WriteToADeviceThatTakesNothingTimesOut) {
  HidDevice device(backend_);
  ASSERT_TRUE(device.Open(PathOf(4), true, true, true, false));
  const std::vector<uint8_t> report = Report({0x04}, 64);
  uint32_t written = 0;
  // Nothing reads the device end, so each accepted report fills the socket further until a write
  // waits out its 20 ms.
  int accepted = 0;
  while (device.Write(report.data(), 64, &written, 20)) ++accepted;  // until the socket is full
  EXPECT_GT(accepted, 0);
  // The failing write leaves written at 0.
  EXPECT_EQ(written, 0u);
}

TEST_F(HidDeviceIo, UnpackFillsTheItemsOfTheReportsId) {
  HidDevice device(backend_);
  ASSERT_TRUE(device.Open(PathOf(1), true, true, true, false));  // the keyboard collection
  const auto& items = device.InputItems();
  ASSERT_EQ(items.size(), 2u);  // modifier bits and the key array
  EXPECT_TRUE(items[0].isButton);
  EXPECT_EQ(items[0].usageMin, 0xE0u);
  EXPECT_EQ(items[0].usageMax, 0xE7u);
  EXPECT_EQ(items[0].maxUsageLength, 14u);  // 8 modifier bits + 6 keys

  // Report of another ID: nothing changes, and that is a success.
  const std::vector<uint8_t> other = Report({0x02, 0x01}, 2);
  // A report with another ID is ignored and still counts as success.
  EXPECT_TRUE(device.UnpackInputReport(other.data(), other.size()));
  EXPECT_FALSE(items[0].isDataSet);
  EXPECT_FALSE(items[1].isDataSet);

  // Left shift, keys A and B.
  const std::vector<uint8_t> keys = Report({0x01, 0x02, 0x00, 0x04, 0x05}, 9);
  ASSERT_TRUE(device.UnpackInputReport(keys.data(), keys.size()));
  EXPECT_TRUE(items[0].isDataSet);
  EXPECT_EQ(items[0].status, kHidStatusSuccess);
  // Modifier bit 1 maps to 0xE0 + 1 = 0xE1; the rest of the list is zero.
  EXPECT_EQ(items[0].usages[0], 0xE1);
  EXPECT_EQ(items[0].usages[1], 0);
  // The key array's range 0-255 takes in the modifier's usage too, in report order.
  EXPECT_EQ(std::vector<uint16_t>(items[1].usages.begin(), items[1].usages.begin() + 4),
            (std::vector<uint16_t>{0xE1, 0x04, 0x05, 0}));
}

// One interface of the descriptor in a fixture sysfs tree, opened for
// reading through the hidraw backend.
struct OneInterface {
  // Interface 0 of vendor 0x1234, product 0x5678.
  explicit OneInterface(const std::vector<uint8_t>& descriptor) { fixture.Add({0x1234, 0x5678, 0, descriptor}); }
  // The path has no collection part.
  bool Open() { return device.Open(fixture.NodePath(0) + "#vid_1234&pid_5678&mi_00", true, false, true, false); }
  test::SysfsFixture fixture;
  SocketNodes nodes;
  // Declared after fixture and nodes, so it is built once both exist and is destroyed before them.
  HidDevice device{std::make_shared<HidrawBackend>(fixture.Root(), nodes.Opener())};
};

TEST(HidDeviceValues, ARangeOfThreeUsagesGivesThreeValueItems) {
  // X, Y and Z as one usage range, 8-bit signed, no report IDs.
  const std::vector<uint8_t> descriptor = {
      0x05, 0x01, 0x09, 0x04, 0xA1, 0x01,  // generic desktop joystick
      0x19, 0x30, 0x29, 0x32,              // usage X .. Z
      0x15, 0x81, 0x25, 0x7F,              // logical -127 .. 127
      0x75, 0x08, 0x95, 0x03, 0x81, 0x02,  // 3 x 8 bits, input data variable
      0xC0};
  OneInterface one(descriptor);
  HidDevice& device = one.device;
  ASSERT_TRUE(one.Open());
  const auto& items = device.InputItems();
  // The usage range X to Z yields one item per usage.
  ASSERT_EQ(items.size(), 3u);
  const uint8_t report[] = {0x05, 0xFB, 0x00};
  ASSERT_TRUE(device.UnpackInputReport(report, sizeof report));
  const uint16_t usages[] = {0x30, 0x31, 0x32};
  const uint32_t raw[] = {0x05, 0xFB, 0x00};
  // With a negative logical minimum the raw byte is read as signed: 0xFB is -5.
  const int32_t scaled[] = {5, -5, 0};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(items[i].isButton);
    EXPECT_EQ(items[i].usage, usages[i]);
    EXPECT_EQ(items[i].value, raw[i]);
    EXPECT_EQ(items[i].scaledValue, scaled[i]);
    EXPECT_EQ(items[i].status, kHidStatusSuccess);
    EXPECT_TRUE(items[i].isDataSet);
  }
  // Too short to hold the values: the unpacking fails instead of reading past the end.
  EXPECT_FALSE(device.UnpackInputReport(report, 2));
}

TEST(HidDeviceButtons, EachButtonItemListsAsManyUsagesAsItsRangeCanHold) {
  // Usages 1 to 8 on 64 one-bit fields: 1 to 7 take a field each, 8 the other 57.
  std::vector<uint8_t> descriptor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01};
  // Eight single usages, 1 to 8.
  for (uint8_t usage = 1; usage <= 8; ++usage) descriptor.insert(descriptor.end(), {0x09, usage});
  // Logical 0 to 1, size 1, count 64, input data variable.
  descriptor.insert(descriptor.end(), {0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x40, 0x81, 0x02, 0xC0});
  OneInterface one(descriptor);
  HidDevice& device = one.device;
  ASSERT_TRUE(one.Open());
  const auto& items = device.InputItems();
  ASSERT_EQ(items.size(), 8u);
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(items[i].maxUsageLength, 1u) << i;
    EXPECT_EQ(items[i].usages.size(), 1u) << i;
  }
  // 64 fields, less the 7 taken by usages 1 to 7, leaves 57 for usage 8.
  EXPECT_EQ(items[7].maxUsageLength, 57u);

  // Fields 0, 3, 10 and 20 on.
  const uint8_t report[8] = {0b0000'1001, 0b0000'0100, 0b0001'0000};
  ASSERT_TRUE(device.UnpackInputReport(report, sizeof report));
  EXPECT_EQ(items[0].usages[0], 1);
  // Field 1 is off, so usage 2's list starts with 0.
  EXPECT_EQ(items[1].usages[0], 0);
  EXPECT_EQ(items[3].usages[0], 4);
  // Fields 10 and 20 both belong to usage 8's run of fields, so 8 is listed twice.
  EXPECT_EQ(std::vector<uint16_t>(items[7].usages.begin(), items[7].usages.begin() + 3),
            (std::vector<uint16_t>{8, 8, 0}));
}

// Hands out one collection as it is, as a backend with a parser of its own might.
class OneCollectionBackend : public HidBackend {
 public:
  // The one collection is shared by every device opened through this backend.
  explicit OneCollectionBackend(TopLevelCollection collection)
      : collection_(std::make_shared<const TopLevelCollection>(std::move(collection))) {}
  bool Enumerate(std::vector<HidInterfaceInfo>& interfaces) override {
    interfaces.clear();
    return true;
  }
  std::unique_ptr<HidConnection> Open(std::string_view path, const OpenOptions&, HidInterfaceInfo& info) override {
    int fds[2];
    // The peer end is closed at once; the connection only has to exist for Open to succeed, and
    // nothing is read or written on it.
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) return nullptr;
    close(fds[1]);
    info.path = std::string(path);
    // The collection comes from the constructor, not from parsing any descriptor.
    info.collection = collection_;
    return std::make_unique<FdHidConnection>(fds[0]);
  }
  bool IsPresent(std::string_view) override { return true; }

 private:
  std::shared_ptr<const TopLevelCollection> collection_;
};

TEST(HidDeviceButtons, OpenRefusesACollectionPastTheItemLimits) {
  // One range of 8192 one-bit button fields.
  const ButtonCapability wide{.reportId = 1, .isRange = true, .usageMin = 1, .usageMax = 8192,
                              .reportSize = 1, .reportCount = 8192};
  // One value range with exactly kMaxValueUsages usages.
  const ValueCapability values{.isRange = true, .usageMin = 1, .usageMax = kMaxValueUsages,
                               .reportSize = 8, .reportCount = kMaxValueUsages};
  struct Case {
    const char* name;
    size_t buttons;
    ButtonCapability button;
    size_t valueCaps;
  };
  // Each case goes past one limit: one capability too many, usage lists too long in total, or
  // twice kMaxValueUsages value usages.
  const Case cases[] = {
      {"capabilities", kMaxCapabilities + 1, ButtonCapability{.reportSize = 1, .reportCount = 1}, 0},
      {"usage lists", 3, wide, 0},  // n items of n x 8192 usages each: 2 fit, 3 do not
      {"value usages", 0, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TopLevelCollection collection;
    collection.buttonCaps[0].assign(c.buttons, c.button);
    collection.valueCaps[0].assign(c.valueCaps, values);
    HidDevice device(std::make_shared<OneCollectionBackend>(collection));
    DebugCapture capture;
    EXPECT_FALSE(device.Open("fake#vid_0001&pid_0002&mi_00", true, false, true, false));
    EXPECT_FALSE(device.IsOpen());
    EXPECT_TRUE(device.InputItems().empty());
    // The refusal is logged together with the path.
    EXPECT_TRUE(capture.Contains("fake#vid_0001&pid_0002&mi_00: more input items than an interface may have"));
  }
  // Within the limits the same backend opens.
  TopLevelCollection fine;
  fine.buttonCaps[0].assign(2, wide);
  fine.valueCaps[0].assign(1, values);
  HidDevice device(std::make_shared<OneCollectionBackend>(fine));
  EXPECT_TRUE(device.Open("fake#vid_0001&pid_0002&mi_00", true, false, true, false));
  // Each button capability gives one item and each value usage gives one, so 2 + kMaxValueUsages.
  EXPECT_EQ(device.InputItems().size(), 2 + kMaxValueUsages);
}

}  // namespace
}  // namespace halvorn::hid
