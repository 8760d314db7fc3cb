/*
 * Wraps one opened HID interface of a backend. Enumerate and NextPath walk the paths the backend
 * lists. Open builds the capabilities and the input item list from the interface's parsed
 * collection. Read and Write run non-blocking transfers, waiting with poll on the connection and
 * on an eventfd used for aborts. stateMutex_ guards the connection and the information. Each
 * transfer takes its own copy of the connection under the mutex and counts itself in
 * transfersInFlight_, so Abort and Close can signal the transfers and wait for all of them to end
 * before the connection goes. UnpackInputReport then decodes read reports into inputItems_.
 */
#include "transport/hid_device.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/debug_output.h"
#include "transport/hid_path.h"

namespace halvorn::hid {
namespace {

using Clock = std::chrono::steady_clock;

// Returns the milliseconds left until the deadline, clamped to what poll takes. The cast
// truncates, so a deadline 0.4 ms away gives 0: poll returns at once with nothing ready and the
// transfer ends as timed out.
int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 0x7FFFFFFF));
}

}  // namespace

HidDevice::HidDevice(std::shared_ptr<HidBackend> backend)
    : backend_(std::move(backend)), abortFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

HidDevice::~HidDevice() {
  // Close runs first, so transfers still polling abortFd_ are woken and finished before the
  // descriptor is closed.
  Close();
  if (abortFd_ >= 0) close(abortFd_);
}

std::shared_ptr<HidBackend> HidDevice::Backend() const {
  // A null backend_ means whichever backend is active at each call, so a later SetActiveHidBackend
  // also changes this device's backend.
  return backend_ ? backend_ : ActiveHidBackend();
}

bool HidDevice::Enumerate() {
  // Each enumeration starts over with the cursor at 0. When listing fails both lists end up empty,
  // so NextPath returns null at once.
  FreePathList();
  if (!Backend()->Enumerate(interfaces_)) {
    interfaces_.clear();
    return false;
  }
  paths_.reserve(interfaces_.size());
  for (const HidInterfaceInfo& info : interfaces_) paths_.push_back(info.path);
  return true;
}

const std::string* HidDevice::NextPath() {
  if (cursor_ >= paths_.size()) return nullptr;
  // The pointer points into paths_ and stays valid until the next Enumerate or FreePathList.
  return &paths_[cursor_++];
}

void HidDevice::FreePathList() {
  paths_.clear();
  interfaces_.clear();
  cursor_ = 0;
}

bool HidDevice::IsOpen() const {
  std::lock_guard lock(stateMutex_);
  return connection_ != nullptr;
}

bool HidDevice::Open(std::string_view path, bool readAccess, bool writeAccess, bool overlapped,
                     bool exclusive) {
  // Any previous connection is closed first, so a failed Open leaves the device closed.
  Close();
  OpenOptions options{readAccess, writeAccess, exclusive};
  HidInterfaceInfo info;
  std::unique_ptr<HidConnection> connection = Backend()->Open(path, options, info);
  // A connection without a parsed collection is refused; the unique_ptr destroys it on return.
  if (!connection || !info.collection) return false;

  // stateMutex_ is taken only after the backend's Open has returned, so opening does not hold up
  // IsOpen or the start of transfers.
  std::lock_guard lock(stateMutex_);
  if (!FillDeviceInformation(info)) {
    DebugPrintf("hid: %.*s: more input items than an interface may have, not opened",
                static_cast<int>(path.size()), path.data());
    ClearDeviceInformation();
    return false;
  }
  options_ = options;
  path_ = std::string(path).substr(0, 259);  // the path field holds 260 characters
  // The interface and collection numbers are parsed from the path, not taken from info.
  interfaceNumber_ = ParseInterfaceNumber(path);
  collectionNumber_ = ParseCollectionNumber(path);
  connection_ = std::move(connection);
  return true;
}

