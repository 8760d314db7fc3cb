#include "x_server.h"

#include <signal.h>

#include <map>
#include <sstream>

#include "profiles/file_helpers.h"

namespace halvorn::test {
namespace {

using namespace std::chrono_literals;

// Xvfb is up in well under a second; the sanitizer build of the test runs
// beside others on a busy machine.
constexpr auto kServerStartLimit = 15s;
constexpr auto kToolLimit = 10s;

// The display number Xvfb writes on its descriptor once it listens: the
// first line that is all digits (its warnings share the file).
std::optional<std::string> DisplayNumber(const std::string& output) {
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos && !lines.eof()) return line;
  }
  return std::nullopt;
}

}  // namespace

XServer::XServer(QSize screen) {
  const auto xvfb = FindProgram("Xvfb");
  if (!xvfb) {
    failure_ = "Xvfb is not installed (the xvfb package)";
    return;
  }
  // -displayfd picks a free display and writes its number to stdout.
  const std::filesystem::path output = scratch_.Path() / "xvfb.log";
  const std::string size = std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + "x24";
  server_ = std::make_unique<ChildProcess>(
      *xvfb, std::vector<std::string>{"-displayfd", "1", "-screen", "0", size, "-nolisten", "tcp", "-noreset"},
      std::map<std::string, std::string>{}, output);
  std::optional<std::string> number;
  const bool listening = WaitUntil(
      [&] {
        number = DisplayNumber(Slurp(output));
        return number || server_->Wait(0ms).has_value();
      },
      kServerStartLimit);
  if (!listening || !number) {
    failure_ = "Xvfb did not start: " + Slurp(output);
    server_.reset();
    return;
  }
  display_ = ":" + *number;
}

XServer::~XServer() {
  // Asked to end, Xvfb removes its socket and lock file; killed, it would leave them.
  if (server_) {
    server_->Signal(SIGTERM);
    server_->Wait(kServerStartLimit);
  }
}

std::optional<std::string> XServer::Run(const std::string& tool, const std::vector<std::string>& args) const {
  const auto program = FindProgram(tool);
  if (!program || !Running()) return std::nullopt;
  const std::filesystem::path output = scratch_.Path() / (tool + ".out");
  std::filesystem::remove(output);
  ChildProcess run(*program, args, {{"DISPLAY", display_}}, output);
  if (run.Wait(kToolLimit) != 0) return std::nullopt;
  return Slurp(output);
}

std::vector<std::string> XServer::FindWindows(const std::vector<std::string>& args) const {
  std::vector<std::string> search = {"search"};
  search.insert(search.end(), args.begin(), args.end());
  std::vector<std::string> windows;
  // xdotool exits 1 when nothing matches.
  std::istringstream lines(Run("xdotool", search).value_or(""));
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty()) windows.push_back(line);
  }
  return windows;
}

std::optional<QRect> XServer::Geometry(const std::string& window) const {
  const auto shell = Run("xdotool", {"getwindowgeometry", "--shell", window});
  if (!shell) return std::nullopt;
  std::map<std::string, int> values;
  std::istringstream lines(*shell);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = atoi(line.c_str() + equals + 1);
  }
  if (!values.count("X") || !values.count("Y") || !values.count("WIDTH") || !values.count("HEIGHT")) {
    return std::nullopt;
  }
  return QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
}

bool XServer::Click(QPoint at, int button) const {
  return Run("xdotool", {"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y()), "click",
                         std::to_string(button)})
      .has_value();
}

QImage XServer::Screen() const {
  if (!Running() || !FindProgram("xwd") || !FindProgram("xwdtopnm")) return {};
  // xwd writes X's own dump format; netpbm turns it into a PPM that Qt reads.
  const std::filesystem::path picture = scratch_.Path() / "screen.ppm";
  std::filesystem::remove(picture);
  ChildProcess dump("/bin/sh", {"-c", "xwd -root -silent | xwdtopnm -quiet > \"$0\"", picture.string()},
                    {{"DISPLAY", display_}}, scratch_.Path() / "xwd.log");
  if (dump.Wait(kToolLimit) != 0) return {};
  return QImage(QString::fromStdString(picture.string()), "PPM");
}

}  // namespace halvorn::test
