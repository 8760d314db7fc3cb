#include "ui/qt/qt_painter.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainterPath>
#include <QPen>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <tuple>

#include "platform/debug_output.h"
#include "ui/image_description.h"
#include "ui/qt/qt_paint_cache.h"
#include "ui/resource_manager.h"

namespace dui {
namespace {

constexpr int kDefaultFontPx = 14;
// Larger images are refused rather than decoded: no skin needs them and a
// corrupt header must not make us allocate gigabytes.
constexpr int kMaxImageSide = 8192;

QRect ToQRect(const CDuiRect& rect) { return QRect(rect.left, rect.top, rect.GetWidth(), rect.GetHeight()); }

QColor ToQColor(DuiColour colour) { return QColor::fromRgba(colour); }

std::map<int, TFontInfo>& Fonts() {
  static std::map<int, TFontInfo> fonts;
  return fonts;
}

constexpr int kHighDpi = 144;

// File, variant (96 or kHighDpi) and mask colour; found by a view of the
// file name, without a copy.
template <typename Text>
struct CacheKey {
  Text file;
  int dpi;
  DuiColour mask;
  auto Tie() const { return std::tuple<std::string_view, int, DuiColour>(file, dpi, mask); }
};

std::unordered_map<CacheKey<std::string>, QtImageCache::Image, TiedHash, TiedEqual>& Images() {
  static std::unordered_map<CacheKey<std::string>, QtImageCache::Image, TiedHash, TiedEqual> images;
  return images;
}

// "images/close@144.png" for "images/close.png".
std::filesystem::path HighDpiVariant(const std::filesystem::path& path) {
  return path.parent_path() / (path.stem().string() + "@144" + path.extension().string());
}

QImage ReadImage(const std::string& name, const std::filesystem::path& path) {
  // Read as the format its name says: Qt would otherwise ask every image
  // plugin whether it knows the file better, loading them all (and the SVG
  // and JPEG libraries behind them) for a PNG it reads itself. A file whose
  // name does not say what it holds is still read by its content.
  const QString file = QString::fromStdString(path.string());
  QImageReader named(file, QByteArray::fromStdString(path.extension().string()).mid(1).toLower());
  named.setAutoDetectImageFormat(false);
  QImageReader sniffed(file);
  QImageReader& reader = named.canRead() ? named : sniffed;
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > kMaxImageSide || size.height() > kMaxImageSide)) {
    halvorn::DebugPrintf("image %s: %dx%d is too large", name.c_str(), size.width(), size.height());
    return {};
  }
  QImage image = reader.read();
  if (image.isNull()) {
    halvorn::DebugPrintf("image %s: cannot be read (%s)", name.c_str(),
                         reader.errorString().toStdString().c_str());
    return {};
  }
  return image.convertToFormat(QImage::Format_ARGB32);
}

QtImageCache::Image LoadImage(const std::string& name, int dpi) {
  const auto path = CResourceManager::GetInstance().ResolvePath(name);
  if (!path) {
    halvorn::DebugPrintf("image %s: not found in the skin", name.c_str());
    return {};
  }
  if (dpi >= kHighDpi) {
    std::error_code error;
    const std::filesystem::path variant = HighDpiVariant(*path);
    if (std::filesystem::is_regular_file(variant, error)) {
      QImage image = ReadImage(variant.filename().string(), variant);
      if (!image.isNull()) return {std::move(image), kHighDpi / 96.0};
    }
  }
  return {ReadImage(name, *path), 1.0};
}

// The rectangle of a 96-DPI picture in an image with scale pixels per pixel.
QRect ScaleSource(const CDuiRect& rect, double scale) {
  return QRect(QPoint(qRound(rect.left * scale), qRound(rect.top * scale)),
               QPoint(qRound(rect.right * scale) - 1, qRound(rect.bottom * scale) - 1));
}

// Source and destination sizes of the nine-slice borders, shrunk in
// proportion when they do not fit.
void FitCorners(int& first, int& second, int available) {
  if (first + second <= available) return;
  const int total = first + second;
  first = total > 0 ? first * available / total : 0;
  second = available - first;
}

}  // namespace

