/*
 * Tests the stored-file helpers. WriteFileAtomically must replace a file whole, keep its
 * permission bits and leave no temporary or damaged entry when it fails. ReadFileLimited must tell
 * a read, too-large, missing or unreadable file apart. MoveAside must rename a broken file to a
 * new name each time. Slurp and Entries read files back and count folder entries for these checks.
 */
#include "platform/stored_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/debug_output.h"
#include "support/temp_dir.h"

namespace halvorn {
namespace {

// Binary mode and reading the whole buffer keep embedded NUL bytes, so the eight-byte contents
// below compare exactly.
std::string Slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t Entries(const std::filesystem::path& folder) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

TEST(StoredFile, WritesWholeKeepsTheModeAndLeavesNothingBehindOnFailure) {
  test::TempDir dir;
  const auto file = dir.Path() / "main.ini";
  ASSERT_TRUE(WriteFileAtomically(file, "first"));
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  // The file is narrowed to 0600 before the rewrite, so the later check proves the replacement
  // copies the old mode instead of using the 0644 a new file gets.
  chmod(file.c_str(), 0600);
  // The explicit length 8 keeps the NUL inside the string, which checks that the write is not cut
  // off at the first NUL.
  ASSERT_TRUE(WriteFileAtomically(file, std::string("second\0x", 8)));
  EXPECT_EQ(Slurp(file), std::string("second\0x", 8));
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(Entries(dir.Path()), 1u);  // no temporary file left

  // The target is a folder: the rename fails, the folder and its file stay.
  std::filesystem::create_directory(dir.Path() / "taken");
  std::ofstream(dir.Path() / "taken" / "inside") << "kept";
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(dir.Path() / "taken", "x", &error));
  EXPECT_NE(error.find("taken"), std::string::npos);
  EXPECT_EQ(Slurp(dir.Path() / "taken" / "inside"), "kept");
  // The two entries are main.ini and the "taken" folder, so the failed write left no temporary
  // file.
  EXPECT_EQ(Entries(dir.Path()), 2u);
  // A folder that does not exist.
  EXPECT_FALSE(WriteFileAtomically(dir.Path() / "missing" / "f", "x", &error));
}

TEST(StoredFile, ReadsWithinTheLimitAndTellsMissingFromDamaged) {
  test::TempDir dir;
  std::ofstream(dir.Path() / "small") << "12345";
  std::filesystem::create_directory(dir.Path() / "folder");
  using S = FileContents::Status;
  struct Case {
    const char* name;
    uintmax_t limit;
    S status;
  };
  // A limit equal to the five-byte size reads, and 4 gives kTooLarge. A folder is unreadable,
  // while a path under a regular file ("small/below") counts as missing.
  for (const Case& c : {Case{"small", 5, S::kRead}, Case{"small", 4, S::kTooLarge}, Case{"absent", 5, S::kMissing},
                        Case{"folder", 5, S::kUnreadable}, Case{"small/below", 5, S::kMissing}}) {
    const FileContents contents = ReadFileLimited(dir.Path() / c.name, c.limit);
    EXPECT_EQ(contents.status, c.status) << c.name << " " << c.limit;
    // The bytes are empty for every status except kRead.
    EXPECT_EQ(contents.bytes, c.status == S::kRead ? "12345" : "") << c.name;
  }
}

TEST(StoredFile, MoveAsideNeverReplacesAnything) {
  test::TempDir dir;
  const auto file = dir.Path() / "Language.config";
  DebugCapture capture;
  std::vector<std::filesystem::path> moved;
  for (int i = 0; i < 3; ++i) {
    std::ofstream(file) << "broken " << i;
    const auto aside = MoveAside(file);
    ASSERT_TRUE(aside);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(aside->parent_path(), dir.Path());
    // rfind from position 0 is a prefix test, so the new name must start with the old name plus
    // ".bad-".
    EXPECT_EQ(aside->filename().string().rfind("Language.config.bad-", 0), 0u) << *aside;
    moved.push_back(*aside);
  }
  // Three within the same millisecond or not: three different files, each with its own text.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Slurp(moved[i]), "broken " + std::to_string(i));
  EXPECT_TRUE(capture.Contains("moved aside"));
  // Moving an absent file yields an empty result.
  EXPECT_FALSE(MoveAside(dir.Path() / "absent"));
}

}  // namespace
}  // namespace halvorn
