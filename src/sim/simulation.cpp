#include "sim/simulation.h"

#include <cstdlib>
#include <functional>
#include <utility>

#include "sim/loopback_device.h"

namespace halvorn::sim {
namespace {

using Factory = std::function<std::shared_ptr<SimulatedDevice>()>;

const std::pair<std::string_view, Factory> kDeviceFactories[] = {
    {"loopback", [] { return std::make_shared<LoopbackDevice>(); }},
};

}  // namespace

std::string SimulationListFromArguments(int argc, char** argv) {
  constexpr std::string_view kOption = "--simulate=";
  for (int i = 1; i < argc; ++i) {
    std::string_view argument(argv[i]);
    if (argument.substr(0, kOption.size()) == kOption) {
      return std::string(argument.substr(kOption.size()));
    }
  }
  const char* env = getenv("HALVORN_SIMULATE");
  return env ? env : "";
}

SimulationSetup SetUpSimulation(int argc, char** argv) {
  SimulationSetup setup;
  const std::string list = SimulationListFromArguments(argc, argv);
  if (list.empty()) return setup;
  setup.bus = InstallSimulation(list, &setup.error);
  setup.ok = setup.bus != nullptr;
  return setup;
}

std::shared_ptr<SimulatedDevice> MakeSimulatedDevice(std::string_view name) {
  for (const auto& [known, factory] : kDeviceFactories) {
    if (known == name) return factory();
  }
  return nullptr;
}

std::shared_ptr<SimulatedHidBus> InstallSimulation(std::string_view list, std::string* error) {
  auto bus = std::make_shared<SimulatedHidBus>();
  while (!list.empty()) {
    size_t comma = list.find(',');
    std::string_view name = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    if (name.empty()) continue;
    auto device = MakeSimulatedDevice(name);
    if (!device) {
      if (error) *error = "unknown simulated device \"" + std::string(name) + "\"";
      return nullptr;
    }
    bus->Plug(std::move(device));
  }
  hid::SetActiveHidBackend(bus);
  return bus;
}

}  // namespace halvorn::sim
