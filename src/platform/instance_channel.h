// How another copy of the program reaches the running one: a Unix stream
// socket <folder>/<SafeFileName(name)>.sock in the private runtime folder.
// A client connects, writes one frame and closes; the close ends the frame.
//
// A frame, all numbers little-endian:
//   "HLVN"  u16 version (1)  u16 type
//   u16 name length, name (1..256 bytes of UTF-8)
//   u64 wParam  i64 lParam
//   u32 payload length, payload (at most 64 KiB; none for a posted message)
// and nothing after it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/worker_thread.h"

namespace halvorn {

enum class InstanceMessageType : uint16_t {
  kPostRegistered = 1,  // post the registered message of that name
  kCopyData = 2,        // a copy-data message carrying the payload
};

struct InstanceMessage {
  InstanceMessageType type = InstanceMessageType::kPostRegistered;
  std::string name;  // the registered message's name
  uint64_t wParam = 0;
  int64_t lParam = 0;
  std::vector<uint8_t> payload;  // only for kCopyData

  bool operator==(const InstanceMessage&) const = default;
};

inline constexpr uint16_t kInstanceFrameVersion = 1;
inline constexpr size_t kMaxInstanceNameBytes = 256;
inline constexpr size_t kMaxInstancePayloadBytes = 64 * 1024;
inline constexpr size_t kInstanceFrameFixedBytes = 4 + 2 + 2 + 2 + 8 + 8 + 4;
inline constexpr size_t kMaxInstanceFrameBytes =
    kInstanceFrameFixedBytes + kMaxInstanceNameBytes + kMaxInstancePayloadBytes;

// The frame for message; nullopt when the message breaks a rule above, so
// that nothing is sent that the other side would drop.
std::optional<std::vector<uint8_t>> EncodeFrame(const InstanceMessage& message);

// The message in exactly one well-formed frame; nullopt for anything else.
std::optional<InstanceMessage> DecodeFrame(std::span<const uint8_t> frame);

// How long the server waits for a connection's whole frame.
inline constexpr uint32_t kInstanceFrameDeadlineMs = 500;

// The running copy's end: accepts connections from our own user only and
// hands each good frame to onMessage, on the server's own thread (the
// handler posts it on to the main queue, and must not Stop the server).
class InstanceServer {
 public:
  using MessageHandler = std::function<void(InstanceMessage)>;

  InstanceServer() = default;
  ~InstanceServer();  // stops
  InstanceServer(const InstanceServer&) = delete;
  InstanceServer& operator=(const InstanceServer&) = delete;

  // Listens on the socket, replacing a socket file nobody answers on; false
  // when another server answers there or the socket cannot be set up (the
  // debugger output says why), or when this one already runs.
  bool Start(const std::filesystem::path& folder, std::string_view name, MessageHandler onMessage);
  // Wakes and joins the thread at once and removes the socket file.
  void Stop();
  bool Running() const { return worker_.Running(); }
  const std::filesystem::path& SocketPath() const { return socketPath_; }

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  WorkerThread worker_;
  std::filesystem::path socketPath_;
  uint64_t socketDevice_ = 0;
  uint64_t socketInode_ = 0;
};

// Hands message to the copy listening on <folder>/<name>.sock. False when
// nobody listens, the message is not valid, or it could not be written whole.
bool SendToRunningInstance(const std::filesystem::path& folder, std::string_view name,
                           const InstanceMessage& message);

}  // namespace halvorn
