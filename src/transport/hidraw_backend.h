// HID interfaces from the kernel's hidraw nodes.
//
// Enumeration reads <root>/sys/class/hidraw/hidrawN/device/{uevent,
// report_descriptor} and the interface number of the USB interface that holds
// the HID device; the device node is <root>/dev/hidrawN. Every top-level
// collection of the report descriptor is one interface.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "transport/hid_backend.h"

namespace halvorn::hid {

class HidrawBackend : public HidBackend {
 public:
  // Opens a device node; returns a non-blocking fd or -1. Tests put a socket
  // pair where the node would be.
  using NodeOpener = std::function<int(const std::string& node, int flags)>;

  explicit HidrawBackend(std::string root = "/", NodeOpener opener = nullptr);

  bool Enumerate(std::vector<HidInterfaceInfo>& interfaces) override;
  std::unique_ptr<HidConnection> Open(std::string_view path, const OpenOptions& options,
                                      HidInterfaceInfo& info) override;
  // The node and its sysfs entry exist, and the entry is still the device
  // the path names.
  bool IsPresent(std::string_view path) override;
  // udev's word on hidraw nodes, where the tree is the machine's own and
  // udev runs; a fixture tree hears of no change.
  std::unique_ptr<HidChangeMonitor> WatchChanges() override;

 private:
  struct Entry {
    std::string deviceLink;  // target of the entry's "device" link: new for every device
    std::vector<HidInterfaceInfo> interfaces;  // empty when the entry was rejected
  };
  // Reads the interfaces of one hidrawN entry; none when its descriptor is
  // rejected. False when a file could not be read (worth trying again).
  bool ReadEntry(const std::string& name, std::vector<HidInterfaceInfo>& interfaces) const;
  std::vector<HidInterfaceInfo> InterfacesOf(const std::string& name);
  // The interface a path names if its node is one of this tree's and still
  // the device the path names; node receives the node's path.
  std::optional<HidInterfaceInfo> Match(std::string_view path, std::string& node);

  std::string root_;
  NodeOpener opener_;
  std::mutex cacheMutex_;
  // A HID device's sysfs files never change while it exists, and a device
  // plugged in again gets a new directory, so entries are kept by link target.
  std::map<std::string, Entry> cache_;
};

}  // namespace halvorn::hid
