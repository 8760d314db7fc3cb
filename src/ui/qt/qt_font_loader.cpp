#include "ui/qt/qt_font_loader.h"

#include <QByteArray>
#include <QFile>
#include <QFontDatabase>
#include <algorithm>

#include "platform/debug_output.h"
#include "ui/qt/qt_painter.h"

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

bool NeededAtStart(const ShippedFont& font) { return font.neededFor.empty(); }

bool InRanges(char32_t code, std::span<const CodeRange> ranges) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [code](const CodeRange& range) { return code >= range.first && code <= range.last; });
}

// Calls visit with each code point of U+0800 and above (every script with a
// face of its own lies there) until it returns true. A malformed sequence
// stands for no character: Qt shows a replacement character for it.
template <typename Visit>
bool AnyWideCodePoint(std::string_view text, Visit visit) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead >= 0xF0 ? 4 : 3;
    if (lead < 0xE0 || lead > 0xF4 || i + length > text.size()) {
      ++i;
      continue;
    }
    char32_t code = lead & (length == 3 ? 0x0F : 0x07);
    bool whole = true;
    for (size_t k = 1; k < length && whole; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      whole = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    if (!whole) {
      ++i;
      continue;
    }
    if (visit(code)) return true;
    i += length;
  }
  return false;
}

}  // namespace

QtFontLoader::QtFontLoader(const std::filesystem::path& folder, std::span<const ShippedFont> fonts, Remover remove)
    : folder_(folder), fonts_(fonts.begin(), fonts.end()), tried_(fonts_.size(), false), remove_(std::move(remove)) {
  if (!remove_) remove_ = [](int id) { QFontDatabase::removeApplicationFont(id); };
  untried_ = static_cast<size_t>(std::count_if(fonts_.begin(), fonts_.end(), [](const ShippedFont& font) {
    return !NeededAtStart(font);
  }));
  loading_ = std::thread([this] {
    for (size_t i = 0; i < fonts_.size(); ++i) {
      if (NeededAtStart(fonts_[i])) Add(i);
    }
  });
}

void QtFontLoader::Add(size_t index) {
  tried_[index] = true;
  const std::filesystem::path& file = fonts_[index].file;
  const QByteArray data = ReadWhole(folder_ / file);
  const int id = data.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(data);
  if (id < 0) {
    halvorn::DebugPrintf("font %s skipped", file.c_str());
    return;
  }
  ids_.push_back(id);
  added_.push_back(index);
}

bool QtFontLoader::Needs(std::string_view text) const {
  return AnyWideCodePoint(text, [this](char32_t code) {
    for (size_t i = 0; i < fonts_.size(); ++i) {
      if (!tried_[i] && InRanges(code, fonts_[i].neededFor)) return true;
    }
    return false;
  });
}

bool QtFontLoader::AddFontsFor(std::string_view text) {
  // Once every font was tried there is nothing a text could add.
  if (untried_ == 0) return false;
  Wait();
  if (!Needs(text)) return false;
  const size_t before = ids_.size();
  for (size_t i = 0; i < fonts_.size(); ++i) {
    if (tried_[i] || NeededAtStart(fonts_[i])) continue;
    const bool needed = AnyWideCodePoint(text, [&](char32_t code) { return InRanges(code, fonts_[i].neededFor); });
    if (!needed) continue;
    Add(i);
    --untried_;
  }
  return ids_.size() != before;
}

void QtFontLoader::Wait() {
  if (loading_.joinable()) loading_.join();
}

QtFontLoader::~QtFontLoader() {
  Wait();
  if (serving_) {
    QtFontTable::SetTextFontSupply({});
    QtFontTable::SetFallbackFamilies({});
  }
  for (size_t i = ids_.size(); i-- > 0;) {
    remove_(ids_[i]);
    halvorn::DebugPrintf("font %s removed", fonts_[added_[i]].file.c_str());
  }
}

const std::vector<int>& QtFontLoader::FontIds() {
  Wait();
  return ids_;
}

QStringList QtFontLoader::Families() {
  Wait();
  QStringList families;
  auto addFamiliesOf = [&](bool atStart) {
    for (size_t index = 0; index < fonts_.size(); ++index) {
      if (NeededAtStart(fonts_[index]) != atStart) continue;
      const auto at = std::find(added_.begin(), added_.end(), index);
      if (at == added_.end()) continue;
      for (const QString& family : QFontDatabase::applicationFontFamilies(ids_[at - added_.begin()])) {
        if (!families.contains(family)) families << family;
      }
    }
  };
  addFamiliesOf(true);
  addFamiliesOf(false);
  return families;
}

void QtFontLoader::ServeFontTable() {
  serving_ = true;
  // Asked for when the first font is resolved: the window's start goes on
  // meanwhile while the Latin face is still being added.
  QtFontTable::SetFallbackFamiliesSource([this] { return Families(); });
  QtFontTable::SetTextFontSupply([this](std::string_view text) {
    if (AddFontsFor(text)) QtFontTable::SetFallbackFamilies(Families());
  });
}

}  // namespace dui
