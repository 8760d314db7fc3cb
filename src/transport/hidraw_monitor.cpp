#include "transport/hidraw_monitor.h"

#include <libudev.h>
#include <unistd.h>

#include "platform/debug_output.h"

namespace halvorn::hid {
namespace {

// Where a running udev keeps its control socket.
constexpr const char* kUdevControl = "/run/udev/control";

class HidrawMonitor : public HidChangeMonitor {
 public:
  HidrawMonitor(udev* context, udev_monitor* monitor) : context_(context), monitor_(monitor) {}
  ~HidrawMonitor() override {
    udev_monitor_unref(monitor_);
    udev_unref(context_);
  }
  HidrawMonitor(const HidrawMonitor&) = delete;
  HidrawMonitor& operator=(const HidrawMonitor&) = delete;

  int Fd() const override { return udev_monitor_get_fd(monitor_); }
  // What each announcement says does not matter: the interfaces are listed
  // again whole. The socket is non-blocking, so this ends when it is empty;
  // a lost announcement (a full socket buffer) still left it readable.
  void Take() override {
    while (udev_device* device = udev_monitor_receive_device(monitor_)) udev_device_unref(device);
  }

 private:
  udev* context_;
  udev_monitor* monitor_;
};

}  // namespace

std::unique_ptr<HidChangeMonitor> OpenHidrawMonitor() {
  if (access(kUdevControl, F_OK) != 0) {
    DebugOutput("hidraw: udev does not run here, devices are found by polling");
    return nullptr;
  }
  udev* context = udev_new();
  if (!context) return nullptr;
  udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
  if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor) < 0 || udev_monitor_get_fd(monitor) < 0) {
    DebugOutput("hidraw: no udev monitor, devices are found by polling");
    if (monitor) udev_monitor_unref(monitor);
    udev_unref(context);
    return nullptr;
  }
  return std::make_unique<HidrawMonitor>(context, monitor);
}

}  // namespace halvorn::hid
