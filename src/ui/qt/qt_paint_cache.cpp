#include "ui/qt/qt_paint_cache.h"

#include <QFontMetrics>
#include <QImage>
#include <QPen>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <unordered_map>
#include <vector>

namespace dui {
namespace {

// Shapes larger than this (in device pixels) are drawn directly: a big
// panel is painted once in a while, and its coverage would cost memory.
constexpr int kMaxShapePixels = 256 * 256;
// When a cache holds this many entries it starts afresh; a window draws far
// fewer different ones.
constexpr size_t kMaxShapes = 256;
constexpr size_t kMaxTexts = 2048;

// How Qt draws the shape itself; the cache's coverage comes from it too.
void PaintRoundedDirectly(QPainter& painter, const QRectF& rect, QSizeF radii, int borderWidth, QColor colour) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (borderWidth == 0) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(rect, radii.width(), radii.height());
  } else {
    QPen pen(colour, borderWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen straddles its line: inset by half a width so the border stays inside.
    const double half = borderWidth / 2.0;
    painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), radii.width(), radii.height());
  }
  painter.restore();
}

struct ShapeKey {
  int width, height;  // in logical pixels
  double radiusX, radiusY;
  int borderWidth;
  double scale;  // device pixels per logical pixel
  auto operator<=>(const ShapeKey&) const = default;
};

// A shape drawn in one colour, ready to blend.
struct Tile {
  QRgb colour;
  QImage image;
};

// Coverage 0–255 per device pixel, and the shape in the colours it is
// drawn in again and again (a key's cap and border); a colour seen once (a
// changing light) is drawn from the scratch tile.
struct Shape {
  static constexpr size_t kTiles = 6;
  QSize pixels;
  double scale;
  std::vector<uint8_t> coverage;
  std::vector<uint8_t> levels;  // the coverage values that occur
  // A filled shape is mostly full coverage: where it is not, by place.
  std::vector<std::pair<uint32_t, uint8_t>> edge;
  bool mostlyFull = false;
  std::vector<Tile> tiles;      // the latest used first
  std::optional<QRgb> lastOnce;
  QImage scratch;
};

std::map<ShapeKey, Shape>& Shapes() {
  static std::map<ShapeKey, Shape> shapes;
  return shapes;
}

Shape RenderShape(const ShapeKey& key) {
  Shape shape;
  shape.scale = key.scale;
  shape.pixels = QSize(static_cast<int>(std::lround(key.width * key.scale)),
                       static_cast<int>(std::lround(key.height * key.scale)));
  QImage image(shape.pixels, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(key.scale);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    PaintRoundedDirectly(painter, QRectF(0, 0, key.width, key.height), {key.radiusX, key.radiusY},
                         key.borderWidth, Qt::white);
  }
  shape.coverage.reserve(static_cast<size_t>(shape.pixels.width()) * static_cast<size_t>(shape.pixels.height()));
  std::array<bool, 256> occurs{};
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const auto c = static_cast<uint8_t>(qAlpha(line[x]));
      shape.coverage.push_back(c);
      occurs[c] = true;
    }
  }
  for (size_t c = 0; c < occurs.size(); ++c) {
    if (occurs[c]) shape.levels.push_back(static_cast<uint8_t>(c));
  }
  for (size_t i = 0; i < shape.coverage.size(); ++i) {
    if (shape.coverage[i] != 255) shape.edge.emplace_back(static_cast<uint32_t>(i), shape.coverage[i]);
  }
  shape.mostlyFull = shape.edge.size() * 4 < shape.coverage.size();
  if (!shape.mostlyFull) shape.edge = {};
  return shape;
}

Shape& ShapeFor(const ShapeKey& key) {
  auto& shapes = Shapes();
  auto found = shapes.find(key);
  if (found == shapes.end()) {
    if (shapes.size() >= kMaxShapes) shapes.clear();
    found = shapes.emplace(key, RenderShape(key)).first;
  }
  return found->second;
}

