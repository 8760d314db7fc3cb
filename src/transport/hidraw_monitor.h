// udev's announcements of hidraw nodes coming and going. udev sends one once
// its rules have run for the node, so the node exists and its access rights
// are set by the time the monitor turns readable.
#pragma once

#include <memory>

#include "transport/hid_backend.h"

namespace halvorn::hid {

// Null where udev does not run (a container, a build chroot: the monitor
// would open and never hear anything) or the monitor cannot be set up.
std::unique_ptr<HidChangeMonitor> OpenHidrawMonitor();

}  // namespace halvorn::hid