namespace {
struct Fallbacks {
  QStringList families;
  std::function<QStringList()> pending;  // asked for the families at the first font resolved
};
Fallbacks& FallbackState() {
  static Fallbacks fallbacks;
  return fallbacks;
}
const QStringList& FallbackFamilies() {
  Fallbacks& fallbacks = FallbackState();
  if (fallbacks.pending) {
    const std::function<QStringList()> source = std::move(fallbacks.pending);
    fallbacks.pending = nullptr;
    fallbacks.families = source();
  }
  return fallbacks.families;
}

std::function<void(std::string_view)>& TextFontSupply() {
  static std::function<void(std::string_view)> supply;
  return supply;
}

// Fonts resolved by index and DPI: building a QFont and finding its face
// costs more than drawing a short text with it.
struct ResolvedFonts {
  uint64_t generation = 1;
  std::map<std::pair<int, int>, QFont> fonts;
  std::map<QString, bool> families;  // whether a family has faces
};
ResolvedFonts& Resolved() {
  static ResolvedFonts resolved;
  return resolved;
}
void FontsChanged() {
  ++Resolved().generation;
  Resolved().fonts.clear();
  Resolved().families.clear();
}

// Whether the system or the program has faces of the family, asked once
// per name while the fonts stay as they are.
bool FamilyAvailable(const QString& family) {
  auto& known = Resolved().families;
  if (auto found = known.find(family); found != known.end()) return found->second;
  return known.emplace(family, QFontDatabase::hasFamily(family)).first->second;
}

// The families a font is drawn with: its own (when there is such a face),
// then the program's faces, Latin first. A face missing from the front of
// the list would have Qt search the system's faces for one like it every
// time a font is first used, and a list of more than one face has it search
// them for the characters none of them might have: a tenth of start-up each.
// So a font whose own face is the only one loaded is left without a list (Qt
// asks the system only when a character is missing); a face for another
// script, once added, brings the list back, with the system's sans face
// last.
QStringList FamiliesFor(const TFontInfo* info) {
  QStringList families = FallbackFamilies();
  if (info) {
    const QString own = QString::fromStdString(info->name);
    if (families.removeAll(own) > 0 || FamilyAvailable(own)) families.prepend(own);
  }
  if (families.size() != 1) families << QStringLiteral("sans-serif");
  return families;
}

QFont ResolveFont(int index, const CDPI& dpi) {
  const TFontInfo* info = nullptr;
  if (auto found = Fonts().find(index); index >= 0 && found != Fonts().end()) {
    info = &found->second;
  } else {
    for (const auto& [id, font] : Fonts()) {
      if (font.isDefault) info = &font;
    }
  }
  QFont font;
  if (info) {
    font.setPixelSize(std::max(dpi.Scale(info->size), 1));
    font.setBold(info->bold);
    font.setItalic(info->italic);
    font.setUnderline(info->underline);
  } else {
    font.setPixelSize(dpi.Scale(kDefaultFontPx));
  }
  font.setFamilies(FamiliesFor(info));
  return font;
}
// Descriptions as parsed, by their text: the same few are drawn on every
// paint. A malformed one is reported once.
const std::optional<TImageDescription>& ParsedDescription(std::string_view description) {
  static std::map<std::string, std::optional<TImageDescription>, std::less<>> parsed;
  if (auto found = parsed.find(description); found != parsed.end()) return found->second;
  // Layouts hold a bounded number of descriptions; a program that makes
  // them up as it goes must not grow this without end.
  if (parsed.size() >= 4096) parsed.clear();
  auto [at, added] = parsed.emplace(std::string(description), ParseImageDescription(description));
  if (!at->second) {
    halvorn::DebugPrintf("image description \"%.*s\" is malformed", static_cast<int>(description.size()),
                         description.data());
  }
  return at->second;
}

}  // namespace

void QtFontTable::SetFont(const TFontInfo& font) {
  auto [at, added] = Fonts().try_emplace(font.id, font);
  if (!added) {
    if (at->second == font) return;
    at->second = font;
  }
  FontsChanged();
}

void QtFontTable::Clear() {
  if (Fonts().empty()) return;
  Fonts().clear();
  FontsChanged();
}

void QtFontTable::Use(const std::vector<TFontInfo>& fonts) {
  std::map<int, TFontInfo> wanted;
  for (const TFontInfo& font : fonts) wanted[font.id] = font;
  if (wanted == Fonts()) return;
  Fonts() = std::move(wanted);
  FontsChanged();
}

void QtFontTable::SetFallbackFamilies(QStringList families) {
  FallbackState() = {std::move(families), nullptr};
  FontsChanged();
}

