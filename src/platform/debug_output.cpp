/*
 * Keeps one process-wide sink, guarded by its mutex, that holds the output stream and the live
 * DebugCapture objects. Unless ConfigureDebugOutput ran first, the first DebugOutput or
 * DebugOutputActive call configures the sink from HALVORN_DEBUG. Each line then goes to every
 * capture and, if a stream is set, to the stream, which is flushed at once.
 */
#include "platform/debug_output.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace halvorn {
namespace {

struct Sink {
  std::mutex mutex;
  FILE* stream = nullptr;
  bool ownsStream = false;
  bool configured = false;
  std::vector<DebugCapture*> captures;
};

Sink& TheSink() {
  static Sink sink;
  return sink;
}

// Closes only a file the sink opened itself, never stderr. In "ae", the a appends and the e is
// glibc's close-on-exec flag, so child processes do not inherit the log file.
void ConfigureLocked(Sink& sink, std::string_view setting) {
  if (sink.ownsStream && sink.stream) fclose(sink.stream);
  sink.stream = nullptr;
  sink.ownsStream = false;
  sink.configured = true;
  if (setting.empty() || setting == "0") return;
  if (setting == "1") {
    sink.stream = stderr;
    return;
  }
  std::string path(setting);
  sink.stream = fopen(path.c_str(), "ae");
  sink.ownsStream = sink.stream != nullptr;
}

void ConfigureFromEnvironment(Sink& sink) {
  const char* setting = getenv("HALVORN_DEBUG");
  ConfigureLocked(sink, setting ? setting : "");
}

}  // namespace

void ConfigureDebugOutput(std::string_view setting) {
  Sink& sink = TheSink();
  std::lock_guard lock(sink.mutex);
  ConfigureLocked(sink, setting);
}

void DebugOutput(std::string_view text) {
  Sink& sink = TheSink();
  std::lock_guard lock(sink.mutex);
  if (!sink.configured) ConfigureFromEnvironment(sink);
  // Captures are called while the sink mutex is held, which is why Append takes no lock of its
  // own.
  for (DebugCapture* capture : sink.captures) capture->Append(text);
  if (sink.stream) {
    fwrite(text.data(), 1, text.size(), sink.stream);
    if (text.empty() || text.back() != '\n') fputc('\n', sink.stream);
    fflush(sink.stream);
  }
}

bool DebugOutputActive() {
  Sink& sink = TheSink();
  std::lock_guard lock(sink.mutex);
  if (!sink.configured) ConfigureFromEnvironment(sink);
  return sink.stream || !sink.captures.empty();
}

void DebugPrintf(const char* format, ...) {
  if (!DebugOutputActive()) return;  // formatting is the expensive part
  char buffer[512];
  va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  // The first pass consumes args, so the va_copy serves a second pass. A text of 512 characters or
  // more is formatted again into a string of exactly its length plus terminator, and a negative
  // length writes nothing.
  int length = vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (length >= 0 && static_cast<size_t>(length) < sizeof buffer) {
    DebugOutput(std::string_view(buffer, length));
  } else if (length >= 0) {
    std::string text(static_cast<size_t>(length) + 1, '\0');
    vsnprintf(text.data(), text.size(), format, again);
    text.resize(length);
    DebugOutput(text);
  }
  va_end(again);
}

// Each capture keeps a pointer to the sink's mutex, so its readers lock the same mutex that
// DebugOutput holds while appending.
DebugCapture::DebugCapture() : mutex_(&TheSink().mutex) {
  std::lock_guard lock(*mutex_);
  TheSink().captures.push_back(this);
}

DebugCapture::~DebugCapture() {
  std::lock_guard lock(*mutex_);
  auto& captures = TheSink().captures;
  captures.erase(std::remove(captures.begin(), captures.end(), this), captures.end());
}

void DebugCapture::Append(std::string_view text) { lines_.emplace_back(text); }

std::vector<std::string> DebugCapture::Lines() const {
  std::lock_guard lock(*mutex_);
  return lines_;
}

bool DebugCapture::Contains(std::string_view text) const {
  std::lock_guard lock(*mutex_);
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

void DebugCapture::Clear() {
  std::lock_guard lock(*mutex_);
  lines_.clear();
}

}  // namespace halvorn
