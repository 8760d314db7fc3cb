/*
 * Runs simulated HID devices inside the process behind the same backend interface as real
 * hardware. Plug registers a device's firmware as a Plugged record; Enumerate and Match turn its
 * report descriptors into one interface entry per top-level collection, and Open creates a
 * Connection whose eventfds stand in for a hidraw file. A host write goes from
 * Connection::WriteReport through Write to the firmware's OnOutputReport, whose replies travel
 * back through Deliver to every open connection of that interface, either at once or through the
 * delayed-delivery thread. The bus mutex guards the device map and each Plugged's faults and
 * connections, and is released before a connection's own mutex or the firmware is entered.
 */
#include "sim/simulated_hid_bus.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>

#include "platform/debug_output.h"
#include "transport/hid_path.h"

namespace halvorn::sim {
namespace {

// "sim/dev<id>.<interface>": the node part of a simulated interface's path.
std::string NodeName(DeviceId id, uint8_t interfaceNumber) {
  return "sim/dev" + std::to_string(id) + "." + std::to_string(interfaceNumber);
}

// sscanf returns 2 only when the text ends right after the interface number; a trailing character
// fills tail and makes it 3. E.g. "sim/dev7.2" gives id 7 and interface 2, while "sim/dev7.2x",
// "sim/dev7" or an interface above 255 is refused.
bool ParseNodeName(std::string_view node, DeviceId& id, uint8_t& interfaceNumber) {
  unsigned long parsedId = 0;
  unsigned parsedInterface = 0;
  char tail = 0;
  std::string text(node);
  if (sscanf(text.c_str(), "sim/dev%lu.%u%c", &parsedId, &parsedInterface, &tail) != 2 ||
      parsedInterface > 0xFF || parsedId > 0xFFFFFFFF) {
    return false;
  }
  id = static_cast<DeviceId>(parsedId);
  interfaceNumber = static_cast<uint8_t>(parsedInterface);
  return true;
}

// One watcher of the bus: the bus sets its event on every change.
class ChangeWatcher : public hid::HidChangeMonitor {
 public:
  ChangeWatcher(std::shared_ptr<Event> changed, int fd) : changed_(std::move(changed)), fd_(fd) {}
  int Fd() const override { return fd_; }
  // Clearing the manual-reset event makes the fd quiet until the next Plug or Unplug sets it.
  void Take() override { changed_->Reset(); }

 private:
  // The only strong reference: the bus keeps a weak one, so destroying the monitor drops it from
  // the bus at the next TellChanged.
  std::shared_ptr<Event> changed_;
  const int fd_;
};

}  // namespace

// The host side of one open interface: a queue of input reports and an
// eventfd whose count always equals the queue's length.
class SimulatedHidBus::Connection : public hid::HidConnection {
 public:
  // EFD_SEMAPHORE makes each read take exactly 1 from the count, so Push adding 1 and ReadReport
  // removing 1 keep the count equal to the queue's length.
  Connection(std::weak_ptr<SimulatedHidBus> bus, std::shared_ptr<Plugged> device,
             uint8_t interfaceNumber, hid::OpenOptions options)
      : bus_(std::move(bus)),
        device_(std::move(device)),
        interfaceNumber_(interfaceNumber),
        options_(options),
        fd_(eventfd(0, EFD_NONBLOCK | EFD_SEMAPHORE | EFD_CLOEXEC)),
        stalledFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    // An eventfd whose count is at its maximum is never writable: a stalled
    // device's writer waits on it until its time-out.
    const uint64_t full = 0xFFFFFFFFFFFFFFFEull;
    [[maybe_unused]] ssize_t n = write(stalledFd_, &full, sizeof full);
  }
  ~Connection() override {
    if (fd_ >= 0) close(fd_);
    if (stalledFd_ >= 0) close(stalledFd_);
  }

  int PollFd() const override { return fd_; }
  // Writes are taken at once unless the device stalls them.
  int WritePollFd() const override { return stalledFd_; }

  // Never blocks: 0 when nothing is queued, -1 once killed or when opened without read. A report
  // longer than the buffer is cut to length, and the rest is lost because the report is already
  // popped.
  ssize_t ReadReport(uint8_t* buffer, size_t length) override {
    std::lock_guard lock(mutex_);
    if (!alive_ || !options_.read) return -1;
    if (queue_.empty()) return 0;
    std::vector<uint8_t> report = std::move(queue_.front());
    queue_.pop_front();
    uint64_t one;
    [[maybe_unused]] ssize_t n = read(fd_, &one, sizeof one);
    size_t copied = std::min(length, report.size());
    memcpy(buffer, report.data(), copied);
    return static_cast<ssize_t>(copied);
  }

