/*
 * Reads and edits INI settings text while leaving every line it does not change as it was. Text is
 * split into Line records that keep their own endings, with any byte order mark set aside.
 * FindSection and KeyOf locate a section and its keys, SetEntry edits the record list, and
 * JoinLines rebuilds the text. For files, LoadIniText reads the text with a size limit and moves a
 * damaged file aside. WriteIniStrings checks the names and value first, then loads the file,
 * updates the text and writes it atomically.
 */
#include "profiles/ini_file.h"

#include "platform/debug_output.h"
#include "platform/stored_file.h"

namespace halvorn::profiles {
namespace {

constexpr std::string_view kBlanks = " \t\r";
// Editors on other systems may start the file with a UTF-8 byte order mark.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view WithoutByteOrderMark(std::string_view text) {
  // A text shorter than the mark compares unequal here, so it is returned whole.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  return text;
}

std::string_view TrimLeft(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  // A text of blanks only, or an empty one, gives an empty view.
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view Trim(std::string_view text) {
  text = TrimLeft(text);
  // After TrimLeft the text is empty or starts with a non-blank. For an empty text, npos plus one
  // wraps to 0 and the result stays empty.
  return text.substr(0, text.find_last_not_of(kBlanks) + 1);
}

// Only A to Z change, so bytes of UTF-8 sequences never match a different letter.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// The explicit size of 3 keeps the NUL in the set; a plain literal would end before it.
bool HasLineBreakOrNul(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

// Trim(name) == name refuses names with blanks at either end, which a read would drop.
bool IsTrimmedName(std::string_view name) { return !name.empty() && !HasLineBreakOrNul(name) && Trim(name) == name; }

struct Line {
  std::string content;  // without its line ending
  std::string ending;   // "\n", "\r\n", or "" for a last line without one
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  // An empty text gives no lines, and a final "\n" adds no empty last line: "a\r\nb" gives {"a",
  // "\r\n"} and {"b", ""}.
  while (!text.empty()) {
    const size_t feed = text.find('\n');
    if (feed == std::string_view::npos) {
      lines.push_back({std::string(text), ""});
      break;
    }
    std::string_view content = text.substr(0, feed);
    // A "\r" counts as part of the ending only right before "\n"; elsewhere it stays in the
    // content.
    const bool crlf = !content.empty() && content.back() == '\r';
    if (crlf) content.remove_suffix(1);
    lines.push_back({std::string(content), crlf ? std::string("\r\n") : std::string("\n")});
    text.remove_prefix(feed + 1);
  }
  return lines;
}

std::string JoinLines(const std::vector<Line>& lines) {
  std::string text;
  for (const Line& line : lines) text += line.content + line.ending;
  return text;
}

// The name of a "[section]" line.
std::optional<std::string_view> SectionOf(std::string_view line) {
  line = TrimLeft(line);
  // Text after the "]" is ignored: "  [ Main ] ; x" names "Main", and "[]" names an empty section.
  if (line.empty() || line.front() != '[') return std::nullopt;
  const size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

struct KeyLine {
  std::string_view key;
  std::string_view value;
};

std::optional<KeyLine> KeyOf(std::string_view line) {
  line = TrimLeft(line);
  // The key ends at the first "=", so "a = b=c" gives key "a" and value "b=c".
  if (line.empty() || line.front() == ';' || line.front() == '#' || line.front() == '[') return std::nullopt;
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return KeyLine{Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))};
}

// [first, end) of the first section with this name, first being its header.
std::optional<std::pair<size_t, size_t>> FindSection(const std::vector<Line>& lines, std::string_view section) {
  // Only the first section with the name is used; its body runs to the next section line or the
  // end of the file.
  for (size_t first = 0; first < lines.size(); ++first) {
    const std::optional<std::string_view> name = SectionOf(lines[first].content);
    if (!name || !SameName(*name, section)) continue;
    size_t end = first + 1;
    while (end < lines.size() && !SectionOf(lines[end].content)) ++end;
    return std::make_pair(first, end);
  }
  return std::nullopt;
}

std::string NewLineEnding(const std::vector<Line>& lines) {
  // A single line without an ending, or an empty text, gets "\n".
  return !lines.empty() && !lines.front().ending.empty() ? lines.front().ending : "\n";
}

void SetEntry(std::vector<Line>& lines, std::string_view section, const IniEntry& entry, const std::string& ending) {
  const std::string keyLine = std::string(entry.key) + "=" + std::string(entry.value);
  const std::optional<std::pair<size_t, size_t>> found = FindSection(lines, section);
  if (!found) {
    // A last line without an ending gets one so the new header starts on its own line.
    if (!lines.empty() && lines.back().ending.empty()) lines.back().ending = ending;
    // Built piece by piece: g++ 12 warns falsely about "[" + string at -O2.
    std::string header = "[";
    header += section;
    header += ']';
    lines.push_back({std::move(header), ending});
    lines.push_back({keyLine, ending});
    return;
  }
  const auto [header, end] = *found;
  // Only the first line with a matching key is replaced; later duplicates stay as they are.
  for (size_t i = header + 1; i < end; ++i) {
    const std::optional<KeyLine> line = KeyOf(lines[i].content);
    if (line && SameName(line->key, entry.key)) {
      // The key keeps its spelling in the file.
      lines[i].content = std::string(line->key) + "=" + std::string(entry.value);
      return;
    }
  }
  // After the section's last line that is not blank, so that the blank lines
  // before the next section stay there.
  size_t at = header + 1;
  for (size_t i = header + 1; i < end; ++i) {
    if (!Trim(lines[i].content).empty()) at = i + 1;
  }
  // This is the file's last line when the section ends the file without a final line break.
  if (lines[at - 1].ending.empty()) lines[at - 1].ending = ending;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), Line{keyLine, ending});
}

