// Switching the keyboard by cable from one profile of its list to another:
// the profile read, its settings block, macros and both key tables written
// to the simulated keyboard. The simulated keyboard answers at once, so
// what is measured is our side and the number of reports.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "devices/keyboard/keyboard_key_layout.h"
#include "devices/keyboard/quenlo_keyboard_device.h"
#include "platform/message_queue.h"
#include "profiles/profile_list.h"
#include "sim/peripheral_device.h"
#include "sim/simulation.h"
#include "support/sim_interfaces.h"
#include "support/temp_dir.h"

namespace halvorn {
namespace {

void BM_KeyboardProfileSwitch(benchmark::State& state) {
  test::TempDir home;
  setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
  std::string error;
  const auto bus = sim::InstallSimulation("keyboard", &error);
  if (!bus) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto keyboard = std::make_unique<devices::CQuenloKeyboardDevice>(bus);
  keyboard->SetFolderName("keyboard");
  keyboard->SetModelIndex(1);
  keyboard->SetKeyCount(static_cast<int>(devices::kKeyboardKeyPositions));
  keyboard->SetLedCount(static_cast<int>(devices::kKeyboardKeyPositions));
  keyboard->LoadNameLists();
  CommandChannel& channel = keyboard->Channel();
  if (!channel.CableInterface().Open(test::SimInterfacePath(bus, kCommandInterface, kKeyboardByCable), true, true,
                                     true, false)) {
    state.SkipWithError("the simulated keyboard could not be opened");
    return;
  }
  channel.SetTransportMode(kTransportCable);
  channel.SetOpen(true);
  if (keyboard->Attach() != kResultSuccess) {
    state.SkipWithError("the simulated keyboard could not be read");
    return;
  }
  // A second profile whose keys and lighting differ from the first's.
  profiles::ProfileListFile list(*keyboard->DataFolderPath(), keyboard->DefaultProfilePath());
  list.Add();
  keyboard->UseProfile(1);
  const devices::KeyAssignmentChange change{4, {0x10, 0x01, 0x00}};
  keyboard->StoreKeyAssignments(profiles::KeyLayer::kStandard, {&change, 1});

  int next = 0;
  for (auto _ : state) {
    const devices::ProfileSwitchOutcome outcome = keyboard->UseProfile(next);
    if (!outcome.Succeeded()) state.SkipWithError("a switch failed");
    next = 1 - next;
  }
  keyboard->StopThreads();
  keyboard.reset();
  hid::SetActiveHidBackend(nullptr);
  unsetenv("XDG_DATA_HOME");
}
BENCHMARK(BM_KeyboardProfileSwitch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace halvorn