  ssize_t WriteReport(const uint8_t* buffer, size_t length) override;

  void Push(const std::vector<uint8_t>& report) {
    std::lock_guard lock(mutex_);
    if (!alive_) return;
    queue_.push_back(report);
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(fd_, &one, sizeof one);
  }

  // Queued reports not yet read are dropped. ReadReport fails before it reads the fd, so the count
  // is never taken back and PollFd stays readable for good.
  void Kill() {
    std::lock_guard lock(mutex_);
    alive_ = false;
    queue_.clear();
    const uint64_t wake = 1;  // readable from now on; reads then fail
    [[maybe_unused]] ssize_t n = write(fd_, &wake, sizeof wake);
  }

  uint8_t InterfaceNumber() const { return interfaceNumber_; }

 private:
  std::weak_ptr<SimulatedHidBus> bus_;
  // Keeps the Plugged record alive after Unplug for as long as the connection exists, so Write can
  // still see its plugged flag cleared.
  std::shared_ptr<Plugged> device_;
  const uint8_t interfaceNumber_;
  const hid::OpenOptions options_;
  const int fd_;
  const int stalledFd_;
  std::mutex mutex_;
  std::deque<std::vector<uint8_t>> queue_;
  bool alive_ = true;
};

struct SimulatedHidBus::Plugged {
  DeviceId id = 0;
  std::shared_ptr<SimulatedDevice> device;
  std::vector<SimInterface> interfaces;
  std::mutex firmwareMutex;  // one output report at a time
  // Guarded by the bus mutex:
  SimFaults faults;
  bool plugged = true;
  std::vector<std::weak_ptr<Connection>> connections;
};

class SimulatedHidBus::DeviceSink : public ReportSink {
 public:
  DeviceSink(SimulatedHidBus& bus, std::shared_ptr<Plugged> plugged)
      : bus_(bus), plugged_(std::move(plugged)) {}
  // Replies sent during OnOutputReport go to this Plugged record directly, without a lookup by id,
  // and its faults may drop or delay them like any other input report.
  void Send(uint8_t interfaceNumber, std::span<const uint8_t> report) override {
    bus_.Deliver(plugged_, interfaceNumber, std::vector<uint8_t>(report.begin(), report.end()),
                 true);
  }

 private:
  SimulatedHidBus& bus_;
  std::shared_ptr<Plugged> plugged_;
};

// What a plugged device sends on its own; it goes nowhere once the device or
// the bus is gone.
class SimulatedHidBus::UnsolicitedSink : public ReportSink {
 public:
  UnsolicitedSink(std::weak_ptr<SimulatedHidBus> bus, DeviceId id) : bus_(std::move(bus)), id_(id) {}
  void Send(uint8_t interfaceNumber, std::span<const uint8_t> report) override {
    // The device is looked up by id on every send, so once it is unplugged Find fails and the
    // report is dropped.
    if (auto bus = bus_.lock()) bus->SendInputReport(id_, interfaceNumber, report);
  }

 private:
  std::weak_ptr<SimulatedHidBus> bus_;
  const DeviceId id_;
};

ssize_t SimulatedHidBus::Connection::WriteReport(const uint8_t* buffer, size_t length) {
  {
    std::lock_guard lock(mutex_);
    // The connection mutex is released before the bus is called: a firmware reply comes back
    // through Push on this same connection, which takes that mutex again. A zero-length write
    // fails without reaching the firmware.
    if (!alive_ || !options_.write || length == 0) return -1;
  }
  auto bus = bus_.lock();
  if (!bus) return -1;
  return bus->Write(device_, interfaceNumber_, std::span(buffer, length));
}

// delayedThread_ is declared last, so the queue, its mutex and stopping_ exist before the thread
// starts using them.
SimulatedHidBus::SimulatedHidBus() : delayedThread_([this] { RunDelayedDeliveries(); }) {}

SimulatedHidBus::~SimulatedHidBus() {
  {
    std::lock_guard lock(delayedMutex_);
    // Set under delayedMutex_ so the thread cannot miss the notify between its check and its wait;
    // reports still waiting in delayed_ are never delivered.
    stopping_ = true;
  }
  delayedChanged_.notify_all();
  delayedThread_.join();
}