bool HidDevice::FillDeviceInformation(const HidInterfaceInfo& info) {
  collection_ = info.collection;
  const TopLevelCollection& collection = *collection_;
  attributes_ = {info.vendorId, info.productId, info.versionNumber};

  // The counts are held to 0xFFFF to fit the 16-bit capability fields: 70000 capabilities would be
  // reported as 65535.
  auto count = [&](ReportType type, bool buttons) {
    size_t n = buttons ? collection.buttonCaps[static_cast<size_t>(type)].size()
                       : collection.valueCaps[static_cast<size_t>(type)].size();
    return static_cast<uint16_t>(std::min<size_t>(n, 0xFFFF));
  };
  capabilities_ = HidCapabilities{
      collection.usage,
      collection.usagePage,
      collection.reportByteLength[static_cast<size_t>(ReportType::Input)],
      collection.reportByteLength[static_cast<size_t>(ReportType::Output)],
      collection.reportByteLength[static_cast<size_t>(ReportType::Feature)],
      count(ReportType::Input, true),
      count(ReportType::Input, false),
      count(ReportType::Output, true),
      count(ReportType::Output, false),
      count(ReportType::Feature, true),
      count(ReportType::Feature, false),
  };
  // Zero-filled buffer of the collection's input report length.
  inputReport_.assign(capabilities_.inputReportByteLength, 0);

  // Only input items are built: nothing reads output or feature items, and
  // their capabilities stay available through Collection(). The parser's
  // limits bound what is built; a collection from elsewhere is held to them.
  inputItems_.clear();
  const size_t input = static_cast<size_t>(ReportType::Input);
  const auto& buttons = collection.buttonCaps[input];
  const auto& values = collection.valueCaps[input];
  // The limits are checked before anything is allocated; a false here makes Open clear the
  // information and refuse the interface.
  if (buttons.size() + values.size() > kMaxCapabilities) return false;
  uint64_t usageEntries = 0;
  uint64_t valueUsages = 0;
  // Each value capability becomes one item per usage, counted in 32 bits: usages 0x30-0x32 give 3
  // items, and a range of 0-0xFFFF gives 65536 without wrapping.
  for (const ValueCapability& cap : values) valueUsages += uint32_t{cap.usageMax} - cap.usageMin + 1;
  if (valueUsages > kMaxValueUsages) return false;
  inputItems_.reserve(buttons.size() + valueUsages);

  // A button item keeps the usages of its own range, so its list is as long
  // as the fields that can report one of them.
  for (const ButtonCapability& cap : buttons) {
    HidData item;
    item.isButton = true;
    item.usagePage = cap.usagePage;
    item.reportId = cap.reportId;
    item.usageMin = cap.usageMin;
    item.usageMax = cap.usageMax;
    item.maxUsageLength =
        MaxUsagesInRange(collection, ReportType::Input, cap.usagePage, cap.reportId, cap.usageMin, cap.usageMax);
    usageEntries += item.maxUsageLength;
    // The running total over all button items is checked after each addition, so an oversized list
    // is refused before it is allocated.
    if (usageEntries > kMaxUsageListEntries) return false;
    // Zero-filled; in UnpackInputReport a 0 after the last usage found ends the list.
    item.usages.assign(item.maxUsageLength, 0);
    inputItems_.push_back(std::move(item));
  }
  for (const ValueCapability& cap : values) {
    // The 32-bit counter lets a range ending at 0xFFFF terminate instead of wrapping for ever.
    for (uint32_t usage = cap.usageMin; usage <= cap.usageMax; ++usage) {
      HidData item;
      item.usagePage = cap.usagePage;
      item.reportId = cap.reportId;
      item.usage = static_cast<uint16_t>(usage);
      inputItems_.push_back(std::move(item));
    }
  }
  return true;
}

