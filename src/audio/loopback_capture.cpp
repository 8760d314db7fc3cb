/*
 * Records one session of the default output's monitor through the loaded client library and hands
 * packets of kCapturePacketMs each to the reports. Run takes Connect, ReadDefaultOutput and
 * OpenStream in order, then iterates the main loop until the session ends; every wait in between
 * goes through Until, which also returns on ended_. The server's callbacks run inside
 * pa_mainloop_iterate on this same thread and only set fields, collect data or end the session. A
 * session ends once, by Fail (failed, first reason kept) or by Stop (the stop event or a report
 * returning false); the destructor then closes the stream, reports Stopped if started_, and frees
 * the context and loop.
 */
#include "audio/loopback_capture.h"

#include <poll.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "audio/pulse_library.h"

namespace halvorn::audio {
namespace {

// The main loop's poll with the stop event's descriptor added, so that a
// stop wakes the session at once.
struct StopPoll {
  int stopFd = -1;
  std::vector<pollfd> fds;
};

// The main loop sees only its own descriptors: their revents are copied back and the stop
// descriptor's readiness is taken off the count. With a stream descriptor and the stop both ready,
// poll gives 2 and 1 is returned; with only the stop ready, 0 is returned as for a timeout, and
// Iterate then finds the stop set. On timeout or error ufds is left as it was.
int PollWithStop(pollfd* ufds, unsigned long nfds, int timeout, void* userdata) {
  auto& state = *static_cast<StopPoll*>(userdata);
  // Rebuilt on every poll, since the loop may pass a different set each time.
  state.fds.assign(ufds, ufds + nfds);
  state.fds.push_back({state.stopFd, POLLIN, 0});
  const int ready = poll(state.fds.data(), state.fds.size(), timeout);
  if (ready <= 0) return ready;
  std::copy_n(state.fds.begin(), nfds, ufds);
  return ready - (state.fds.back().revents != 0 ? 1 : 0);
}

class Session {
 public:
  Session(const PulseLibrary& pulse, const Event& stop, ICaptureReports& reports)
      : pulse_(pulse), stop_(stop), reports_(reports) {
    poll_.stopFd = stop.PollFd();
    loop_ = pulse_.pa_mainloop_new();
    // A loop that could not be made stays null, and Connect fails on it.
    if (loop_) pulse_.pa_mainloop_set_poll_func(loop_, PollWithStop, &poll_);
  }

  ~Session() {
    if (stream_) {
      pulse_.pa_stream_set_read_callback(stream_, nullptr, nullptr);
      pulse_.pa_stream_disconnect(stream_);
      pulse_.pa_stream_unref(stream_);
    }
    // After the stream is closed and before the context goes; also when Started itself returned
    // false, since started_ is set first.
    if (started_) reports_.Stopped();
    if (context_) {
      pulse_.pa_context_set_subscribe_callback(context_, nullptr, nullptr);
      pulse_.pa_context_disconnect(context_);
      pulse_.pa_context_unref(context_);
    }
    if (loop_) pulse_.pa_mainloop_free(loop_);
  }

  CaptureEnd Run(const std::string& server) {
    if (Connect(server) && ReadDefaultOutput() && OpenStream()) {
      while (!ended_) Iterate();
    }
    return end_;
  }