// The colour at each pixel's coverage: x * c / 255 on each channel of the
// premultiplied colour, rounded as Qt's raster engine rounds when it blends
// a colour with a coverage; looked up, as a shape has few distinct values.
void Colourise(const Shape& shape, QRgb colour, QImage& tile) {
  if (tile.size() != shape.pixels) {
    tile = QImage(shape.pixels, QImage::Format_ARGB32_Premultiplied);
    tile.setDevicePixelRatio(shape.scale);
  }
  const uint32_t premultiplied = qPremultiply(colour);
  std::array<uint32_t, 256> atCoverage;
  for (const uint32_t c : shape.levels) {
    auto scaled = [c](uint32_t x) {
      const uint32_t t = x * c + 0x80;
      return (t + (t >> 8)) >> 8;
    };
    atCoverage[c] = scaled(premultiplied >> 24) << 24 | scaled((premultiplied >> 16) & 0xFF) << 16 |
                    scaled((premultiplied >> 8) & 0xFF) << 8 | scaled(premultiplied & 0xFF);
  }
  auto* pixel = reinterpret_cast<uint32_t*>(tile.bits());
  if (shape.mostlyFull) {
    // The full colour everywhere, then the edge: a light's tint on a key
    // changes colour every frame.
    std::fill(pixel, pixel + shape.coverage.size(), atCoverage[255]);
    for (const auto& [at, c] : shape.edge) pixel[at] = atCoverage[c];
    return;
  }
  std::transform(shape.coverage.begin(), shape.coverage.end(), pixel, [&](uint8_t c) { return atCoverage[c]; });
}

// The shape in the colour: a kept tile; the scratch tile for a colour not
// asked for just before; a colour asked for twice running is kept, in the
// place of the least recently used.
const QImage& TileFor(Shape& shape, QRgb colour) {
  auto kept = std::find_if(shape.tiles.begin(), shape.tiles.end(), [&](const Tile& t) { return t.colour == colour; });
  if (kept != shape.tiles.end()) {
    std::rotate(shape.tiles.begin(), kept, kept + 1);
    return shape.tiles.front().image;
  }
  if (shape.lastOnce != colour) {
    shape.lastOnce = colour;
    Colourise(shape, colour, shape.scratch);
    return shape.scratch;
  }
  shape.lastOnce.reset();
  if (shape.tiles.size() == Shape::kTiles) shape.tiles.pop_back();
  Tile tile{colour, QImage()};
  Colourise(shape, colour, tile.image);
  shape.tiles.insert(shape.tiles.begin(), std::move(tile));
  return shape.tiles.front().image;
}

// How far from the rectangle's edges a rounded shape differs from a plain
// rectangle: its corner arcs (a border's run on a line inset by half its
// width) and the border itself, plus a pixel.
QSize CornerExtent(QSizeF radii, int borderWidth) {
  const double inset = borderWidth / 2.0;
  return {std::max(static_cast<int>(std::ceil(radii.width() + inset)), borderWidth) + 1,
          std::max(static_cast<int>(std::ceil(radii.height() + inset)), borderWidth) + 1};
}

// Where the painter puts the rectangle's corner, when that is on a whole
// device pixel and nothing but a scale and a move stands between: then the
// prepared coverage lands exactly where Qt would have drawn.
std::optional<double> WholePixelScale(const QPainter& painter, const QRect& rect) {
  const QTransform transform = painter.deviceTransform();
  if (transform.type() > QTransform::TxScale || transform.m11() != transform.m22() || transform.m11() <= 0) {
    return std::nullopt;
  }
  const QPointF corner = transform.map(QPointF(rect.topLeft()));
  const double width = rect.width() * transform.m11();
  const double height = rect.height() * transform.m11();
  auto whole = [](double value) { return std::abs(value - std::round(value)) < 1e-6; };
  if (!whole(corner.x()) || !whole(corner.y()) || !whole(width) || !whole(height)) return std::nullopt;
  return transform.m11();
}

