#include "platform/instance_channel.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/debug_output.h"
#include "support/temp_dir.h"

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using Type = InstanceMessageType;
using namespace std::chrono_literals;

// Waits up to a few seconds for condition; generous for sanitizer builds.
template <typename Condition>
bool Eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A raw client socket connected to path; -1 when the connect fails.
int ConnectRaw(const fs::path& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Binds a socket file at path and closes it without ever listening: what a
// crashed copy leaves behind.
void LeaveStaleSocket(const fs::path& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(fd);
}

class InstanceChannelTest : public ::testing::Test {
 protected:
  bool StartServer(InstanceServer& server) {
    return server.Start(folder.Path(), "Halvorn", [this](InstanceMessage message) {
      std::lock_guard lock(mutex);
      received.push_back(std::move(message));
      arrived.notify_all();
    });
  }

  // The messages once count of them have arrived (or what came in 5 s).
  std::vector<InstanceMessage> Received(size_t count) {
    std::unique_lock lock(mutex);
    arrived.wait_for(lock, 5s, [&] { return received.size() >= count; });
    return received;
  }

  fs::path SocketPath() const { return folder.Path() / "Halvorn.sock"; }

  test::TempDir folder;
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<InstanceMessage> received;
};

const InstanceMessage kShow{Type::kPostRegistered, "HalvornShowWindow", 3, -4, {}};
const InstanceMessage kCommandLine{Type::kCopyData, "HalvornCommandLine", 1, 7, {'-', '-', 'x', 0}};

TEST_F(InstanceChannelTest, MessagesArriveWithTheirFields) {
  InstanceServer server;
  ASSERT_TRUE(StartServer(server));
  struct stat info {};
  ASSERT_EQ(lstat(SocketPath().c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  EXPECT_TRUE(SendToRunningInstance(folder.Path(), "Halvorn", kShow));
  EXPECT_TRUE(SendToRunningInstance(folder.Path(), "Halvorn", kCommandLine));
  EXPECT_EQ(Received(2), (std::vector<InstanceMessage>{kShow, kCommandLine}));

  // A message the frame rules refuse is not sent at all.
  EXPECT_FALSE(SendToRunningInstance(folder.Path(), "Halvorn", {Type::kPostRegistered, "", 0, 0, {}}));
}

TEST_F(InstanceChannelTest, SendingFailsWhenNobodyListens) {
  EXPECT_FALSE(SendToRunningInstance(folder.Path(), "Halvorn", kShow));  // no socket file
  LeaveStaleSocket(SocketPath());
  EXPECT_FALSE(SendToRunningInstance(folder.Path(), "Halvorn", kShow));  // nobody behind it
  {
    InstanceServer server;
    ASSERT_TRUE(StartServer(server));
    server.Stop();
    EXPECT_FALSE(fs::exists(fs::symlink_status(SocketPath())));
  }
  EXPECT_FALSE(SendToRunningInstance(folder.Path(), "Halvorn", kShow));
}

TEST_F(InstanceChannelTest, AStaleSocketIsReplacedButALiveServerIsNot) {
  LeaveStaleSocket(SocketPath());
  InstanceServer first;
  ASSERT_TRUE(StartServer(first));

  DebugCapture capture;
  InstanceServer second;
  EXPECT_FALSE(StartServer(second));
  EXPECT_TRUE(capture.Contains("already listens"));
  // The probe that found the first server cost it nothing.
  EXPECT_TRUE(SendToRunningInstance(folder.Path(), "Halvorn", kShow));
  EXPECT_EQ(Received(1), std::vector<InstanceMessage>{kShow});
  EXPECT_FALSE(capture.Contains("bad frame"));

  // A second server that failed to start leaves the first one's socket alone.
  second.Stop();
  EXPECT_TRUE(SendToRunningInstance(folder.Path(), "Halvorn", kCommandLine));
  EXPECT_EQ(Received(2).back(), kCommandLine);
}

TEST_F(InstanceChannelTest, StopRemovesOnlyItsOwnSocketFile) {
  InstanceServer old;
  ASSERT_TRUE(StartServer(old));
  // Someone cleared the folder and a new server took the name.
  ASSERT_EQ(unlink(SocketPath().c_str()), 0);
  InstanceServer current;
  ASSERT_TRUE(StartServer(current));
  old.Stop();
  EXPECT_TRUE(SendToRunningInstance(folder.Path(), "Halvorn", kShow));
  EXPECT_EQ(Received(1), std::vector<InstanceMessage>{kShow});
}

TEST_F(InstanceChannelTest, SomethingThatIsNotASocketIsLeftAlone) {
  close(creat(SocketPath().c_str(), 0600));
  InstanceServer server;
  EXPECT_FALSE(StartServer(server));
  EXPECT_TRUE(fs::is_regular_file(SocketPath()));
}

TEST_F(InstanceChannelTest, BadOrSilentClientsDoNotKeepTheNextOneOut) {
  InstanceServer server;
  ASSERT_TRUE(StartServer(server));
  DebugCapture capture;

  const int silent = ConnectRaw(SocketPath());
  ASSERT_GE(silent, 0);
  const int garbage = ConnectRaw(SocketPath());
  ASSERT_GE(garbage, 0);
  ASSERT_EQ(write(garbage, "HLVN\x01\x00garbage", 13), 13);
  close(garbage);
  // More than any frame may be; the server hangs up part-way through.
  const int flood = ConnectRaw(SocketPath());
  ASSERT_GE(flood, 0);
  std::thread flooding([flood] {
    const std::vector<uint8_t> chunk(64 * 1024, 'x');
    for (int i = 0; i < 4; ++i) {
      if (send(flood, chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0) break;
    }
    close(flood);
  });

  EXPECT_TRUE(SendToRunningInstance(folder.Path(), "Halvorn", kShow));
  EXPECT_EQ(Received(1), std::vector<InstanceMessage>{kShow});
  flooding.join();
  close(silent);
  EXPECT_TRUE(capture.Contains("no whole frame"));
  EXPECT_TRUE(capture.Contains("bad frame"));
  EXPECT_TRUE(capture.Contains("longer than"));
}

TEST_F(InstanceChannelTest, ConnectionsFromOtherUsersAreDropped) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  InstanceServer server;
  ASSERT_TRUE(StartServer(server));
  // Let the other user reach the socket, so that only the peer check stops it.
  ASSERT_EQ(chmod(folder.Path().c_str(), 0711), 0);
  ASSERT_EQ(chmod(SocketPath().c_str(), 0666), 0);
  const std::vector<uint8_t> frame = *EncodeFrame(kShow);
  DebugCapture capture;
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    const int fd = ConnectRaw(SocketPath());
    if (fd < 0) _exit(3);
    // The server may hang up before the frame is out; that is the point.
    (void)!send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    close(fd);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(Eventually([&] { return capture.Contains("from uid 65534"); }));

  EXPECT_TRUE(SendToRunningInstance(folder.Path(), "Halvorn", kCommandLine));
  EXPECT_EQ(Received(1), std::vector<InstanceMessage>{kCommandLine});
}

TEST_F(InstanceChannelTest, StopEndsTheThreadAtOnceEvenMidRead) {
  size_t expected = 0;
  for (bool clientWaiting : {false, true}) {
    InstanceServer server;
    ASSERT_TRUE(StartServer(server));
    const int silent = clientWaiting ? ConnectRaw(SocketPath()) : -1;
    std::this_thread::sleep_for(50ms);  // let the server take the connection
    DebugCapture capture;
    server.Stop();
    // Woken at once: the read deadline never ran out, the thread ended in time.
    EXPECT_FALSE(capture.Contains("no whole frame")) << clientWaiting;
    EXPECT_TRUE(capture.Contains("thread ended")) << clientWaiting;
    EXPECT_FALSE(server.Running());
    if (silent >= 0) close(silent);
    // The same server can listen again.
    ASSERT_TRUE(StartServer(server));
    EXPECT_TRUE(SendToRunningInstance(folder.Path(), "Halvorn", kShow));
    EXPECT_EQ(Received(++expected).back(), kShow);
  }
}

}  // namespace
}  // namespace halvorn
