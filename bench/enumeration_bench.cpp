// Enumeration cost: the device-capture thread lists the interfaces every
// 100 ms, so one listing must stay far below a millisecond.
#include <benchmark/benchmark.h>

#include "sim/report_descriptors.h"
#include "support/sysfs_fixture.h"
#include "transport/hid_device.h"
#include "transport/hidraw_backend.h"

namespace {

// 32 hidraw interfaces (56 top-level collections): 8 peripherals with their
// boot keyboard interface and their four-collection interface, the headset
// and 15 mice.
void BuildTree(halvorn::test::SysfsFixture& fixture) {
  for (int i = 0; i < 8; ++i) {
    fixture.Add({0x320F, 0x5000, 0, halvorn::sim::KeyboardCollection()});
    fixture.Add({0x320F, 0x5000, 1, halvorn::sim::PeripheralInterface()});
  }
  fixture.Add({0x0C76, 0x1630, 3, halvorn::sim::HeadsetInterface()});
  for (int i = 0; i < 15; ++i) fixture.Add({0x046D, 0xC077, 0, halvorn::sim::MouseCollection()});
}

void BM_EnumerateFixtureTree(benchmark::State& state) {
  halvorn::test::SysfsFixture fixture;
  BuildTree(fixture);
  halvorn::hid::HidDevice lister(std::make_shared<halvorn::hid::HidrawBackend>(fixture.Root()));
  for (auto _ : state) {
    lister.Enumerate();
    benchmark::DoNotOptimize(lister.EnumeratedInterfaces().data());
  }
  state.counters["interfaces"] = static_cast<double>(lister.EnumeratedInterfaces().size());
}
BENCHMARK(BM_EnumerateFixtureTree)->Unit(benchmark::kMicrosecond);

// The same tree read afresh every time: what the first listing after a plug costs.
void BM_EnumerateFixtureTreeUncached(benchmark::State& state) {
  halvorn::test::SysfsFixture fixture;
  BuildTree(fixture);
  for (auto _ : state) {
    halvorn::hid::HidDevice lister(std::make_shared<halvorn::hid::HidrawBackend>(fixture.Root()));
    lister.Enumerate();
    benchmark::DoNotOptimize(lister.EnumeratedInterfaces().data());
  }
}
BENCHMARK(BM_EnumerateFixtureTreeUncached)->Unit(benchmark::kMicrosecond);

}  // namespace
