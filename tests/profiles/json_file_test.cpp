/*
 * Tests the JSON file helpers. WriteJsonFile emits a fixed styled layout that ReadJsonFile parses
 * back to an equal value. It refuses any document whose text the reader would reject or alter, and
 * then leaves the existing file as it was. ReadJsonDocument reports missing, damaged or ok without
 * throwing, and it accepts comments. ReadJsonObjectMovingDamagedAside turns anything that is not
 * an object into an empty object and moves that file aside, while MakeTimeStamp and GetFileStem
 * are checked for their formats.
 */
#include "profiles/json_file.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>

#include "platform/debug_output.h"
#include "profiles/file_helpers.h"
#include "support/temp_dir.h"

namespace halvorn::profiles {
namespace {

using test::MovedAside;
using test::Slurp;
using test::Spit;

TEST(JsonFile, WritesTheStyledLayoutWithOneFinalLineFeedAndReadsItBack) {
  test::TempDir dir;
  Json::Value document;
  document["zeta"]["name"] = "Profile 1";
  document["zeta"]["dpi"][0] = 800;
  document["zeta"]["dpi"][1] = 1600;
  document["alpha"] = true;
  document["macros"][0]["key"] = 4;
  document["macros"][0]["delay"] = 12.5;
  document["empty"] = Json::Value(Json::objectValue);
  const auto file = dir.Path() / "profile.json";
  ASSERT_TRUE(WriteJsonFile(file, document));
  // Members come out sorted by name and indented three spaces per level. An array of plain numbers
  // stays on one line, an empty object is written as {}, and exactly one line feed follows the
  // closing brace.
  EXPECT_EQ(Slurp(file),
            "{\n"
            "   \"alpha\" : true,\n"
            "   \"empty\" : {},\n"
            "   \"macros\" : [\n"
            "      {\n"
            "         \"delay\" : 12.5,\n"
            "         \"key\" : 4\n"
            "      }\n"
            "   ],\n"
            "   \"zeta\" : {\n"
            "      \"dpi\" : [ 800, 1600 ],\n"
            "      \"name\" : \"Profile 1\"\n"
            "   }\n"
            "}\n");
  // The read value equals the written one member for member, the double 12.5 included.
  EXPECT_EQ(ReadJsonFile(file), document);

  // Text outside ASCII and control characters survive the round trip.
  Json::Value text;
  // Non-ASCII UTF-8, quotes, a tab and a control byte must be escaped on write and restored on
  // read.
  text["name"] = "简体中文 \"quoted\"\t\x01";
  ASSERT_TRUE(WriteJsonFile(file, text));
  EXPECT_EQ(ReadJsonFile(file), text);

  // A missing parent directory makes the write fail.
  EXPECT_FALSE(WriteJsonFile(dir.Path() / "missing" / "profile.json", document));

  // A document whose text would be refused by the next read is not written;
  // the file there stays as it was.
  Json::Value huge(Json::arrayValue);
  // A single string of kMaxJsonFileBytes characters, once quoted and bracketed, is already longer
  // than the reader accepts.
  huge.append(std::string(kMaxJsonFileBytes, 'x'));
  EXPECT_FALSE(WriteJsonFile(file, huge));
  // The file still holds the document written before the refused one.
  EXPECT_EQ(ReadJsonFile(file), text);
}

TEST(JsonFile, TellsMissingFromDamagedAndNeverThrows) {
  test::TempDir dir;
  using S = JsonDocument::Status;
  struct Case {
    const char* name;
    std::string bytes;
    S status;
  };
  // Only comments.json and utf8.json are ok. An escaped NUL, raw Latin-1 bytes or a lone surrogate
  // count as damaged because the writer could not reproduce them, just as empty, truncated, binary
  // or deeply nested text does.
  const Case cases[] = {
      {"empty.json", "", S::kDamaged},
      {"text.json", "this is not JSON", S::kDamaged},
      {"cut.json", "{\"a\": [1, 2", S::kDamaged},
      {"binary.json", std::string("\x00\xff\x13{", 4), S::kDamaged},
      // Nesting past jsoncpp's stack limit makes it throw.
      {"deep.json", std::string(100000, '['), S::kDamaged},
      {"comments.json", "// written by hand\n{\"a\": 1 /* one */}\n", S::kOk},
      // Neither would be written back as it is.
      {"nul.json", "{\"a\\u0000b\": 1}", S::kDamaged},
      {"latin1.json", "{\"name\": \"caf\xe9\"}", S::kDamaged},
      {"surrogate.json", "{\"name\": \"\\udc00\"}", S::kDamaged},
      {"utf8.json", "{\"name\": \"caf\xc3\xa9 \\u00e9 \\ud83d\\ude00\"}", S::kOk},
  };
  for (const Case& c : cases) {
    Spit(dir.Path() / c.name, c.bytes);
    const JsonDocument document = ReadJsonDocument(dir.Path() / c.name);
    EXPECT_EQ(document.status, c.status) << c.name;
    if (c.status == S::kDamaged) {
      // Through ReadJsonFile a damaged file becomes a null value, never an exception.
      EXPECT_TRUE(ReadJsonFile(dir.Path() / c.name).isNull()) << c.name;
    }
  }
  EXPECT_EQ(ReadJsonFile(dir.Path() / "comments.json")["a"], 1);

  // An oversized file is damaged, while an absent one is reported separately as kMissing.
  test::MakeOversized(dir.Path() / "large.json", kMaxJsonFileBytes);
  EXPECT_EQ(ReadJsonDocument(dir.Path() / "large.json").status, S::kDamaged);
  EXPECT_EQ(ReadJsonDocument(dir.Path() / "absent.json").status, S::kMissing);

  DebugCapture capture;
  EXPECT_TRUE(ReadJsonFile(dir.Path() / "empty.json").isNull());
  // The failed read writes the file's path to the debug output.
  EXPECT_TRUE(capture.Contains((dir.Path() / "empty.json").string()));
}

TEST(JsonFile, CommentsAreReadButNotWrittenBack) {
  test::TempDir dir;
  const auto file = dir.Path() / "store.json";
  // Written back with the comment, the line ending in a blank would take
  // the next member into the comment.
  Spit(file, "{\"a\": 1, // first \n\"b\": 2 /* second */, \"c\": [3 /* inside */]}");
  const Json::Value read = ReadJsonFile(file);
  ASSERT_TRUE(WriteJsonFile(file, read));
  // The rewrite keeps all three members and drops every comment, including the one inside the
  // array.
  EXPECT_EQ(Slurp(file), "{\n   \"a\" : 1,\n   \"b\" : 2,\n   \"c\" : [ 3 ]\n}\n");

  // What would not read back as it is stays unwritten.
  Json::Value nul;
  // A key with an embedded NUL is refused, like the escaped NUL rejected on read.
  nul[std::string("a\0b", 3)] = 1;
  EXPECT_FALSE(WriteJsonFile(file, nul));
  Json::Value latin1;
  // A raw byte that is not valid UTF-8 in a value is refused as well.
  latin1["name"] = "caf\xe9";
  EXPECT_FALSE(WriteJsonFile(file, latin1));
  // Both refusals left the comment-free rewrite in place.
  EXPECT_EQ(ReadJsonFile(file), read);
}

TEST(JsonFile, AnObjectForUpdateMovesDamagedFilesAside) {
  test::TempDir dir;
  // Empty text, a truncated object, an array and a bare string are all damaged for an update,
  // because only an object is accepted.
  for (const char* bytes : {"", "{\"a\": ", "[1, 2]", "\"just text\""}) {
    const auto file = dir.Path() / "store.json";
    Spit(file, bytes);
    const std::optional<Json::Value> object = ReadJsonObjectMovingDamagedAside(file);
    ASSERT_TRUE(object) << bytes;
    EXPECT_EQ(*object, Json::Value(Json::objectValue)) << bytes;
    EXPECT_FALSE(std::filesystem::exists(file)) << bytes;
  }
  // Each of the four passes moved its file aside, so four copies exist.
  EXPECT_EQ(MovedAside(dir.Path() / "store.json").size(), 4u);

  // A missing file is an empty object and stays missing.
  EXPECT_EQ(*ReadJsonObjectMovingDamagedAside(dir.Path() / "new.json"), Json::Value(Json::objectValue));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "new.json"));
  Spit(dir.Path() / "good.json", "{\"a\": 1}");
  // A valid object is returned as read.
  EXPECT_EQ((*ReadJsonObjectMovingDamagedAside(dir.Path() / "good.json"))["a"], 1);
}