// Pictures by what they are and their size; looked up without copying the
// description.
template <typename Text>
struct PictureKey {
  Text description;
  int dpi, width, height;
  double scale;
  auto Tie() const { return std::tuple<std::string_view, int, int, int, double>(description, dpi, width, height, scale); }
};

std::unordered_map<PictureKey<std::string>, QImage, TiedHash, TiedEqual>& Pictures() {
  static std::unordered_map<PictureKey<std::string>, QImage, TiedHash, TiedEqual> pictures;
  return pictures;
}

// Pictures are let go all together past this many bytes: a window keeps
// two or three per key of a keyboard, a few kilobytes each.
constexpr size_t kPictureBudget = 16u << 20;
size_t& PictureBytes() {
  static size_t bytes = 0;
  return bytes;
}

// Texts by their UTF-8, font, room and flags; found by a view of the text,
// without a copy.
template <typename Text>
struct TextKey {
  Text text;
  QtFontKey font;
  int width, height;
  int flags;
  bool elide;
  auto Tie() const {
    return std::tuple<std::string_view, const QtFontKey&, int, int, int, bool>(text, font, width, height, flags, elide);
  }
};

// A line drawn in one colour over nothing, the size of its rectangle.
// Only the pixels the glyphs touch are kept, at their place.
struct LinePicture {
  QRgb colour;
  double scale;
  QImage image;  // null when nothing shows
  QPointF at;    // from the rectangle's corner
};

// A line as drawn (cut with an ellipsis where asked), and pictures of it in
// the colours it is drawn in: drawing it again blends one picture.
struct KeptLine {
  static constexpr size_t kPictures = 3;
  QString shown;
  std::vector<LinePicture> pictures;  // the latest first
};

// Bytes held by line pictures; past the budget they are let go.
constexpr size_t kLinePictureBudget = 8u << 20;
size_t& LinePictureBytes() {
  static size_t bytes = 0;
  return bytes;
}

std::unordered_map<TextKey<std::string>, KeptLine, TiedHash, TiedEqual>& Texts() {
  static std::unordered_map<TextKey<std::string>, KeptLine, TiedHash, TiedEqual> texts;
  return texts;
}