 private:
  bool Connect(const std::string& server) {
    if (!loop_) return Fail("the sound server's main loop could not be made");
    context_ = pulse_.pa_context_new(pulse_.pa_mainloop_get_api(loop_), "Halvorn");
    if (!context_) return Fail("no connection to the sound server could be made");
    // With PA_CONTEXT_NOAUTOSPAWN no server is started when none runs, so the session fails
    // instead.
    if (pulse_.pa_context_connect(context_, server.empty() ? nullptr : server.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      return ContextFailure();
    }
    // Waits until the context is ready or has failed or terminated.
    if (!Until([&] {
          return PA_CONTEXT_IS_GOOD(pulse_.pa_context_get_state(context_)) == 0 ||
                 pulse_.pa_context_get_state(context_) == PA_CONTEXT_READY;
        })) {
      return false;
    }
    if (pulse_.pa_context_get_state(context_) != PA_CONTEXT_READY) return ContextFailure();
    // Changes of the server (its default output among them) are heard from now on.
    pulse_.pa_context_set_subscribe_callback(context_, &Session::OnServerEvent, this);
    // From here on, server events make OnServerEvent read the server info again, and OnServerInfo
    // ends the session once the default output differs from sinkName_.
    return Complete(pulse_.pa_context_subscribe(context_, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr));
  }

  // The default output's name, its monitor and its format.
  bool ReadDefaultOutput() {
    if (!Complete(pulse_.pa_context_get_server_info(context_, &Session::OnServerInfo, this))) return false;
    // sinkName_ is still empty during the first info, so that one never counts as a change.
    sinkName_ = defaultSink_;
    if (sinkName_.empty()) return Fail("the sound server has no default output");
    if (!Complete(pulse_.pa_context_get_sink_info_by_name(context_, sinkName_.c_str(), &Session::OnSinkInfo, this))) {
      return false;
    }
    if (monitor_.empty()) return Fail("the default output " + sinkName_ + " has no monitor");
    return true;
  }

  bool OpenStream() {
    // The server converts the output's rate and channels into 16-bit samples; a spec the library
    // rejects, such as zero channels, fails the session.
    const pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, rate_, channels_};
    if (!pulse_.pa_sample_spec_valid(&sampleFormat)) {
      return Fail("the format of " + sinkName_ + " is not one to record");
    }
    stream_ = pulse_.pa_stream_new(context_, "Lighting", &sampleFormat, nullptr);
    if (!stream_) return ContextFailure();
    pa_buffer_attr attributes{};
    // One packet's bytes: at 48000 Hz and two channels, 10 ms is 48000 × 4 × 0.01 = 1920 bytes, so
    // maxlength is 15360.
    attributes.fragsize =
        static_cast<uint32_t>(pulse_.pa_usec_to_bytes(kCapturePacketMs * PA_USEC_PER_MSEC, &sampleFormat));
    // A few packets at most wait: what the lights show is what plays now.
    attributes.maxlength = attributes.fragsize * 8;
    // (uint32_t)-1 leaves these to the server's defaults.
    attributes.tlength = attributes.prebuf = attributes.minreq = static_cast<uint32_t>(-1);
    // Never moved to another source when the monitor goes: recording a
    // microphone instead would be wrong; the session ends and starts again.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pulse_.pa_stream_connect_record(stream_, monitor_.c_str(), &attributes, flags) < 0) return ContextFailure();
    if (!Until([&] { return pulse_.pa_stream_get_state(stream_) != PA_STREAM_CREATING; })) return false;
    if (pulse_.pa_stream_get_state(stream_) != PA_STREAM_READY) return ContextFailure();

    CaptureFormat format;
    format.channels = channels_;
    format.samplesPerSecond = rate_;
    // Two bytes per sample: stereo gives 4, and at 48000 Hz 192000 bytes per second.
    format.blockAlign = static_cast<uint16_t>(channels_ * 2);
    format.bytesPerSecond = format.blockAlign * rate_;
    // The server hands over pieces as they lie in its memory; they are put
    // together into packets of one period each.
    packet_.reserve(attributes.fragsize);
    packetBytes_ = attributes.fragsize;
    // Set before Started so that the destructor reports Stopped whatever Started returns; the read
    // callback is set only after it, so no packet comes before the start report.
    started_ = true;
    if (!reports_.Started(format, kCapturePacketMs, monitor_)) {
      Stop();
      return false;
    }
    pulse_.pa_stream_set_read_callback(stream_, &Session::OnReadable, this);
    return true;
  }

  // Iterates the loop until done() holds or the session ends; false when it ended.
  bool Until(const std::function<bool()>& done) {
    while (!ended_) {
      if (done()) return true;
      Iterate();
    }
    return false;
  }

  // Waits for an operation of the server to finish.
  bool Complete(pa_operation* operation) {
    if (!operation) return ContextFailure();
    // The operation is unreffed on every return.
    std::unique_ptr<pa_operation, decltype(pulse_.pa_operation_unref)> owned(operation, pulse_.pa_operation_unref);
    if (!Until([&] { return pulse_.pa_operation_get_state(operation) != PA_OPERATION_RUNNING; })) return false;
    // Anything but done, such as a cancelled operation, counts as a failure of the context.
    return pulse_.pa_operation_get_state(operation) == PA_OPERATION_DONE || ContextFailure();
  }

  void Iterate() {
    if (stop_.IsSet()) return Stop();
    // Blocks until the loop has something to do or the stop descriptor wakes it, which is why the
    // stop is checked both before and after.
    if (pulse_.pa_mainloop_iterate(loop_, 1, nullptr) < 0) {
      Fail("the sound server's main loop failed");
      return;
    }
    if (stop_.IsSet()) return Stop();
    if (pulse_.pa_context_get_state(context_) == PA_CONTEXT_FAILED ||
        pulse_.pa_context_get_state(context_) == PA_CONTEXT_TERMINATED) {
      ContextFailure();
    } else if (stream_ && (pulse_.pa_stream_get_state(stream_) == PA_STREAM_FAILED ||
                           pulse_.pa_stream_get_state(stream_) == PA_STREAM_TERMINATED)) {
      Fail("the recording of " + monitor_ + " ended");
    }
  }

