/*
 * Lets a second process hand a message to the running instance over a Unix stream socket in the
 * given folder. A message is encoded as one little-endian frame (magic, version, type, name,
 * wParam, lParam, payload), sent whole and ended by the client closing its side. InstanceServer
 * binds the socket and runs Serve on a worker thread, which accepts connections one at a time and
 * passes each decoded message to the handler on that thread. Stop wakes the thread through an
 * eventfd and removes only the socket file this server bound.
 */
#include "platform/instance_channel.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/debug_output.h"
#include "platform/user_folders.h"

namespace halvorn {
namespace {

constexpr uint8_t kMagic[4] = {'H', 'L', 'V', 'N'};
constexpr uint32_t kServerStopMs = 1000;
constexpr StopOutcomeLines kServerStopLines{
    "instance server: thread ended\n",
    "instance server: thread did not end in time\n",
    "instance server: no thread to stop\n",
};
// A client that cannot get its frame out within this gives up.
constexpr int kClientSendTimeoutMs = 1000;

// Refuses a stray lead byte (0x80-0xBF or 0xF8 and up), a short or broken sequence, and an
// overlong form (C0 80 decodes to 0, below 0x80). It also refuses surrogates (ED A0 80 is 0xD800)
// and anything above 0x10FFFF (F4 90 80 80 is 0x110000).
bool IsValidUtf8(std::span<const uint8_t> text) {
  size_t at = 0;
  while (at < text.size()) {
    const uint8_t lead = text[at];
    if (lead < 0x80) {
      ++at;
      continue;
    }
    size_t length;
    uint32_t codePoint;
    uint32_t smallest;  // below this the sequence is overlong
    if ((lead & 0xE0) == 0xC0) {
      length = 2, codePoint = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, codePoint = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, codePoint = lead & 0x07, smallest = 0x10000;
    } else {
      return false;
    }
    if (text.size() - at < length) return false;
    for (size_t i = 1; i < length; ++i) {
      const uint8_t next = text[at + i];
      if ((next & 0xC0) != 0x80) return false;
      codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
      return false;
    }
    at += length;
  }
  return true;
}

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Only the two known types pass: kPostRegistered must carry no payload and kCopyData at most
// kMaxInstancePayloadBytes. In both cases the name must be non-empty, within kMaxInstanceNameBytes
// and valid UTF-8.
bool IsValidMessage(const InstanceMessage& message) {
  switch (message.type) {
    case InstanceMessageType::kPostRegistered:
      if (!message.payload.empty()) return false;
      break;
    case InstanceMessageType::kCopyData:
      if (message.payload.size() > kMaxInstancePayloadBytes) return false;
      break;
    default:
      return false;
  }
  return !message.name.empty() && message.name.size() <= kMaxInstanceNameBytes &&
         IsValidUtf8(Bytes(message.name));
}

template <typename T>
void PutLittleEndian(std::vector<uint8_t>& out, T value) {
  const auto bits = static_cast<std::make_unsigned_t<T>>(value);
  for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// Takes fields off the front of a frame; every take checks what is left.
class FrameReader {
 public:
  explicit FrameReader(std::span<const uint8_t> frame) : rest_(frame) {}

  // A short frame fails without consuming anything, so a truncated field never reads past the end.
  bool Take(size_t count, std::span<const uint8_t>* taken) {
    if (rest_.size() < count) return false;
    *taken = rest_.first(count);
    rest_ = rest_.subspan(count);
    return true;
  }

  template <typename T>
  bool Take(T* value) {
    std::span<const uint8_t> bytes;
    if (!Take(sizeof(T), &bytes)) return false;
    std::make_unsigned_t<T> bits = 0;
    // Bytes are assembled low byte first, mirroring PutLittleEndian.
    for (size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<std::make_unsigned_t<T>>(bytes[i]) << (8 * i);
    *value = static_cast<T>(bits);
    return true;
  }

  bool AtEnd() const { return rest_.empty(); }

 private:
  std::span<const uint8_t> rest_;
};

bool SocketAddress(const std::filesystem::path& socket, sockaddr_un* address) {
  *address = {};
  address->sun_family = AF_UNIX;
  const std::string& path = socket.native();
  // sun_path must hold the path and its terminating NUL, which the memcpy below copies along.
  if (path.size() >= sizeof address->sun_path) {
    DebugPrintf("instance socket path is too long: %s", path.c_str());
    return false;
  }
  memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

std::filesystem::path SocketPathFor(const std::filesystem::path& folder, std::string_view name) {
  return folder / (SafeFileName(name) + ".sock");
}

// Removes a socket file that no server answers on. False when a server does
// answer or the path holds something that is not a socket.
bool ClearStaleSocket(const std::filesystem::path& path, const sockaddr_un& address) {
  struct stat info {};
  // lstat does not follow links, so a symbolic link at the path counts as not a socket and is left
  // alone.
  if (lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return true;
    DebugPrintf("instance socket %s: %s", path.c_str(), strerror(errno));
    return false;
  }
  if (!S_ISSOCK(info.st_mode)) {
    DebugPrintf("instance socket %s exists and is not a socket; leaving it", path.c_str());
    return false;
  }
  // A non-blocking probe connect tells a live server from a leftover file: success or EINPROGRESS
  // means someone listens, ECONNREFUSED means nobody does and the file can go, and any other error
  // leaves it in place.
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (probe < 0) return false;
  const int connected = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int error = errno;
  close(probe);
  // EAGAIN: a server whose backlog is full still answers.
  if (connected == 0 || error == EAGAIN || error == EINPROGRESS) {
    DebugPrintf("another server already listens on %s", path.c_str());
    return false;
  }
  if (error != ECONNREFUSED) {
    DebugPrintf("instance socket %s: %s", path.c_str(), strerror(error));
    return false;
  }
  if (unlink(path.c_str()) != 0 && errno != ENOENT) {
    DebugPrintf("cannot remove stale instance socket %s: %s", path.c_str(), strerror(errno));
    return false;
  }
  return true;
}

int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  // Rounds up, so 0.3 ms left becomes a 1 ms poll rather than 0. A passed deadline gives 0, and
  // poll then returns at once with nothing ready, which HandleConnection reports as the timeout.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

std::optional<std::vector<uint8_t>> EncodeFrame(const InstanceMessage& message) {
  // Fields are written in the order DecodeFrame takes them; changing the layout means changing
  // both, together with kInstanceFrameVersion.
  if (!IsValidMessage(message)) return std::nullopt;
  std::vector<uint8_t> frame(std::begin(kMagic), std::end(kMagic));
  frame.reserve(kInstanceFrameFixedBytes + message.name.size() + message.payload.size());
  PutLittleEndian(frame, kInstanceFrameVersion);
  PutLittleEndian(frame, static_cast<uint16_t>(message.type));
  PutLittleEndian(frame, static_cast<uint16_t>(message.name.size()));
  frame.insert(frame.end(), message.name.begin(), message.name.end());
  PutLittleEndian(frame, message.wParam);
  PutLittleEndian(frame, message.lParam);
  PutLittleEndian(frame, static_cast<uint32_t>(message.payload.size()));
  frame.insert(frame.end(), message.payload.begin(), message.payload.end());
  return frame;
}

std::optional<InstanceMessage> DecodeFrame(std::span<const uint8_t> frame) {
  FrameReader reader(frame);
  std::span<const uint8_t> magic;
  uint16_t version = 0, type = 0, nameLength = 0;
  // Each field is checked as soon as it is taken, so a frame fails at its first wrong field. That
  // can be bad magic, another version, an unknown type, or a name that is empty, over
  // kMaxInstanceNameBytes, cut short or not UTF-8.
  if (!reader.Take(sizeof kMagic, &magic) || !std::equal(magic.begin(), magic.end(), kMagic)) return std::nullopt;
  if (!reader.Take(&version) || version != kInstanceFrameVersion) return std::nullopt;
  if (!reader.Take(&type) || (type != static_cast<uint16_t>(InstanceMessageType::kPostRegistered) &&
                              type != static_cast<uint16_t>(InstanceMessageType::kCopyData))) {
    return std::nullopt;
  }
  std::span<const uint8_t> name;
  if (!reader.Take(&nameLength) || nameLength == 0 || nameLength > kMaxInstanceNameBytes ||
      !reader.Take(nameLength, &name) || !IsValidUtf8(name)) {
    return std::nullopt;
  }
  InstanceMessage message;
  message.type = static_cast<InstanceMessageType>(type);
  message.name.assign(name.begin(), name.end());
  uint32_t payloadLength = 0;
  if (!reader.Take(&message.wParam) || !reader.Take(&message.lParam) || !reader.Take(&payloadLength)) {
    return std::nullopt;
  }
  // A kPostRegistered frame must declare payload length 0, and AtEnd rejects a frame with bytes
  // after the payload.
  const size_t allowed = message.type == InstanceMessageType::kCopyData ? kMaxInstancePayloadBytes : 0;
  std::span<const uint8_t> payload;
  if (payloadLength > allowed || !reader.Take(payloadLength, &payload) || !reader.AtEnd()) return std::nullopt;
  message.payload.assign(payload.begin(), payload.end());
  return message;
}

// Held through a shared_ptr. The worker's lambda holds its own copy, so the descriptors stay open
// for the thread even after Stop resets shared_, for instance when the thread did not end within
// kServerStopMs.
struct InstanceServer::Shared {
  int listenFd = -1;
  int wakeFd = -1;  // an eventfd; readable once Stop has been asked for
  MessageHandler onMessage;

  ~Shared() {
    if (listenFd >= 0) close(listenFd);
    if (wakeFd >= 0) close(wakeFd);
  }

  void Serve() const;
  // False when Stop asked to end while the connection was being read.
  bool HandleConnection(int connection) const;
};

// The wake descriptor is checked before the listener, so a requested stop wins over a waiting
// connection. Stop writes to the eventfd and nothing reads it back, so it stays readable for every
// later poll.
void InstanceServer::Shared::Serve() const {
  for (;;) {
    pollfd waits[2] = {{wakeFd, POLLIN, 0}, {listenFd, POLLIN, 0}};
    if (poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      DebugPrintf("instance server: poll failed: %s", strerror(errno));
      return;
    }
    if (waits[0].revents != 0) return;
    if (waits[1].revents == 0) continue;
    const int connection = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection < 0) {
      // On the non-blocking listener, EAGAIN can come from a queued connection that went away
      // before accept; these cases are retried at once.
      if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED) continue;
      // Out of descriptors and the like: the listener stays readable, so
      // pause instead of spinning, still waking for Stop.
      DebugPrintf("instance server: accept failed: %s", strerror(errno));
      pollfd wake{wakeFd, POLLIN, 0};
      if (poll(&wake, 1, 100) > 0) return;
      continue;
    }
    // Connections are handled one after another on this thread, each with at most
    // kInstanceFrameDeadlineMs of reading.
    const bool keepServing = HandleConnection(connection);
    close(connection);
    if (!keepServing) return;
  }
}

bool InstanceServer::Shared::HandleConnection(int connection) const {
  ucred peer{};
  socklen_t peerSize = sizeof peer;
  // Only processes running as the same effective user may deliver messages; any other connection
  // is closed without reading.
  if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 || peer.uid != geteuid()) {
    DebugPrintf("instance server: dropped a connection from uid %u", static_cast<unsigned>(peer.uid));
    return true;
  }
  // One deadline covers the whole frame, not each read, so a client sending bytes slowly is still
  // cut off after kInstanceFrameDeadlineMs.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kInstanceFrameDeadlineMs);
  std::vector<uint8_t> frame;
  uint8_t chunk[16384];
  for (;;) {
    pollfd waits[2] = {{wakeFd, POLLIN, 0}, {connection, POLLIN, 0}};
    const int ready = poll(waits, 2, MillisecondsUntil(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      DebugPrintf("instance server: poll failed: %s", strerror(errno));
      return true;
    }
    if (waits[0].revents != 0) return false;
    if (ready == 0) {
      DebugPrintf("instance server: dropped a connection that sent no whole frame in %u ms (%zu bytes)",
                  kInstanceFrameDeadlineMs, frame.size());
      return true;
    }
    const ssize_t got = read(connection, chunk, sizeof chunk);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (got < 0) {
      DebugPrintf("instance server: reading a frame failed: %s", strerror(errno));
      return true;
    }
    if (got == 0) break;  // the client wrote its frame and closed
    // The limit is checked before appending, so the buffer never grows beyond
    // kMaxInstanceFrameBytes.
    if (frame.size() + static_cast<size_t>(got) > kMaxInstanceFrameBytes) {
      DebugPrintf("instance server: dropped a frame longer than %zu bytes", kMaxInstanceFrameBytes);
      return true;
    }
    frame.insert(frame.end(), chunk, chunk + got);
  }
  if (frame.empty()) return true;  // a probe: someone checking that we answer
  std::optional<InstanceMessage> message = DecodeFrame(frame);
  if (!message) {
    DebugPrintf("instance server: dropped a bad frame (%zu bytes)", frame.size());
    return true;
  }
  // The handler runs on the server thread, before the next connection is accepted.
  if (onMessage) onMessage(std::move(*message));
  return true;
}

InstanceServer::~InstanceServer() { Stop(); }

bool InstanceServer::Start(const std::filesystem::path& folder, std::string_view name, MessageHandler onMessage) {
  // A second Start on a running server returns false without touching the first socket.
  if (Running()) return false;
  const std::filesystem::path path = SocketPathFor(folder, name);
  sockaddr_un address{};
  if (!SocketAddress(path, &address) || !ClearStaleSocket(path, address)) return false;

  auto shared = std::make_shared<Shared>();
  shared->onMessage = std::move(onMessage);
  shared->listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  // If socket or bind fails, the Shared destructor closes the listening descriptor when shared
  // goes out of scope. Failures after a successful bind also unlink the socket file.
  if (shared->listenFd < 0 ||
      bind(shared->listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    DebugPrintf("instance server: cannot bind %s: %s", path.c_str(), strerror(errno));
    return false;
  }
  struct stat bound {};
  // chmod to 0600 comes before listen, so no client is accepted while the file still has its
  // default mode. The lstat records which file this server bound.
  if (chmod(path.c_str(), 0600) != 0 || listen(shared->listenFd, 16) != 0 || lstat(path.c_str(), &bound) != 0) {
    DebugPrintf("instance server: cannot listen on %s: %s", path.c_str(), strerror(errno));
    unlink(path.c_str());
    return false;
  }
  shared->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (shared->wakeFd < 0) {
    DebugPrintf("instance server: no eventfd: %s", strerror(errno));
    unlink(path.c_str());
    return false;
  }
  socketPath_ = path;
  socketDevice_ = bound.st_dev;
  socketInode_ = bound.st_ino;
  shared_ = shared;
  worker_.Start([shared](const Event&) { shared->Serve(); });
  return true;
}

void InstanceServer::Stop() {
  // Returns at once when not running, so a second Stop, or the destructor's call after an explicit
  // Stop, does nothing.
  if (!shared_) return;
  const uint64_t one = 1;
  // This eventfd write is what makes Serve and HandleConnection return; if it fails, this call
  // does not wake the thread.
  if (write(shared_->wakeFd, &one, sizeof one) != sizeof one) {
    DebugPrintf("instance server: cannot wake the thread: %s", strerror(errno));
  }
  worker_.Stop(kServerStopMs, kServerStopLines);
  shared_.reset();
  // Only our own socket file: never one that a later server put there.
  struct stat info {};
  if (lstat(socketPath_.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_dev == socketDevice_ &&
      info.st_ino == socketInode_) {
    unlink(socketPath_.c_str());
  }
  socketPath_.clear();
}

bool SendToRunningInstance(const std::filesystem::path& folder, std::string_view name,
                           const InstanceMessage& message) {
  // The message is checked before any socket is made. A name that breaks the rules is logged cut
  // to 64 bytes, since it may be long.
  const std::optional<std::vector<uint8_t>> frame = EncodeFrame(message);
  if (!frame) {
    DebugPrintf("instance message \"%.*s\" breaks the frame rules; not sent",
                static_cast<int>(std::min<size_t>(message.name.size(), 64)), message.name.data());
    return false;
  }
  sockaddr_un address{};
  if (!SocketAddress(SocketPathFor(folder, name), &address)) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Bounds both a connect to a full backlog and a write to a server that stopped reading.
  const timeval timeout{kClientSendTimeoutMs / 1000, (kClientSendTimeoutMs % 1000) * 1000};
  // Example: 1000 ms gives a timeval of 1 second and 0 microseconds.
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  int connected;
  do {
    connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (connected != 0 && errno == EINTR);
  if (connected != 0) {
    close(fd);
    return false;
  }
  std::span<const uint8_t> rest(*frame);
  while (!rest.empty()) {
    // MSG_NOSIGNAL turns a server that already closed into an EPIPE error here, instead of a
    // SIGPIPE that would end the process. A partial send moves rest on and loops.
    const ssize_t sent = send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) {
      DebugPrintf("instance message \"%s\" could not be sent whole: %s", message.name.c_str(), strerror(errno));
      close(fd);
      return false;
    }
    rest = rest.subspan(static_cast<size_t>(sent));
  }
  // Closing is what ends the frame, because the server reads until end of file. True means only
  // that every byte was sent, not that the server handled the message.
  close(fd);
  return true;
}

}  // namespace halvorn
