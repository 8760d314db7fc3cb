/*
 * Turns a comma-separated --simulate list into a simulated HID bus and makes it the active HID
 * backend. InstallSimulation parses each entry, builds its device through the factory table and
 * checks that the entry's faults fit that device. It then plugs every device and only afterwards
 * sets their faults, because bus faults need the id Plug returns. One PhysicalDevices serves the
 * whole list, so the n-th cable entry and the n-th receiver entry of a product get the same
 * Firmware and state file. A bad entry returns null before any bus exists, so nothing is
 * installed.
 */
#include "sim/simulation.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "sim/loopback_device.h"
#include "sim/peripheral_device.h"
#include "sim/simulation_faults.h"

namespace halvorn::sim {
namespace {

// The physical devices behind the names of one list: the n-th cable and the
// n-th receiver entry of a product share one firmware.
class PhysicalDevices {
 public:
  explicit PhysicalDevices(std::filesystem::path stateFolder) : stateFolder_(std::move(stateFolder)) {}

  // Counts how often each (table, link) pair has been asked for, and the count picks the firmware.
  // For "keyboard,keyboard-receiver,keyboard" the first two entries get firmware 0, and the third
  // creates firmware 1 with keyboard-2.state.
  std::shared_ptr<SimulatedDevice> FrontEnd(const DeviceTable& table, Link link) {
    const size_t index = used_[{&table, link}]++;
    auto& devices = devices_[&table];
    // A link's count never passes the number of firmwares for its table, so a missing index is
    // always exactly the next one and push_back makes devices[index] valid.
    if (index >= devices.size()) {
      devices.push_back(std::make_shared<Firmware>(table, StateFile(table, index)));
    }
    return SimulatedPeripheral::Create(devices[index], link);
  }

 private:
  std::filesystem::path StateFile(const DeviceTable& table, size_t index) const {
    // Index 0 gives "<name>.state" and index 1 gives "<name>-2.state", so the numbering starts at
    // 2 with the second device.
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
  // The table is captured by reference because its address is the key PhysicalDevices groups
  // firmware by.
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

// One device of the list with the faults its entry names.
struct Made {
  std::shared_ptr<SimulatedDevice> device;
  std::vector<FaultSetting> faults;
};

// A fault's target must exist on the device: firmware faults need a
// peripheral, out-of-reach its receiver entry.
bool FaultsFit(const SimulatedEntry& entry, const SimulatedDevice& device, std::string* error) {
  // Null when the device is not a SimulatedPeripheral; Bus faults need no peripheral and are never
  // rejected here.
  const auto* peripheral = dynamic_cast<const SimulatedPeripheral*>(&device);
  for (const FaultSetting& fault : entry.faults) {
    const std::string what = "fault " + std::string(fault.option->name) + " of simulated device \"" + entry.name + "\"";
    if (fault.option->target == FaultTarget::Firmware && !peripheral) {
      if (error) *error = what + ": only the keyboard, mouse, pad and headset have it";
      return false;
    }
    if (fault.option->target == FaultTarget::Receiver && (!peripheral || peripheral->PortLink() != Link::Receiver)) {
      if (error) *error = what + ": only a receiver (keyboard-receiver, mouse-receiver) has it";
      return false;
    }
  }
  return true;
}

// Sets each device's faults once it is on the bus. The cable and receiver
// entries of one product share its firmware, so their firmware faults add up.
void ApplyFaults(SimulatedHidBus& bus, const std::vector<std::pair<DeviceId, Made>>& plugged) {
  // Firmware and Receiver faults of every entry collect under their Firmware, so
  // "keyboard:fail-chunk=2,keyboard-receiver:stray-replies=1" sets both on one firmware. A field
  // set twice keeps the later entry's value.
  std::map<Firmware*, FaultSettings> firmware;
  for (const auto& [id, made] : plugged) {
    auto* peripheral = dynamic_cast<SimulatedPeripheral*>(made.device.get());
    FaultSettings own;
    for (const FaultSetting& fault : made.faults) {
      // When shared is true, peripheral is non-null, because FaultsFit already rejected non-bus
      // faults on anything else.
      const bool shared = fault.option->target != FaultTarget::Bus;
      fault.option->apply(shared ? firmware[&peripheral->Device()] : own, fault.value);
    }
    // SetFaults is called only for entries that named a bus fault, so other devices are left
    // untouched.
    if (std::any_of(made.faults.begin(), made.faults.end(),
                    [](const FaultSetting& f) { return f.option->target == FaultTarget::Bus; })) {
      bus.SetFaults(id, own.bus);
    }
  }
  // Runs after every entry has been merged, so each firmware gets its combined faults in one call;
  // out-of-reach is only ever switched on.
  for (auto& [device, settings] : firmware) {
    device->SetFaults(settings.firmware);
    if (settings.outOfReach) device->SetOutOfReach(true);
  }
}

std::string OptionValue(int argc, char** argv, std::string_view option, const char* variable) {
  // The first argument starting with the option wins. The option includes '=', so a bare
  // "--simulate" does not match and the environment is read instead.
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
  // With no list, ok stays true and bus stays null, so a normal run is not an error.
  if (list.empty()) return setup;
  setup.bus = InstallSimulation(list, &setup.error, SimulationStateFromArguments(argc, argv));
  setup.ok = setup.bus != nullptr;
  return setup;
}

std::shared_ptr<SimulatedDevice> MakeSimulatedDevice(std::string_view name) {
  // Each call gets a fresh PhysicalDevices with no folder, so devices made here never share
  // firmware and keep no state file.
  PhysicalDevices devices({});
  return Make(name, devices);
}

std::vector<std::string_view> SimulatedDeviceNames() {
  std::vector<std::string_view> names;
  for (const auto& entry : kDeviceFactories) names.push_back(entry.first);
  return names;
}

std::shared_ptr<SimulatedHidBus> InstallSimulation(std::string_view list, std::string* error,
                                                   const std::filesystem::path& stateFolder) {
  // The folder and any parents are created before anything is built; an existing folder is fine.
  if (!stateFolder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(stateFolder, ec);
    if (ec) {
      if (error) *error = "cannot use the state folder " + stateFolder.string() + ": " + ec.message();
      return nullptr;
    }
  }
  PhysicalDevices devices(stateFolder);
  std::vector<Made> made;
  while (!list.empty()) {
    size_t comma = list.find(',');
    std::string_view text = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    // Empty pieces, from "a,,b" or a trailing comma, are skipped rather than reported.
    if (text.empty()) continue;
    std::optional<SimulatedEntry> entry = ParseSimulatedEntry(text, error);
    if (!entry) return nullptr;
    auto device = Make(entry->name, devices);
    if (!device) {
      if (error) *error = "unknown simulated device \"" + entry->name + "\"";
      return nullptr;
    }
    if (!FaultsFit(*entry, *device, error)) return nullptr;
    made.push_back({std::move(device), std::move(entry->faults)});
  }
  auto bus = std::make_shared<SimulatedHidBus>();
  std::vector<std::pair<DeviceId, Made>> plugged;
  for (Made& device : made) {
    const DeviceId id = bus->Plug(device.device);
    plugged.emplace_back(id, std::move(device));
  }
  ApplyFaults(*bus, plugged);
  // Only reached when every entry was accepted; a list of nothing but commas still installs an
  // empty bus.
  hid::SetActiveHidBackend(bus);
  return bus;
}

}  // namespace halvorn::sim
