/*
 * Checks the file-dialog helpers: splitting a filter string into patterns, adding a default
 * extension to a chosen path, and ShowFileDialog taking its answers from a ScriptedFileDialogs
 * object, which hands out queued answers one per call and records every request while it exists.
 */
#include "ui/file_dialog.h"

#include <gtest/gtest.h>

#include "support/scripted_file_dialog.h"

namespace dui {
namespace {

TEST(FileDialog, PatternsAndDefaultExtension) {
  // A trailing separator leaves no empty pattern, and blanks around each pattern are trimmed; a
  // string of separators alone gives no patterns.
  EXPECT_EQ(SplitFilePatterns("*.json;"), std::vector<std::string>{"*.json"});
  EXPECT_EQ(SplitFilePatterns(" *.shoot ; *.txt"), (std::vector<std::string>{"*.shoot", "*.txt"}));
  EXPECT_TRUE(SplitFilePatterns(";;").empty());

  struct Case {
    const char* file;
    const char* extension;
    const char* expected;
  };
  // The extension is added only to a name that has none; a leading "*." is stripped, while "*.*",
  // an empty extension or an empty name leave the name unchanged.
  for (const Case& c : {Case{"/tmp/p", "json", "/tmp/p.json"}, Case{"/tmp/p", "*.mac", "/tmp/p.mac"},
                        Case{"/tmp/p.json", "mac", "/tmp/p.json"}, Case{"/tmp/p", "*.*", "/tmp/p"},
                        Case{"/tmp/p", "", "/tmp/p"}, Case{"", "json", ""}}) {
    EXPECT_EQ(WithDefaultExtension(c.file, c.extension), c.expected) << c.file << " + " << c.extension;
  }
}

TEST(FileDialog, ScriptedAnswersInOrderAndCancelWithoutOne) {
  const FileDialogRequest save{.mode = FileDialogMode::kSave, .filterName = "Profile Files(*.json)",
                               .patterns = {"*.json"}, .defaultExtension = "json"};
  // Without anybody to ask, every dialog is cancelled.
  EXPECT_FALSE(ShowFileDialog(save));
  {
    halvorn::test::ScriptedFileDialogs dialogs;
    dialogs.Answer("/home/u/mine");
    dialogs.Answer(std::nullopt);
    dialogs.Answer("");
    EXPECT_EQ(ShowFileDialog(save), std::filesystem::path("/home/u/mine.json"));
    EXPECT_FALSE(ShowFileDialog(save));  // cancelled
    EXPECT_FALSE(ShowFileDialog(save));  // an empty name is no choice
    EXPECT_FALSE(ShowFileDialog(save));  // no answer left
    // Every call is recorded, including the one after the answers ran out, so three answers give
    // four requests.
    ASSERT_EQ(dialogs.Requests().size(), 4u);
    EXPECT_EQ(dialogs.Requests()[0].filterName, "Profile Files(*.json)");
  }
  EXPECT_EQ(GetFileDialogBackend(), nullptr);
}

}  // namespace
}  // namespace dui