void QtFontTable::SetFallbackFamiliesSource(std::function<QStringList()> source) {
  FallbackState() = {{}, std::move(source)};
  FontsChanged();
}

void QtFontTable::SetTextFontSupply(std::function<void(std::string_view text)> supply) {
  TextFontSupply() = std::move(supply);
}

void QtFontTable::PrepareFor(std::string_view text) {
  if (TextFontSupply()) TextFontSupply()(text);
}

uint64_t QtFontTable::Generation() { return Resolved().generation; }

QFont QtFontTable::Get(int index, const CDPI& dpi) {
  // Unknown indexes all give the default font: one entry serves them.
  if (index < 0 || !Fonts().contains(index)) index = -1;
  auto [at, added] = Resolved().fonts.try_emplace({index, dpi.GetDPI()});
  if (added) at->second = ResolveFont(index, dpi);
  return at->second;
}

QtImageCache::Image QtImageCache::Get(const std::string& file, int dpi, std::optional<DuiColour> mask) {
  dpi = dpi >= kHighDpi ? kHighDpi : 96;
  const DuiColour maskKey = mask ? *mask : 0;
  auto& images = Images();
  if (auto found = images.find(CacheKey<std::string_view>{file, dpi, maskKey}); found != images.end()) {
    return found->second;
  }
  Image loaded;
  if (mask) {
    loaded = Get(file, dpi, std::nullopt);  // the unmasked image, loaded and reported once
    QImage& image = loaded.image;
    if (!image.isNull()) {
      const QRgb key = *mask & 0x00FFFFFFu;
      for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
          if ((line[x] & 0x00FFFFFFu) == key) line[x] = 0;
        }
      }
    }
  } else {
    loaded = LoadImage(file, dpi);
  }
  images.emplace(CacheKey<std::string>{file, dpi, maskKey}, loaded);
  return loaded;
}

void QtImageCache::Clear() {
  Images().clear();
  QtPaintCache::Clear();
}

// Wrapped into lines of the width; when they do not all fit the height, the
// last line that fits ends with "..." for the rest. Lines are separated by
// line feeds, ready to draw without wrapping.
QString WrapTextWithEllipsis(const QString& text, const QFont& font, int width, int height) {
  const QFontMetrics metrics(font);
  const int fitting = std::max(1, height / std::max(metrics.lineSpacing(), 1));
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  QStringList lines;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    if (lines.size() + 1 == fitting) {
      // The last line that fits takes everything left, cut with "...".
      lines << metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
      break;
    }
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines.join('\n');
}

QtPainter::QtPainter(QPainter& painter, const CDPI& dpi)
    : painter_(painter), dpi_(dpi), deviceScale_(painter.device() ? painter.device()->devicePixelRatioF() : 1.0) {
  painter_.setRenderHint(QPainter::SmoothPixmapTransform);
}

QtPainter::~QtPainter() {
  // An unbalanced push must not leak its clip into whoever paints next.
  while (!clips_.empty()) PopClip();
}

void QtPainter::PushClip(const CDuiRect& rect) {
  QRect clip = ToQRect(rect);
  if (!clips_.empty()) clip = clip.intersected(clips_.back().rect);
  clips_.push_back({clip, false});
}

void QtPainter::PopClip() {
  if (clips_.empty()) return;
  if (clips_.back().applied) painter_.restore();
  clips_.pop_back();
}

