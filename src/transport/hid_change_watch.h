// What the device-capture thread waits on between two looks at the HID
// interfaces: its stop event and, where the backend tells them, interfaces
// coming and going. Where it does not, the wait simply runs out and the
// thread looks again: polling.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/event.h"
#include "transport/hid_backend.h"

namespace halvorn::hid {

class HidChangeWatch {
 public:
  HidChangeWatch(HidBackend& backend, const Event& stop);

  // True while changes end a wait at once; false where only polling finds
  // them (no monitor, or it failed).
  bool TellsChanges() const { return monitor_ != nullptr; }

  enum class Wake { Stopped, Changed, TimedOut };
  // Waits until the stop event is set, a change is told or timeoutMs passed.
  // A change told is taken before Changed is returned, so the interfaces
  // listed after it include it.
  Wake Wait(uint32_t timeoutMs);

 private:
  const Event& stop_;
  std::unique_ptr<HidChangeMonitor> monitor_;
  int stopFd_ = -1;
};

}  // namespace halvorn::hid