  static void OnServerEvent(pa_context* context, pa_subscription_event_type_t type, uint32_t, void* userdata) {
    auto& session = *static_cast<Session*>(userdata);
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SERVER) return;
    if (pa_operation* operation = session.pulse_.pa_context_get_server_info(context, &Session::OnServerInfo, userdata)) {
      session.pulse_.pa_operation_unref(operation);
    } else {
      session.ContextFailure();
    }
  }

  static void OnServerInfo(pa_context*, const pa_server_info* info, void* userdata) {
    auto& session = *static_cast<Session*>(userdata);
    session.defaultSink_ = info && info->default_sink_name ? info->default_sink_name : "";
    if (!session.sinkName_.empty() && session.defaultSink_ != session.sinkName_) {
      session.Fail("the default output changed from " + session.sinkName_ + " to " + session.defaultSink_);
    }
  }

  static void OnSinkInfo(pa_context*, const pa_sink_info* info, int, void* userdata) {
    if (!info) return;  // the end of the list
    auto& session = *static_cast<Session*>(userdata);
    session.monitor_ = info->monitor_source_name ? info->monitor_source_name : "";
    session.rate_ = info->sample_spec.rate;
    session.channels_ = info->sample_spec.channels;
  }

  static void OnReadable(pa_stream* stream, size_t, void* userdata) {
    auto& session = *static_cast<Session*>(userdata);
    while (!session.ended_ && session.pulse_.pa_stream_readable_size(stream) > 0) {
      const void* data = nullptr;
      size_t size = 0;
      if (session.pulse_.pa_stream_peek(stream, &data, &size) < 0) {
        session.ContextFailure();
        return;
      }
      // Nothing to read yet: nothing is dropped.
      if (size == 0) return;
      // A hole (no data for these bytes) is dropped, not read.
      if (data) session.Collect({static_cast<const uint8_t*>(data), size});
      session.pulse_.pa_stream_drop(stream);
    }
  }

  // Adds bytes to the packet being put together, reporting each one that is full.
  void Collect(std::span<const uint8_t> bytes) {
    while (!bytes.empty() && !ended_) {
      // Fills the current packet up to packetBytes_: with 1920 bytes to a packet, 1500 held and a
      // piece of 1000, 420 complete the packet and 580 start the next.
      const size_t taken = std::min(bytes.size(), packetBytes_ - packet_.size());
      packet_.insert(packet_.end(), bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(taken));
      bytes = bytes.subspan(taken);
      if (packet_.size() == packetBytes_) {
        // A report that returns false ends the session as stopped, and the rest of the piece is
        // not collected.
        if (!reports_.Packet(packet_)) Stop();
        packet_.clear();
      }
    }
  }

  // Ends the session as failed (the first reason stays); false, for the
  // steps that fail with it.
  bool Fail(std::string reason) {
    // An end already set, by Fail or by Stop, is kept.
    if (!ended_) end_ = {true, std::move(reason)};
    ended_ = true;
    return false;
  }
  bool ContextFailure() {
    // Without a context there is no error number, so PA_ERR_INTERNAL is used.
    const int error = context_ ? pulse_.pa_context_errno(context_) : PA_ERR_INTERNAL;
    return Fail(std::string("the sound server: ") + pulse_.pa_strerror(error));
  }
  void Stop() {
    // A stop after a failure leaves it failed; CaptureEnd{} means not failed, with no reason.
    if (!ended_) end_ = {};
    ended_ = true;
  }

  const PulseLibrary& pulse_;
  const Event& stop_;
  ICaptureReports& reports_;
  StopPoll poll_;
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  std::string defaultSink_;
  std::string sinkName_;
  std::string monitor_;
  std::vector<uint8_t> packet_;
  size_t packetBytes_ = 0;
  uint32_t rate_ = 0;
  uint8_t channels_ = 0;
  bool started_ = false;
  bool ended_ = false;
  CaptureEnd end_;
};

}  // namespace

CaptureEnd RunLoopbackCapture(const std::string& server, const Event& stop, ICaptureReports& reports) {
  const PulseLibrary* pulse = LoadPulseLibrary();
  // A missing library ends the session as failed, so the controller retries it as it does other
  // failures.
  if (!pulse) return {true, std::string("the sound server's client library (") + kPulseLibraryFile + ") is not installed"};
  // The session is destroyed before this returns, so Stopped is reported before the caller sees
  // the end.
  Session session(*pulse, stop, reports);
  return session.Run(server);
}

}  // namespace halvorn::audio
