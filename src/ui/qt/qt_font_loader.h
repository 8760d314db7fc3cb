// The fonts the program ships beside itself, read whole into memory and
// added to Qt's font database for as long as the loader lives; removed in
// the reverse order of their adding when it goes, on every way out of the
// program. A face for a script of its own (Chinese, Thai) is added only
// when a text first holds characters of that script: a window in Latin
// text never reads the large CJK face.
#pragma once

#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

namespace dui {

// Code points first to last, both included.
struct CodeRange {
  char32_t first;
  char32_t last;
};

// Thai.
inline constexpr CodeRange kThaiText[] = {{0x0E00, 0x0E7F}};
// Chinese, Japanese and Korean: Hangul jamo; radicals, CJK punctuation,
// kana, Bopomofo, Hangul compatibility jamo and the unified ideographs;
// Hangul syllables; compatibility ideographs and forms; full-width forms;
// the supplementary ideographs.
inline constexpr CodeRange kCjkText[] = {
    {0x1100, 0x11FF}, {0x2E80, 0x9FFF}, {0xA960, 0xA97F},   {0xAC00, 0xD7FF},
    {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFFEF}, {0x20000, 0x3FFFF},
};

// A font file (relative to the loader's folder) and the characters that
// make a text need it; a font needed for no characters in particular (the
// Latin face) is added at start.
struct ShippedFont {
  std::filesystem::path file;
  std::span<const CodeRange> neededFor;
};

class QtFontLoader {
 public:
  // No font file is larger: a bigger one is skipped unread.
  static constexpr std::uintmax_t kMaxFontBytes = 64u << 20;
  using Remover = std::function<void(int id)>;

  // Adds the fonts needed at start, in their order, on a thread of its own
  // (Qt's font database may be used from any thread), so that start-up
  // goes on meanwhile; everything below waits for it. A file that is
  // missing, cannot be read, is too large or is not a font is skipped
  // silently. remove: how an added font is taken out again (Qt's database
  // unless a test watches). Needs the application object.
  QtFontLoader(const std::filesystem::path& folder, std::span<const ShippedFont> fonts, Remover remove = {});
  ~QtFontLoader();
  QtFontLoader(const QtFontLoader&) = delete;
  QtFontLoader& operator=(const QtFontLoader&) = delete;

  // Adds, on the calling thread, every font not tried yet that the UTF-8
  // text has characters for; true when one was added.
  bool AddFontsFor(std::string_view text);
  // Waits until the fonts needed at start were tried.
  void Wait();
  // The ids of the added fonts, in the order they were added.
  const std::vector<int>& FontIds();
  // The families the added fonts provide: those added at start first, then
  // the others in the order of the list, whenever they were added; so a
  // Latin text keeps its face whatever other script came first.
  QStringList Families();
  // From now on the painter's font table falls back on the added fonts, and
  // a text that needs a font not added yet has it added before it is
  // measured or drawn; until the loader goes. Does not wait for the fonts
  // added at start: the first font the table resolves does.
  void ServeFontTable();

 private:
  void Add(size_t index);
  bool Needs(std::string_view text) const;

  std::filesystem::path folder_;
  std::vector<ShippedFont> fonts_;
  std::vector<bool> tried_;  // by index in fonts_; the start thread writes the start fonts' until Wait
  size_t untried_ = 0;       // fonts that wait for their characters
  std::thread loading_;
  // Written by the loading thread only until Wait has joined it.
  std::vector<int> ids_;
  std::vector<size_t> added_;  // index in fonts_ of each id, for the order and the debugger output
  Remover remove_;
  bool serving_ = false;
};

}  // namespace dui