// The smallest rectangle holding every pixel that is not transparent.
QRect InkBounds(const QImage& image) {
  int left = image.width(), right = -1, top = image.height(), bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(line[x]) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The line in the font and colour, drawn by drawText into a picture of the
// rectangle (what spills out is cut as drawText cuts it), and kept.
const LinePicture& PictureOf(KeptLine& line, QSize size, int flags, double scale, const QFont& font, QColor pen) {
  const QRgb colour = pen.rgba();
  auto found = std::find_if(line.pictures.begin(), line.pictures.end(),
                            [&](const LinePicture& p) { return p.colour == colour && p.scale == scale; });
  if (found != line.pictures.end()) {
    std::rotate(line.pictures.begin(), found, found + 1);
    return line.pictures.front();
  }
  QImage image((QSizeF(size) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  {
    QPainter on(&image);
    on.setFont(font);
    on.setPen(pen);
    on.drawText(QRect(QPoint(0, 0), size), flags, line.shown);
  }
  // Cut to whole pixels of the window, so that the picture lands where the
  // glyphs would have.
  const int step = scale == std::round(scale) ? static_cast<int>(scale) : 0;
  QRect ink = step ? InkBounds(image) : image.rect();
  if (step > 1 && !ink.isEmpty()) {
    ink.setLeft(ink.left() / step * step);
    ink.setTop(ink.top() / step * step);
  }
  LinePicture picture{colour, scale, ink.isEmpty() ? QImage() : image.copy(ink), QPointF(ink.topLeft()) / scale};
  picture.image.setDevicePixelRatio(scale);
  size_t& bytes = LinePictureBytes();
  if (bytes + picture.image.sizeInBytes() > kLinePictureBudget) {
    for (auto& [key, other] : Texts()) other.pictures.clear();
    bytes = 0;
  }
  if (line.pictures.size() == KeptLine::kPictures) {
    bytes -= line.pictures.back().image.sizeInBytes();
    line.pictures.pop_back();
  }
  bytes += picture.image.sizeInBytes();
  line.pictures.insert(line.pictures.begin(), std::move(picture));
  return line.pictures.front();
}

}  // namespace

void QtPaintCache::DrawRounded(QPainter& painter, const QRect& rect, QSizeF radii, int borderWidth, QColor colour) {
  if (rect.isEmpty()) return;
  const std::optional<double> scale = WholePixelScale(painter, rect);
  if (scale && static_cast<double>(rect.width()) * rect.height() * *scale * *scale <= kMaxShapePixels) {
    const ShapeKey key{rect.width(), rect.height(), radii.width(), radii.height(), borderWidth, *scale};
    painter.drawImage(QPointF(rect.topLeft()), TileFor(ShapeFor(key), colour.rgba()));
    return;
  }
  // A paint that reaches neither the corners nor the border of a large
  // shape (a few keys inside a panel) sees a plain fill, or no border.
  const QSize corner = CornerExtent(radii, borderWidth);
  if (painter.hasClipping() && painter.transform().type() <= QTransform::TxTranslate) {
    const QRectF inner = QRectF(rect).adjusted(corner.width(), corner.height(), -corner.width(), -corner.height());
    const QRectF clip = painter.clipBoundingRect();
    if (!inner.isEmpty() && inner.contains(clip)) {
      if (borderWidth == 0) painter.fillRect(clip, colour);
      return;
    }
  }
  if (!scale) {
    PaintRoundedDirectly(painter, QRectF(rect), radii, borderWidth, colour);
    return;
  }
  // A large shape is its corners, taken from a small shape of the same
  // radii and border, and straight runs of full coverage between them.
  const int cornerX = corner.width(), cornerY = corner.height();
  const double deviceX = cornerX * *scale, deviceY = cornerY * *scale;
  if (deviceX != std::round(deviceX) || deviceY != std::round(deviceY) || rect.width() < 2 * cornerX + 2 ||
      rect.height() < 2 * cornerY + 2) {
    PaintRoundedDirectly(painter, QRectF(rect), radii, borderWidth, colour);
    return;
  }
  const ShapeKey small{2 * cornerX + 2, 2 * cornerY + 2, radii.width(), radii.height(), borderWidth, *scale};
  Shape& shape = ShapeFor(small);
  const QImage& tile = TileFor(shape, colour.rgba());
  const QSizeF piece(deviceX, deviceY);
  const QPointF far(shape.pixels.width() - deviceX, shape.pixels.height() - deviceY);
  painter.drawImage(QPointF(rect.left(), rect.top()), tile, QRectF(QPointF(0, 0), piece));
  painter.drawImage(QPointF(rect.right() + 1 - cornerX, rect.top()), tile, QRectF(QPointF(far.x(), 0), piece));
  painter.drawImage(QPointF(rect.left(), rect.bottom() + 1 - cornerY), tile, QRectF(QPointF(0, far.y()), piece));
  painter.drawImage(QPointF(rect.right() + 1 - cornerX, rect.bottom() + 1 - cornerY), tile, QRectF(far, piece));
  const int innerWidth = rect.width() - 2 * cornerX, innerHeight = rect.height() - 2 * cornerY;
  if (borderWidth == 0) {
    painter.fillRect(QRect(rect.left() + cornerX, rect.top(), innerWidth, rect.height()), colour);
    painter.fillRect(QRect(rect.left(), rect.top() + cornerY, cornerX, innerHeight), colour);
    painter.fillRect(QRect(rect.right() + 1 - cornerX, rect.top() + cornerY, cornerX, innerHeight), colour);
  } else {
    painter.fillRect(QRect(rect.left() + cornerX, rect.top(), innerWidth, borderWidth), colour);
    painter.fillRect(QRect(rect.left() + cornerX, rect.bottom() + 1 - borderWidth, innerWidth, borderWidth), colour);
    painter.fillRect(QRect(rect.left(), rect.top() + cornerY, borderWidth, innerHeight), colour);
    painter.fillRect(QRect(rect.right() + 1 - borderWidth, rect.top() + cornerY, borderWidth, innerHeight), colour);
  }
}

void QtPaintCache::DrawLine(QPainter& painter, const QRect& rect, int flags, std::string_view text, const QFont& font,
                            const QtFontKey& fontKey, QColor colour, bool elide) {
  if (text.empty() || rect.isEmpty()) return;
  auto& texts = Texts();
  auto found = texts.find(TextKey<std::string_view>{text, fontKey, rect.width(), rect.height(), flags, elide});
  if (found == texts.end()) {
    if (texts.size() >= kMaxTexts) {
      texts.clear();
      LinePictureBytes() = 0;
    }
    KeptLine line{QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), {}};
    if (elide) line.shown = QFontMetrics(font).elidedText(line.shown, Qt::ElideRight, rect.width());
    TextKey<std::string> key{std::string(text), fontKey, rect.width(), rect.height(), flags, elide};
    found = texts.emplace(std::move(key), std::move(line)).first;
  }
  KeptLine& line = found->second;
  if (const std::optional<double> scale = WholePixelScale(painter, rect)) {
    const LinePicture& picture = PictureOf(line, rect.size(), flags, *scale, font, colour);
    if (!picture.image.isNull()) painter.drawImage(QPointF(rect.topLeft()) + picture.at, picture.image);
    return;
  }
  painter.save();
  painter.setFont(font);
  painter.setPen(colour);
  painter.drawText(rect, flags, line.shown);
  painter.restore();
}

void QtPaintCache::DrawAssembled(QPainter& painter, const QRect& rect, std::string_view description, int dpi,
                                 const std::function<void(QPainter&, const QRect&)>& assemble) {
  if (rect.isEmpty()) return;
  const std::optional<double> scale = WholePixelScale(painter, rect);
  if (!scale || static_cast<double>(rect.width()) * rect.height() * *scale * *scale > kMaxShapePixels) {
    assemble(painter, rect);
    return;
  }
  auto& pictures = Pictures();
  auto found = pictures.find(PictureKey<std::string_view>{description, dpi, rect.width(), rect.height(), *scale});
  if (found == pictures.end()) {
    const size_t bytes = static_cast<size_t>(std::lround(rect.width() * *scale)) *
                         static_cast<size_t>(std::lround(rect.height() * *scale)) * 4;
    if (PictureBytes() + bytes > kPictureBudget) {
      pictures.clear();
      PictureBytes() = 0;
    }
    PictureBytes() += bytes;
    QImage picture(QSize(static_cast<int>(std::lround(rect.width() * *scale)),
                         static_cast<int>(std::lround(rect.height() * *scale))),
                   QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(*scale);
    picture.fill(Qt::transparent);
    {
      QPainter on(&picture);
      on.setRenderHints(painter.renderHints());
      assemble(on, QRect(QPoint(0, 0), rect.size()));
    }
    PictureKey<std::string> key{std::string(description), dpi, rect.width(), rect.height(), *scale};
    found = pictures.emplace(std::move(key), std::move(picture)).first;
  }
  painter.drawImage(QPointF(rect.topLeft()), found->second);
}


void QtPaintCache::Clear() {
  Shapes().clear();
  Texts().clear();
  LinePictureBytes() = 0;
  Pictures().clear();
  PictureBytes() = 0;
}

}  // namespace dui
