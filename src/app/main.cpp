// The desktop program. For now it reports the supported interfaces it finds;
// the window arrives with the UI library.
#include <cstdio>

#include "sim/simulation.h"
#include "transport/hid_device.h"
#include "transport/supported_interfaces.h"

int main(int argc, char** argv) {
  const halvorn::sim::SimulationSetup setup = halvorn::sim::SetUpSimulation(argc, argv);
  if (!setup.ok) {
    fprintf(stderr, "halvorn: %s\n", setup.error.c_str());
    return 2;
  }
  halvorn::hid::HidDevice lister;
  if (!lister.Enumerate()) {
    fprintf(stderr, "halvorn: the HID interfaces could not be listed\n");
    return 1;
  }
  int found = 0;
  for (const auto& info : lister.EnumeratedInterfaces()) {
    auto row = halvorn::FindSupportedInterface(info.vendorId, info.productId, info.interfaceNumber,
                                               info.collectionNumber, info.usagePage, info.usage);
    if (!row) continue;
    ++found;
    printf("%s (row %zu): %s\n",
           halvorn::DeviceTypeName(halvorn::kSupportedInterfaceTable[*row].deviceType).c_str(),
           *row, info.path.c_str());
  }
  printf("%d supported interface(s) found\n", found);
  return 0;
}
