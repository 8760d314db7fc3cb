/*
 * PulseServer writes a startup script into its own folder, runs pulseaudio on it with every folder
 * pointed there, and counts it ready once its native socket accepts a connection; Kill and Start
 * can repeat, keeping the same socket path. TonePlayer writes a minute of interleaved 16-bit
 * little-endian sine to a file, and a thread keeps running pacat on it until the destructor sets
 * stop_.
 */
#include "support/pulse_server.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <numbers>
#include <vector>

namespace halvorn::test {

using namespace std::chrono_literals;

PulseServer::PulseServer() {
  // The socket last: a client that connects finds the outputs and the
  // default as they stay, not the default changing under it.
  std::ofstream(dir_.Path() / "server.pa")
      << "load-module module-null-sink sink_name=" << kFirstOutput << " rate=" << kRate << " channels=" << kChannels
      << "\n"
      << "load-module module-null-sink sink_name=" << kSecondOutput << " rate=" << kRate << " channels=" << kChannels
      << "\n"
      << "set-default-sink " << kFirstOutput << "\n"
      << "load-module module-native-protocol-unix socket=" << (dir_.Path() / "native").string() << " auth-anonymous=1\n";
  // Start's result is dropped; without pulseaudio server_ stays empty and Running() is false.
  Start();
}

bool PulseServer::Start() {
  const auto program = FindProgram("pulseaudio");
  if (!program) return false;
  const std::string dir = dir_.Path().string();
  // Its own folders for everything: nothing of a desktop's server is touched.
  server_.emplace(*program,
                  std::vector<std::string>{"-n", "-F", dir + "/server.pa", "--daemonize=no", "--exit-idle-time=-1",
                                           "--use-pid-file=no", "--realtime=no", "--high-priority=no",
                                           "--disallow-module-loading=no", "--log-target=stderr"},
                  std::map<std::string, std::string>{{"HOME", dir},
                                                     {"XDG_RUNTIME_DIR", dir},
                                                     {"XDG_CONFIG_HOME", dir + "/config"},
                                                     {"PULSE_STATE_PATH", dir + "/state"},
                                                     {"DISPLAY", ""},
                                                     {"DBUS_SESSION_BUS_ADDRESS", ""}},
                  dir_.Path() / "server.log");
  // After 10 s without a connection this returns false, yet server_ keeps the process, so
  // Running() is still true.
  return WaitUntil([&] { return TakesConnections(); }, 10s);
}

void PulseServer::Kill() {
  if (!server_) return;
  server_->Signal(SIGKILL);
  // Waiting reaps the killed server, so the ChildProcess destructor run by reset has nothing left
  // to kill.
  server_->Wait(5s);
  server_.reset();
}

bool PulseServer::TakesConnections() const {
  // SOCK_CLOEXEC keeps this descriptor out of processes forked meanwhile, such as TonePlayer's
  // pacat.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (dir_.Path() / "native").string();
  // Copying at most size - 1 bytes leaves the zeroed last byte as terminator, so a long path is
  // cut, not overrun.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

bool PulseServer::SetDefaultOutput(const std::string& output) {
  const auto pactl = FindProgram("pactl");
  if (!pactl) return false;
  ChildProcess child(*pactl, {"-s", Address(), "set-default-sink", output}, {});
  // Wait gives nullopt on a timeout or a signal, which differs from 0, so both count as failure.
  return child.Wait(10s) == 0;
}

TonePlayer::TonePlayer(std::string server, std::string output, double frequency, double amplitude)
    : server_(std::move(server)), output_(std::move(output)) {
  // A minute of it, which outlasts every test.
  std::ofstream tone(dir_.Path() / "tone.raw", std::ios::binary);
  // 60 × 48000 = 2,880,000 frames, each carrying the same sample in every channel.
  for (unsigned frame = 0; frame < 60 * PulseServer::kRate; ++frame) {
    const double phase = 2 * std::numbers::pi * frequency * frame / PulseServer::kRate;
    const auto value = static_cast<int16_t>(std::lround(amplitude * std::sin(phase)));
    for (unsigned channel = 0; channel < PulseServer::kChannels; ++channel) {
      // Low byte first, matching --format=s16le given to pacat.
      tone.put(static_cast<char>(value & 0xFF)).put(static_cast<char>((value >> 8) & 0xFF));
    }
  }
  tone.close();
  // The thread starts after the file is closed, so pacat always reads the whole tone.
  thread_ = std::thread([this] { Play(); });
}

TonePlayer::~TonePlayer() {
  // Play sees stop_ within one 50 ms poll; leaving its loop destroys the ChildProcess, which kills
  // a pacat still running, so join returns soon.
  stop_ = true;
  thread_.join();
}

void TonePlayer::Play() {
  const auto pacat = FindProgram("pacat");
  // Without pacat the thread ends at once and no tone plays.
  if (!pacat) return;
  const std::vector<std::string> args{"-s",
                                      server_,
                                      "-d",
                                      output_,
                                      "--raw",
                                      "--format=s16le",
                                      "--rate=" + std::to_string(PulseServer::kRate),
                                      "--channels=" + std::to_string(PulseServer::kChannels),
                                      (dir_.Path() / "tone.raw").string()};
  while (!stop_) {
    ChildProcess player(*pacat, args, {});
    // It ends when the server goes (or cannot be reached): start it again shortly.
    while (!stop_ && !player.Wait(50ms)) {
    }
    if (!stop_) std::this_thread::sleep_for(50ms);
  }
}

}  // namespace halvorn::test
