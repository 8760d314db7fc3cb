// A fixture tree laid out like sysfs and /dev for the hidraw backend:
//   sys/devices/…/usbB/B-P/B-P:1.I/0003:VVVV:PPPP.NNNN/{uevent,report_descriptor}
//   sys/devices/…/0003:VVVV:PPPP.NNNN/hidraw/hidrawN/device -> ../../../0003:…
//   sys/class/hidraw/hidrawN -> ../../devices/…/hidraw/hidrawN
//   dev/hidrawN (an empty file)
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace halvorn::test {

struct FixtureInterface {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  int interfaceNumber = 0;
  std::vector<uint8_t> reportDescriptor;
  bool writeInterfaceNumberFile = true;  // else only HID_PHYS "…/inputN" tells it
};

class SysfsFixture {
 public:
  // rootName: a folder inside the temporary directory to build the tree in
  // (its name may hold anything a path may); empty: the directory itself.
  explicit SysfsFixture(const std::string& rootName = "")
      : root_(rootName.empty() ? dir_.Path() : dir_.Path() / rootName) {}

  // Adds one hidraw node; returns its number N.
  int Add(const FixtureInterface& interface);
  // Takes the node away as the kernel does when its device goes: the class
  // entry, the hidraw folder and the node.
  void Unplug(int node);
  // Removes one of the node's sysfs files, or replaces its contents.
  void RemoveFile(int node, const std::string& name);
  void WriteFile(int node, const std::string& name, const std::string& contents);

  std::string Root() const { return root_.string(); }
  std::string NodePath(int node) const;
  std::filesystem::path HidDeviceDir(int node) const;

 private:
  TempDir dir_;
  std::filesystem::path root_;
  int nextNode_ = 0;
  std::vector<std::filesystem::path> hidDeviceDirs_;
};

// A tree with the devices the program cares about and some it does not:
// keyboard by cable (hidraw0: interface 0 keyboard, hidraw1: interface 1 with
// four collections), headset (hidraw2), an unsupported mouse (hidraw3), then
// `extra` further unsupported mice.
void AddStandardDevices(SysfsFixture& fixture, int extra = 0);

}  // namespace halvorn::test
