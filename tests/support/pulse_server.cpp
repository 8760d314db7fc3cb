#include "support/pulse_server.h"

#include <pulse/simple.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <vector>

namespace halvorn::test {

using namespace std::chrono_literals;

PulseServer::PulseServer() {
  std::ofstream(dir_.Path() / "server.pa")
      << "load-module module-native-protocol-unix socket=" << (dir_.Path() / "native").string()
      << " auth-anonymous=1\n"
      << "load-module module-null-sink sink_name=" << kFirstOutput << " rate=" << kRate << " channels=" << kChannels
      << "\n"
      << "load-module module-null-sink sink_name=" << kSecondOutput << " rate=" << kRate << " channels=" << kChannels
      << "\n"
      << "set-default-sink " << kFirstOutput << "\n";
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
  return WaitUntil([&] { return TakesConnections(); }, 10s);
}

void PulseServer::Kill() {
  if (!server_) return;
  server_->Signal(SIGKILL);
  server_->Wait(5s);
  server_.reset();
}

bool PulseServer::TakesConnections() const {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (dir_.Path() / "native").string();
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

bool PulseServer::SetDefaultOutput(const std::string& output) {
  const auto pactl = FindProgram("pactl");
  if (!pactl) return false;
  ChildProcess child(*pactl, {"-s", Address(), "set-default-sink", output}, {});
  return child.Wait(10s) == 0;
}

TonePlayer::TonePlayer(std::string server, std::string output, double frequency, double amplitude)
    : server_(std::move(server)), output_(std::move(output)), frequency_(frequency), amplitude_(amplitude) {
  thread_ = std::thread([this] { Play(); });
}

TonePlayer::~TonePlayer() {
  stop_ = true;
  thread_.join();
}

void TonePlayer::Play() {
  const pa_sample_spec spec{PA_SAMPLE_S16LE, PulseServer::kRate, PulseServer::kChannels};
  constexpr size_t kFrames = PulseServer::kRate / 100;  // 10 ms a write
  std::vector<int16_t> chunk(kFrames * PulseServer::kChannels);
  uint64_t frame = 0;
  while (!stop_) {
    pa_simple* stream =
        pa_simple_new(server_.c_str(), "halvorn tests", PA_STREAM_PLAYBACK, output_.c_str(), "tone", &spec, nullptr,
                      nullptr, nullptr);
    if (!stream) {  // the server is away: look again shortly
      std::this_thread::sleep_for(50ms);
      continue;
    }
    while (!stop_) {
      for (size_t n = 0; n < kFrames; ++n, ++frame) {
        const double phase = 2 * std::numbers::pi * frequency_ * static_cast<double>(frame) / PulseServer::kRate;
        const auto value = static_cast<int16_t>(std::lround(amplitude_ * std::sin(phase)));
        for (size_t channel = 0; channel < PulseServer::kChannels; ++channel) {
          chunk[n * PulseServer::kChannels + channel] = value;
        }
      }
      if (pa_simple_write(stream, chunk.data(), chunk.size() * sizeof(int16_t), nullptr) < 0) break;
    }
    pa_simple_free(stream);
  }
}

}  // namespace halvorn::test
