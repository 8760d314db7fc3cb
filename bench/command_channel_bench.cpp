// Host-side cost of the command channel over the simulated bus. The device
// is the loopback device, whose firmware only echoes, so what is measured is
// our framing, the HID layer and the bus.
#include <benchmark/benchmark.h>

#include <vector>

#include "sim/loopback_device.h"
#include "transport/device_commands.h"

namespace {

struct LoopbackChannel {
  LoopbackChannel() : channel(bus) {
    bus->Plug(std::make_shared<halvorn::sim::LoopbackDevice>());
    channel.CableInterface().Open("sim/dev1.0#vid_1209&pid_0001&mi_00", true, true, true, false);
    channel.SetTransportMode(halvorn::kTransportCable);
    channel.SetOpen(true);
  }
  std::shared_ptr<halvorn::sim::SimulatedHidBus> bus = std::make_shared<halvorn::sim::SimulatedHidBus>();
  halvorn::CommandChannel channel;
};

// One logged exchange (the debug output is off, as it is for users).
void BM_Exchange(benchmark::State& state) {
  LoopbackChannel loopback;
  halvorn::CommandReport request{4, 0, 0, halvorn::kCmdReadStatusBytes, 6};
  halvorn::SealCommandReport(request.data());
  halvorn::CommandReport reply{};
  uint32_t count = 0;
  for (auto _ : state) {
    int result = loopback.channel.Exchange(request.data(), request.size(), reply.data(),
                                           reply.size(), &count);
    if (result != halvorn::kResultSuccess) state.SkipWithError("exchange failed");
  }
}
BENCHMARK(BM_Exchange);

// One per-key colour frame: 510 bytes, ten quiet exchanges by cable.
void BM_KeyColourFrame(benchmark::State& state) {
  LoopbackChannel loopback;
  std::vector<uint8_t> frame(510, 0x40);
  for (auto _ : state) {
    if (halvorn::StreamKeyColours(loopback.channel, frame.data(), frame.size()) !=
        halvorn::kResultSuccess) {
      state.SkipWithError("frame failed");
    }
  }
}
BENCHMARK(BM_KeyColourFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
