/*
 * Tests the INI helpers on text and on files. Section and key names match without regard to case.
 * An update rewrites only the matched line, or adds a line at the end of the section or of the
 * file, and it keeps the line endings and a leading byte order mark. A write refuses any name or
 * value that would not read back unchanged and leaves the file as it was. Unparseable or oversized
 * files are moved aside and writing starts from empty text, and the skin choice stores its two
 * keys as one change.
 */
#include "profiles/ini_file.h"

#include <gtest/gtest.h>

#include "profiles/file_helpers.h"
#include "profiles/skin_settings.h"
#include "support/temp_dir.h"

namespace halvorn::profiles {
namespace {

// This shared input has a comment before any section, blank lines, a key with blanks around its
// name and value, and a later section holding a key of the same name in other case, so each update
// must hit only the intended line.
constexpr const char* kSettings =
    "; written by hand\n"
    "[Window]\n"
    "Left=10\n"
    "\n"
    "[skinimage]\n"
    "# chosen by the user\n"
    "  flags = 0 \n"
    "Other=keep\n"
    "\n"
    "[Tail]\n"
    "FLAGS=9\n";

TEST(IniFile, UpdatesKeepEveryOtherLineAndIgnoreCase) {
  test::TempDir dir;
  const auto file = dir.Path() / "main.ini";
  test::Spit(file, kSettings);
  // The stored line is "  flags = 0 " under "[skinimage]". The match ignores case and the
  // surrounding blanks, and the line is rewritten as "flags=1": the stored spelling of the key
  // stays but its spacing goes.
  ASSERT_TRUE(WriteIniString(file, "SKINIMAGE", "FLAGS", "1"));
  // A key absent from an existing section goes after that section's last key line, ahead of the
  // blank line that separates it from [Tail].
  ASSERT_TRUE(WriteIniString(file, "SkinImage", "IMAGE", "my pictures/sea.png"));
  // An unknown section is appended at the end of the file, header first, then its key.
  ASSERT_TRUE(WriteIniString(file, "New", "k", "v"));
  EXPECT_EQ(test::Slurp(file),
            "; written by hand\n"
            "[Window]\n"
            "Left=10\n"
            "\n"
            "[skinimage]\n"
            "# chosen by the user\n"
            "flags=1\n"
            "Other=keep\n"
            "IMAGE=my pictures/sea.png\n"
            "\n"
            "[Tail]\n"
            "FLAGS=9\n"
            "[New]\n"
            "k=v\n");
  EXPECT_EQ(ReadIniString(file, "skinIMAGE", "Flags"), "1");
  EXPECT_EQ(ReadIniString(file, "tail", "flags"), "9");
  EXPECT_EQ(ReadIniString(file, "SKINIMAGE", "image"), "my pictures/sea.png");
  // Window has no FLAGS key, and the lookup does not fall through to a FLAGS key in a later
  // section.
  EXPECT_FALSE(ReadIniString(file, "Window", "FLAGS"));
  EXPECT_FALSE(ReadIniString(file, "Absent", "Left"));
  // A missing file reads as no value rather than as an error.
  EXPECT_FALSE(ReadIniString(dir.Path() / "absent.ini", "Window", "Left"));
}

TEST(IniFile, ReadsTheFirstMatchAndLeavesCommentsAlone) {
  const std::string text =
      "Top=before any section\n"
      "[A]\n"
      ";Key=commented out\n"
      "[not a section\n"
      "Key = first ; not a comment\n"
      "key=second\n"
      "[a]\n"
      "Only=in the second [a]\n";
  // The blanks around '=' are trimmed and a ';' after the value belongs to the value. "[not a
  // section" lacks its closing bracket, so it does not end section A, and the first matching key
  // wins over "key=second".
  EXPECT_EQ(FindIniValue(text, "a", "KEY"), "first ; not a comment");
  // Only the first section named A (case ignored) is searched, so the key in the second [a] is
  // never seen.
  EXPECT_FALSE(FindIniValue(text, "A", "Only"));
  // Top sits before any header and so belongs to no section.
  EXPECT_FALSE(FindIniValue(text, "A", "Top"));
  // A line starting with ';' is a comment, so it never matches as a key, even when its own text is
  // asked for.
  EXPECT_FALSE(FindIniValue(text, "A", ";Key"));
  // The update goes where the read looks.
  const std::optional<std::string> updated = UpdateIniText(text, "A", {{"Only", "now in the first"}});
  ASSERT_TRUE(updated);
  EXPECT_EQ(FindIniValue(*updated, "A", "Only"), "now in the first");
  // The new key is placed after the last key line of the first A section, directly before the
  // second header, which is why the read above finds it.
  EXPECT_NE(updated->find("key=second\nOnly=now in the first\n[a]\n"), std::string::npos) << *updated;
}

TEST(IniFile, LineEndingsAreKeptAndUsedForNewLines) {
  // The lowercase "s" still matches [S] and A is updated in place. The added B line reuses the
  // file's CRLF ending and goes before the blank line that ends the section.
  EXPECT_EQ(UpdateIniText("[S]\r\nA=1\r\n\r\n[T]\r\n", "s", {{"B", "2"}, {"a", "3"}}),
            "[S]\r\nA=3\r\nB=2\r\n\r\n[T]\r\n");
  // A last line without a line ending gets one before anything follows it.
  EXPECT_EQ(UpdateIniText("[S]\nA=1", "S", {{"B", "2"}}), "[S]\nA=1\nB=2\n");
  // The unterminated last line gets a line feed first, then the new section header and its key
  // follow.
  EXPECT_EQ(UpdateIniText("[S]\nA=1", "T", {{"B", "2"}}), "[S]\nA=1\n[T]\nB=2\n");
  // Empty text with an empty value still yields a header and a "B=" line.
  EXPECT_EQ(UpdateIniText("", "S", {{"B", ""}}), "[S]\nB=\n");
  // A byte order mark stays in front and does not hide the first section.
  EXPECT_EQ(UpdateIniText("\xEF\xBB\xBF[S]\nA=1\n", "S", {{"A", "2"}}), "\xEF\xBB\xBF[S]\nA=2\n");
  // Reading skips the mark too, so the first line is still seen as the [S] header.
  EXPECT_EQ(FindIniValue("\xEF\xBB\xBF[S]\nA=1\n", "S", "A"), "1");
}

TEST(IniFile, RefusesNamesAndValuesThatWouldNotReadBack) {
  test::TempDir dir;
  const auto file = dir.Path() / "main.ini";
  test::Spit(file, kSettings);
  struct Case {
    std::string_view section, key, value;
  };
  // The values hold a line feed, a carriage return or a NUL. The keys are empty, contain '=', or
  // start with ';', '#', '[' or a blank. The sections contain ']' or a line break, or are empty.
  const Case cases[] = {
      {"S", "K", "two\nlines"}, {"S", "K", "cr\r"},        {"S", "K", std::string_view("nul\0", 4)},
      {"S", "K=V", "x"},        {"S", "", "x"},            {"S", ";K", "x"},
      {"S", "#K", "x"},         {"S", "[K]", "x"},         {"S", " K", "x"},
      {"S]", "K", "x"},         {"", "K", "x"},            {"S\n[T", "K", "x"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(WriteIniString(file, c.section, c.key, c.value)) << c.section << "/" << c.key << "/" << c.value;
  }
  // A refusal happens before the file is touched: its text is unchanged and nothing was moved
  // aside.
  EXPECT_EQ(test::Slurp(file), kSettings);
  EXPECT_TRUE(test::MovedAside(file).empty());
  // Writing fails when the parent directory does not exist.
  EXPECT_FALSE(WriteIniString(dir.Path() / "absent" / "main.ini", "S", "K", "V"));
}

TEST(IniFile, DamagedFilesAreMovedAsideAndWritingStartsAfresh) {
  test::TempDir dir;
  const auto file = dir.Path() / "main.ini";
  // These 21 bytes end in a NUL and a 0xFF byte after the key line. The read treats the file as
  // damaged, returns no value and moves the file aside.
  test::Spit(file, std::string("[SKINIMAGE]\nFLAGS=1\0\xff", 21));
  EXPECT_FALSE(ReadIniString(file, "SKINIMAGE", "FLAGS"));
  EXPECT_FALSE(std::filesystem::exists(file));

  // An oversized file counts as damaged too. The write moves it aside and starts from empty text,
  // so only the new section and key remain.
  test::MakeOversized(file, kMaxIniFileBytes);
  ASSERT_TRUE(WriteIniString(file, "SKINIMAGE", "FLAGS", "0"));
  EXPECT_EQ(test::Slurp(file), "[SKINIMAGE]\nFLAGS=0\n");
  // Two copies are set aside, one from the failed read and one from the oversized write.
  EXPECT_EQ(test::MovedAside(file).size(), 2u);

  // An empty file is an empty INI, not a damaged one.
  test::Spit(file, "");
  EXPECT_FALSE(ReadIniString(file, "SKINIMAGE", "FLAGS"));
  ASSERT_TRUE(WriteIniString(file, "SKINIMAGE", "FLAGS", "0"));
  // The count stays at two, so the empty file was updated in place, not moved.
  EXPECT_EQ(test::MovedAside(file).size(), 2u);
}

TEST(IniFile, SkinChoiceWritesBothKeysTogether) {
  test::TempDir dir;
  // One call writes FLAGS=1 and IMAGE set to the given path under [SKINIMAGE] in kMainIniFile.
  ASSERT_TRUE(WriteSkinImage(dir.Path(), "/home/u/Pictures/sea.png"));
  EXPECT_EQ(test::Slurp(dir.Path() / kMainIniFile), "[SKINIMAGE]\nFLAGS=1\nIMAGE=/home/u/Pictures/sea.png\n");
  ASSERT_TRUE(WriteSkinReset(dir.Path()));
  // Reset replaces both keys in place with FLAGS=0 and a fixed default picture path.
  EXPECT_EQ(test::Slurp(dir.Path() / kMainIniFile), "[SKINIMAGE]\nFLAGS=0\nIMAGE=common/background.png\n");
  // A refused picture name changes neither key.
  EXPECT_FALSE(WriteSkinImage(dir.Path(), "sea\n[SKINIMAGE]"));
  // FLAGS still reads 0, so the refused path left the reset's values untouched.
  EXPECT_EQ(ReadIniString(dir.Path() / kMainIniFile, kSkinSection, kSkinFlagsKey), "0");
}

}  // namespace
}  // namespace halvorn::profiles