void HidDevice::AbortLocked(std::unique_lock<std::mutex>& lock) {
  // With no transfer in flight, the eventfd is left untouched, so no stale abort remains behind.
  if (transfersInFlight_ == 0) return;
  // While abortRequests_ is above 0, BeginTransfer refuses new transfers, so the wait below can
  // end.
  ++abortRequests_;
  const uint64_t one = 1;
  // Writing 1 makes abortFd_ readable, and every transfer waiting in poll sees POLLIN on it and
  // stops.
  [[maybe_unused]] ssize_t written = write(abortFd_, &one, sizeof one);
  // The wait releases stateMutex_, so each ending transfer can take it in EndTransfer and count
  // itself down.
  transfersDone_.wait(lock, [this] { return transfersInFlight_ == 0; });
  // Only the last of several concurrent aborters drains the eventfd. A read without the semaphore
  // flag resets the counter to 0, so a later transfer does not see an old abort.
  if (--abortRequests_ == 0) {
    uint64_t drained;
    [[maybe_unused]] ssize_t n = read(abortFd_, &drained, sizeof drained);
  }
}

void HidDevice::Abort() {
  std::unique_lock lock(stateMutex_);
  AbortLocked(lock);
}

void HidDevice::Close() {
  std::unique_lock lock(stateMutex_);
  AbortLocked(lock);
  // No transfer is in flight at this point, so no transfer is still using the connection when it
  // is reset.
  connection_.reset();
  ClearDeviceInformation();
}

void HidDevice::ClearDeviceInformation() {
  collection_.reset();
  path_.clear();
  attributes_ = {};
  capabilities_ = {};
  interfaceNumber_ = 0;
  collectionNumber_ = 0;
  inputReport_.clear();
  inputItems_.clear();
}

bool HidDevice::BeginTransfer(std::shared_ptr<HidConnection>& connection) {
  std::lock_guard lock(stateMutex_);
  // Refused while closed or while an abort is waiting; the caller then fails without touching the
  // connection.
  if (!connection_ || abortRequests_ > 0) return false;
  ++transfersInFlight_;
  // The transfer works on its own copy of the connection, outside stateMutex_.
  connection = connection_;
  return true;
}

void HidDevice::EndTransfer() {
  std::lock_guard lock(stateMutex_);
  // The last transfer to finish wakes every AbortLocked that is waiting.
  if (--transfersInFlight_ == 0) transfersDone_.notify_all();
}

bool HidDevice::Read(uint8_t* buffer, uint32_t length, uint32_t* transferred,
                     uint32_t timeoutMs) {
  return Transfer(Direction::Read, buffer, length, transferred, timeoutMs);
}

bool HidDevice::Write(const uint8_t* buffer, uint32_t length, uint32_t* transferred,
                      uint32_t timeoutMs) {
  // Transfer only reads the buffer when writing, so the const_cast never writes into the caller's
  // data.
  return Transfer(Direction::Write, const_cast<uint8_t*>(buffer), length, transferred, timeoutMs);
}

