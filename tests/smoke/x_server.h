// An X server of the test's own (Xvfb on a free display) and the X tools
// that drive it as a person would: xdotool finds windows and moves and
// clicks the pointer, xwd reads the screen.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace halvorn::test {

class XServer {
 public:
  // Starts Xvfb with one screen of the size, 24-bit colour, no network.
  explicit XServer(QSize screen);
  // Ends the server (whatever runs on it loses its display).
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // False when the server could not start; Failure() says why.
  bool Running() const { return !display_.empty(); }
  const std::string& Failure() const { return failure_; }
  // ":N", for DISPLAY.
  const std::string& Display() const { return display_; }

  // Runs the X tool (found on PATH) against this display and returns what it
  // printed; nullopt when it is missing, failed or hung.
  std::optional<std::string> Run(const std::string& tool, const std::vector<std::string>& args) const;
  // xdotool search with the arguments: the windows found, as xdotool names them.
  std::vector<std::string> FindWindows(const std::vector<std::string>& args) const;
  // Where the window is on the screen.
  std::optional<QRect> Geometry(const std::string& window) const;
  // Moves the pointer there and clicks the button (1 left, 3 right).
  bool Click(QPoint at, int button) const;
  // The whole screen as shown now; a null image when it could not be read.
  QImage Screen() const;

 private:
  TempDir scratch_;
  std::unique_ptr<ChildProcess> server_;
  std::string display_;
  std::string failure_;
};

}  // namespace halvorn::test
