/*
 * Builds a tree of directories, files and relative symlinks under a temporary root, laid out like
 * the kernel's sysfs and /dev entries for hidraw nodes, so a backend can be pointed at Root()
 * instead of the real filesystem. Add numbers nodes from zero in call order and records each
 * node's HID device folder. Unplug, RemoveFile, WriteFile and HidDeviceDir then look that folder
 * up by node number. AddStandardDevices fills a fixture with four fixed interfaces plus any number
 * of extra ones.
 */
#include "support/sysfs_fixture.h"

#include <cstdio>
#include <fstream>

#include "sim/report_descriptors.h"

namespace halvorn::test {
namespace fs = std::filesystem;

namespace {

void Write(const fs::path& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

std::string Hex(unsigned value, int digits) {
  char text[16];
  // %0*X takes the width from digits, pads with zeros and writes upper-case hex: Hex(0x320F, 4)
  // gives "320F", Hex(1, 4) gives "0001" and Hex(3, 2) gives "03". A value wider than digits is
  // not cut.
  snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

}  // namespace

int SysfsFixture::Add(const FixtureInterface& interface) {
  // The counter gives the first Add node 0, so hidDeviceDirs_[N] always lines up with node N.
  const int node = nextNode_++;
  const fs::path root = root_;
  // One USB device per node keeps the layout simple; bus numbers vary.
  const std::string port = "1-" + std::to_string(node + 1);
  const fs::path usbInterface = root / "sys/devices/pci0000:00/0000:00:14.0/usb1" / port /
                                (port + ":1." + std::to_string(interface.interfaceNumber));
  // For node 0 with vendor 0x320F and product 0x5000, this gives "0003:320F:5000.0001".
  const std::string hidName = "0003:" + Hex(interface.vendorId, 4) + ":" +
                              Hex(interface.productId, 4) + "." + Hex(node + 1, 4);
  const fs::path hidDevice = usbInterface / hidName;
  const fs::path hidrawDir = hidDevice / "hidraw" / ("hidraw" + std::to_string(node));
  fs::create_directories(hidrawDir);
  fs::create_directories(root / "sys/class/hidraw");
  fs::create_directories(root / "dev");

  // The file goes into the USB device folder, which is the parent of the interface folder.
  Write(usbInterface.parent_path() / "bcdDevice", "0105\n");
  if (interface.writeInterfaceNumberFile) {
    Write(usbInterface / "bInterfaceNumber", Hex(interface.interfaceNumber, 2) + "\n");
  }
  // HID_ID and MODALIAS carry the ids widened with four leading zeros. HID_PHYS ends in "/inputI"
  // with the interface number, which is the only place the number appears when bInterfaceNumber is
  // not written.
  Write(hidDevice / "uevent",
        "DRIVER=hid-generic\nHID_ID=0003:0000" + Hex(interface.vendorId, 4) + ":0000" +
            Hex(interface.productId, 4) + "\nHID_NAME=Fixture device\nHID_PHYS=usb-0000:00:14.0-" +
            std::to_string(node + 1) + "/input" + std::to_string(interface.interfaceNumber) +
            "\nMODALIAS=hid:b0003g0001v0000" + Hex(interface.vendorId, 4) + "p0000" +
            Hex(interface.productId, 4) + "\n");
  Write(hidDevice / "report_descriptor",
        std::string(interface.reportDescriptor.begin(), interface.reportDescriptor.end()));
  // From hidraw/hidrawN, going up three levels reaches the parent of the HID device folder, so the
  // link resolves back to that folder.
  fs::create_directory_symlink("../../../" + hidName, hidrawDir / "device");
  // The link target is made relative to sys/class/hidraw, so it resolves inside root instead of
  // naming an absolute path.
  fs::create_directory_symlink(fs::relative(hidrawDir, root / "sys/class/hidraw"),
                               root / "sys/class/hidraw" / ("hidraw" + std::to_string(node)));
  // dev/hidrawN is created as an empty regular file, not a device node.
  Write(root / "dev" / ("hidraw" + std::to_string(node)), "");
  hidDeviceDirs_.push_back(hidDevice);
  return node;
}

// The HID device folder, its uevent and its report_descriptor stay in place. The node number is
// not given out again, because nextNode_ only grows.
void SysfsFixture::Unplug(int node) {
  const std::string name = "hidraw" + std::to_string(node);
  fs::remove(root_ / "sys/class/hidraw" / name);
  // at() throws std::out_of_range for any number Add never returned.
  fs::remove_all(hidDeviceDirs_.at(node) / "hidraw" / name);
  fs::remove(root_ / "dev" / name);
}

void SysfsFixture::RemoveFile(int node, const std::string& name) {
  fs::remove(hidDeviceDirs_.at(node) / name);
}

void SysfsFixture::WriteFile(int node, const std::string& name, const std::string& contents) {
  Write(hidDeviceDirs_.at(node) / name, contents);
}

std::string SysfsFixture::NodePath(int node) const {
  return (root_ / "dev" / ("hidraw" + std::to_string(node))).string();
}

fs::path SysfsFixture::HidDeviceDir(int node) const { return hidDeviceDirs_.at(node); }

// Nodes are numbered in call order. Nodes 0 and 1 share one pair of ids and are interfaces 0 and
// 1. Node 2 is interface 3 of another device, node 3 is interface 0 of a fourth, and extra nodes
// start at 4.
void AddStandardDevices(SysfsFixture& fixture, int extra) {
  fixture.Add({0x320F, 0x5000, 0, sim::KeyboardCollection()});
  fixture.Add({0x320F, 0x5000, 1, sim::PeripheralInterface()});
  fixture.Add({0x0C76, 0x1630, 3, sim::HeadsetInterface()});
  fixture.Add({0x046D, 0xC077, 0, sim::MouseCollection()});
  // The extra mice get product ids 0x0100, 0x0101 and so on, in order.
  for (int i = 0; i < extra; ++i) fixture.Add({0x1234, static_cast<uint16_t>(0x100 + i), 0, sim::MouseCollection()});
}

}  // namespace halvorn::test
