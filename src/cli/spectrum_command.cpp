/*
 * Prints spectra either of a file of raw samples, one line per packet, or of live capture. In live
 * capture the audio recorder sends spectra as copy-data messages to a window on the main queue,
 * and a one-second timer prints the loudest of each second. Under --json both print the same
 * object per packet.
 */
#include "cli/spectrum_command.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "audio/audio_recorder.h"
#include "cli/json_output.h"
#include "cli/setting_text.h"

namespace halvorn::cli {
namespace {

using audio::kSpectrumPoints;
using audio::Spectrum;

constexpr std::string_view kFileOption = "--file";
constexpr std::string_view kSecondsOption = "--seconds";
constexpr unsigned kMaxSeconds = 24 * 60 * 60;
constexpr uint32_t kSecondMs = 1000;
constexpr uint32_t kStartWaitMs = 10000;

struct Peak {
  size_t bin = 0;
  uint32_t level = 0;
};

Peak PeakOf(const Spectrum& spectrum) {
  // max_element returns the first of equal maxima, so an all-zero spectrum peaks at bin 0 with
  // level 0.
  const auto loudest = std::max_element(spectrum.begin(), spectrum.end());
  return {static_cast<size_t>(loudest - spectrum.begin()), *loudest};
}

// A packet's spectrum as --json prints it, in both modes.
void PrintPacketJson(uint64_t packet, const Spectrum& spectrum, std::ostream& out) {
  const Peak peak = PeakOf(spectrum);
  Json::Value object(Json::objectValue);
  object["packet"] = Json::UInt64(packet);
  object["peak_bin"] = Json::UInt64(peak.bin);
  object["peak_level"] = peak.level;
  Json::Value& bins = object["bins"] = Json::Value(Json::arrayValue);
  for (uint32_t value : spectrum) bins.append(value);
  PrintJson(object, out);
}

// Each packet of 1024 values (the last one completed with zeros) on a line
// of its own: its 500 bins.
int RunOnFile(const Invocation& invocation, const std::string& path, std::ostream& out, std::ostream& err) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    err << invocation.Label() << "cannot read " << path << "\n";
    return 1;
  }
  std::array<uint8_t, kSpectrumPoints * 2> bytes;
  std::array<int16_t, kSpectrumPoints> samples;
  Spectrum spectrum;
  for (uint64_t packet = 0;; ++packet) {
    file.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    const auto got = static_cast<size_t>(file.gcount());
    // An empty read ends the loop, so an empty file prints nothing and a file that is an exact
    // multiple of the packet size gets no extra zero line.
    if (got == 0) break;
    const size_t count = audio::SamplesOfPacket(std::span(bytes.data(), got), samples);
    audio::ComputeSpectrum(std::span<const int16_t>(samples.data(), count), spectrum);
    if (invocation.json) {
      PrintPacketJson(packet, spectrum, out);
    } else {
      for (size_t bin = 0; bin < spectrum.size(); ++bin) out << (bin ? " " : "") << spectrum[bin];
      out << "\n";
    }
    // A short read means the end of the file: its partial packet has just been printed.
    if (got < bytes.size()) break;
  }
  // Reaching the end sets eof and fail but not bad, so only a real read error gives status 1 here.
  if (file.bad()) {
    err << invocation.Label() << "reading " << path << " failed\n";
    return 1;
  }
  return out ? 0 : 1;
}

// The live capture: once a second, the loudest packet of that second.
class LiveSpectrum {
 public:
  LiveSpectrum(const Invocation& invocation, std::optional<unsigned> seconds, std::ostream& out)
      : invocation_(invocation), seconds_(seconds), out_(out) {
    // The window forwards each message to OnMessage; Run points the recorder at this window, so
    // its spectra arrive there.
    window_ = queue_.CreateWindow(
        [this](MessageId message, WParam wParam, LParam lParam) { return OnMessage(message, wParam, lParam); });
  }
  ~LiveSpectrum() { queue_.DestroyWindow(window_); }

