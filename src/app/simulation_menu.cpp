/*
 * Builds the simulated-devices submenu and toggles devices on the simulated bus. The constructor
 * pairs each plugged device with a name, Extend writes one item per entry into the layout, and
 * Choose maps an item name back to its entry to unplug or replug it.
 */
#include "app/simulation_menu.h"

#include <charconv>

namespace halvorn::app {

namespace {

constexpr std::string_view kItemPrefix = "sim_device_";

}  // namespace

std::vector<std::string> SplitSimulationList(std::string_view list) {
  std::vector<std::string> names;
  size_t start = 0;
  // Empty pieces are dropped: "keyboard,,mouse," gives two names, and "" gives none.
  while (start <= list.size()) {
    const size_t comma = std::min(list.find(',', start), list.size());
    if (comma > start) names.emplace_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return names;
}

SimulationMenu::SimulationMenu(std::shared_ptr<sim::SimulatedHidBus> bus, const std::vector<std::string>& names)
    : bus_(std::move(bus)) {
  // Without a bus no entries are made, so no later call reaches bus_.
  const std::vector<sim::DeviceId> plugged = bus_ ? bus_->PluggedDevices() : std::vector<sim::DeviceId>{};
  for (size_t i = 0; i < plugged.size(); ++i) {
    // Names past the device count go unused; devices without a name get "device 1", "device 2" and
    // so on.
    entries_.push_back({i < names.size() ? names[i] : "device " + std::to_string(i + 1), bus_->Device(plugged[i]),
                        plugged[i]});
  }
}

std::string SimulationMenu::Extend(std::string_view menuLayout) const {
  std::string layout(menuLayout);
  const size_t end = layout.rfind("</Menu>");
  // With no entries or no "</Menu>" the layout is returned unchanged; otherwise the submenu goes
  // in before the last closing tag.
  if (entries_.empty() || end == std::string::npos) return layout;
  std::string submenu = "  <MenuElement name=\"sim_menu\" textid=\"menu_simulated_devices\">\n";
  for (size_t i = 0; i < entries_.size(); ++i) {
    submenu += "    <MenuElement name=\"" + std::string(kItemPrefix) + std::to_string(i) + "\" text=\"" +
               entries_[i].name + "\" checked=\"" + (entries_[i].id ? "true" : "false") + "\"/>\n";
  }
  submenu += "  </MenuElement>\n";
  layout.insert(end, submenu);
  return layout;
}

bool SimulationMenu::Choose(std::string_view itemName) {
  if (!itemName.starts_with(kItemPrefix)) return false;
  const std::string_view digits = itemName.substr(kItemPrefix.size());
  size_t index = 0;
  // The digits after the prefix must all parse: "sim_device_1" picks entry 1, while
  // "sim_device_1x" and "sim_device_" pick nothing.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (error != std::errc() || end != digits.data() + digits.size() || index >= entries_.size()) return false;
  Entry& entry = entries_[index];
  if (entry.id) {
    bus_->Unplug(entry.id);
    entry.id = 0;
  } else {
    // Replugging stores the id that Plug returns, so the entry is checked again in the next
    // Extend.
    entry.id = bus_->Plug(entry.device);
  }
  return true;
}

}  // namespace halvorn::app
