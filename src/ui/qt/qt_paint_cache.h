// What repaints draw again and again, prepared once: the coverage of a
// rounded fill or border at its size, single-line texts as pictures in
// their colours, and pictures assembled from several draws. A lit keyboard
// repaints a hundred keys many times a second; from these a repaint only
// blends prepared pixels.
#pragma once

#include <QPainter>
#include <QRect>
#include <QFont>
#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <tuple>

namespace dui {

// Which font a text is drawn in: the font table's index at a DPI, in the
// table as it stood at a generation.
struct QtFontKey {
  uint64_t generation = 0;
  int index = 0;
  int dpi = 0;
  auto operator<=>(const QtFontKey&) const = default;
};

// Hashes and compares cache keys by their Tie(): keys that hold a string
// and keys that hold a view of one hash and compare alike, so a lookup need
// not copy the text. Tie() holds string views, integers, doubles and font
// keys.
struct TiedHash {
  using is_transparent = void;
  template <typename Key>
  size_t operator()(const Key& key) const {
    return std::apply([](const auto&... part) { return Combine({Of(part)...}); }, key.Tie());
  }

 private:
  static size_t Of(const QtFontKey& font) { return Combine({Of(font.generation), Of(font.index), Of(font.dpi)}); }
  template <typename Part>
  static size_t Of(const Part& part) {
    return std::hash<Part>{}(part);
  }
  static size_t Combine(std::initializer_list<size_t> parts) {
    size_t seed = 0;
    for (const size_t part : parts) seed ^= part + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
  }
};

struct TiedEqual {
  using is_transparent = void;
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    return a.Tie() == b.Tie();
  }
};

class QtPaintCache {
 public:
  // A rounded rectangle filled (borderWidth 0) or outlined with a pen of
  // borderWidth pixels inside the rectangle; radii are the corner ellipse's
  // half sizes. Looks as when Qt draws it anti-aliased.
  static void DrawRounded(QPainter& painter, const QRect& rect, QSizeF radii, int borderWidth, QColor colour);

  // A single-line text (UTF-8) in the rectangle with Qt's alignment flags
  // (plus Qt::TextSingleLine), in the font and colour, as QPainter::drawText
  // draws it, cut with an ellipsis to the rectangle's width when elide is
  // set; fontKey names the font for the cache.
  static void DrawLine(QPainter& painter, const QRect& rect, int flags, std::string_view text, const QFont& font,
                       const QtFontKey& fontKey, QColor colour, bool elide = false);

  // A picture put together from several draws (a nine-slice frame) at the
  // rectangle's size: assemble draws it into the rectangle it is given.
  // The same description, window DPI and size give the same picture until
  // Clear.
  static void DrawAssembled(QPainter& painter, const QRect& rect, std::string_view description, int dpi,
                            const std::function<void(QPainter&, const QRect&)>& assemble);

  static void Clear();
};

}  // namespace dui