DeviceId SimulatedHidBus::Plug(std::shared_ptr<SimulatedDevice> device) {
  auto plugged = std::make_shared<Plugged>();
  plugged->interfaces = device->Interfaces();
  plugged->device = device;
  {
    std::lock_guard lock(mutex_);
    plugged->id = nextId_++;
    devices_[plugged->id] = plugged;
  }
  // Called outside the bus mutex because the device may send at once, and that path takes the
  // mutex through Find.
  device->OnPlugged(std::make_shared<UnsolicitedSink>(weak_from_this(), plugged->id));
  TellChanged();
  return plugged->id;
}

// An unknown id is ignored. Live connections are gathered under the lock but killed after it is
// released, since Kill takes each connection's own mutex; the strong pointers keep them alive
// until then.
void SimulatedHidBus::Unplug(DeviceId id) {
  std::vector<std::shared_ptr<Connection>> connections;
  std::shared_ptr<SimulatedDevice> device;
  {
    std::lock_guard lock(mutex_);
    auto found = devices_.find(id);
    if (found == devices_.end()) return;
    found->second->plugged = false;
    for (auto& weak : found->second->connections) {
      if (auto connection = weak.lock()) connections.push_back(std::move(connection));
    }
    found->second->connections.clear();
    device = found->second->device;
    devices_.erase(found);
  }
  for (auto& connection : connections) connection->Kill();
  device->OnUnplugged();
  TellChanged();
}

// Watchers whose monitor was destroyed are pruned before the rest are set; changeSignal_ is not
// consulted here.
void SimulatedHidBus::TellChanged() {
  std::lock_guard lock(mutex_);
  std::erase_if(watchers_, [](const std::weak_ptr<Event>& weak) { return weak.expired(); });
  for (const auto& weak : watchers_) {
    if (auto changed = weak.lock()) changed->Set();
  }
}

void SimulatedHidBus::SetChangeSignal(bool on) {
  std::lock_guard lock(mutex_);
  changeSignal_ = on;
}

std::unique_ptr<hid::HidChangeMonitor> SimulatedHidBus::WatchChanges() {
  auto changed = std::make_shared<Event>(Event::Reset::Manual);
  const int fd = changed->PollFd();
  std::lock_guard lock(mutex_);
  // With the change signal off, or an event without a pollable fd, no monitor is returned and the
  // event is freed.
  if (!changeSignal_ || fd < 0) return nullptr;
  watchers_.push_back(changed);
  return std::make_unique<ChangeWatcher>(std::move(changed), fd);
}

bool SimulatedHidBus::IsPlugged(DeviceId id) const { return Find(id) != nullptr; }

std::shared_ptr<SimulatedDevice> SimulatedHidBus::Device(DeviceId id) const {
  auto plugged = Find(id);
  return plugged ? plugged->device : nullptr;
}

std::vector<DeviceId> SimulatedHidBus::PluggedDevices() const {
  std::lock_guard lock(mutex_);
  std::vector<DeviceId> ids;
  for (const auto& [id, plugged] : devices_) ids.push_back(id);
  return ids;
}

std::shared_ptr<SimulatedHidBus::Plugged> SimulatedHidBus::Find(DeviceId id) const {
  std::lock_guard lock(mutex_);
  auto found = devices_.find(id);
  return found == devices_.end() ? nullptr : found->second;
}

void SimulatedHidBus::SetFaults(DeviceId id, const SimFaults& faults) {
  std::lock_guard lock(mutex_);
  auto found = devices_.find(id);
  if (found != devices_.end()) found->second->faults = faults;
}

size_t SimulatedHidBus::OpenCalls() const {
  std::lock_guard lock(mutex_);
  return openCalls_;
}

size_t SimulatedHidBus::OpenConnections(DeviceId id) const {
  std::lock_guard lock(mutex_);
  auto found = devices_.find(id);
  if (found == devices_.end()) return 0;
  return std::count_if(found->second->connections.begin(), found->second->connections.end(),
                       [](const std::weak_ptr<Connection>& weak) { return !weak.expired(); });
}

void SimulatedHidBus::SendInputReport(DeviceId id, uint8_t interfaceNumber,
                                      std::span<const uint8_t> report) {
  if (auto plugged = Find(id)) {
    Deliver(plugged, interfaceNumber, std::vector<uint8_t>(report.begin(), report.end()), true);
  }
}

