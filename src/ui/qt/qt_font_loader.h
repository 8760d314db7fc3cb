// The fonts the program ships beside itself, read whole into memory and
// added to Qt's font database for as long as the loader lives; removed in
// reverse order when it goes, on every way out of the program.
#pragma once

#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <thread>
#include <vector>

namespace dui {

class QtFontLoader {
 public:
  // No font file is larger: a bigger one is skipped unread.
  static constexpr std::uintmax_t kMaxFontBytes = 64u << 20;
  using Remover = std::function<void(int id)>;

  // Adds the files (names relative to the folder) in their order, on a
  // thread of its own (Qt's font database may be used from any thread), so
  // that start-up goes on meanwhile; everything below waits for it. A file
  // that is missing, cannot be read, is too large or is not a font is
  // skipped silently. remove: how an added font is taken out again (Qt's
  // database unless a test watches). Needs the application object.
  QtFontLoader(const std::filesystem::path& folder, std::span<const std::filesystem::path> files,
               Remover remove = {});
  ~QtFontLoader();
  QtFontLoader(const QtFontLoader&) = delete;
  QtFontLoader& operator=(const QtFontLoader&) = delete;

  // Waits until every file was tried.
  void Wait();
  const std::vector<int>& FontIds();
  // The families the added fonts provide, in the order they were added.
  QStringList Families();

 private:
  void Load(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& files);

  std::thread loading_;
  // Written by the loading thread only until Wait has joined it.
  std::vector<int> ids_;
  std::vector<std::filesystem::path> files_;  // of the added fonts, for the debugger output
  Remover remove_;
};

}  // namespace dui
