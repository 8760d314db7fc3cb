// The udev monitor through the real libudev and the kernel's netlink: each
// test runs in a child process with network and mount namespaces of its own,
// where a tmpfs /run shows udev running or not and the announcements the
// test sends reach no listener outside.
#include "transport/hidraw_monitor.h"

#include <fcntl.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <endian.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::hid {
namespace {

using namespace std::string_literals;

constexpr int kNoNamespaces = 77;

// Runs body in a child process in namespaces of its own, with a fresh /run
// that holds udev's control socket when udevRuns; body's result, or
// kNoNamespaces when they cannot be had (not root).
int RunIsolated(bool udevRuns, const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0) {
      _exit(kNoNamespaces);
    }
    if (udevRuns && (mkdir("/run/udev", 0755) != 0 || creat("/run/udev/control", 0600) < 0)) _exit(kNoNamespaces);
    _exit(body());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// udev's hash of a subsystem name, by which listeners filter in the kernel.
uint32_t MurmurHash2(std::string_view text) {
  constexpr uint32_t m = 0x5bd1e995;
  uint32_t h = static_cast<uint32_t>(text.size());
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  size_t left = text.size();
  for (; left >= 4; data += 4, left -= 4) {
    uint32_t k;
    memcpy(&k, data, 4);
    k *= m;
    k ^= k >> 24;
    k *= m;
    h = h * m ^ k;
  }
  switch (left) {
    case 3: h ^= data[2] << 16; [[fallthrough]];
    case 2: h ^= data[1] << 8; [[fallthrough]];
    case 1: h ^= data[0]; h *= m;
  }
  h ^= h >> 13;
  h *= m;
  return h ^ (h >> 15);
}

// Sends an "add" of one node to udev's listeners as udev does.
bool Announce(std::string_view subsystem, std::string_view name, int seqnum) {
  const std::string properties = "ACTION=add\0DEVPATH=/devices/virtual/test/"s + std::string(name) + '\0' +
                                 "SUBSYSTEM=" + std::string(subsystem) + '\0' + "DEVNAME=/dev/" + std::string(name) +
                                 '\0' + "SEQNUM=" + std::to_string(seqnum) + '\0';
  struct Header {
    char prefix[8] = "libudev";
    uint32_t magic = htobe32(0xfeedcafe);
    uint32_t headerSize = sizeof(Header);
    uint32_t propertiesOffset = sizeof(Header);
    uint32_t propertiesLength = 0;
    uint32_t subsystemHash = 0;
    uint32_t devtypeHash = 0;
    uint32_t tagBloomHigh = 0;
    uint32_t tagBloomLow = 0;
  } header;
  header.propertiesLength = static_cast<uint32_t>(properties.size());
  header.subsystemHash = htobe32(MurmurHash2(subsystem));
  std::vector<char> message(sizeof header + properties.size());
  memcpy(message.data(), &header, sizeof header);
  memcpy(message.data() + sizeof header, properties.data(), properties.size());

  const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
  sockaddr_nl to{};
  to.nl_family = AF_NETLINK;
  to.nl_groups = 2;  // udev's listeners
  const bool sent = fd >= 0 && sendto(fd, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&to),
                                      sizeof to) == static_cast<ssize_t>(message.size());
  if (fd >= 0) close(fd);
  return sent;
}

bool Readable(const HidChangeMonitor& monitor, int timeoutMs) {
  pollfd entry{monitor.Fd(), POLLIN, 0};
  return poll(&entry, 1, timeoutMs) == 1;
}

TEST(HidrawMonitor, HearsUdevAnnounceHidrawNodesAndNothingElse) {
  const int result = RunIsolated(true, [] {
    auto monitor = OpenHidrawMonitor();
    if (!monitor) return 1;
    if (Readable(*monitor, 0)) return 2;
    // Another subsystem is dropped in the kernel by the monitor's filter.
    if (!Announce("input", "event7", 1) || Readable(*monitor, 200)) return 3;
    if (!Announce("hidraw", "hidraw7", 2) || !Readable(*monitor, 10000)) return 4;
    monitor->Take();
    if (Readable(*monitor, 0)) return 5;
    return 0;
  });
  if (result == kNoNamespaces) GTEST_SKIP() << "namespaces of its own cannot be had here (not root?)";
  EXPECT_EQ(result, 0) << "1: no monitor, 2: readable at once, 3: heard another subsystem, "
                          "4: did not hear hidraw, 5: still readable after Take";
}

TEST(HidrawMonitor, NoneWhereUdevDoesNotRun) {
  const int result = RunIsolated(false, [] { return OpenHidrawMonitor() == nullptr ? 0 : 1; });
  if (result == kNoNamespaces) GTEST_SKIP() << "namespaces of its own cannot be had here (not root?)";
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace halvorn::hid
