/*
 * Lists hidraw nodes as HID interfaces and opens them. Enumerate collects the hidrawN names under
 * <root>/sys/class/hidraw in numeric order and asks InterfacesOf for each one. InterfacesOf either
 * reuses a cached Entry, keyed by the name and checked against the target of the entry's "device"
 * link, or calls ReadEntry, which reads the uevent, the report descriptor and the USB numbers and
 * gives one HidInterfaceInfo per top-level collection. Match and IsPresent map a path back to its
 * node and re-check vendor, product, interface and collection, so that a reused node number does
 * not count as the same device. Open needs a successful Match before it opens the node.
 */
#include "transport/hidraw_backend.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>

#include "platform/debug_output.h"
#include "transport/hid_path.h"
#include "transport/hidraw_monitor.h"

namespace halvorn::hid {
namespace {

// Upper bounds on bytes read from each sysfs file; a longer file is cut at the bound, not refused.
constexpr size_t kMaxUeventBytes = 4096;
constexpr size_t kMaxDescriptorBytes = 16384;
constexpr size_t kMaxNumberFileBytes = 64;

// Adds the separator only when the root lacks one, so root "/" and "sys/x" give "/sys/x" rather
// than "//sys/x".
std::string UnderRoot(const std::string& root, std::string_view relative) {
  std::string path = root;
  if (path.empty() || path.back() != '/') path += '/';
  path += relative;
  return path;
}

// Reads at most limit bytes of a (sysfs) file; false when it cannot be read.
bool ReadSmallFile(const std::string& path, std::string& contents, size_t limit) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Sized to the limit up front so read() can fill it in place; the resize below trims it to the
  // bytes actually read, and those are kept even when a read error makes the result false.
  contents.assign(limit, '\0');
  size_t filled = 0;
  bool ok = true;
  while (filled < limit) {
    ssize_t n = read(fd, contents.data() + filled, limit - filled);
    // A read interrupted by a signal is retried. End of file (0) stops the loop with ok still
    // true.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    filled += static_cast<size_t>(n);
  }
  close(fd);
  contents.resize(filled);
  return ok;
}

// The value of KEY= in a uevent file.
std::string_view UeventValue(std::string_view uevent, std::string_view key) {
  size_t at = 0;
  while (at < uevent.size()) {
    size_t end = uevent.find('\n', at);
    if (end == std::string_view::npos) end = uevent.size();
    std::string_view line = uevent.substr(at, end - at);
    // The key must be followed directly by '=', so "HID_ID" does not match a line "HID_IDX=…". A
    // missing key and an empty value both give an empty view.
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=') {
      return line.substr(key.size() + 1);
    }
    at = end + 1;
  }
  return {};
}

// Strict unsigned number of the given base; nothing for junk.
std::optional<uint32_t> ParseNumber(std::string_view text, int base) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  // More than 8 characters is refused, so the value fits 32 bits in base 16; "0000320F" is exactly
  // 8 and parses to 0x320F.
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::string copy(text);
  char* end = nullptr;
  unsigned long value = strtoul(copy.c_str(), &end, base);
  // Refuses trailing junk: strtoul must have used every character.
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// "HID_ID=0003:0000320F:00005000" -> vendor and product.
bool ParseHidId(std::string_view hidId, uint16_t& vendorId, uint16_t& productId) {
  size_t first = hidId.find(':');
  // Both colons are needed. For "0003:0000320F:00005000", first is 4 and second is 13, so the
  // vendor text is "0000320F" and the product text is "00005000".
  size_t second = first == std::string_view::npos ? first : hidId.find(':', first + 1);
  if (second == std::string_view::npos) return false;
  auto vendor = ParseNumber(hidId.substr(first + 1, second - first - 1), 16);
  auto product = ParseNumber(hidId.substr(second + 1), 16);
  if (!vendor || !product) return false;
  vendorId = static_cast<uint16_t>(*vendor);
  productId = static_cast<uint16_t>(*product);
  return true;
}

// The decimal N of "…/inputN" in HID_PHYS, the fallback interface number.
std::optional<uint32_t> InterfaceFromPhys(std::string_view phys) {
  // The last "input" counts; for a phys ending "/input2" the text after it, "2", is read as
  // decimal.
  size_t at = phys.rfind("input");
  if (at == std::string_view::npos) return std::nullopt;
  return ParseNumber(phys.substr(at + 5), 10);
}

