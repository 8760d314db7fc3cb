// A program killed in the middle of a profile operation leaves a list and
// profile files that still agree: the list reads whole, every profile it
// names is there, and nothing has to be made again. The list names the
// profiles; only the one profile a killed rename was writing may keep its
// old name in its file, until loading it mends that.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "profiles/default_documents.h"
#include "profiles/file_helpers.h"
#include "profiles/json_file.h"
#include "profiles/profile_list.h"
#include "support/temp_dir.h"

namespace halvorn::profiles {
namespace {

namespace fs = std::filesystem;
using test::MovedAside;
using test::Slurp;

// The operations, each known by the letter sent as one starts.
enum class Operation : char {
  kAdd = 'a',
  kCopy = 'c',
  kRename = 'n',
  kSelect = 's',
  kReset = 'r',
  kImport = 'i',
  kExport = 'e',
  kDelete = 'd',
};
constexpr std::string_view kLetters = "acnsried";

// Three that add a profile, three that delete one: the list neither grows
// nor shrinks over a round of them.
constexpr std::array kCycle = {Operation::kAdd,    Operation::kRename, Operation::kDelete, Operation::kCopy,
                               Operation::kSelect, Operation::kDelete, Operation::kReset,  Operation::kImport,
                               Operation::kExport, Operation::kDelete};
// Well inside kMaxProfiles, and above the last profile, which is not deleted.
constexpr size_t kFewestProfiles = 2;
constexpr size_t kMostProfiles = 10;
// Rename switches a profile between these two.
constexpr std::array<const char*, 2> kRenamed = {"Left", "Right"};

struct Places {
  fs::path folder;
  fs::path defaultFile;
  fs::path importFile;
  fs::path exportFile;
};

// The operation at `step` of the cycle (held to the bounds) on a profile
// picked by `random`. Its letter goes to `report`, when there is one, as it
// starts.
std::pair<Operation, ProfileResult> RunStep(ProfileListFile& list, const Places& places, size_t step,
                                            std::mt19937& random, int report) {
  const std::vector<ProfileEntry> entries = list.Entries();
  if (entries.empty()) return {Operation::kSelect, ProfileResult::kNoProfile};
  const int any = std::uniform_int_distribution<int>(0, static_cast<int>(entries.size()) - 1)(random);
  Operation operation = kCycle[step % kCycle.size()];
  const bool adds = operation == Operation::kAdd || operation == Operation::kCopy || operation == Operation::kImport;
  if (entries.size() >= kMostProfiles && adds) operation = Operation::kDelete;
  if (entries.size() <= kFewestProfiles && operation == Operation::kDelete) operation = Operation::kAdd;

  const char letter = static_cast<char>(operation);
  if (report >= 0 && write(report, &letter, 1) != 1) _exit(98);
  switch (operation) {
    case Operation::kAdd:
      return {operation, list.Add()};
    case Operation::kCopy:
      return {operation, list.Copy(step / kCycle.size() % 2 == 0 ? list.Selected() : 0)};
    case Operation::kRename: {
      // The profile that has one of the two names gets the other; the first
      // to get one is any.
      const auto named = std::find_if(entries.begin(), entries.end(), [](const ProfileEntry& entry) {
        return entry.name == kRenamed[0] || entry.name == kRenamed[1];
      });
      if (named == entries.end()) return {operation, list.Rename(any, kRenamed[0])};
      return {operation, list.Rename(static_cast<int>(named - entries.begin()),
                                     named->name == kRenamed[0] ? kRenamed[1] : kRenamed[0])};
    }
    case Operation::kSelect:
      return {operation, list.Select(any)};
    case Operation::kReset:
      return {operation, list.Reset(any)};
    case Operation::kImport:
      return {operation, list.Import(places.importFile)};
    case Operation::kExport:
      return {operation, list.Export(any, places.exportFile)};
    case Operation::kDelete:
      return {operation, list.Delete(any)};
  }
  return {operation, ProfileResult::kNoProfile};
}

// The operations from `step` on until killed. One that fails ends the
// process with 100 + 10 * (its letter's place in kLetters) + the result.
[[noreturn]] void RunUntilKilled(const Places& places, size_t step, unsigned seed, int report) {
  ProfileListFile list(places.folder, places.defaultFile);
  std::mt19937 random(seed);
  for (;; ++step) {
    const auto [operation, result] = RunStep(list, places, step, random, report);
    if (result != ProfileResult::kDone) {
      _exit(100 + 10 * static_cast<int>(kLetters.find(static_cast<char>(operation))) + static_cast<int>(result));
    }
  }
}

// Tells whole profiles: every one made here is the default profile with a
// name and an identity. A file checked before and not changed since is not
// parsed again.
class ProfileFiles {
 public:
  explicit ProfileFiles(Json::Value body) : body_(std::move(body)) {}