bool QtPainter::Within(const QRect& bounds) {
  if (clips_.empty()) return true;
  Clip& clip = clips_.back();
  if (!clip.rect.intersects(bounds)) return false;
  if (clip.applied || clip.rect.contains(bounds)) return true;
  // Qt holds the clip of a level below, which holds this one.
  painter_.save();
  painter_.setClipRect(clip.rect, painter_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  clip.applied = true;
  return true;
}

void QtPainter::FillRect(const CDuiRect& rect, DuiColour colour, CDuiSize round) {
  if (rect.IsEmpty() || !(colour >> 24) || !Within(ToQRect(rect))) return;
  if (round.cx <= 0 && round.cy <= 0) {
    painter_.fillRect(ToQRect(rect), ToQColor(colour));
    return;
  }
  // The round size is the corner ellipse's width and height.
  QtPaintCache::DrawRounded(painter_, ToQRect(rect), {round.cx / 2.0, round.cy / 2.0}, 0, ToQColor(colour));
}

void QtPainter::DrawBorder(const CDuiRect& rect, DuiColour colour, int width, CDuiSize round) {
  if (rect.IsEmpty() || width <= 0 || !(colour >> 24) || !Within(ToQRect(rect))) return;
  width = std::min({width, rect.GetWidth() / 2 + 1, rect.GetHeight() / 2 + 1});
  if (round.cx > 0 || round.cy > 0) {
    QtPaintCache::DrawRounded(painter_, ToQRect(rect), {round.cx / 2.0, round.cy / 2.0}, width, ToQColor(colour));
    return;
  }
  painter_.save();
  QPen pen(ToQColor(colour), width);
  pen.setJoinStyle(Qt::MiterJoin);
  painter_.setPen(pen);
  painter_.setBrush(Qt::NoBrush);
  // The pen straddles its line: inset by half a width so the border stays inside.
  const double half = width / 2.0;
  painter_.drawRect(QRectF(rect.left + half, rect.top + half, rect.GetWidth() - width, rect.GetHeight() - width));
  painter_.restore();
}

void QtPainter::FillEllipse(const CDuiRect& rect, DuiColour colour) {
  if (rect.IsEmpty() || !(colour >> 24) || !Within(ToQRect(rect))) return;
  painter_.save();
  painter_.setRenderHint(QPainter::Antialiasing);
  painter_.setPen(Qt::NoPen);
  painter_.setBrush(ToQColor(colour));
  painter_.drawEllipse(QRectF(ToQRect(rect)));
  painter_.restore();
}

void QtPainter::FillPie(const CDuiRect& rect, double startDegrees, double sweepDegrees, DuiColour colour) {
  if (rect.IsEmpty() || !(colour >> 24) || sweepDegrees == 0.0 || !std::isfinite(startDegrees) ||
      !std::isfinite(sweepDegrees) || !Within(ToQRect(rect))) {
    return;
  }
  sweepDegrees = std::clamp(sweepDegrees, -360.0, 360.0);
  painter_.save();
  painter_.setRenderHint(QPainter::Antialiasing);
  painter_.setPen(Qt::NoPen);
  painter_.setBrush(ToQColor(colour));
  // Qt counts sixteenths of a degree, counter-clockwise.
  painter_.drawPie(QRectF(ToQRect(rect)), qRound(-startDegrees * 16), qRound(-sweepDegrees * 16));
  painter_.restore();
}

bool QtPainter::DrawImage(const CDuiRect& rect, std::string_view description) {
  if (rect.IsEmpty()) return false;
  const std::optional<TImageDescription>& parsed = ParsedDescription(description);
  if (!parsed) return false;
  // The pixels the image lands on: the window's DPI times the screen's own scaling.
  const QtImageCache::Image loaded = QtImageCache::Get(parsed->file, qRound(dpi_.GetDPI() * deviceScale_), parsed->mask);
  const QImage& image = loaded.image;
  const double scale = loaded.scale;
  if (image.isNull() || parsed->fade == 0) return false;

  QRect source = image.rect();
  if (parsed->source) source = source.intersected(ScaleSource(*parsed->source, scale));
  QRect dest = ToQRect(rect);
  if (parsed->dest) {
    const CDuiRect scaled = dpi_.Scale(*parsed->dest).Offset(rect.left, rect.top);
    dest = dest.intersected(ToQRect(scaled));
  }
  if (source.isEmpty() || dest.isEmpty()) return false;
  if (!Within(dest)) return true;

  const bool faded = parsed->fade < 255;
  if (faded) {
    painter_.save();
    painter_.setOpacity(painter_.opacity() * parsed->fade / 255.0);
  }
  const CDuiRect& corner = parsed->corner;
  if (corner.left == 0 && corner.top == 0 && corner.right == 0 && corner.bottom == 0) {
    painter_.drawImage(dest, image, source);
  } else {
    // Nine-slice: the corners keep their size (scaled by DPI), the edges
    // stretch along one axis and the middle along both. Frames are drawn
    // again and again at the same few sizes: they are put together once.
    auto inImage = [scale](int length) { return static_cast<int>(std::lround(length * scale)); };
    int sl = inImage(corner.left), sr = inImage(corner.right), st = inImage(corner.top), sb = inImage(corner.bottom);
    FitCorners(sl, sr, source.width());
    FitCorners(st, sb, source.height());
    auto onScreen = [&](int length) { return dpi_.Scale(static_cast<int>(std::lround(length / scale))); };
    QtPaintCache::DrawAssembled(painter_, dest, description, dpi_.GetDPI(), [&](QPainter& painter, const QRect& to) {
      int dl = onScreen(sl), dr = onScreen(sr), dt = onScreen(st), db = onScreen(sb);
      FitCorners(dl, dr, to.width());
      FitCorners(dt, db, to.height());
      const int sx[4] = {source.left(), source.left() + sl, source.right() + 1 - sr, source.right() + 1};
      const int sy[4] = {source.top(), source.top() + st, source.bottom() + 1 - sb, source.bottom() + 1};
      const int dx[4] = {to.left(), to.left() + dl, to.right() + 1 - dr, to.right() + 1};
      const int dy[4] = {to.top(), to.top() + dt, to.bottom() + 1 - db, to.bottom() + 1};
      for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
          const QRect from(QPoint(sx[column], sy[row]), QPoint(sx[column + 1] - 1, sy[row + 1] - 1));
          const QRect into(QPoint(dx[column], dy[row]), QPoint(dx[column + 1] - 1, dy[row + 1] - 1));
          if (!from.isEmpty() && !into.isEmpty()) painter.drawImage(into, image, from);
        }
      }
    });
  }
  if (faded) painter_.restore();
  return true;
}

