// What one stored change costs on a full keyboard profile (126 keys, four
// colour groups of 126 LEDs): loading the profile, and changing one value and
// saving it. A save merges the device document into the file and replaces
// the file atomically, flushing it to disk; in a memory folder (/dev/shm) the
// flush costs next to nothing, which tells the disk from our own work.
// HALVORN_BENCH_DIR chooses the disk folder (default: the temporary folder).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "profiles/default_documents.h"
#include "profiles/json_file.h"
#include "profiles/keyboard_profile_data.h"

namespace {

using namespace halvorn::profiles;
namespace fs = std::filesystem;

fs::path Folder(bool memory) {
  if (memory) return "/dev/shm";
  const char* folder = std::getenv("HALVORN_BENCH_DIR");
  return folder && *folder ? fs::path(folder) : fs::temp_directory_path();
}

struct FullProfile {
  explicit FullProfile(const fs::path& folder) : base(folder) {
    fs::create_directories(base);
    WriteJsonFile(base / "bench_keyboard.Json", halvorn::test::defaults::KeyboardDefaults());
    record.SetDefaultProfilePath(base / "bench_keyboard.Json");
    record.SetProfilePath(base / "bench_profile.Json");
    fs::remove(record.GetProfilePath());
    record.Load(record.GetProfilePath());
  }
  ~FullProfile() {
    fs::remove(base / "bench_keyboard.Json");
    fs::remove(record.GetProfilePath());
  }
  void ChangeOneValue() {
    LightInfoRecord light = record.GetLightInfo();
    light.light = static_cast<uint8_t>((light.light + 1) % 5);
    record.SetLightInfo(light);
  }
  fs::path base;
  CKeyboardProfiledata record;
};

void BM_LoadKeyboardProfile(benchmark::State& state) {
  FullProfile profile(Folder(false));
  for (auto _ : state) benchmark::DoNotOptimize(profile.record.Load(profile.record.GetProfilePath()));
  state.counters["file bytes"] = static_cast<double>(fs::file_size(profile.record.GetProfilePath()));
}
BENCHMARK(BM_LoadKeyboardProfile)->Unit(benchmark::kMicrosecond);

// Argument 0: on disk; 1: in memory.
void BM_ChangeOneValueAndSave(benchmark::State& state) {
  const bool memory = state.range(0) != 0;
  if (memory && !fs::is_directory(Folder(true))) return state.SkipWithError("no /dev/shm");
  FullProfile profile(Folder(memory));
  for (auto _ : state) {
    profile.ChangeOneValue();
    if (!profile.record.Save()) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_ChangeOneValueAndSave)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A save after something else rewrote the file (the profile list renaming
// the profile, say): the file is read and parsed again first. In memory.
void BM_SaveAfterTheFileChanged(benchmark::State& state) {
  if (!fs::is_directory(Folder(true))) return state.SkipWithError("no /dev/shm");
  FullProfile profile(Folder(true));
  const Json::Value file = ReadJsonFile(profile.record.GetProfilePath());
  for (auto _ : state) {
    state.PauseTiming();
    WriteJsonFile(profile.record.GetProfilePath(), file);
    state.ResumeTiming();
    profile.ChangeOneValue();
    if (!profile.record.Save()) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveAfterTheFileChanged)->Unit(benchmark::kMicrosecond);

// The styled text alone, the largest part of our own work in a save.
void BM_StyledText(benchmark::State& state) {
  FullProfile profile(Folder(false));
  const Json::Value file = ReadJsonFile(profile.record.GetProfilePath());
  for (auto _ : state) benchmark::DoNotOptimize(StyledJsonText(file));
}
BENCHMARK(BM_StyledText)->Unit(benchmark::kMicrosecond);

}  // namespace
