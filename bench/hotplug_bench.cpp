// Hot-plug latency of the running main window (without Qt): from a device
// plugged into the simulated bus to its selector entry shown, and from its
// unplugging to the entry hidden, over many cycles; then the CPU the whole
// process uses while four devices sit idle and the window is in the tray,
// its queue run as the program runs it.
//
//   bench_hotplug [cycles] [idle seconds]
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "pages/program_controls.h"
#include "app/program_messages.h"
#include "devices/base/device_option.h"
#include "profiles/product.h"
#include "sim/simulation.h"
#include "support/temp_dir.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace {

using namespace halvorn;
using Clock = std::chrono::steady_clock;
constexpr int kKeyboardEntry = 1;

template <typename Condition>
bool RunUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  const auto deadline = Clock::now() + limit;
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    while (MessageQueue::Main().ProcessPending()) {
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Report(const char* what, std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  std::printf("%-24s median %7.1f ms   worst %7.1f ms   (%zu cycles)\n", what, samples[samples.size() / 2],
              samples.back(), samples.size());
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const int cycles = argc > 1 ? std::atoi(argv[1]) : 100;
  const int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 5;
  app::RegisterProductTitleMessage();
  app::RegisterGuidMessages();
  pages::RegisterProgramControls();
  dui::CResourceManager& resources = dui::CResourceManager::GetInstance();
  resources.SetResourcePath(SKIN_DIR);
  if (!resources.LoadResource()) return 1;
  resources.SetLanguage("lang/en.xml");
  resources.LoadLanguage();

  std::string error;
  auto bus = sim::InstallSimulation("keyboard,mouse,pad,headset", &error);
  if (!bus) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const sim::DeviceId keyboardId = bus->PluggedDevices().front();
  auto keyboard = bus->Device(keyboardId);
  bus->Unplug(keyboardId);

  test::TempDir folder;
  setenv("XDG_DATA_HOME", folder.Path().c_str(), 1);  // the devices' profiles go here
  app::CMainWnd window({folder.Path(), folder.Path() / "defaults", folder.Path() / "registry"});
  if (!window.Create(0, profiles::kProductTitle)) return 1;
  window.ShowWindow(true);
  if (!RunUntil([&] { return window.Entries().size() == 4 && window.Entries()[3]->IsVisible(); })) return 1;
  auto shown = [&] { return window.Entries()[kKeyboardEntry]->IsVisible(); };

  std::vector<double> plugged, unplugged;
  for (int i = 0; i < cycles; ++i) {
    auto start = Clock::now();
    const sim::DeviceId id = bus->Plug(keyboard);
    if (!RunUntil(shown)) return 1;
    plugged.push_back(Milliseconds(Clock::now() - start));
    start = Clock::now();
    bus->Unplug(id);
    if (!RunUntil([&] { return !shown(); })) return 1;
    unplugged.push_back(Milliseconds(Clock::now() - start));
  }
  Report("plug -> entry shown", plugged);
  Report("unplug -> entry hidden", unplugged);

  // Four devices attached, the window in the tray; the main thread waits in
  // its queue as the program's does, until a timer of its own ends the run.
  const sim::DeviceId id = bus->Plug(keyboard);
  if (!RunUntil(shown)) return 1;
  window.HideToTray();
  MessageQueue& queue = MessageQueue::Main();
  auto idleFor = [&](int seconds) {
    const WindowHandle clock = queue.CreateWindow([&](MessageId message, WParam, LParam) -> LParam {
      if (message == kWmTimer) queue.Quit();
      return 0;
    });
    queue.SetTimer(clock, 1, static_cast<uint32_t>(seconds * 1000));
    queue.Run();
    queue.DestroyWindow(clock);
  };
  idleFor(1);  // settled
  const double cpuBefore = CpuSeconds();
  idleFor(idleSeconds);
  const double cpu = CpuSeconds() - cpuBefore;
  std::printf("idle, four devices, in the tray: %.3f %% of one core (%.4f s CPU in %d s)\n",
              100.0 * cpu / idleSeconds, cpu, idleSeconds);
  bus->Unplug(id);
  window.StopWorkers();
  return 0;
}