  int Run(std::ostream& err) {
    // A command may wait for a slow server: only the answer matters.
    audio::CAudioRecorImpl recorder(queue_, audio::CaptureOptions{.startWaitMs = kStartWaitMs});
    const auto control = [&](audio::CaptureOperation operation, uintptr_t value) {
      recorder.Control(audio::kCaptureControlKey, static_cast<int>(operation), value);
    };
    control(audio::CaptureOperation::kSetTarget, window_);
    control(audio::CaptureOperation::kStartCapture, 0);
    if (!recorder.CaptureRunning()) {
      control(audio::CaptureOperation::kStopCapture, 0);
      const std::string reason = recorder.CaptureFailure();
      err << invocation_.Label() << "nothing to listen to: " << (reason.empty() ? "no sound server answered" : reason)
          << "\n";
      return 1;
    }
    // Timer id 1 is the one OnMessage reports on; queue_.Run blocks until OnMessage quits the
    // queue, which without --seconds never happens.
    queue_.SetTimer(window_, 1, kSecondMs);
    queue_.Run();
    control(audio::CaptureOperation::kStopCapture, 0);
    return out_ ? 0 : 1;
  }

 private:
  LParam OnMessage(MessageId message, WParam wParam, LParam lParam) {
    if (message == kWmCopyData) {
      const auto& copy = *reinterpret_cast<const CopyData*>(lParam);
      // A message of another kind, or a payload that is not exactly one Spectrum in size, is
      // ignored before any bytes are copied.
      if (copy.tag != static_cast<uintptr_t>(audio::CaptureCopyKind::kSpectrum) ||
          copy.payload.size() != sizeof(Spectrum)) {
        return 0;
      }
      Spectrum spectrum;
      std::memcpy(spectrum.data(), copy.payload.data(), sizeof spectrum);
      // Only a strictly louder peak replaces the kept one, so a tie keeps the earlier packet.
      if (!loudest_ || PeakOf(spectrum).level > PeakOf(*loudest_).level) {
        loudest_ = spectrum;
        // packets_ counts every spectrum received, so the number printed is the packet's position
        // in the whole capture, not within its second.
        loudestPacket_ = packets_;
      }
      ++packets_;
    } else if (message == kWmTimer && wParam == 1) {
      Report();
      // second_ counts reports: with --seconds 3 the third report quits the queue, so three lines
      // are printed.
      if (seconds_ && ++second_ >= *seconds_) queue_.Quit(0);
    }
    return 0;
  }

  void Report() {
    // A second with no spectrum reports an all-zero one under the previous loudest packet's
    // number, 0 at first.
    const Spectrum spectrum = loudest_.value_or(Spectrum{});
    if (invocation_.json) {
      PrintPacketJson(loudestPacket_, spectrum, out_);
    } else {
      const Peak peak = PeakOf(spectrum);
      out_ << "packet " << loudestPacket_ << ": bin " << peak.bin << ", level " << peak.level << "\n";
    }
    // Flushed so each line appears as soon as its second ends, even when out goes to a pipe.
    out_.flush();
    loudest_.reset();
  }

  const Invocation& invocation_;
  const std::optional<unsigned> seconds_;
  std::ostream& out_;
  MessageQueue& queue_ = MessageQueue::Main();
  WindowHandle window_ = 0;
  std::optional<Spectrum> loudest_;
  uint64_t loudestPacket_ = 0;
  uint64_t packets_ = 0;
  unsigned second_ = 0;
};

}  // namespace

int RunSpectrum(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  const std::optional<std::string_view> file = OwnOptionValue(invocation, kFileOption);
  std::optional<unsigned> seconds;
  if (const std::optional<std::string_view> text = OwnOptionValue(invocation, kSecondsOption)) {
    seconds = ParseDecimal(*text, kMaxSeconds);
    // ParseDecimal accepts 0, so it is refused here; text that is not a number, a value past
    // kMaxSeconds and 0 all give status 2.
    if (!seconds || *seconds == 0) {
      err << invocation.Label() << "N must be a number of seconds from 1 to " << kMaxSeconds << "\n";
      return 2;
    }
  }
  if (file && seconds) {
    err << invocation.Label() << "--seconds is for the live capture, not with --file\n";
    return 2;
  }
  if (file) return RunOnFile(invocation, std::string(*file), out, err);
  return LiveSpectrum(invocation, seconds, out).Run(err);
}

}  // namespace halvorn::cli