void SimulatedHidBus::Deliver(const std::shared_ptr<Plugged>& plugged, uint8_t interfaceNumber,
                              std::vector<uint8_t> report, bool allowDelay) {
  uint32_t delayMs = 0;
  {
    std::lock_guard lock(mutex_);
    // Drops are counted down one report per unit: with dropInputReports at 2, the next two reports
    // vanish and the third goes through.
    if (plugged->faults.dropInputReports > 0) {
      --plugged->faults.dropInputReports;
      return;
    }
    delayMs = plugged->faults.inputDelayMs;
  }
  if (allowDelay && delayMs > 0) {
    {
      std::lock_guard lock(delayedMutex_);
      // The multimap is ordered by due time and inserts equal keys after existing ones, so reports
      // due at the same moment keep their order.
      delayed_.emplace(std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs),
                       PendingReport{plugged, interfaceNumber, std::move(report)});
    }
    delayedChanged_.notify_all();
    return;
  }
  DeliverNow(*plugged, interfaceNumber, report);
}

void SimulatedHidBus::DeliverNow(Plugged& plugged, uint8_t interfaceNumber,
                                 const std::vector<uint8_t>& report) {
  std::vector<std::shared_ptr<Connection>> targets;
  {
    std::lock_guard lock(mutex_);
    // Targets are gathered under the bus mutex and pushed after it is released. A report for an
    // interface with no open connection is dropped.
    if (!plugged.plugged) return;
    for (auto& weak : plugged.connections) {
      auto connection = weak.lock();
      if (connection && connection->InterfaceNumber() == interfaceNumber) {
        targets.push_back(std::move(connection));
      }
    }
  }
  // Like hidraw: every open file of the interface gets its own copy.
  for (auto& connection : targets) connection->Push(report);
}

void SimulatedHidBus::RunDelayedDeliveries() {
  std::unique_lock lock(delayedMutex_);
  // The loop re-checks after every wake, so spurious wakes and a sooner report just queued are
  // both handled.
  while (!stopping_) {
    if (delayed_.empty()) {
      delayedChanged_.wait(lock);
      continue;
    }
    auto due = delayed_.begin()->first;
    if (std::chrono::steady_clock::now() < due) {
      delayedChanged_.wait_until(lock, due);
      continue;
    }
    PendingReport pending = std::move(delayed_.begin()->second);
    delayed_.erase(delayed_.begin());
    // Released while delivering so Deliver can queue more meanwhile; a device already freed fails
    // the weak lock and its report is dropped.
    lock.unlock();
    if (auto plugged = pending.device.lock()) {
      DeliverNow(*plugged, pending.interfaceNumber, pending.report);
    }
    lock.lock();
  }
}

ssize_t SimulatedHidBus::Write(const std::shared_ptr<Plugged>& plugged, uint8_t interfaceNumber,
                               std::span<const uint8_t> report) {
  {
    std::lock_guard lock(mutex_);
    // In order: an unplugged device fails, a stall returns 0 with nothing taken, and failWrites
    // fails one write per unit before the firmware sees it.
    if (!plugged->plugged) return -1;
    if (plugged->faults.writesStall) return 0;
    if (plugged->faults.failWrites > 0) {
      --plugged->faults.failWrites;
      return -1;
    }
  }
  {
    DeviceSink sink(*this, plugged);
    // The firmware runs under its own mutex rather than the bus mutex, because its replies go
    // through Deliver, which takes the bus mutex.
    std::lock_guard firmware(plugged->firmwareMutex);
    plugged->device->OnOutputReport(sink, interfaceNumber, report);
  }
  bool unplugNow = false;
  {
    std::lock_guard lock(mutex_);
    // Counts down per taken report: at 2, the first write leaves 1 and the second reaches 0 and
    // unplugs; 0 leaves the device plugged.
    if (plugged->faults.unplugAfterReports > 0) unplugNow = --plugged->faults.unplugAfterReports == 0;
  }
  // The report was taken; its reply, if any, is lost with the device.
  if (unplugNow) Unplug(plugged->id);
  return static_cast<ssize_t>(report.size());
}

