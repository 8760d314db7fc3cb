#include "audio/pulse_library.h"

#include <dlfcn.h>

#include <optional>

namespace halvorn::audio {
namespace {

std::optional<PulseLibrary> Load() {
  void* handle = dlopen(kPulseLibraryFile, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return std::nullopt;
  PulseLibrary library;
  bool complete = true;
#define HALVORN_PULSE_RESOLVE(name)                                                  \
  library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name));     \
  complete = complete && library.name != nullptr;
  HALVORN_PULSE_FUNCTIONS(HALVORN_PULSE_RESOLVE)
#undef HALVORN_PULSE_RESOLVE
  // Kept loaded for the process: its threads and its atexit work may run
  // until the end.
  if (!complete) return std::nullopt;
  return library;
}

}  // namespace

const PulseLibrary* LoadPulseLibrary() {
  static const std::optional<PulseLibrary> library = Load();
  return library ? &*library : nullptr;
}

}  // namespace halvorn::audio
