// Choosing the simulated bus from the command line or the environment.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "sim/simulated_hid_bus.h"

namespace halvorn::sim {

// The value of --simulate=LIST among the arguments, else $HALVORN_SIMULATE,
// else "".
std::string SimulationListFromArguments(int argc, char** argv);

// Builds a bus with one device per comma-separated name of list, and makes
// it the active HID backend. Nothing (and *error says why) for an unknown name.
std::shared_ptr<SimulatedHidBus> InstallSimulation(std::string_view list, std::string* error);

// --simulate=LIST / $HALVORN_SIMULATE applied: bus is null when neither asks
// for simulation; ok is false (error says why) when the list is wrong.
struct SimulationSetup {
  bool ok = true;
  std::shared_ptr<SimulatedHidBus> bus;
  std::string error;
};
SimulationSetup SetUpSimulation(int argc, char** argv);

// A new device of the given name; null for an unknown name.
std::shared_ptr<SimulatedDevice> MakeSimulatedDevice(std::string_view name);

}  // namespace halvorn::sim
