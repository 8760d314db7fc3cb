// In simulation mode the tray menu carries a "Simulated devices" submenu
// with one checked item per simulated device: choosing one pulls it out of
// the simulated bus or plugs it back in, so people can try hot-plug
// without hardware.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/simulated_hid_bus.h"

namespace halvorn::app {

class SimulationMenu {
 public:
  // names: the simulated devices' names, in the order they were plugged.
  SimulationMenu(std::shared_ptr<sim::SimulatedHidBus> bus, const std::vector<std::string>& names);

  // The menu layout text with the submenu added before its end.
  std::string Extend(std::string_view menuLayout) const;
  // Toggles the device of an item of the submenu; false for other items.
  bool Choose(std::string_view itemName);

 private:
  struct Entry {
    std::string name;
    std::shared_ptr<sim::SimulatedDevice> device;
    sim::DeviceId id = 0;  // 0 while unplugged
  };
  std::shared_ptr<sim::SimulatedHidBus> bus_;
  std::vector<Entry> entries_;
};

// Splits "keyboard,mouse-receiver" into its names.
std::vector<std::string> SplitSimulationList(std::string_view list);

}  // namespace halvorn::app
