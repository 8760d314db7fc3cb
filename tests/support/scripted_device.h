// A device on the simulated bus whose answers a test scripts, for the command
// channel's own behaviour (the real firmware lives in sim/).
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "sim/report_descriptors.h"
#include "sim/simulated_hid_bus.h"
#include "transport/command_channel.h"
#include "transport/command_report.h"

namespace halvorn::test {

class ScriptedDevice : public sim::SimulatedDevice {
 public:
  // Returns the replies to one request, in order; none to stay silent.
  using Script = std::function<std::vector<CommandReport>(const CommandReport& request)>;

  uint16_t VendorId() const override { return 0x320F; }
  uint16_t ProductId() const override { return 0x5000; }
  std::vector<sim::SimInterface> Interfaces() const override {
    return {{1, sim::PeripheralInterface()}};
  }
  void OnOutputReport(sim::ReportSink& sink, uint8_t interfaceNumber,
                      std::span<const uint8_t> report) override {
    CommandReport request{};
    std::copy_n(report.begin(), std::min(report.size(), request.size()), request.begin());
    Script script;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      script = script_;
    }
    for (const CommandReport& reply : script(request)) sink.Send(interfaceNumber, reply);
  }

  void SetScript(Script script) {
    std::lock_guard lock(mutex_);
    script_ = std::move(script);
  }
  std::vector<CommandReport> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  void ClearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
  }

  // The reply a well-behaved device gives: header echoed, status, and for
  // reads a payload whose bytes tell their address (address + i).
  static CommandReport Answer(const CommandReport& request, uint8_t status = 0) {
    CommandReport reply = request;
    reply[kFieldStatus] = status;
    const uint16_t address = ReportAddress(request.data());
    for (size_t i = 0; i < kCommandPayloadLength; ++i) {
      reply[kCommandPayloadOffset + i] = static_cast<uint8_t>(address + i);
    }
    SealCommandReport(reply.data());
    return reply;
  }

 private:
  mutable std::mutex mutex_;
  Script script_ = [](const CommandReport& request) {
    return std::vector<CommandReport>{Answer(request)};
  };
  std::vector<CommandReport> requests_;
};

// A bus with one scripted device and a channel opened on it by cable or
// through the receiver interface (the same device stands in for both).
struct ScriptedChannel {
  explicit ScriptedChannel(int mode = kTransportCable) : channel(bus) {
    id = bus->Plug(device);
    const std::string path = "sim/dev1.1#vid_320f&pid_5000&mi_01&col04";
    hid::HidDevice& interface =
        mode == kTransportReceiver ? channel.ReceiverInterface() : channel.CableInterface();
    interface.Open(path, true, true, true, false);
    channel.SetTransportMode(mode);
    channel.SetOpen(true);
  }
  std::shared_ptr<sim::SimulatedHidBus> bus = std::make_shared<sim::SimulatedHidBus>();
  std::shared_ptr<ScriptedDevice> device = std::make_shared<ScriptedDevice>();
  sim::DeviceId id = 0;
  CommandChannel channel;
};

}  // namespace halvorn::test