// Parses each descriptor anew on every call. One collection gets number 0 and several get 1
// upward, so the peripheral interface's four are 1 to 4 and the headset's one is 0; the count is
// capped at 255 so the number fits a byte.
std::vector<hid::HidInterfaceInfo> SimulatedHidBus::InterfacesOf(const Plugged& plugged) {
  std::vector<hid::HidInterfaceInfo> interfaces;
  for (const SimInterface& interface : plugged.interfaces) {
    std::string error;
    auto descriptor = hid::ParseReportDescriptor(interface.reportDescriptor, &error);
    // A rejected descriptor hides only that interface; the device's others are still listed.
    if (!descriptor) {
      DebugPrintf("simulated bus: device %u interface %u: report descriptor rejected: %s",
                  plugged.id, interface.number, error.c_str());
      continue;
    }
    const std::string node = NodeName(plugged.id, interface.number);
    const size_t count = std::min<size_t>(descriptor->collections.size(), 0xFF);
    for (size_t i = 0; i < count; ++i) {
      hid::HidInterfaceInfo info;
      info.vendorId = plugged.device->VendorId();
      info.productId = plugged.device->ProductId();
      info.versionNumber = plugged.device->VersionNumber();
      info.interfaceNumber = interface.number;
      info.collectionNumber = count > 1 ? static_cast<uint8_t>(i + 1) : 0;
      info.usagePage = descriptor->collections[i].usagePage;
      info.usage = descriptor->collections[i].usage;
      info.collection =
          std::make_shared<const hid::TopLevelCollection>(std::move(descriptor->collections[i]));
      info.path = hid::FormatInterfacePath(node, info.vendorId, info.productId,
                                           info.interfaceNumber, info.collectionNumber);
      interfaces.push_back(std::move(info));
    }
  }
  return interfaces;
}

bool SimulatedHidBus::Enumerate(std::vector<hid::HidInterfaceInfo>& interfaces) {
  interfaces.clear();
  std::vector<std::shared_ptr<Plugged>> devices;
  {
    std::lock_guard lock(mutex_);
    // Only shared pointers are copied under the lock; descriptor parsing runs after it is
    // released.
    for (auto& [id, plugged] : devices_) devices.push_back(plugged);
  }
  for (const auto& plugged : devices) {
    std::vector<hid::HidInterfaceInfo> found = InterfacesOf(*plugged);
    std::move(found.begin(), found.end(), std::back_inserter(interfaces));
  }
  return true;
}

// The device's interfaces are rebuilt and the one with the same node and collection number is
// returned, so a collection number the device lacks matches nothing.
std::optional<hid::HidInterfaceInfo> SimulatedHidBus::Match(std::string_view path, DeviceId& id) {
  uint8_t interfaceNumber = 0;
  const std::string_view node = hid::DeviceNodeOfPath(path);
  if (!ParseNodeName(node, id, interfaceNumber)) return std::nullopt;
  auto plugged = Find(id);
  if (!plugged) return std::nullopt;
  const uint16_t collection = hid::ParseCollectionNumber(path);
  for (hid::HidInterfaceInfo& candidate : InterfacesOf(*plugged)) {
    if (hid::DeviceNodeOfPath(candidate.path) == node && candidate.collectionNumber == collection) {
      return std::move(candidate);
    }
  }
  return std::nullopt;
}

bool SimulatedHidBus::IsPresent(std::string_view path) {
  DeviceId id = 0;
  return Match(path, id).has_value();
}

std::unique_ptr<hid::HidConnection> SimulatedHidBus::Open(std::string_view path,
                                                          const hid::OpenOptions& options,
                                                          hid::HidInterfaceInfo& info) {
  {
    std::lock_guard lock(mutex_);
    // Counted before any check, so failed opens count too.
    ++openCalls_;
  }
  DeviceId id = 0;
  std::optional<hid::HidInterfaceInfo> match = Match(path, id);
  if (!match) return nullptr;

  std::lock_guard lock(mutex_);
  // Looked up again under the lock, since the device may have been unplugged after Match released
  // it.
  auto found = devices_.find(id);
  if (found == devices_.end() || found->second->faults.failOpen) return nullptr;
  const uint8_t interfaceNumber = match->interfaceNumber;
  auto connection =
      std::make_shared<Connection>(weak_from_this(), found->second, interfaceNumber, options);
  found->second->connections.push_back(connection);
  // Pruned on each open, so afterwards the list holds only live connections.
  std::erase_if(found->second->connections, [](const auto& weak) { return weak.expired(); });
  info = std::move(*match);

  // HidDevice owns its connection outright; the bus keeps a weak reference.
  struct Owner : hid::HidConnection {
    explicit Owner(std::shared_ptr<Connection> c) : c_(std::move(c)) {}
    int PollFd() const override { return c_->PollFd(); }
    int WritePollFd() const override { return c_->WritePollFd(); }
    ssize_t ReadReport(uint8_t* b, size_t n) override { return c_->ReadReport(b, n); }
    ssize_t WriteReport(const uint8_t* b, size_t n) override { return c_->WriteReport(b, n); }
    std::shared_ptr<Connection> c_;
  };
  // Once the Owner and any temporary references taken during Unplug or delivery are gone, the
  // Connection is destroyed and its eventfds closed; the bus's weak pointer then expires.
  return std::make_unique<Owner>(std::move(connection));
}

}  // namespace halvorn::sim