bool IsHidrawName(std::string_view name) {
  // At least one character must follow "hidraw", and all of them must be digits.
  if (name.size() <= 6 || name.substr(0, 6) != "hidraw") return false;
  return std::all_of(name.begin() + 6, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "hidraw3" of "/dev/hidraw3".
std::string FileName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Numeric order, so hidraw10 sorts after hidraw2 rather than between hidraw1 and hidraw2.
uint32_t NodeNumber(const std::string& name) { return static_cast<uint32_t>(atoi(name.c_str() + 6)); }

}  // namespace

HidrawBackend::HidrawBackend(std::string root, NodeOpener opener)
    : root_(std::move(root)), opener_(std::move(opener)) {}

bool HidrawBackend::ReadEntry(const std::string& name,
                              std::vector<HidInterfaceInfo>& interfaces) const {
  // The trailing slash lets file names be appended, and "../" then reaches the USB interface and
  // "../../" the USB device.
  const std::string device = UnderRoot(root_, "sys/class/hidraw/" + name + "/device/");
  std::string uevent, descriptorBytes, number;
  if (!ReadSmallFile(device + "uevent", uevent, kMaxUeventBytes)) {
    DebugPrintf("hidraw: %s: no uevent, skipped", name.c_str());
    return false;
  }
  uint16_t vendorId = 0, productId = 0;
  if (!ParseHidId(UeventValue(uevent, "HID_ID"), vendorId, productId)) {
    DebugPrintf("hidraw: %s: no usable HID_ID, skipped", name.c_str());
    return false;
  }
  if (!ReadSmallFile(device + "report_descriptor", descriptorBytes, kMaxDescriptorBytes)) {
    DebugPrintf("hidraw: %s: no report descriptor, skipped", name.c_str());
    return false;
  }
  std::string error;
  auto descriptor = ParseReportDescriptor(
      std::span(reinterpret_cast<const uint8_t*>(descriptorBytes.data()), descriptorBytes.size()),
      &error);
  if (!descriptor) {
    DebugPrintf("hidraw: %s: report descriptor rejected: %s", name.c_str(), error.c_str());
    // True even though nothing was added, so InterfacesOf caches the empty result and the
    // rejection is logged only once per device.
    return true;
  }

  // "device" is the HID device; its parent is the USB interface, whose parent
  // is the USB device.
  std::optional<uint32_t> interfaceNumber;
  // Read as hexadecimal. When the file or its number is unusable, the digits after "input" in
  // HID_PHYS are used; when both fail, the interface number is 0.
  if (ReadSmallFile(device + "../bInterfaceNumber", number, kMaxNumberFileBytes)) {
    interfaceNumber = ParseNumber(number, 16);
  }
  if (!interfaceNumber) interfaceNumber = InterfaceFromPhys(UeventValue(uevent, "HID_PHYS"));
  uint16_t version = 0;
  if (ReadSmallFile(device + "../../bcdDevice", number, kMaxNumberFileBytes)) {
    version = static_cast<uint16_t>(ParseNumber(number, 16).value_or(0));
  }

  const std::string node = UnderRoot(root_, "dev/" + name);
  // Capped at 255 so that i + 1 still fits the uint8_t collection number.
  const size_t count = std::min<size_t>(descriptor->collections.size(), 0xFF);
  for (size_t i = 0; i < count; ++i) {
    HidInterfaceInfo info;
    info.vendorId = vendorId;
    info.productId = productId;
    info.versionNumber = version;
    info.interfaceNumber = static_cast<uint8_t>(interfaceNumber.value_or(0));
    // A descriptor with one collection gets number 0, and its path has no "&col" part; with
    // several, they are numbered from 1.
    info.collectionNumber = count > 1 ? static_cast<uint8_t>(i + 1) : 0;
    info.usagePage = descriptor->collections[i].usagePage;
    info.usage = descriptor->collections[i].usage;
    info.collection =
        std::make_shared<const TopLevelCollection>(std::move(descriptor->collections[i]));
    info.path = FormatInterfacePath(node, vendorId, productId, info.interfaceNumber,
                                    info.collectionNumber);
    interfaces.push_back(std::move(info));
  }
  return true;
}

std::vector<HidInterfaceInfo> HidrawBackend::InterfacesOf(const std::string& name) {
  char target[4096];
  const std::string link = UnderRoot(root_, "sys/class/hidraw/" + name + "/device");
  // readlink does not add a terminator. A length that fills the buffer may be truncated and is
  // treated like a missing link.
  ssize_t length = readlink(link.c_str(), target, sizeof target);
  std::vector<HidInterfaceInfo> interfaces;
  if (length <= 0 || static_cast<size_t>(length) >= sizeof target) {
    ReadEntry(name, interfaces);  // not a link: nothing to key a cache entry on
    return interfaces;
  }
  std::string deviceLink(target, static_cast<size_t>(length));
  {
    std::lock_guard lock(cacheMutex_);
    auto found = cache_.find(name);
    // A hidrawN name that now belongs to another device has another link target, so the stale
    // entry is not used.
    if (found != cache_.end() && found->second.deviceLink == deviceLink) {
      return found->second.interfaces;
    }
  }
  // A rejected descriptor is kept as well, so that it is reported once; an
  // unreadable file is tried again next time.
  if (!ReadEntry(name, interfaces)) return interfaces;
  std::lock_guard lock(cacheMutex_);
  // Replaces any older entry for the same name.
  cache_[name] = Entry{std::move(deviceLink), interfaces};
  return interfaces;
}

bool HidrawBackend::Enumerate(std::vector<HidInterfaceInfo>& interfaces) {
  interfaces.clear();
  const std::string classDir = UnderRoot(root_, "sys/class/hidraw");
  DIR* dir = opendir(classDir.c_str());
  // A missing class directory counts as success with no interfaces; any other opendir failure
  // gives false.
  if (!dir) return errno == ENOENT;  // no hidraw support loaded: simply nothing there
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    if (IsHidrawName(entry->d_name)) names.emplace_back(entry->d_name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return NodeNumber(a) < NodeNumber(b);
  });

  for (const std::string& name : names) {
    std::vector<HidInterfaceInfo> found = InterfacesOf(name);
    std::move(found.begin(), found.end(), std::back_inserter(interfaces));
  }

  // Drops cache entries whose hidrawN name has disappeared, so the cache only holds names seen in
  // this pass.
  std::set<std::string> present(names.begin(), names.end());
  std::lock_guard lock(cacheMutex_);
  std::erase_if(cache_, [&](const auto& item) { return !present.contains(item.first); });
  return true;
}

