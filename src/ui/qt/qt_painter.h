// IPainter over a QPainter: what the core describes, Qt draws. Sizes arrive
// already scaled to the window's DPI, except image descriptions and fonts,
// which are written at 96 DPI and scaled here.
#pragma once

#include <QFont>
#include <QImage>
#include <QStringList>
#include <QPainter>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dialog_builder.h"
#include "ui/painter.h"

namespace dui {

// The fonts the program declares, by index; sizes in pixels at 96 DPI.
// Index -1 (or any unknown index) gives the default font: the one declared
// as default, else a sans face at 14 px.
class QtFontTable {
 public:
  static void SetFont(const TFontInfo& font);
  static void Clear();
  // The window's fonts in place of the table's; nothing changes when they
  // are the ones it holds.
  static void Use(const std::vector<TFontInfo>& fonts);
  static QFont Get(int index, const CDPI& dpi);
  // Counts the changes of the table, so that what was laid out in its
  // fonts can tell it is out of date.
  static uint64_t Generation();
  // Families tried after a font's own for characters it lacks (the
  // program's loaded fonts: Latin, then Thai, Chinese and Korean faces).
  static void SetFallbackFamilies(QStringList families);
  // The same, asked of source when a font is first resolved: whatever
  // gives the families (fonts still being added) is waited for only then.
  static void SetFallbackFamiliesSource(std::function<QStringList()> source);
  // Gives a text the fonts it needs (the program's fonts that are added on
  // first use) before it is measured or drawn; set by the font loader.
  static void SetTextFontSupply(std::function<void(std::string_view text)> supply);
  static void PrepareFor(std::string_view text);
};

// Decoded images by file and DPI. A file that cannot be read is remembered
// too, so that it is reported once and not read again on every paint.
// At 144 DPI and above, "name@144.png" beside "name.png" is drawn in its
// place when it exists: the same picture with 1.5 times the pixels.
class QtImageCache {
 public:
  struct Image {
    QImage image;        // null when missing or corrupt
    double scale = 1.0;  // its pixels per 96-DPI pixel
  };
  // The image for a file name or resource name resolved in the skin folder,
  // for drawing at the DPI, with mask pixels made transparent.
  static Image Get(const std::string& file, int dpi, std::optional<DuiColour> mask);
  // After a skin change.
  static void Clear();
};

// Text wrapped into lines of the width; when the lines do not all fit the
// height, the last one that fits ends with an ellipsis for the rest. Lines
// are separated by line feeds.
QString WrapTextWithEllipsis(const QString& text, const QFont& font, int width, int height);

class QtPainter : public IPainter {
 public:
  QtPainter(QPainter& painter, const CDPI& dpi);
  ~QtPainter() override;
  QtPainter(const QtPainter&) = delete;
  QtPainter& operator=(const QtPainter&) = delete;

  void PushClip(const CDuiRect& rect) override;
  void PopClip() override;
  void FillRect(const CDuiRect& rect, DuiColour colour, CDuiSize round = {}) override;
  void DrawBorder(const CDuiRect& rect, DuiColour colour, int width, CDuiSize round = {}) override;
  void FillEllipse(const CDuiRect& rect, DuiColour colour) override;
  void FillPie(const CDuiRect& rect, double startDegrees, double sweepDegrees, DuiColour colour) override;
  bool DrawImage(const CDuiRect& rect, std::string_view description) override;
  void DrawBitmap(const CDuiRect& rect, int width, int height, const DuiColour* pixels) override;
  void DrawText(const CDuiRect& rect, std::string_view text, DuiColour colour, int font,
                unsigned align) override;
  CDuiSize MeasureText(std::string_view text, int font) const override;
  void DrawKept(const CDuiRect& rect, std::string_view name, const std::function<void(IPainter&)>& paint) override;
  const CDPI& GetDPI() const override { return dpi_; }

 private:
  // Clips are kept here and given to Qt only when a drawing would reach
  // past one: a clip costs Qt a copy of its state, and nearly every control
  // draws inside its own rectangle.
  struct Clip {
    QRect rect;    // the intersection of the pushed rectangles
    bool applied;  // given to Qt, to be restored on pop
  };
  // Makes sure what is drawn in bounds is cut to the clip; false when
  // nothing of it can show.
  bool Within(const QRect& bounds);

  QPainter& painter_;
  CDPI dpi_;
  double deviceScale_;  // the screen's own scaling of the device painted on
  std::vector<Clip> clips_;
};

}  // namespace dui
