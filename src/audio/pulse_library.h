// The sound server's client library, loaded when capture first starts
// rather than with the program: it brings a dozen libraries of its own
// (audio file codecs among them), which would cost every start-up a few
// milliseconds and a megabyte. Without it, capture reports that it is
// missing.
#pragma once

#include <pulse/pulseaudio.h>

namespace halvorn::audio {

// The client functions capture calls, as a table.
#define HALVORN_PULSE_FUNCTIONS(X)                                                                              \
  X(pa_mainloop_new) X(pa_mainloop_free) X(pa_mainloop_get_api) X(pa_mainloop_iterate)                           \
  X(pa_mainloop_set_poll_func) X(pa_context_new) X(pa_context_connect) X(pa_context_disconnect)                 \
  X(pa_context_unref) X(pa_context_get_state) X(pa_context_errno) X(pa_context_set_subscribe_callback)          \
  X(pa_context_subscribe) X(pa_context_get_server_info) X(pa_context_get_sink_info_by_name)                     \
  X(pa_operation_get_state) X(pa_operation_unref) X(pa_stream_new) X(pa_stream_connect_record)                  \
  X(pa_stream_disconnect) X(pa_stream_unref) X(pa_stream_get_state) X(pa_stream_set_read_callback)              \
  X(pa_stream_readable_size) X(pa_stream_peek) X(pa_stream_drop) X(pa_sample_spec_valid) X(pa_usec_to_bytes)    \
  X(pa_strerror)

struct PulseLibrary {
#define HALVORN_PULSE_POINTER(name) decltype(&::name) name = nullptr;
  HALVORN_PULSE_FUNCTIONS(HALVORN_PULSE_POINTER)
#undef HALVORN_PULSE_POINTER
};

// The library's file name, as its package installs it.
inline constexpr const char* kPulseLibraryFile = "libpulse.so.0";

// Any thread; loaded once for the process. Null when the library, or one
// of its functions, is missing.
const PulseLibrary* LoadPulseLibrary();

}  // namespace halvorn::audio
