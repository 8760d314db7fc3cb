// Start-up of halvorn beside a minimal Qt program that opens one 800 x 572
// window, empty and with a few lines of text: the time from starting the
// process to its first painted frame (each prints "painted" then) and the
// process's peak memory, as medians of several runs, all under the
// offscreen platform. The window with text shows what showing any text
// costs a Qt program (the system's font list, a face or two), which the
// empty window never pays.
//
//   bench_startup_compare [runs]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Sample {
  double msToPaint = 0;
  long peakKib = 0;
};

// Runs the program until it exits; nullopt-like (msToPaint < 0) when it never painted.
Sample RunOnce(const char* program, std::vector<std::string> args) {
  int out[2];
  if (pipe(out) != 0) std::exit(1);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv = {const_cast<char*>(program)};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(program, argv.data());
    _exit(127);
  }
  close(out[1]);
  Sample sample{-1, 0};
  std::string seen;
  char buffer[256];
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) {
    seen.append(buffer, static_cast<size_t>(got));
    if (sample.msToPaint < 0 && seen.find("painted") != std::string::npos) {
      sample.msToPaint =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
  }
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  sample.peakKib = usage.ru_maxrss;
  return sample;
}

template <typename T>
T Median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("HALVORN_REPORT_FIRST_PAINT", "1", 1);
  struct Program {
    const char* name;
    const char* path;
    std::vector<std::string> args;
    std::vector<double> ms;
    std::vector<long> kib;
  };
  Program programs[] = {{"minimal Qt window", MINIMAL_WINDOW_PATH, {}, {}, {}},
                        {"  with text", MINIMAL_WINDOW_PATH, {"--text"}, {}, {}},
                        {"halvorn", HALVORN_PATH, {}, {}, {}}};
  // Alternating, so that a busy moment of the machine hits both alike.
  for (int run = 0; run < runs; ++run) {
    for (Program& program : programs) {
      const Sample sample = RunOnce(program.path, program.args);
      if (sample.msToPaint < 0) {
        std::fprintf(stderr, "%s did not report a painted frame\n", program.name);
        return 1;
      }
      program.ms.push_back(sample.msToPaint);
      program.kib.push_back(sample.peakKib);
    }
  }
  for (const Program& program : programs) {
    std::printf("%-18s first frame %7.1f ms   peak memory %7ld KiB   (median of %d)\n", program.name,
                Median(program.ms), Median(program.kib), runs);
  }
  const Program& halvorn = programs[2];
  for (const Program* yardstick : {&programs[0], &programs[1]}) {
    std::printf("ratio halvorn / %s: time %.2f, memory %.2f\n",
                yardstick == &programs[0] ? "empty window" : "window with text",
                Median(halvorn.ms) / Median(yardstick->ms),
                static_cast<double>(Median(halvorn.kib)) / static_cast<double>(Median(yardstick->kib)));
  }
  return 0;
}