bool HidDevice::Transfer(Direction direction, uint8_t* buffer, uint32_t length,
                         uint32_t* transferred, uint32_t timeoutMs) {
  // transferred reads 0 after every early return.
  if (transferred) *transferred = 0;
  if (!buffer || length == 0) return false;
  std::shared_ptr<HidConnection> connection;
  if (!BeginTransfer(connection)) return false;
  const bool reading = direction == Direction::Read;
  // reading_ and writing_ are atomic flags, true for the length of a transfer in that direction.
  std::atomic<bool>& busy = reading ? reading_ : writing_;
  busy = true;

  // Set while open, and constant until the transfers end.
  const TopLevelCollection& collection = *collection_;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  uint32_t done = 0;
  for (;;) {
    // The report is tried before any wait, so a report already waiting is returned without calling
    // poll.
    ssize_t n = reading ? connection->ReadReport(buffer, length)
                        : connection->WriteReport(buffer, length);
    // A negative result, meaning the device is gone or failed, ends the transfer with done still
    // 0.
    if (n < 0) break;
    // On an interface that uses report IDs, reports whose first byte is not one of this
    // collection's IDs are skipped and reading goes on. binary_search needs reportIds sorted.
    if (n > 0 && reading && collection.usesReportIds() &&
        !std::binary_search(collection.reportIds.begin(), collection.reportIds.end(), buffer[0])) {
      continue;  // a report of another collection of the same interface
    }
    if (n > 0) {
      done = static_cast<uint32_t>(n);
      // Short reads are zero-padded up to the input report length, but never past the buffer: 9
      // bytes read into a 64-byte buffer with a 65-byte input length become 64. Writes are not
      // padded.
      const uint32_t padded = std::min<uint32_t>(length, capabilities_.inputReportByteLength);
      if (reading && done < padded) {
        memset(buffer + done, 0, padded - done);
        done = padded;
      }
      break;
    }
    // Reached only after an attempt that moved nothing, so even a timeout of 0 makes one attempt;
    // kInfinite never times out.
    if (timeoutMs != kInfinite && Clock::now() >= deadline) break;
    pollfd fds[2] = {reading ? pollfd{connection->PollFd(), POLLIN, 0}
                             : pollfd{connection->WritePollFd(), POLLOUT, 0},
                     {abortFd_, POLLIN, 0}};
    int wait = timeoutMs == kInfinite ? -1 : RemainingMs(deadline);
    int ready = poll(fds, 2, wait);
    if (ready < 0 && errno == EINTR) continue;
    // A time-out, a poll failure or an abort ends the transfer. Readiness on the connection alone
    // loops back to try again.
    if (ready <= 0 || (fds[1].revents & POLLIN)) break;  // time-out, failure or abort
  }

  // The flag is cleared and EndTransfer called on every path after a successful BeginTransfer;
  // skipping either would leave Close waiting for ever.
  busy = false;
  EndTransfer();
  if (transferred) *transferred = done;
  // Success means at least one byte was moved.
  return done > 0;
}

bool HidDevice::UnpackInputReport(const uint8_t* report, uint32_t length) {
  std::lock_guard lock(stateMutex_);
  // A closed device, or a null report with a non-zero length, returns false.
  if (!collection_ || (!report && length > 0)) return false;
  const TopLevelCollection& collection = *collection_;
  const std::span<const uint8_t> bytes(report, length);
  const bool withIds = collection.usesReportIds();
  // An empty report carries no ID, so no item can match: true, with nothing set.
  if (withIds && length == 0) return true;  // no report ID: no item of ours

  for (HidData& item : inputItems_) {
    // Only the items of this report's ID are updated; the others keep their earlier values and
    // isDataSet.
    if (withIds && item.reportId != report[0]) continue;
    if (item.isButton) {
      // The usages of the item's page that lie in its range, packed to the front.
      size_t count = 0;
      item.status = GetUsagesInRange(collection, ReportType::Input, item.usagePage,
                                     static_cast<uint16_t>(item.usageMin), static_cast<uint16_t>(item.usageMax),
                                     bytes, item.usages, &count);
      // count may exceed the list's size, so it is capped. Example: a list of 6 with 2 usages
      // found gets usages[2] = 0, which ends the list even though older entries follow it.
      const size_t kept = std::min(count, item.usages.size());
      if (kept < item.usages.size()) item.usages[kept] = 0;
    } else {
      uint32_t value = 0;
      // A value that cannot be read ends the unpacking with false: items before it are already
      // updated, and those after it keep their old values.
      if (GetUsageValue(collection, ReportType::Input, item.usagePage, item.usage, bytes, &value) !=
          kHidStatusSuccess) {
        return false;
      }
      item.value = value;
      // The raw value is already stored; the status of the scaled read becomes the item's status.
      item.status = GetScaledUsageValue(collection, ReportType::Input, item.usagePage, item.usage,
                                        bytes, &item.scaledValue);
    }
    // Set for every item of this report that is reached, whether or not a button item's status
    // shows success.
    item.isDataSet = true;
  }
  return true;
}

}  // namespace halvorn::hid
