// One device's command channel: frames a 64-byte request, sends it on the
// cable or the receiver interface, waits for the reply that echoes its
// command code, length and address and turns what happened into a result
// code.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "transport/colour_stream_memory.h"
#include "transport/hid_device.h"

namespace halvorn {

enum CommandResult : int {
  kResultSuccess = 1,
  kResultNoReply = 0,         // channel not open, or no reply in time
  kResultWriteFailed = -1,    // the request was not written in time
  kResultOutOfReach = -101,   // receiver mode: the receiver answered 0xAA
  kResultStatusFailed = -102, // reply status 0xFF
  kResultStatusRejected = -103,  // reply status 0xFE
  kResultBadBank = -201,      // a key-table bank other than 0
  kResultTooManyKeys = -202,  // the device reports more keys than a key table holds
  kResultAddressPastEnd = -203,  // a transfer's addresses would pass 0xFFFF
  kResultImageTooLarge = -204,   // an image larger than the device's memory for it
};

// "success", "no reply", ... for messages to people.
const char* CommandResultName(int result);

inline constexpr int kTransportCable = 1;
inline constexpr int kTransportReceiver = 2;
inline constexpr uint16_t kMaxTableLength = 512;
inline constexpr uint8_t kCableChunkSize = 56;
inline constexpr uint8_t kReceiverChunkSize = 24;

// Time-outs of one exchange, in milliseconds.
inline constexpr uint32_t kCableTimeoutMs = 1000;
inline constexpr uint32_t kReceiverTimeoutMs = 5000;
inline constexpr uint32_t kQuietReceiverTimeoutMs = 500;

class CommandChannel {
 public:
  // backend: where the interfaces are opened; null: the active backend.
  explicit CommandChannel(std::shared_ptr<hid::HidBackend> backend = nullptr);
  CommandChannel(const CommandChannel&) = delete;
  CommandChannel& operator=(const CommandChannel&) = delete;

  // Mode 2: receiver, 24-byte chunks; anything else: cable, 56-byte chunks.
  // The colour stream starts again on the new path.
  void SetTransportMode(int mode);
  // At most 512; false (the old length kept) otherwise.
  bool SetTableLength(uint16_t length);

  // One request/reply exchange with the debug log of both reports. Reports
  // left over from earlier requests are dropped before the request is sent;
  // replies that do not echo it are skipped until the time-out, which gives
  // kResultNoReply.
  int Exchange(const uint8_t* request, size_t requestLength, uint8_t* reply, size_t replyLength,
               uint32_t* bytesRead);
  // The same without the log and with the shorter receiver time-out; for the
  // per-key colour stream.
  int QuietExchange(const uint8_t* request, size_t requestLength, uint8_t* reply,
                    size_t replyLength, uint32_t* bytesRead);

  hid::HidDevice& CableInterface() { return cable_; }
  hid::HidDevice& ReceiverInterface() { return receiver_; }
  bool ReceiverMode() const { return receiverMode_.load(); }
  uint8_t ChunkSize() const { return chunkSize_.load(); }
  uint16_t TableLength() const { return tableLength_.load(); }
  bool IsOpen() const { return open_.load(); }
  // Opening or closing (a replug, a wake-up) restarts the colour stream.
  void SetOpen(bool open);
  bool IsBusy() const { return busy_.load(); }
  bool LightPaused() const { return lightPaused_.load(); }
  // Synchronised lighting takes the LEDs or gives them back: either way the
  // colour stream starts again.
  void SetLightPaused(bool paused);
  // What the per-key colour stream last delivered whole.
  ColourStreamMemory& ColourStream() { return colourStream_; }

  // Lock order: command or lighting lock first, I/O lock second.
  std::recursive_mutex& CommandLock() { return commandLock_; }
  std::recursive_mutex& LightingLock() { return lightingLock_; }
  std::recursive_mutex& IoLock() { return ioLock_; }
  std::recursive_mutex& SecondLock() { return secondLock_; }

 private:
  int Run(const uint8_t* request, size_t requestLength, uint8_t* reply, size_t replyLength,
          uint32_t* bytesRead, bool logged);

  hid::HidDevice cable_;
  hid::HidDevice receiver_;
  std::atomic<uint16_t> tableLength_{kMaxTableLength};
  std::atomic<bool> busy_{false};
  std::atomic<bool> open_{false};
  std::atomic<bool> lightPaused_{false};
  std::atomic<bool> receiverMode_{false};
  std::atomic<uint8_t> chunkSize_{kReceiverChunkSize};
  ColourStreamMemory colourStream_;
  std::recursive_mutex ioLock_;
  std::recursive_mutex secondLock_;
  std::recursive_mutex commandLock_;
  std::recursive_mutex lightingLock_;
};

// A result of 1 becomes -102 or -103 when the reply's status says so; any
// other result is returned unchanged.
int CheckReply(int result, const uint8_t* reply);

// The two 32-byte debug lines of a report.
void LogCommandReport(const uint8_t* report);

}  // namespace halvorn
