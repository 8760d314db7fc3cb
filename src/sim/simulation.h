// Choosing the simulated bus from the command line or the environment.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/simulated_hid_bus.h"

namespace halvorn::sim {

// The value of --simulate=LIST among the arguments, else $HALVORN_SIMULATE,
// else "".
std::string SimulationListFromArguments(int argc, char** argv);
// The value of --sim-state=DIR among the arguments, else $HALVORN_SIM_STATE,
// else "".
std::string SimulationStateFromArguments(int argc, char** argv);

// Builds a bus with one device per comma-separated entry of list, and makes
// it the active HID backend. An entry is a name and the faults the device
// starts with (sim/simulation_faults.h): "keyboard:fail-chunk=2". Nothing (and
// *error says why) for an unknown name, fault or bad number, or a fault the
// device cannot have. The n-th "keyboard" and the n-th "keyboard-receiver" are
// the two connections of one keyboard (likewise the mouse). With a state
// folder, every physical device keeps its memory in a file there
// (keyboard.state, keyboard-2.state for a second keyboard, ...); without one it
// starts fresh.
std::shared_ptr<SimulatedHidBus> InstallSimulation(std::string_view list, std::string* error,
                                                   const std::filesystem::path& stateFolder = {});

// --simulate=LIST / $HALVORN_SIMULATE applied (with --sim-state=DIR /
// $HALVORN_SIM_STATE): bus is null when nothing asks for simulation; ok is
// false (error says why) when the list or the folder is wrong.
struct SimulationSetup {
  bool ok = true;
  std::shared_ptr<SimulatedHidBus> bus;
  std::string error;
};
SimulationSetup SetUpSimulation(int argc, char** argv);

// A new device of the given name, fresh and on its own; null for an unknown
// name.
std::shared_ptr<SimulatedDevice> MakeSimulatedDevice(std::string_view name);

// The device names a --simulate list may use.
std::vector<std::string_view> SimulatedDeviceNames();

}  // namespace halvorn::sim