void QtPainter::DrawBitmap(const CDuiRect& rect, int width, int height, const DuiColour* pixels) {
  if (rect.IsEmpty() || !pixels || width <= 0 || height <= 0 || width > kMaxImageSide ||
      height > kMaxImageSide || !Within(ToQRect(rect))) {
    return;
  }
  // DuiColour is 0xAARRGGBB in a native integer, which is what Format_ARGB32 holds.
  const QImage image(reinterpret_cast<const uchar*>(pixels), width, height, width * 4, QImage::Format_ARGB32);
  painter_.drawImage(ToQRect(rect), image);
}

void QtPainter::DrawText(const CDuiRect& rect, std::string_view text, DuiColour colour, int font,
                         unsigned align) {
  // Qt cuts a text to its rectangle.
  if (rect.IsEmpty() || text.empty() || !(colour >> 24) || !Within(ToQRect(rect))) return;
  QtFontTable::PrepareFor(text);
  const QFont qfont = QtFontTable::Get(font, dpi_);
  int flags = 0;
  flags |= (align & kAlignRight) ? Qt::AlignRight : (align & kAlignCenter) ? Qt::AlignHCenter : Qt::AlignLeft;
  flags |= (align & kAlignBottom) ? Qt::AlignBottom : (align & kAlignVCenter) ? Qt::AlignVCenter : Qt::AlignTop;
  if (!(align & kAlignWordBreak)) {
    QtPaintCache::DrawLine(painter_, ToQRect(rect), flags | Qt::TextSingleLine, text, qfont,
                           {QtFontTable::Generation(), font, dpi_.GetDPI()}, ToQColor(colour),
                           (align & kAlignEndEllipsis) != 0);
    return;
  }
  // Each text sets the font and pen it needs; nothing else reads them.
  painter_.setFont(qfont);
  painter_.setPen(ToQColor(colour));
  QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  if (align & kAlignEndEllipsis) {
    shown = WrapTextWithEllipsis(shown, qfont, rect.GetWidth(), rect.GetHeight());
  } else {
    flags |= Qt::TextWordWrap;
  }
  painter_.drawText(ToQRect(rect), flags, shown);
}

void QtPainter::DrawKept(const CDuiRect& rect, std::string_view name, const std::function<void(IPainter&)>& paint) {
  const QRect at = ToQRect(rect);
  if (rect.IsEmpty() || !Within(at)) return;
  QtPaintCache::DrawAssembled(painter_, at, name, dpi_.GetDPI(), [&](QPainter& on, const QRect& to) {
    // paint draws at the rectangle's place; the picture starts at to.
    on.save();
    on.translate(to.topLeft() - at.topLeft());
    {
      // Drawn straight onto the window, the layer keeps to its rectangle too.
      QtPainter inner(on, dpi_);
      inner.PushClip(rect);
      paint(inner);
    }
    on.restore();
  });
}

CDuiSize QtPainter::MeasureText(std::string_view text, int font) const {
  QtFontTable::PrepareFor(text);
  const QFontMetrics metrics(QtFontTable::Get(font, dpi_));
  const QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  return {metrics.horizontalAdvance(shown), metrics.height()};
}

}  // namespace dui
