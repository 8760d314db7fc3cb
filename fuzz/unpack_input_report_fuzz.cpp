// Opens every interface of an arbitrary report descriptor through HidDevice
// on the simulated bus, which builds its input items, and unpacks arbitrary
// input reports on it. Run with a memory limit (./test does), so that a
// descriptor which makes the items grow out of bounds is caught.
//
// Input: two bytes of descriptor length, the descriptor, then reports, each
// a length byte followed by that many bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/simulated_hid_bus.h"
#include "transport/hid_device.h"

namespace {

void Require(bool ok) {
  if (!ok) __builtin_trap();
}

class FuzzedDevice : public halvorn::sim::SimulatedDevice {
 public:
  explicit FuzzedDevice(std::vector<uint8_t> descriptor) : descriptor_(std::move(descriptor)) {}
  uint16_t VendorId() const override { return 0x1209; }
  uint16_t ProductId() const override { return 0x0002; }
  std::vector<halvorn::sim::SimInterface> Interfaces() const override { return {{0, descriptor_}}; }
  void OnOutputReport(halvorn::sim::ReportSink&, uint8_t, std::span<const uint8_t>) override {}

 private:
  std::vector<uint8_t> descriptor_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto bus = std::make_shared<halvorn::sim::SimulatedHidBus>();
  if (size < 2) return 0;
  size_t descriptorLength = std::min<size_t>(data[0] | (data[1] << 8), size - 2);
  const uint8_t* cursor = data + 2;
  const uint8_t* end = data + size;
  std::vector<uint8_t> descriptor(cursor, cursor + descriptorLength);
  cursor += descriptorLength;

  const auto id = bus->Plug(std::make_shared<FuzzedDevice>(std::move(descriptor)));
  halvorn::hid::HidDevice lister(bus);
  lister.Enumerate();
  for (const auto& info : lister.EnumeratedInterfaces()) {
    halvorn::hid::HidDevice device(bus);
    if (!device.Open(info.path, true, false, true, false)) continue;
    // What one interface may make us hold, whatever its descriptor says.
    size_t usageEntries = 0;
    for (const auto& item : device.InputItems()) usageEntries += item.usages.size();
    Require(usageEntries <= halvorn::hid::kMaxUsageListEntries);
    Require(device.InputItems().size() <= halvorn::hid::kMaxCapabilities + halvorn::hid::kMaxValueUsages);
    for (const uint8_t* report = cursor; report < end;) {
      size_t length = std::min<size_t>(*report, end - report - 1);
      // A copy of exactly the report's length, so that reading past it is caught.
      std::vector<uint8_t> bytes(report + 1, report + 1 + length);
      device.UnpackInputReport(bytes.data(), static_cast<uint32_t>(bytes.size()));
      report += 1 + length;
    }
  }
  bus->Unplug(id);
  return 0;
}
