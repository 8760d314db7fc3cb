// The capture thread's wait between its looks at the interfaces, against the
// simulated bus's word of plugs and unplugs and against a failing monitor.
#include "transport/hid_change_watch.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "sim/loopback_device.h"
#include "sim/simulated_hid_bus.h"
#include "transport/hid_device.h"

namespace halvorn::hid {
namespace {

using namespace std::chrono_literals;
using Wake = HidChangeWatch::Wake;

// Longer than any test may take: a wait that ends did not run out.
constexpr uint32_t kForever = 600'000;

// Does something on another thread a little later, while the test waits.
class Later {
 public:
  template <typename Action>
  explicit Later(Action action)
      : thread_([action] {
          std::this_thread::sleep_for(20ms);
          action();
        }) {}
  ~Later() { thread_.join(); }

 private:
  std::thread thread_;
};

TEST(HidChangeWatch, APlugOrUnplugEndsTheWaitAndIsListedAfterIt) {
  auto bus = std::make_shared<sim::SimulatedHidBus>();
  Event stop;
  HidChangeWatch watch(*bus, stop);
  ASSERT_TRUE(watch.TellsChanges());
  sim::DeviceId id = 0;
  {
    Later plug([&] { id = bus->Plug(std::make_shared<sim::LoopbackDevice>()); });
    EXPECT_EQ(watch.Wait(kForever), Wake::Changed);
  }
  HidDevice lister(bus);
  ASSERT_TRUE(lister.Enumerate());
  EXPECT_FALSE(lister.EnumeratedInterfaces().empty());
  // Taken: nothing new, so the next wait runs its time.
  EXPECT_EQ(watch.Wait(0), Wake::TimedOut);
  {
    Later unplug([&] { bus->Unplug(id); });
    EXPECT_EQ(watch.Wait(kForever), Wake::Changed);
  }
  ASSERT_TRUE(lister.Enumerate());
  EXPECT_TRUE(lister.EnumeratedInterfaces().empty());
}

TEST(HidChangeWatch, StopEndsTheWaitWithOrWithoutAMonitor) {
  for (bool told : {true, false}) {
    SCOPED_TRACE(told);
    auto bus = std::make_shared<sim::SimulatedHidBus>();
    bus->SetChangeSignal(told);
    Event stop;
    HidChangeWatch watch(*bus, stop);
    EXPECT_EQ(watch.TellsChanges(), told);
    Later set([&] { stop.Set(); });
    EXPECT_EQ(watch.Wait(kForever), Wake::Stopped);
  }
}

TEST(HidChangeWatch, WithoutAMonitorTheWaitRunsItsTimeWhateverIsPlugged) {
  auto bus = std::make_shared<sim::SimulatedHidBus>();
  bus->SetChangeSignal(false);
  Event stop;
  HidChangeWatch watch(*bus, stop);
  ASSERT_FALSE(watch.TellsChanges());
  bus->Plug(std::make_shared<sim::LoopbackDevice>());
  EXPECT_EQ(watch.Wait(10), Wake::TimedOut);
}

// A backend whose monitor breaks: its descriptor hangs up.
class BrokenMonitorBackend : public HidBackend {
 public:
  bool Enumerate(std::vector<HidInterfaceInfo>& interfaces) override {
    interfaces.clear();
    return true;
  }
  std::unique_ptr<HidConnection> Open(std::string_view, const OpenOptions&, HidInterfaceInfo&) override {
    return nullptr;
  }
  bool IsPresent(std::string_view) override { return false; }
  std::unique_ptr<HidChangeMonitor> WatchChanges() override {
    struct HungUp : HidChangeMonitor {
      HungUp() {
        if (pipe(fds) == 0) close(fds[1]);
      }
      ~HungUp() override { close(fds[0]); }
      int Fd() const override { return fds[0]; }
      void Take() override {}
      int fds[2] = {-1, -1};
    };
    return std::make_unique<HungUp>();
  }
};

TEST(HidChangeWatch, AMonitorThatFailsIsDroppedForPolling) {
  BrokenMonitorBackend backend;
  Event stop;
  HidChangeWatch watch(backend, stop);
  ASSERT_TRUE(watch.TellsChanges());
  // Not a change and not a wake-up for ever: the wait runs its time.
  EXPECT_EQ(watch.Wait(10), Wake::TimedOut);
  EXPECT_FALSE(watch.TellsChanges());
  Later set([&] { stop.Set(); });
  EXPECT_EQ(watch.Wait(kForever), Wake::Stopped);
}

}  // namespace
}  // namespace halvorn::hid
