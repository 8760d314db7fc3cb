#include "ui/qt/qt_font_loader.h"

#include <QByteArray>
#include <QFontDatabase>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>

#include "platform/debug_output.h"

namespace dui {
namespace {

bool IsFontFile(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".ttf" || extension == ".otf" || extension == ".ttc";
}

// The whole file, or an empty array when it cannot be read or is too large.
QByteArray ReadWhole(const std::filesystem::path& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size == 0 || size > QtFontLoader::kMaxFontBytes) return {};
  std::ifstream in(path, std::ios::binary);
  QByteArray data(static_cast<qsizetype>(size), Qt::Uninitialized);
  if (!in.read(data.data(), data.size()) || in.gcount() != data.size()) return {};
  return data;
}

}  // namespace

QtFontLoader::QtFontLoader(const std::filesystem::path& folder, Remover remove) : remove_(std::move(remove)) {
  if (!remove_) remove_ = [](int id) { QFontDatabase::removeApplicationFont(id); };
  std::error_code error;
  std::vector<std::filesystem::path> files;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error) && IsFontFile(it->path())) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& file : files) {
    const QByteArray data = ReadWhole(file);
    const int id = data.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(data);
    if (id < 0) {
      halvorn::DebugPrintf("font %s skipped", file.filename().c_str());
      continue;
    }
    ids_.push_back(id);
  }
}

QtFontLoader::~QtFontLoader() {
  for (auto id = ids_.rbegin(); id != ids_.rend(); ++id) remove_(*id);
}

QStringList QtFontLoader::Families() const {
  QStringList families;
  for (const int id : ids_) {
    for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
      if (!families.contains(family)) families << family;
    }
  }
  return families;
}

}  // namespace dui
