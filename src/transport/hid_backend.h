// Where HID interfaces come from: the kernel's hidraw nodes or the simulated
// bus. HidDevice talks to whichever backend is active.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "transport/report_descriptor.h"

namespace halvorn::hid {

// One top-level collection of one HID interface, as enumeration finds it.
struct HidInterfaceInfo {
  std::string path;  // "<node>#vid_VVVV&pid_PPPP&mi_II[&colCC]"
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t versionNumber = 0;
  uint8_t interfaceNumber = 0;
  uint8_t collectionNumber = 0;  // 1-based; 0 when the interface has one collection
  uint16_t usagePage = 0;
  uint16_t usage = 0;
  std::shared_ptr<const TopLevelCollection> collection;
};

struct OpenOptions {
  bool read = true;
  bool write = true;
  bool exclusive = false;
};

// An opened interface. Reads and writes never block: the caller waits with
// poll() on PollFd(), which is readable while a report may be waiting, and
// on WritePollFd(), which is writable while a write may succeed.
class HidConnection {
 public:
  virtual ~HidConnection() = default;
  virtual int PollFd() const = 0;
  virtual int WritePollFd() const { return PollFd(); }
  // >0: the length of the report read; 0: nothing waiting; <0: the device is
  // gone or failed.
  virtual ssize_t ReadReport(uint8_t* buffer, size_t length) = 0;
  // >0: written whole; 0: try again when writable; <0: failed.
  virtual ssize_t WriteReport(const uint8_t* buffer, size_t length) = 0;
};

// Tells that interfaces may have come or gone, so that nobody has to poll
// for them.
class HidChangeMonitor {
 public:
  virtual ~HidChangeMonitor() = default;
  // Readable (poll) while a change has not been taken.
  virtual int Fd() const = 0;
  // Takes the changes told so far; Fd is no longer readable until the next.
  // Whoever looks at the interfaces does so after taking them.
  virtual void Take() = 0;
};

class HidBackend {
 public:
  virtual ~HidBackend() = default;
  // Every top-level collection of every HID interface present. False when the
  // interfaces could not be listed at all.
  virtual bool Enumerate(std::vector<HidInterfaceInfo>& interfaces) = 0;
  // Opens the interface of a path that Enumerate gave; info receives what is
  // known of it. Nothing when it cannot be opened.
  virtual std::unique_ptr<HidConnection> Open(std::string_view path, const OpenOptions& options,
                                              HidInterfaceInfo& info) = 0;
  // Whether the interface of a path that Enumerate gave is still there,
  // without opening anything.
  virtual bool IsPresent(std::string_view path) = 0;
  // A monitor of the interfaces coming and going; null where changes can
  // only be found by looking again.
  virtual std::unique_ptr<HidChangeMonitor> WatchChanges() { return nullptr; }
};

// The process's backend: the one set last, else hidraw under HALVORN_SYSROOT
// (or "/").
std::shared_ptr<HidBackend> ActiveHidBackend();
void SetActiveHidBackend(std::shared_ptr<HidBackend> backend);

// A connection over a file descriptor that delivers one report per read() and
// takes one per write(): a hidraw node, or one end of a socket pair in tests.
// Takes ownership of fd, which must be non-blocking.
class FdHidConnection : public HidConnection {
 public:
  explicit FdHidConnection(int fd) : fd_(fd) {}
  ~FdHidConnection() override;
  FdHidConnection(const FdHidConnection&) = delete;
  FdHidConnection& operator=(const FdHidConnection&) = delete;

  int PollFd() const override { return fd_; }
  ssize_t ReadReport(uint8_t* buffer, size_t length) override;
  ssize_t WriteReport(const uint8_t* buffer, size_t length) override;

 private:
  int fd_;
};

}  // namespace halvorn::hid
