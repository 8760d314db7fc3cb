// One HID interface: lists the interfaces present, opens one of them, reads
// and writes reports with time-outs, and unpacks input reports into items.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event.h"
#include "transport/hid_backend.h"

namespace halvorn::hid {

// One parsed item of the input report.
struct HidData {
  bool isButton = false;
  uint16_t usagePage = 0;
  uint32_t status = kHidStatusSuccess;
  uint32_t reportId = 0;
  bool isDataSet = false;
  // Button items: the usage range, the most usages of that range one report
  // can carry, and those currently down in report order (0-terminated when
  // shorter).
  uint32_t usageMin = 0;
  uint32_t usageMax = 0;
  uint32_t maxUsageLength = 0;
  std::vector<uint16_t> usages;
  // Value items.
  uint16_t usage = 0;
  uint32_t value = 0;
  int32_t scaledValue = 0;
};

struct HidAttributes {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t versionNumber = 0;
};

struct HidCapabilities {
  uint16_t usage = 0;
  uint16_t usagePage = 0;
  uint16_t inputReportByteLength = 0;
  uint16_t outputReportByteLength = 0;
  uint16_t featureReportByteLength = 0;
  uint16_t numberInputButtonCaps = 0;
  uint16_t numberInputValueCaps = 0;
  uint16_t numberOutputButtonCaps = 0;
  uint16_t numberOutputValueCaps = 0;
  uint16_t numberFeatureButtonCaps = 0;
  uint16_t numberFeatureValueCaps = 0;
};

class HidDevice {
 public:
  // backend: where interfaces come from; null means the active backend at
  // the time of each call.
  explicit HidDevice(std::shared_ptr<HidBackend> backend = nullptr);
  ~HidDevice();
  HidDevice(const HidDevice&) = delete;
  HidDevice& operator=(const HidDevice&) = delete;

  // Lists the paths of all present interfaces and rewinds the cursor.
  bool Enumerate();
  // The path at the cursor, advancing it; null at the end. The list owns it.
  const std::string* NextPath();
  void FreePathList();
  // What enumeration learnt of each path, in path-list order.
  const std::vector<HidInterfaceInfo>& EnumeratedInterfaces() const { return interfaces_; }

  // Opens one interface. Every wait is abortable here whatever the
  // overlapped option says; it is kept for callers that pass it.
  bool Open(std::string_view path, bool readAccess, bool writeAccess, bool overlapped,
            bool exclusive);
  // Abandons a pending read or write, then releases the interface.
  void Close();
  bool IsOpen() const;

  // One input report of this interface's collection (reports of its other
  // collections are dropped) or one output report, within timeoutMs
  // (kInfinite: no limit). True only when it completed; *transferred is 0
  // otherwise. A report shorter than the collection's input report length is
  // zero-padded up to it, as far as the buffer goes.
  bool Read(uint8_t* buffer, uint32_t length, uint32_t* transferred, uint32_t timeoutMs);
  bool Write(const uint8_t* buffer, uint32_t length, uint32_t* transferred, uint32_t timeoutMs);
  // Makes a pending read or write return false now.
  void Abort();
  bool IsReading() const { return reading_.load(); }
  bool IsWriting() const { return writing_.load(); }

  // Fills the input items from one input report (first byte: its report ID
  // when the collection uses IDs). False when a value could not be read.
  bool UnpackInputReport(const uint8_t* report, uint32_t length);

  // Valid while open; cleared by Close.
  const std::string& Path() const { return path_; }
  const HidAttributes& Attributes() const { return attributes_; }
  const HidCapabilities& Capabilities() const { return capabilities_; }
  uint32_t InterfaceNumber() const { return interfaceNumber_; }
  uint32_t CollectionNumber() const { return collectionNumber_; }
  uint8_t* InputReportBuffer() { return inputReport_.data(); }
  const std::vector<HidData>& InputItems() const { return inputItems_; }
  const HidData* FirstInputItem() const { return inputItems_.empty() ? nullptr : &inputItems_[0]; }
  const TopLevelCollection* Collection() const { return collection_.get(); }

 private:
  enum class Direction { Read, Write };
  bool Transfer(Direction direction, uint8_t* buffer, uint32_t length, uint32_t* transferred,
                uint32_t timeoutMs);
  bool BeginTransfer(std::shared_ptr<HidConnection>& connection);
  void EndTransfer();
  void AbortLocked(std::unique_lock<std::mutex>& lock);
  // False when the collection would need more items than its limits allow.
  bool FillDeviceInformation(const HidInterfaceInfo& info);
  void ClearDeviceInformation();
  std::shared_ptr<HidBackend> Backend() const;

  std::shared_ptr<HidBackend> backend_;
  std::vector<std::string> paths_;
  std::vector<HidInterfaceInfo> interfaces_;
  size_t cursor_ = 0;

  // Guards the connection and the open state against a close or re-open from
  // another thread while a transfer runs.
  mutable std::mutex stateMutex_;
  std::condition_variable transfersDone_;
  std::shared_ptr<HidConnection> connection_;
  int transfersInFlight_ = 0;
  int abortRequests_ = 0;
  int abortFd_ = -1;  // eventfd: readable while an abort is in progress
  std::atomic<bool> reading_{false};
  std::atomic<bool> writing_{false};

  OpenOptions options_;
  std::string path_;
  HidAttributes attributes_;
  HidCapabilities capabilities_;
  uint32_t interfaceNumber_ = 0;
  uint32_t collectionNumber_ = 0;
  std::shared_ptr<const TopLevelCollection> collection_;
  std::vector<uint8_t> inputReport_;
  std::vector<HidData> inputItems_;
};

}  // namespace halvorn::hid