  // The name the file holds; a failure when it is no whole profile of
  // `identity` (of any, without one).
  std::string NameIn(const fs::path& file, const std::optional<std::string>& identity) {
    const std::string text = Slurp(file);
    auto& [checkedText, profile] = checked_[file];
    if (checkedText != text) {
      checkedText = text;
      profile = Parse(text);
    }
    if (!profile) {
      ADD_FAILURE() << file << " is not a whole profile";
      return {};
    }
    if (identity) {
      EXPECT_EQ(profile->identity, *identity) << file;
    }
    return profile->name;
  }

 private:
  std::optional<ProfileEntry> Parse(const std::string& text) const {
    JsonDocument document = ParseJsonDocument(text);
    Json::Value& value = document.value;
    if (document.status != JsonDocument::Status::kOk || !value.isObject() || !value["profilename"].isString() ||
        !value["profileUUID"].isString()) {
      return std::nullopt;
    }
    ProfileEntry profile{value["profilename"].asString(), value["profileUUID"].asString()};
    value.removeMember("profilename");
    value.removeMember("profileUUID");
    if (value != body_) return std::nullopt;
    return profile;
  }

  Json::Value body_;
  std::map<fs::path, std::pair<std::string, std::optional<ProfileEntry>>> checked_;
};

// Seen over all the rounds.
struct Leftovers {
  std::set<std::string> orphans;
  std::set<std::string> temporaryFiles;
  // Profile files found behind the list's name (a rename cut short
  // between its two writes).
  int lagging = 0;
};

// What a killed operation may leave, and nothing worse: the list as that
// operation found or wrote it, naming profiles that are there under its
// names; profile files it does not name, and hidden temporary files.
void ExpectListAndFilesAgree(const Places& places, ProfileFiles& profileFiles, Leftovers& leftovers) {
  // The program reads the list first, and leaves it as it is.
  const fs::path listFile = places.folder / kProfileListFile;
  const std::string text = Slurp(listFile);
  const ProfileListFile fresh(places.folder, places.defaultFile);
  const std::vector<ProfileEntry> read = fresh.Entries();
  const int readSelected = fresh.Selected();
  EXPECT_EQ(Slurp(listFile), text) << "the list was made again";
  EXPECT_TRUE(MovedAside(listFile).empty()) << "the list was found damaged";

  const Json::Value list = ReadJsonFile(listFile);
  ASSERT_TRUE(list.isObject()) << text;
  const Json::Value& profiles = list["profilelist"];
  ASSERT_TRUE(profiles.isArray() && !profiles.empty()) << text;
  std::vector<ProfileEntry> entries;
  std::set<std::string> identities;
  int laggingHere = 0;
  for (const Json::Value& entry : profiles) {
    ASSERT_TRUE(entry.isObject() && entry["profilename"].isString() && entry["profileUUID"].isString()) << text;
    const ProfileEntry added{entry["profilename"].asString(), entry["profileUUID"].asString()};
    SCOPED_TRACE(added.name);
    EXPECT_TRUE(identities.insert(added.identity).second) << "twice in\n" << text;
    for (const ProfileEntry& before : entries) EXPECT_FALSE(SameProfileName(before.name, added.name)) << text;
    entries.push_back(added);
    const fs::path file = places.folder / (added.identity + ".Json");
    ASSERT_TRUE(fs::is_regular_file(file)) << file << " is in the list but missing";
    // The list names the profile. The file's copy of the name is the same,
    // or, for the one profile a killed rename was writing, the name it had
    // before: loading the profile mends that.
    const std::string inFile = profileFiles.NameIn(file, added.identity);
    if (inFile != added.name) {
      EXPECT_EQ(++laggingHere, 1) << "a second file's name is behind the list's: " << inFile;
      ++leftovers.lagging;
      EXPECT_TRUE(ProfileListFile(places.folder, places.defaultFile)
                      .MendFileName(static_cast<int>(entries.size()) - 1, inFile));
      EXPECT_EQ(profileFiles.NameIn(file, added.identity), added.name) << "mended";
    }
  }
  ASSERT_TRUE(list["profileselect"].isInt()) << text;
  const int selected = list["profileselect"].asInt();
  EXPECT_GE(selected, 0);
  EXPECT_LT(selected, static_cast<int>(entries.size()));
  EXPECT_EQ(read, entries);
  EXPECT_EQ(readSelected, selected);

  for (const auto& found : fs::directory_iterator(places.folder)) {
    const std::string name = found.path().filename().string();
    if (name == kProfileListFile) continue;
    if (name.front() == '.') {
      leftovers.temporaryFiles.insert(name);  // of a write killed before its rename
    } else if (found.path().extension() == ".Json") {
      const std::string identity = found.path().stem().string();
      if (identities.count(identity) != 0) continue;
      // A profile the list does not name (yet, or any more): whole, and
      // only taking room.
      leftovers.orphans.insert(name);
      profileFiles.NameIn(found.path(), identity);
    } else {
      ADD_FAILURE() << "unexpected file " << name;
    }
  }

  if (fs::exists(places.exportFile)) {
    SCOPED_TRACE("the exported file");
    profileFiles.NameIn(places.exportFile, std::nullopt);
  }
}

TEST(ProfileListCrash, AProcessKilledDuringProfileOperationsLeavesTheListAndItsFilesAgreeing) {
  test::TempDir device;
  test::TempDir outside;
  const Places places{device.Path(), outside.Path() / "keyboard.Json", outside.Path() / "import" / "Game.Json",
                      outside.Path() / "export" / "Saved.Json"};
  ASSERT_TRUE(WriteJsonFile(places.defaultFile, test::defaults::KeyboardDefaults()));
  ProfileFiles profileFiles(ReadJsonFile(places.defaultFile));
  // The file imported again and again is one the program exported.
  fs::create_directories(places.importFile.parent_path());
  fs::create_directories(places.exportFile.parent_path());
  fs::create_directories(outside.Path() / "scratch");
  ASSERT_EQ(ProfileListFile(outside.Path() / "scratch", places.defaultFile).Export(0, places.importFile),
            ProfileResult::kDone);

  ProfileListFile list(places.folder, places.defaultFile);
  // Half way between the bounds: a killed Add is often lost while a killed
  // Delete is often done, so the list drifts down from here.
  while (list.Entries().size() < (kFewestProfiles + kMostProfiles) / 2) ASSERT_EQ(list.Add(), ProfileResult::kDone);
  std::mt19937 random(std::random_device{}());
  // A cycle run once here says how long the longest operation takes; the
  // kills are spread over that long after one starts, so that they land
  // late in each too, where the list and the files are written.
  std::chrono::steady_clock::duration longest{};
  for (size_t step = 0; step < kCycle.size(); ++step) {
    const auto begin = std::chrono::steady_clock::now();
    const auto [operation, result] = RunStep(list, places, step, random, -1);
    ASSERT_EQ(result, ProfileResult::kDone) << static_cast<char>(operation);
    longest = std::max(longest, std::chrono::steady_clock::now() - begin);
  }
  const auto killWithin = std::chrono::duration_cast<std::chrono::microseconds>(longest).count();
  Leftovers leftovers;
  ExpectListAndFilesAgree(places, profileFiles, leftovers);
  ASSERT_FALSE(HasFailure());

  // Each round starts at the next operation, so that every one is the first
  // a kill can land in.
  const size_t firstStep = random() % kCycle.size();
  std::map<char, int> killedIn;  // by the operation started last
  int operations = 0;
  for (int round = 0; round < 35; ++round) {
    SCOPED_TRACE(round);
    int started[2];
    ASSERT_EQ(pipe(started), 0);
    const unsigned seed = random();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(started[0]);
      RunUntilKilled(places, firstStep + static_cast<size_t>(round), seed, started[1]);
    }
    close(started[1]);
    // Killed at a random moment once at work, going on from what the last
    // one left.
    pollfd ready{started[0], POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 10000), 1);
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int64_t>(0, killWithin)(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status)) << "an operation failed: exit status " << WEXITSTATUS(status);
    char letters[4096];
    char last = '?';
    for (ssize_t got; (got = read(started[0], letters, sizeof letters)) > 0;) {
      operations += static_cast<int>(got);
      last = letters[got - 1];
    }
    close(started[0]);
    ++killedIn[last];

    ExpectListAndFilesAgree(places, profileFiles, leftovers);
    if (HasFailure()) break;  // the next round would start from what is wrong
  }
  std::string kills;
  for (const auto& [letter, count] : killedIn) kills += std::string(1, letter) + std::to_string(count) + " ";
  RecordProperty("longest operation (us)", static_cast<int>(killWithin));
  RecordProperty("kills by operation started last", kills);
  RecordProperty("operations started", operations);
  RecordProperty("unnamed profile files", static_cast<int>(leftovers.orphans.size()));
  RecordProperty("temporary files", static_cast<int>(leftovers.temporaryFiles.size()));
  RecordProperty("file names behind the list's", leftovers.lagging);
}

}  // namespace
}  // namespace halvorn::profiles
