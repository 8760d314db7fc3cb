// The process-wide debugger output sink.
//
// HALVORN_DEBUG=1 sends every line to stderr, HALVORN_DEBUG=/some/path appends
// it to that file; unset, lines go nowhere. Tests capture the lines instead.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

// Writes one debug line. A trailing "\n" in the text is kept as written;
// the stream gets a line feed after texts that do not end with one.
void DebugOutput(std::string_view text);

// Whether a line written now would go anywhere (a stream or a capture).
bool DebugOutputActive();

// printf-style convenience; formats nothing while no line would go anywhere.
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Points the sink at stderr ("1") or at a file (a path); an empty setting
// turns it off. Called once at start-up with the environment's value.
void ConfigureDebugOutput(std::string_view setting);

// Collects every line written while it lives (in addition to the configured
// stream), for tests. Captures nest: each sees the lines of its lifetime.
class DebugCapture {
 public:
  DebugCapture();
  ~DebugCapture();
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  std::vector<std::string> Lines() const;
  bool Contains(std::string_view text) const;  // some line contains text
  void Clear();

 private:
  friend void DebugOutput(std::string_view text);
  void Append(std::string_view text);
  mutable std::mutex* mutex_;
  std::vector<std::string> lines_;
};

}  // namespace halvorn
