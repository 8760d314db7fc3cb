/*
 * Tests the simulated HID bus from a consumer's side, where devices plugged into it appear to
 * hid::HidDevice as hidraw-style paths. The tests cover enumeration, routing of output and input
 * reports between firmware and collections, unplug while a read waits, injected faults, change
 * watchers and presence checks. The last two tests check how simulation lists and their fault
 * options are parsed, from a string, a command-line argument or the HALVORN_SIMULATE environment
 * variable. Each fixture test gets a fresh bus, so device ids start again at 1.
 */
#include "sim/simulated_hid_bus.h"

#include <poll.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "sim/loopback_device.h"
#include "sim/report_descriptors.h"
#include "sim/simulation.h"
#include "transport/hid_device.h"
#include "transport/supported_interfaces.h"

namespace halvorn::sim {
namespace {

using namespace std::chrono_literals;

// A peripheral-shaped device: interface 1 with four collections, whose
// command collection echoes like the loopback device.
class EchoPeripheral : public SimulatedDevice {
 public:
  // These ids appear in lowercase hex in the enumerated paths, as vid_320f&pid_5000.
  uint16_t VendorId() const override { return 0x320F; }
  uint16_t ProductId() const override { return 0x5000; }
  // Interface 0 gives one entry and interface 1 gives four, so enumeration lists five interfaces
  // in all.
  std::vector<SimInterface> Interfaces() const override {
    return {{0, KeyboardCollection()}, {1, PeripheralInterface()}};
  }
  // The firmware echoes each output report on the interface it came from. The bus then hands the
  // echo to one collection only, as the routing test shows.
  void OnOutputReport(ReportSink& sink, uint8_t interfaceNumber, std::span<const uint8_t> report) override {
    sink.Send(interfaceNumber, report);
  }
};

// Builds a 64-byte report that is all zero except byte 0, which is 4, and byte 3, which holds the
// code.
std::vector<uint8_t> Request(uint8_t code) {
  std::vector<uint8_t> report(64, 0);
  report[0] = 4;
  report[3] = code;
  return report;
}

class SimulatedBus : public ::testing::Test {
 protected:
  // Held in a shared_ptr because each HidDevice is built from the bus and shares it.
  std::shared_ptr<SimulatedHidBus> bus_ = std::make_shared<SimulatedHidBus>();
};

TEST_F(SimulatedBus, EnumerationListsPluggedDevicesLikeHidraw) {
  // The first plugged device gets id 1 and appears as dev1. Interface 0 has no &col suffix, while
  // the collections of interface 1 carry &col01 to &col04.
  const DeviceId id = bus_->Plug(std::make_shared<EchoPeripheral>());
  hid::HidDevice lister(bus_);
  ASSERT_TRUE(lister.Enumerate());
  const auto& interfaces = lister.EnumeratedInterfaces();
  ASSERT_EQ(interfaces.size(), 5u);
  EXPECT_EQ(interfaces[0].path, "sim/dev1.0#vid_320f&pid_5000&mi_00");
  EXPECT_EQ(interfaces[4].path, "sim/dev1.1#vid_320f&pid_5000&mi_01&col04");
  // The usage page and usage that the bus reports for col04 must resolve to supported interface 0.
  EXPECT_EQ(FindSupportedInterface(0x320F, 0x5000, interfaces[4].interfaceNumber,
                                   interfaces[4].collectionNumber, interfaces[4].usagePage,
                                   interfaces[4].usage),
            0u);
  bus_->Unplug(id);
  // Enumeration still succeeds once the device is gone; it just returns an empty list.
  ASSERT_TRUE(lister.Enumerate());
  EXPECT_TRUE(lister.EnumeratedInterfaces().empty());
}

TEST_F(SimulatedBus, OutputReportsReachTheFirmwareAndRepliesTheCollection) {
  bus_->Plug(std::make_shared<EchoPeripheral>());
  hid::HidDevice command(bus_), notification(bus_);
  ASSERT_TRUE(command.Open("sim/dev1.1#vid_320f&pid_5000&mi_01&col04", true, true, true, false));
  ASSERT_TRUE(notification.Open("sim/dev1.1#vid_320f&pid_5000&mi_01&col03", true, true, true, false));
  // The argument is the device id 1, and both open collections count as connections.
  EXPECT_EQ(bus_->OpenConnections(1), 2u);

  const auto request = Request(0x01);
  uint32_t count = 0;
  ASSERT_TRUE(command.Write(request.data(), 64, &count, 1000));
  uint8_t reply[64];
  // The echo returns byte for byte on the collection that wrote it.
  ASSERT_TRUE(command.Read(reply, 64, &count, 1000));
  EXPECT_EQ(std::vector<uint8_t>(reply, reply + 64), request);
  // The notification collection saw the same report on the interface and dropped it.
  EXPECT_FALSE(notification.Read(reply, 64, &count, 0));

  const uint8_t event[] = {0x03, 0x01, 0x04};
  // Injects an input report for device 1, interface 1. It reaches the notification collection,
  // with its bytes at the same offsets, and not the command collection.
  bus_->SendInputReport(1, 1, event);
  ASSERT_TRUE(notification.Read(reply, 64, &count, 1000));
  EXPECT_EQ(reply[2], 0x04);
  EXPECT_FALSE(command.Read(reply, 64, &count, 0));
}

TEST_F(SimulatedBus, UnplugWakesAWaitingReaderAndFailsWrites) {
  const DeviceId id = bus_->Plug(std::make_shared<LoopbackDevice>());
  hid::HidDevice device(bus_);
  ASSERT_TRUE(device.Open("sim/dev1.0#vid_1209&pid_0001&mi_00", true, true, true, false));
  // Reads with kInfinite, so only the unplug can end this read.
  auto reader = std::async(std::launch::async, [&] {
    uint8_t buffer[64];
    uint32_t count = 0;
    return device.Read(buffer, 64, &count, kInfinite);
  });
  while (!device.IsReading()) std::this_thread::yield();
  bus_->Unplug(id);
  // The five-second bound turns a reader that never wakes into a failure.
  ASSERT_EQ(reader.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(reader.get());
  const auto request = Request(0x01);
  uint32_t count = 0;
  // After unplug the handle fails writes, and the path can no longer be reopened.
  EXPECT_FALSE(device.Write(request.data(), 64, &count, 100));
  EXPECT_FALSE(device.Open("sim/dev1.0#vid_1209&pid_0001&mi_00", true, true, true, false));
}

TEST_F(SimulatedBus, InjectedFaults) {
  auto loopback = std::make_shared<LoopbackDevice>();
  const DeviceId id = bus_->Plug(loopback);
  const std::string path = "sim/dev1.0#vid_1209&pid_0001&mi_00";
  hid::HidDevice device(bus_);
  const auto request = Request(0x02);
  uint8_t reply[64];
  uint32_t count = 0;

  bus_->SetFaults(id, {.failOpen = true});
  EXPECT_FALSE(device.Open(path, true, true, true, false));
  // The counts apply to the next events only. The first write fails without reaching the firmware.
  // The second write arrives as report 1, but its echo is dropped. The third write, report 2, is
  // echoed normally.
  bus_->SetFaults(id, {.failWrites = 1, .dropInputReports = 1});
  ASSERT_TRUE(device.Open(path, true, true, true, false));
  EXPECT_FALSE(device.Write(request.data(), 64, &count, 100));  // failed write
  EXPECT_TRUE(device.Write(request.data(), 64, &count, 100));
  EXPECT_FALSE(device.Read(reply, 64, &count, 20));             // its reply was dropped
  EXPECT_TRUE(device.Write(request.data(), 64, &count, 100));
  EXPECT_TRUE(device.Read(reply, 64, &count, 100));
  EXPECT_EQ(loopback->ReportsReceived(), 2u);

  // Replies are held back for 400 ms, so a 10 ms read misses the reply and a 1000 ms read gets it.
  bus_->SetFaults(id, {.inputDelayMs = 400});
  ASSERT_TRUE(device.Write(request.data(), 64, &count, 100));
  EXPECT_FALSE(device.Read(reply, 64, &count, 10));  // not there yet
  EXPECT_TRUE(device.Read(reply, 64, &count, 1000));

  bus_->SetFaults(id, {.writesStall = true});
  // The stalled write times out at 20 ms. The count stays at 3, from the writes at 122, 124 and
  // 129, so a stalled report never reaches the firmware.
  EXPECT_FALSE(device.Write(request.data(), 64, &count, 20));
  EXPECT_EQ(loopback->ReportsReceived(), 3u);
}

// Polls with a zero timeout, so the call never blocks. It is true only while a change is pending
// on this monitor's descriptor.
bool Readable(const hid::HidChangeMonitor& monitor) {
  pollfd entry{monitor.Fd(), POLLIN, 0};
  return poll(&entry, 1, 0) == 1;
}

TEST_F(SimulatedBus, PlugAndUnplugAreToldToEveryWatcherUntilTaken) {
  auto first = bus_->WatchChanges();
  auto second = bus_->WatchChanges();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(Readable(*first));

  const DeviceId id = bus_->Plug(std::make_shared<EchoPeripheral>());
  EXPECT_TRUE(Readable(*first));
  EXPECT_TRUE(Readable(*second));
  // Take clears the pending change for this watcher only.
  first->Take();
  EXPECT_FALSE(Readable(*first));
  EXPECT_TRUE(Readable(*second));  // each watcher takes its own

  bus_->Unplug(id);
  EXPECT_TRUE(Readable(*first));
  // A watcher gone is forgotten; the others still hear.
  second.reset();
  // First is cleared before the next plug, so readability at 163 can only come from that plug.
  first->Take();
  bus_->Plug(std::make_shared<EchoPeripheral>());
  EXPECT_TRUE(Readable(*first));

  // Switched off, the bus gives no monitor, as a machine without udev.
  bus_->SetChangeSignal(false);
  EXPECT_EQ(bus_->WatchChanges(), nullptr);
}

TEST_F(SimulatedBus, PresenceIsAskedWithoutOpeningAnything) {
  const DeviceId id = bus_->Plug(std::make_shared<EchoPeripheral>());
  const std::string command = "sim/dev1.1#vid_320f&pid_5000&mi_01&col04";
  struct Case {
    std::string path;
    bool present;
  };
  const Case cases[] = {
      {command, true},
      {"sim/dev1.0#vid_320f&pid_5000&mi_00", true},
      {"sim/dev1.1#vid_320f&pid_5000&mi_01&col05", false},  // no such collection
      {"sim/dev1.2#vid_320f&pid_5000&mi_02", false},        // no such interface
      {"sim/dev2.1#vid_320f&pid_5000&mi_01&col04", false},  // no such device
      {"/dev/hidraw0", false},
  };
  // Presence is decided from the path alone. The wrong collection, the wrong interface, an unknown
  // device id and a non-simulated path all report absent.
  for (const Case& c : cases) EXPECT_EQ(bus_->IsPresent(c.path), c.present) << c.path;
  // No open happened and no connection was made by the presence checks.
  EXPECT_EQ(bus_->OpenCalls(), 0u);
  EXPECT_EQ(bus_->OpenConnections(id), 0u);

  bus_->Unplug(id);
  EXPECT_FALSE(bus_->IsPresent(command));
}

TEST(Simulation, ListChoosesTheActiveBackend) {
  std::string error;
  // One unknown name rejects the whole list, and the error names that entry.
  EXPECT_EQ(InstallSimulation("loopback,nonsense", &error), nullptr);
  EXPECT_NE(error.find("nonsense"), std::string::npos);
  auto bus = InstallSimulation("loopback,loopback", &error);
  ASSERT_NE(bus, nullptr);
  // A default-constructed HidDevice uses the backend that InstallSimulation made active. Two
  // loopbacks give one interface each.
  hid::HidDevice lister;  // the active backend
  ASSERT_TRUE(lister.Enumerate());
  EXPECT_EQ(lister.EnumeratedInterfaces().size(), 2u);
  // Clears the active backend so later tests do not see this bus.
  hid::SetActiveHidBackend(nullptr);

  const char* argv[] = {"halvornctl", "list", "--simulate=keyboard,mouse"};
  // The list is taken from the --simulate= argument, wherever it stands among the arguments.
  EXPECT_EQ(SimulationListFromArguments(3, const_cast<char**>(argv)), "keyboard,mouse");
}

TEST(Simulation, FaultsInTheList) {
  // Faults follow a device name after colons, and an empty entry between commas is accepted. 65535
  // is accepted as the upper bound for these numbered faults, and 60000 for slow-reply.
  const char* good[] = {
      "keyboard:fail-chunk=2",
      "keyboard:fail-chunk=2:stray-replies=1,mouse-receiver:out-of-reach",
      "loopback:slow-reply=60000:drop-replies=1:unplug-after=3",
      "keyboard,keyboard-receiver:out-of-reach:fail-report=65535",
      "keyboard:fail-chunk=3,keyboard-receiver:stray-replies=2",  // one firmware: both apply
      "pad:fail-report=1,,headset:unplug-after=1",
  };
  for (const char* list : good) {
    SCOPED_TRACE(list);
    std::string error;
    EXPECT_NE(InstallSimulation(list, &error), nullptr) << error;
  }
  struct Bad {
    const char* list;
    const char* error;
  };
  // Each error is matched as a substring. Numbers must be whole decimals from 1 to 65535, and
  // slow-reply allows at most 60000.
  const Bad bad[] = {
      {"keyboard:fail-chunks=2", "unknown fault \"fail-chunks\" of simulated device \"keyboard\" (known: "
                                 "fail-chunk=N, fail-report=N, stray-replies=N, slow-reply=N, drop-replies=N, "
                                 "unplug-after=N, out-of-reach)"},
      {"keyboard:", "unknown fault \"\" of simulated device \"keyboard\""},
      {"keyboard:fail-chunk", "fault fail-chunk of simulated device \"keyboard\" needs a number from 1 to 65535, "
                              "not \"\""},
      {"keyboard:fail-chunk=0", "needs a number from 1 to 65535, not \"0\""},
      {"keyboard:fail-chunk=x2", "not \"x2\""},
      {"keyboard:fail-chunk=2x", "not \"2x\""},
      {"keyboard:fail-chunk=-1", "not \"-1\""},
      {"keyboard:fail-chunk=65536", "not \"65536\""},
      {"keyboard:fail-chunk=99999999999", "not \"99999999999\""},
      {"mouse:slow-reply=60001", "fault slow-reply of simulated device \"mouse\" needs a number from 1 to 60000"},
      {"keyboard-receiver:out-of-reach=1", "fault out-of-reach of simulated device \"keyboard-receiver\" takes no "
                                           "number"},
      {"keyboard:out-of-reach", "fault out-of-reach of simulated device \"keyboard\": only a receiver"},
      {"loopback:stray-replies=1", "fault stray-replies of simulated device \"loopback\": only the keyboard, mouse, "
                                   "pad and headset have it"},
      {"keybaord:fail-chunk=1", "unknown simulated device \"keybaord\""},
      {"keyboard,mouse:bogus", "unknown fault \"bogus\" of simulated device \"mouse\""},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.list);
    std::string error;
    EXPECT_EQ(InstallSimulation(b.list, &error), nullptr);
    EXPECT_NE(error.find(b.error), std::string::npos) << error;
  }
  hid::SetActiveHidBackend(nullptr);

  // The programs refuse a bad list from either place before they start.
  const char* argv[] = {"halvornctl", "--simulate=keyboard:fail-chunk=zero", "list"};
  // A bad list in --simulate makes setup fail, and the error names the faulty option.
  SimulationSetup setup = SetUpSimulation(3, const_cast<char**>(argv));
  EXPECT_FALSE(setup.ok);
  EXPECT_NE(setup.error.find("fail-chunk"), std::string::npos);
  setenv("HALVORN_SIMULATE", "mouse-receiver:out-of-reach:bogus", 1);
  // With only the program name as an argument, the list comes from HALVORN_SIMULATE. The variable
  // is removed at once so that other tests do not pick it up.
  setup = SetUpSimulation(1, const_cast<char**>(argv));
  unsetenv("HALVORN_SIMULATE");
  EXPECT_FALSE(setup.ok);
  EXPECT_NE(setup.error.find("bogus"), std::string::npos);
}

}  // namespace
}  // namespace halvorn::sim
