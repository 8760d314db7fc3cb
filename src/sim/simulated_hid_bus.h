// A HID bus inside the process: simulated devices plug into it and the
// program reaches them through the same HidDevice calls as real ones.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "transport/hid_backend.h"

namespace halvorn::sim {

using DeviceId = uint32_t;

// One USB interface of a simulated device.
struct SimInterface {
  uint8_t number = 0;
  std::vector<uint8_t> reportDescriptor;
};

// Where a device puts the input reports it sends.
class ReportSink {
 public:
  virtual ~ReportSink() = default;
  virtual void Send(uint8_t interfaceNumber, std::span<const uint8_t> report) = 0;
};

// A device's firmware. The bus serialises calls to one device.
class SimulatedDevice {
 public:
  virtual ~SimulatedDevice() = default;
  virtual uint16_t VendorId() const = 0;
  virtual uint16_t ProductId() const = 0;
  virtual uint16_t VersionNumber() const { return 0x0100; }
  virtual std::vector<SimInterface> Interfaces() const = 0;
  // An output report the host wrote to one of the device's interfaces.
  virtual void OnOutputReport(ReportSink& sink, uint8_t interfaceNumber,
                              std::span<const uint8_t> report) = 0;
  // Plugged into a bus: sink takes the reports the device sends on its own
  // (notifications) until it is unplugged again.
  virtual void OnPlugged(std::shared_ptr<ReportSink> sink) {}
  virtual void OnUnplugged() {}
};

// Faults a test can inject into one plugged device.
struct SimFaults {
  bool failOpen = false;     // opening any of its interfaces fails
  int failWrites = 0;        // the next n writes fail
  int dropInputReports = 0;  // the next n input reports vanish
  uint32_t inputDelayMs = 0; // input reports arrive this much later
  bool writesStall = false;  // writes are never taken (the host's write times out)
  int unplugAfterReports = 0;  // unplugged once the firmware has taken n more output reports
};

class SimulatedHidBus : public hid::HidBackend, public std::enable_shared_from_this<SimulatedHidBus> {
 public:
  SimulatedHidBus();
  ~SimulatedHidBus() override;

  DeviceId Plug(std::shared_ptr<SimulatedDevice> device);
  // Every open connection of the device fails from now on; waiting readers wake.
  void Unplug(DeviceId id);
  bool IsPlugged(DeviceId id) const;
  // The firmware behind a plugged device; null when it is not plugged.
  std::shared_ptr<SimulatedDevice> Device(DeviceId id) const;
  std::vector<DeviceId> PluggedDevices() const;
  void SetFaults(DeviceId id, const SimFaults& faults);
  // An input report from the device, e.g. a notification.
  void SendInputReport(DeviceId id, uint8_t interfaceNumber, std::span<const uint8_t> report);
  // How many connections to the device are open.
  size_t OpenConnections(DeviceId id) const;
  // How many times an interface of the bus was opened, successfully or not.
  size_t OpenCalls() const;
  // Off: the bus tells nobody of plugs and unplugs (WatchChanges gives no
  // monitor), as a machine without udev; those already watching still hear.
  void SetChangeSignal(bool on);

  bool Enumerate(std::vector<hid::HidInterfaceInfo>& interfaces) override;
  std::unique_ptr<hid::HidConnection> Open(std::string_view path, const hid::OpenOptions& options,
                                           hid::HidInterfaceInfo& info) override;
  // The device is plugged and has the path's interface and collection.
  bool IsPresent(std::string_view path) override;
  // Readable after every Plug and Unplug.
  std::unique_ptr<hid::HidChangeMonitor> WatchChanges() override;

 private:
  class Connection;
  struct Plugged;
  class DeviceSink;
  class UnsolicitedSink;
  struct PendingReport {
    std::weak_ptr<Plugged> device;
    uint8_t interfaceNumber;
    std::vector<uint8_t> report;
  };

  std::shared_ptr<Plugged> Find(DeviceId id) const;
  // The interfaces of one device, one per top-level collection.
  static std::vector<hid::HidInterfaceInfo> InterfacesOf(const Plugged& plugged);
  // The interface a path names, if its device is plugged.
  std::optional<hid::HidInterfaceInfo> Match(std::string_view path, DeviceId& id);
  void TellChanged();
  void Deliver(const std::shared_ptr<Plugged>& plugged, uint8_t interfaceNumber,
               std::vector<uint8_t> report, bool allowDelay);
  void DeliverNow(Plugged& plugged, uint8_t interfaceNumber, const std::vector<uint8_t>& report);
  ssize_t Write(const std::shared_ptr<Plugged>& plugged, uint8_t interfaceNumber,
                std::span<const uint8_t> report);
  void RunDelayedDeliveries();

  mutable std::mutex mutex_;
  std::map<DeviceId, std::shared_ptr<Plugged>> devices_;
  DeviceId nextId_ = 1;
  size_t openCalls_ = 0;
  // Each watcher's own manual-reset event; set on a change, reset when taken.
  bool changeSignal_ = true;
  std::vector<std::weak_ptr<Event>> watchers_;

  // Delayed input reports, delivered by their own thread.
  std::mutex delayedMutex_;
  std::condition_variable delayedChanged_;
  std::multimap<std::chrono::steady_clock::time_point, PendingReport> delayed_;
  bool stopping_ = false;
  std::thread delayedThread_;
};

}  // namespace halvorn::sim
