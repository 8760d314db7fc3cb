// The main window's worker threads: the capture thread that finds the
// supported interfaces as they come and go (woken by the backend's word of
// a change where it has one, else looking every 100 ms), and the slots of
// the audio watch and the synchronised lighting, which wait for their stop
// until their work arrives.
#include <algorithm>
#include <string>

#include "app/main_window.h"
#include "app/program_messages.h"
#include "devices/base/device_messages.h"
#include "platform/debug_output.h"
#include "transport/hid_change_watch.h"
#include "transport/hid_device.h"
#include "transport/hid_path.h"

namespace halvorn::app {

namespace {

// A body that only waits for its stop and then says so.
WorkerThread::Body WaitForStop(std::string exitLine) {
  return [exitLine = std::move(exitLine)](const Event& stop) {
    stop.Wait(kInfinite);
    DebugOutput(exitLine);
  };
}

}  // namespace

void CMainWnd::StartWorkers() {
  workers_[kCaptureWorker].Start([this](const Event& stop) { CaptureDevices(stop); });
  workers_[kAudioWatchWorker].Start(WaitForStop("AudioDaemonThreadPrc stop"));
  workers_[kSyncLightWorker].Start(WaitForStop("同步灯光线程设定退出"));
}

void CMainWnd::StopWorkers() {
  if (workersStopped_) return;
  workersStopped_ = true;
  ShowWindow(false);
  // Every thread is told first, so that they all stop at once; a send that
  // waits for this thread is aborted by its sender's stop.
  for (size_t slot = 0; slot < kWorkerSlots; ++slot) {
    const StopOutcome outcome = workers_[slot].Stop(kMainWindowThreadStopMs, kWorkerStopLines);
    if (outcome == StopOutcome::Failed) DebugPrintf("%zu", slot);
  }
}

void CMainWnd::CaptureDevices(const Event& stop) {
  // One backend for the thread's life: the one its watch listens to.
  const std::shared_ptr<hid::HidBackend> backend = hid::ActiveHidBackend();
  hid::HidChangeWatch watch(*backend, stop);
  const CapturePeriods periods = capturePeriods_;
  uint32_t retryMs = periods.pollMs;
  bool titlePosted = false;
  while (stop.Wait(1) == WaitResult::TimedOut) {
    bool anyFree = false;
    {
      std::lock_guard lock(slotsMutex_);
      for (const DeviceSlot& slot : slots_) anyFree = anyFree || slot.IsFree();
    }
    const bool settled = !anyFree || ClaimArrivedInterfaces(backend, stop);
    if (!titlePosted) {
      titlePosted = true;
      GetQueue().Post(GetHWND(), Messages().productTitle, 0, 0);
    }
    ReleaseLostInterfaces(*backend, stop);
    uint32_t waitMs = periods.pollMs;
    if (watch.TellsChanges()) {
      // An interface that stays closed to us (no access granted) is tried
      // less and less often, down to the safety look.
      waitMs = settled ? periods.safetyMs : retryMs;
      retryMs = settled ? periods.pollMs : std::min(retryMs * 2, periods.safetyMs);
    }
    if (watch.Wait(waitMs) == hid::HidChangeWatch::Wake::Changed) retryMs = periods.pollMs;
  }
  DebugOutput("抓取设备线程设定退出");
}

bool CMainWnd::ClaimArrivedInterfaces(const std::shared_ptr<hid::HidBackend>& backend, const Event& stop) {
  hid::HidDevice lister(backend);
  if (!lister.Enumerate()) {
    DebugOutput("HID interfaces could not be listed; trying again");
    return false;
  }
  bool settled = true;
  for (const hid::HidInterfaceInfo& info : lister.EnumeratedInterfaces()) {
    if (stop.IsSet()) return true;
    const uint16_t vendorId = hid::ParseVendorId(info.path);
    const uint16_t productId = hid::ParseProductId(info.path);
    const uint16_t interfaceNumber = hid::ParseInterfaceNumber(info.path);
    const uint16_t collection = hid::ParseCollectionNumber(info.path);
    auto sameNumbers = [&](const DeviceSlot& slot) {
      return slot.vendorId == vendorId && slot.productId == productId && slot.interfaceNumber == interfaceNumber &&
             slot.collection == collection;
    };
    {
      std::lock_guard lock(slotsMutex_);
      bool wanted = false;
      for (const DeviceSlot& slot : slots_) wanted = wanted || (sameNumbers(slot) && slot.IsFree());
      if (!wanted) continue;
    }
    // Probe: read access only, shared. One that cannot be opened yet (its
    // access rights not set, busy) is tried again soon.
    hid::HidDevice probe(backend);
    if (!probe.Open(info.path, true, false, true, false)) {
      settled = false;
      continue;
    }
    const hid::HidAttributes attributes = probe.Attributes();
    const hid::HidCapabilities capabilities = probe.Capabilities();
    probe.Close();
    const auto row = FindSupportedInterface(attributes.vendorId, attributes.productId, interfaceNumber, collection,
                                            capabilities.usagePage, capabilities.usage);
    if (!row) continue;
    const SupportedInterface& accepted = kSupportedInterfaceTable[*row];
    std::optional<size_t> claimed;
    {
      std::lock_guard lock(slotsMutex_);
      for (size_t i = 0; i < slots_.size() && !claimed; ++i) {
        DeviceSlot& slot = slots_[i];
        if (slot.vendorId == accepted.vendorId && slot.productId == accepted.productId &&
            slot.interfaceNumber == accepted.interfaceNumber && slot.collection == accepted.collection &&
            slot.usagePage == accepted.usagePage && slot.usage == accepted.usage && slot.IsFree()) {
          slot.connected = 1;
          slot.path = info.path;
          claimed = i;
        }
      }
    }
    if (claimed) GetQueue().Send(GetHWND(), devices::kUwmDeviceArrive, *claimed, 0, nullptr, &stop);
  }
  return settled;
}

void CMainWnd::ReleaseLostInterfaces(hid::HidBackend& backend, const Event& stop) {
  std::vector<std::pair<size_t, std::string>> connected;
  {
    std::lock_guard lock(slotsMutex_);
    for (size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i].connected) connected.emplace_back(i, slots_[i].path);
    }
  }
  for (const auto& [index, path] : connected) {
    if (stop.IsSet()) return;
    // Asked of the backend, not found by opening it: a device stays
    // untouched while it sits there.
    if (backend.IsPresent(path)) continue;
    {
      std::lock_guard lock(slotsMutex_);
      slots_[index].connected = 0;
      slots_[index].path.clear();
    }
    GetQueue().Send(GetHWND(), devices::kUwmDeviceRemove, index, 0, nullptr, &stop);
  }
}

}  // namespace halvorn::app
