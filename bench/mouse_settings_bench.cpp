// A full settings download of the mouse (the whole block inside a transfer)
// and a change of its active DPI stage, by cable and through the receiver,
// against the simulated mouse. The simulated mouse answers at once, so what
// is measured is our side and the number of reports each takes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "devices/mouse/quenlo_mouse_device.h"
#include "sim/peripheral_device.h"
#include "sim/simulation.h"
#include "support/sim_interfaces.h"
#include "support/temp_dir.h"

namespace halvorn {
namespace {

constexpr sim::DeviceId kMouseId = 1;

struct AttachedMouse {
  test::TempDir home;
  std::shared_ptr<sim::SimulatedHidBus> bus;
  std::unique_ptr<devices::CQuenloMouseDevice> mouse;
  std::string error;

  explicit AttachedMouse(bool receiver) {
    setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
    bus = sim::InstallSimulation("mouse,mouse-receiver", &error);
    if (!bus) return;
    mouse = std::make_unique<devices::CQuenloMouseDevice>(bus);
    mouse->SetFolderName("mouse");
    mouse->SetKeyCount(15);
    mouse->SetLedCount(devices::kMouseLeds);
    CommandChannel& channel = mouse->Channel();
    hid::HidDevice& port = receiver ? channel.ReceiverInterface() : channel.CableInterface();
    const uint16_t type = receiver ? kMouseByReceiver : kMouseByCable;
    if (!port.Open(test::SimInterfacePath(bus, kCommandInterface, type), true, true, true, false)) {
      error = "the simulated mouse could not be opened";
      return;
    }
    channel.SetTransportMode(receiver ? kTransportReceiver : kTransportCable);
    channel.SetOpen(true);
    if (mouse->Attach() != kResultSuccess) error = "the simulated mouse could not be read";
    mouse->StopThreads();  // only the downloads are measured
  }
  ~AttachedMouse() {
    mouse.reset();
    hid::SetActiveHidBackend(nullptr);
    unsetenv("XDG_DATA_HOME");
  }
  uint32_t Commands() const { return sim::FindPeripheral(*bus, kMouseId)->Device().Counters().commands; }
};

// Each download changes the first byte the block holds from the profile
// (the mode) and its last stage's colour, so the whole block goes.
void BM_MouseFullSettingsDownload(benchmark::State& state) {
  AttachedMouse attached(state.range(0) != 0);
  if (!attached.error.empty()) {
    state.SkipWithError(attached.error.c_str());
    return;
  }
  devices::CQuenloMouseDevice& mouse = *attached.mouse;
  std::vector<profiles::DpiStage> stages = mouse.Stages();
  profiles::LightInfoRecord light = mouse.GetLightRecord();
  const uint32_t before = attached.Commands();
  uint8_t n = 0;
  for (auto _ : state) {
    ++n;
    light.selectItem = n % 2;
    mouse.SetLightRecord(light);
    stages.back().blue = n;
    if (mouse.CommitStages(stages, mouse.ActiveStage()).written != kResultSuccess) state.SkipWithError("a download failed");
  }
  state.counters["reports"] = benchmark::Counter(attached.Commands() - before, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MouseFullSettingsDownload)->ArgName("receiver")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_MouseActiveStageSwitch(benchmark::State& state) {
  AttachedMouse attached(state.range(0) != 0);
  if (!attached.error.empty()) {
    state.SkipWithError(attached.error.c_str());
    return;
  }
  devices::CQuenloMouseDevice& mouse = *attached.mouse;
  const uint32_t before = attached.Commands();
  int stage = 0;
  for (auto _ : state) {
    stage = (stage + 1) % 5;
    if (mouse.CommitStages(mouse.Stages(), stage).written != kResultSuccess) state.SkipWithError("a switch failed");
  }
  state.counters["reports"] = benchmark::Counter(attached.Commands() - before, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MouseActiveStageSwitch)->ArgName("receiver")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace halvorn