std::optional<HidInterfaceInfo> HidrawBackend::Match(std::string_view path, std::string& node) {
  node = std::string(DeviceNodeOfPath(path));
  const std::string name = FileName(node);
  // The node must be exactly <root>/dev/hidrawN; a hidraw name in another folder does not match.
  if (!IsHidrawName(name) || node != UnderRoot(root_, "dev/" + name)) return std::nullopt;

  // The node must still be the device the path names: numbers are reused.
  const bool hasSuffix = path.size() > node.size();
  // A bare node path has no suffix, so its collection parses as 0 and it matches only a
  // single-collection interface, with no vendor or product check.
  const uint16_t collection = ParseCollectionNumber(path);
  std::vector<HidInterfaceInfo> interfaces = InterfacesOf(name);
  auto match = std::find_if(interfaces.begin(), interfaces.end(), [&](const HidInterfaceInfo& i) {
    return i.collectionNumber == collection &&
           (!hasSuffix || (i.vendorId == ParseVendorId(path) && i.productId == ParseProductId(path) &&
                           i.interfaceNumber == ParseInterfaceNumber(path)));
  });
  if (match == interfaces.end()) return std::nullopt;
  return std::move(*match);
}

bool HidrawBackend::IsPresent(std::string_view path) {
  const std::string node(DeviceNodeOfPath(path));
  const std::string name = FileName(node);
  // Gone from /dev or from sysfs: gone, and nothing read to learn it.
  struct stat status;
  // Both the /dev node and its sysfs entry must exist before the sysfs files are read through
  // Match.
  if (!IsHidrawName(name) || stat(node.c_str(), &status) != 0 ||
      stat(UnderRoot(root_, "sys/class/hidraw/" + name).c_str(), &status) != 0) {
    return false;
  }
  std::string matched;
  return Match(path, matched).has_value();
}

std::unique_ptr<HidChangeMonitor> HidrawBackend::WatchChanges() {
  // A monitor is opened only for the real root tree; any other root returns null.
  if (root_ != "/") return nullptr;
  return OpenHidrawMonitor();
}

std::unique_ptr<HidConnection> HidrawBackend::Open(std::string_view path,
                                                   const OpenOptions& options,
                                                   HidInterfaceInfo& info) {
  std::string node;
  std::optional<HidInterfaceInfo> match = Match(path, node);
  if (!match) return nullptr;

  // Neither read nor write access still opens the node read-only.
  int flags = O_NONBLOCK | O_CLOEXEC;
  if (options.read && options.write) {
    flags |= O_RDWR;
  } else {
    flags |= options.write ? O_WRONLY : O_RDONLY;
  }
  // An installed opener replaces open() and receives the same node and flags.
  int fd = opener_ ? opener_(node, flags) : open(node.c_str(), flags);
  if (fd < 0) return nullptr;
  // Sharing is among cooperating openers: shared opens take a shared lock, an
  // exclusive open the exclusive one.
  if (flock(fd, (options.exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    close(fd);
    return nullptr;
  }
  // info is written only when the open succeeds.
  info = std::move(*match);
  return std::make_unique<FdHidConnection>(fd);
}

}  // namespace halvorn::hid