// The file's text; "" when it is missing or was damaged and moved aside.
// nullopt when a damaged file could not be moved aside.
std::optional<std::string> LoadIniText(const std::filesystem::path& file) {
  FileContents contents = ReadFileLimited(file, kMaxIniFileBytes);
  if (contents.status == FileContents::Status::kMissing) return std::string();
  // Unreadable, too large or NUL-holding text all reach the move aside below.
  if (contents.status == FileContents::Status::kRead && IsIniText(contents.bytes)) return std::move(contents.bytes);
  // A damaged file that could not be moved aside must not be overwritten, so nullopt stops the
  // write.
  if (!MoveAside(file)) return std::nullopt;
  return std::string();
}

}  // namespace

bool IsIniSectionName(std::string_view section) {
  // A "]" in the name would end it early when read back.
  return IsTrimmedName(section) && section.find(']') == std::string_view::npos;
}

bool IsIniKeyName(std::string_view key) {
  // A "=" would split the key, and a leading ";", "#" or "[" would read as a comment or a section
  // line.
  return IsTrimmedName(key) && key.find('=') == std::string_view::npos && key.front() != ';' && key.front() != '#' &&
         key.front() != '[';
}

bool IsIniValue(std::string_view value) { return !HasLineBreakOrNul(value); }

bool IsIniText(std::string_view text) { return text.find('\0') == std::string_view::npos; }

std::optional<std::string> FindIniValue(std::string_view text, std::string_view section, std::string_view key) {
  // The mark is dropped so it cannot hide a section header on the first line.
  const std::vector<Line> lines = SplitLines(WithoutByteOrderMark(text));
  const std::optional<std::pair<size_t, size_t>> found = FindSection(lines, section);
  if (!found) return std::nullopt;
  for (size_t i = found->first + 1; i < found->second; ++i) {
    const std::optional<KeyLine> line = KeyOf(lines[i].content);
    if (line && SameName(line->key, key)) return std::string(line->value);
  }
  return std::nullopt;
}

std::optional<std::string> UpdateIniText(std::string_view text, std::string_view section,
                                         const std::vector<IniEntry>& entries) {
  // Every entry is checked before any line changes, so a refused entry leaves nothing half
  // applied.
  if (!IsIniSectionName(section)) return std::nullopt;
  for (const IniEntry& entry : entries) {
    if (!IsIniKeyName(entry.key) || !IsIniValue(entry.value)) return std::nullopt;
  }
  const std::string_view body = WithoutByteOrderMark(text);
  std::vector<Line> lines = SplitLines(body);
  const std::string ending = NewLineEnding(lines);
  // Entries apply in order; a key given twice ends with the later value, because the second
  // SetEntry finds the line the first one added.
  for (const IniEntry& entry : entries) SetEntry(lines, section, entry, ending);
  // The difference is 3 when a byte order mark was set aside, or 0, so the mark is written back in
  // front.
  return std::string(text.substr(0, text.size() - body.size())) + JoinLines(lines);
}

std::optional<std::string> ReadIniString(const std::filesystem::path& file, std::string_view section,
                                         std::string_view key) {
  const std::optional<std::string> text = LoadIniText(file);
  if (!text) return std::nullopt;
  return FindIniValue(*text, section, key);
}

bool WriteIniString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                    std::string_view value) {
  // The braces build a vector with one entry.
  return WriteIniStrings(file, section, {{key, value}});
}

bool WriteIniStrings(const std::filesystem::path& file, std::string_view section,
                     const std::vector<IniEntry>& entries) {
  // Refused before the file is touched: a bad name must not move a good file aside.
  if (!UpdateIniText("", section, entries)) {
    DebugPrintf("%s: refused to write [%.*s]: a name or value has a line break or a reserved character",
                file.c_str(), static_cast<int>(section.size()), section.data());
    return false;
  }
  // nullopt means a damaged file could not be moved aside, so nothing is written.
  const std::optional<std::string> text = LoadIniText(file);
  if (!text) return false;
  const std::optional<std::string> updated = UpdateIniText(*text, section, entries);
  std::string error;
  if (!updated || !WriteFileAtomically(file, *updated, &error)) {
    // Only a failed atomic write fills the error text; a refused update prints nothing here.
    if (!error.empty()) DebugOutput(error);
    return false;
  }
  return true;
}

}  // namespace halvorn::profiles
