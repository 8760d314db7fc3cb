#include "sim/simulation.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "sim/loopback_device.h"
#include "sim/peripheral_device.h"

namespace halvorn::sim {
namespace {

// The physical devices behind the names of one list: the n-th cable and the
// n-th receiver entry of a product share one firmware.
class PhysicalDevices {
 public:
  explicit PhysicalDevices(std::filesystem::path stateFolder) : stateFolder_(std::move(stateFolder)) {}

  std::shared_ptr<SimulatedDevice> FrontEnd(const DeviceTable& table, Link link) {
    const size_t index = used_[{&table, link}]++;
    auto& devices = devices_[&table];
    if (index >= devices.size()) {
      devices.push_back(std::make_shared<Firmware>(table, StateFile(table, index)));
    }
    return SimulatedPeripheral::Create(devices[index], link);
  }

 private:
  std::filesystem::path StateFile(const DeviceTable& table, size_t index) const {
    if (stateFolder_.empty()) return {};
    std::string name(table.name);
    if (index > 0) name += "-" + std::to_string(index + 1);
    return stateFolder_ / (name + ".state");
  }

  const std::filesystem::path stateFolder_;
  std::map<std::pair<const DeviceTable*, Link>, size_t> used_;
  std::map<const DeviceTable*, std::vector<std::shared_ptr<Firmware>>> devices_;
};

using Factory = std::function<std::shared_ptr<SimulatedDevice>(PhysicalDevices&)>;

Factory Peripheral(const DeviceTable& table, Link link) {
  return [&table, link](PhysicalDevices& devices) { return devices.FrontEnd(table, link); };
}

const std::pair<std::string_view, Factory> kDeviceFactories[] = {
    {"loopback", [](PhysicalDevices&) { return std::make_shared<LoopbackDevice>(); }},
    {"keyboard", Peripheral(kKeyboardTable, Link::Cable)},
    {"keyboard-receiver", Peripheral(kKeyboardTable, Link::Receiver)},
    {"mouse", Peripheral(kMouseTable, Link::Cable)},
    {"mouse-receiver", Peripheral(kMouseTable, Link::Receiver)},
    {"pad", Peripheral(kPadTable, Link::Cable)},
    {"headset", Peripheral(kHeadsetTable, Link::Cable)},
};

std::shared_ptr<SimulatedDevice> Make(std::string_view name, PhysicalDevices& devices) {
  for (const auto& [known, factory] : kDeviceFactories) {
    if (known == name) return factory(devices);
  }
  return nullptr;
}

std::string OptionValue(int argc, char** argv, std::string_view option, const char* variable) {
  for (int i = 1; i < argc; ++i) {
    std::string_view argument(argv[i]);
    if (argument.substr(0, option.size()) == option) {
      return std::string(argument.substr(option.size()));
    }
  }
  const char* env = getenv(variable);
  return env ? env : "";
}

}  // namespace

std::string SimulationListFromArguments(int argc, char** argv) {
  return OptionValue(argc, argv, "--simulate=", "HALVORN_SIMULATE");
}

std::string SimulationStateFromArguments(int argc, char** argv) {
  return OptionValue(argc, argv, "--sim-state=", "HALVORN_SIM_STATE");
}

SimulationSetup SetUpSimulation(int argc, char** argv) {
  SimulationSetup setup;
  const std::string list = SimulationListFromArguments(argc, argv);
  if (list.empty()) return setup;
  setup.bus = InstallSimulation(list, &setup.error, SimulationStateFromArguments(argc, argv));
  setup.ok = setup.bus != nullptr;
  return setup;
}

std::shared_ptr<SimulatedDevice> MakeSimulatedDevice(std::string_view name) {
  PhysicalDevices devices({});
  return Make(name, devices);
}

std::shared_ptr<SimulatedHidBus> InstallSimulation(std::string_view list, std::string* error,
                                                   const std::filesystem::path& stateFolder) {
  if (!stateFolder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(stateFolder, ec);
    if (ec) {
      if (error) *error = "cannot use the state folder " + stateFolder.string() + ": " + ec.message();
      return nullptr;
    }
  }
  PhysicalDevices devices(stateFolder);
  std::vector<std::shared_ptr<SimulatedDevice>> made;
  while (!list.empty()) {
    size_t comma = list.find(',');
    std::string_view name = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    if (name.empty()) continue;
    auto device = Make(name, devices);
    if (!device) {
      if (error) *error = "unknown simulated device \"" + std::string(name) + "\"";
      return nullptr;
    }
    made.push_back(std::move(device));
  }
  auto bus = std::make_shared<SimulatedHidBus>();
  for (auto& device : made) bus->Plug(std::move(device));
  hid::SetActiveHidBackend(bus);
  return bus;
}

}  // namespace halvorn::sim
