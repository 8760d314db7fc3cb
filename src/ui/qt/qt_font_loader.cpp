#include "ui/qt/qt_font_loader.h"

#include <QByteArray>
#include <QFile>
#include <QFontDatabase>

#include "platform/debug_output.h"

namespace dui {
namespace {

// The whole file straight into the array Qt keeps (no second copy); empty
// when it cannot be read or is too large.
QByteArray ReadWhole(const std::filesystem::path& path) {
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::ReadOnly) || file.size() <= 0 ||
      static_cast<std::uintmax_t>(file.size()) > QtFontLoader::kMaxFontBytes) {
    return {};
  }
  QByteArray data = file.read(static_cast<qint64>(QtFontLoader::kMaxFontBytes) + 1);
  return static_cast<std::uintmax_t>(data.size()) > QtFontLoader::kMaxFontBytes ? QByteArray() : data;
}

}  // namespace

QtFontLoader::QtFontLoader(const std::filesystem::path& folder, std::span<const std::filesystem::path> files,
                           Remover remove)
    : remove_(std::move(remove)) {
  if (!remove_) remove_ = [](int id) { QFontDatabase::removeApplicationFont(id); };
  loading_ = std::thread([this, folder, files = std::vector(files.begin(), files.end())] { Load(folder, files); });
}

void QtFontLoader::Load(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& files) {
  for (const std::filesystem::path& file : files) {
    const QByteArray data = ReadWhole(folder / file);
    const int id = data.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(data);
    if (id < 0) {
      halvorn::DebugPrintf("font %s skipped", file.c_str());
      continue;
    }
    ids_.push_back(id);
    files_.push_back(file);
  }
}

void QtFontLoader::Wait() {
  if (loading_.joinable()) loading_.join();
}

QtFontLoader::~QtFontLoader() {
  Wait();
  for (size_t i = ids_.size(); i-- > 0;) {
    remove_(ids_[i]);
    halvorn::DebugPrintf("font %s removed", files_[i].c_str());
  }
}

const std::vector<int>& QtFontLoader::FontIds() {
  Wait();
  return ids_;
}

QStringList QtFontLoader::Families() {
  Wait();
  QStringList families;
  for (const int id : ids_) {
    for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
      if (!families.contains(family)) families << family;
    }
  }
  return families;
}

}  // namespace dui
