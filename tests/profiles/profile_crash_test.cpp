// A profile being saved when the program dies is found whole afterwards.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "profiles/default_documents.h"
#include "profiles/file_helpers.h"
#include "profiles/json_file.h"
#include "profiles/keyboard_profile_data.h"
#include "support/temp_dir.h"

namespace halvorn::profiles {
namespace {

using test::Slurp;

// Changes only the brightness in the current device document, then writes the whole profile.
// Brightness 1 and 2 give the two file contents compared against.
bool SaveBrightness(CKeyboardProfiledata& record, uint8_t brightness) {
  LightInfoRecord light = record.GetLightInfo();
  light.light = brightness;
  record.SetLightInfo(light);
  return record.Save();
}

TEST(ProfileCrash, AProcessKilledWhileSavingLeavesTheOldOrTheNewFile) {
  test::TempDir dir;
  ASSERT_TRUE(WriteJsonFile(dir.Path() / "keyboard.Json", test::defaults::KeyboardDefaults()));
  CKeyboardProfiledata record;
  record.SetDefaultProfilePath(dir.Path() / "keyboard.Json");
  record.SetProfilePath(dir.Path() / "full.Json");
  // The profile file does not exist yet, so Load creates full.Json from the default file.
  record.Load(record.GetProfilePath());
  ASSERT_TRUE(SaveBrightness(record, 1));
  const std::string first = Slurp(record.GetProfilePath());
  ASSERT_TRUE(SaveBrightness(record, 2));
  const std::string second = Slurp(record.GetProfilePath());
  ASSERT_NE(first, second);

  std::mt19937 random(std::random_device{}());
  std::set<std::string> seen;
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    int saved[2];
    // The child reports each finished save through this pipe, so the kill never lands before the
    // first one.
    ASSERT_EQ(pipe(saved), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Saves the two versions in turn, telling the parent after each.
      close(saved[0]);
      // Alternates brightness 1 and 2 without end. _exit leaves at once, without running the test
      // framework's exit handling in the forked copy.
      for (uint8_t n = 0;; ++n) {
        if (!SaveBrightness(record, 1 + n % 2)) _exit(1);
        if (write(saved[1], "s", 1) != 1) _exit(1);
      }
    }
    close(saved[1]);
    // Kill it at a random moment after its first save.
    pollfd ready{saved[0], POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 10000), 1);
    // A random wait of up to 20 ms spreads the kills over different points of a save.
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<>(0, 20000)(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(saved[0]);
    EXPECT_TRUE(WIFSIGNALED(status));

    const std::string text = Slurp(record.GetProfilePath());
    // The file must equal one whole save, never a mix or a truncated one.
    EXPECT_TRUE(text == first || text == second);
    EXPECT_TRUE(ReadJsonFile(record.GetProfilePath()).isObject());
    seen.insert(text);
  }
  // Leftover temporary files of killed saves are not profiles: they never
  // end in ".Json".
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    const std::string name = entry.path().filename().string();
    if (name != "full.Json" && name != "keyboard.Json") {
      EXPECT_EQ(name.rfind(".full.Json.", 0), 0u) << name;
    }
  }
  // Records how many of the two contents were seen, which shows whether the kills hit both
  // versions; it is not asserted.
  RecordProperty("distinct contents seen", static_cast<int>(seen.size()));
}

}  // namespace
}  // namespace halvorn::profiles