TEST(JsonFile, TimeStampIsLocalTimeWithMilliseconds) {
  const std::time_t before = std::time(nullptr);
  const std::string stamp = MakeTimeStamp();
  const std::time_t after = std::time(nullptr);
  std::smatch parts;
  // The expected format is year, month, day, hour, minute and second, then three digits of
  // milliseconds, all joined by underscores.
  ASSERT_TRUE(std::regex_match(stamp, parts, std::regex(R"((\d{4})_(\d\d)_(\d\d)_(\d\d)_(\d\d)_(\d\d)_\d{3})")))
      << stamp;
  auto matches = [&](std::time_t at) {
    std::tm local{};
    localtime_r(&at, &local);
    return std::stoi(parts[1]) == local.tm_year + 1900 && std::stoi(parts[2]) == local.tm_mon + 1 &&
           std::stoi(parts[3]) == local.tm_mday && std::stoi(parts[4]) == local.tm_hour &&
           std::stoi(parts[5]) == local.tm_min && std::stoi(parts[6]) == local.tm_sec;
  };
  // The call may straddle a second boundary, so matching the local time at either end of it is
  // enough.
  EXPECT_TRUE(matches(before) || matches(after)) << stamp;
}

TEST(JsonFile, FileStemDropsFolderAndLastExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/home/u/.local/share/x/keyboard/Profile 1.json", "Profile 1"},
      {"macro.backup.json", "macro.backup"},
      {"/a/b.folder/noextension", "noextension"},
      {".hidden", ".hidden"},
      {"", ""},
  };
  // The stem is the text after the last slash, without its final dot and what follows. A dot in a
  // folder name does not count, and a name whose only dot leads it is kept whole.
  for (const auto& [path, stem] : cases) EXPECT_EQ(GetFileStem(path), stem) << path;
}

}  // namespace
}  // namespace halvorn::profiles
