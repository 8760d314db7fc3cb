#include "ui/qt/qt_font_loader.h"

#include <QByteArray>
#include <QFontDatabase>

#include "platform/debug_output.h"
#include "platform/stored_file.h"

namespace dui {

QtFontLoader::QtFontLoader(const std::filesystem::path& folder, std::span<const std::filesystem::path> files,
                           Remover remove)
    : remove_(std::move(remove)) {
  if (!remove_) remove_ = [](int id) { QFontDatabase::removeApplicationFont(id); };
  for (const std::filesystem::path& file : files) {
    const halvorn::FileContents contents = halvorn::ReadFileLimited(folder / file, kMaxFontBytes);
    const int id = contents.status != halvorn::FileContents::Status::kRead || contents.bytes.empty()
                       ? -1
                       : QFontDatabase::addApplicationFontFromData(
                             QByteArray(contents.bytes.data(), static_cast<qsizetype>(contents.bytes.size())));
    if (id < 0) {
      halvorn::DebugPrintf("font %s skipped", file.c_str());
      continue;
    }
    ids_.push_back(id);
    files_.push_back(file);
  }
}

QtFontLoader::~QtFontLoader() {
  for (size_t i = ids_.size(); i-- > 0;) {
    remove_(ids_[i]);
    halvorn::DebugPrintf("font %s removed", files_[i].c_str());
  }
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
