/*
 * A colour picker made of a hue and saturation field above a brightness bar. The control keeps the
 * choice in two forms: colour_, the RGB value last set or sent, and hsb_, which places the markers
 * and shapes the gradients. A press starts a drag on the field or on the bar. TrackTo turns each
 * pointer position into hsb_ and sends kNotifyColorChanged when the RGB result changes. Painting
 * rebuilds each cached gradient only when its size, or the hsb_ parts it depends on, change.
 */
#include "ui/color_palette.h"

#include <algorithm>
#include <cmath>

#include "ui/paint_manager.h"
#include "ui/painter.h"

namespace dui {
namespace {

constexpr int kGap = 6;  // between the field and the bar, at 96 DPI

int Channel(DuiColour colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

// Rounds to the nearest integer and clamps to 0–255, so floating error never spills into the next
// channel.
uint32_t ToByte(double value) { return static_cast<uint32_t>(std::clamp(std::lround(value), 0L, 255L)); }

// Returns offset as a share of length, clamped to 0–1; a length of zero or less gives 0 instead of
// dividing by it.
double Fraction(int offset, int length) {
  return length > 0 ? std::clamp(static_cast<double>(offset) / length, 0.0, 1.0) : 0.0;
}

}  // namespace

HsbColour RgbToHsb(DuiColour colour) {
  const int r = Channel(colour, 16);
  const int g = Channel(colour, 8);
  const int b = Channel(colour, 0);
  const int high = std::max({r, g, b});
  const int low = std::min({r, g, b});
  const double chroma = high - low;
  HsbColour hsb;
  hsb.brightness = high / 255.0;
  // Black gets saturation 0, and any grey gets hue 0.
  hsb.saturation = high > 0 ? chroma / high : 0.0;
  if (chroma > 0) {
    double hue = 0;
    if (high == r) {
      // For 0xFF8040: r is 255, g 128 and b 64, so chroma is 191, brightness 1 and saturation
      // 191/255 ≈ 0.75. The hue is (128 − 64)/191 ≈ 0.335 of a sector, about 20°. Adding 6 before
      // fmod keeps the hue positive when b is above g.
      hue = std::fmod((g - b) / chroma + 6.0, 6.0);
    } else if (high == g) {
      hue = (b - r) / chroma + 2.0;
    } else {
      hue = (r - g) / chroma + 4.0;
    }
    hsb.hue = hue * 60.0;
    if (hsb.hue >= 360.0) hsb.hue -= 360.0;
  }
  return hsb;
}

DuiColour HsbToRgb(const HsbColour& hsb, uint8_t alpha) {
  const double value = std::clamp(hsb.brightness, 0.0, 1.0) * 255.0;
  const double chroma = value * std::clamp(hsb.saturation, 0.0, 1.0);
  // The hue is wrapped into [0, 360), and brightness and saturation are clamped, so any input
  // gives a colour; alpha goes into the top byte.
  double hue = std::fmod(hsb.hue, 360.0);
  if (hue < 0) hue += 360.0;
  const double sector = hue / 60.0;
  const double second = chroma * (1.0 - std::fabs(std::fmod(sector, 2.0) - 1.0));
  double r = 0, g = 0, b = 0;
  // Each 60° sector sets one channel to chroma and the rising or falling channel to second. For
  // hue 20, saturation 0.75 and brightness 1: value is 255, chroma 191, second ≈ 64 and base 64,
  // which gives r 255, g 128, b 64.
  switch (static_cast<int>(sector)) {
    case 0: r = chroma; g = second; break;
    case 1: r = second; g = chroma; break;
    case 2: g = chroma; b = second; break;
    case 3: g = second; b = chroma; break;
    case 4: r = second; b = chroma; break;
    default: r = chroma; b = second; break;
  }
  const double base = value - chroma;
  return (uint32_t{alpha} << 24) | (ToByte(r + base) << 16) | (ToByte(g + base) << 8) | ToByte(b + base);
}

void CColorPaletteUI::SetSelectColor(DuiColour colour) {
  // colour_ keeps the exact value given, not HsbToRgb(hsb_), and TrackTo's change test compares
  // against it.
  colour_ = colour;
  const HsbColour hsb = RgbToHsb(colour);
  // Grey has no hue and black no saturation: keep the old ones, so moving
  // the brightness back up returns to the colour the user had.
  if (hsb.saturation > 0 && hsb.brightness > 0) hsb_.hue = hsb.hue;
  if (hsb.brightness > 0) hsb_.saturation = hsb.saturation;
  hsb_.brightness = hsb.brightness;
  Invalidate();
}

CDuiRect CColorPaletteUI::GetBarRect() const {
  const int height = manager_ ? manager_->GetDPI().Scale(barHeight_) : barHeight_;
  // The bar sits at the bottom of the control. Its top is held at pos_.top when the control is
  // shorter than the bar.
  return {pos_.left, std::max(pos_.bottom - height, pos_.top), pos_.right, pos_.bottom};
}

CDuiRect CColorPaletteUI::GetPaletteRect() const {
  const CDPI dpi = manager_ ? manager_->GetDPI() : CDPI();
  // The field runs from the top down to one gap above the bar, or only to paletteHeight_ when that
  // is set and smaller. For example, at a scale of 1, a control 200 high with a 20-high bar gives
  // a field from 0 to 174.
  const int room = std::max(GetBarRect().top - dpi.Scale(kGap), pos_.top);
  const int bottom = paletteHeight_ > 0 ? std::min(pos_.top + dpi.Scale(paletteHeight_), room) : room;
  return {pos_.left, pos_.top, pos_.right, bottom};
}

CDuiPoint CColorPaletteUI::GetPaletteMarker() const {
  const CDuiRect area = GetPaletteRect();
  // Works as the inverse of TrackTo: hue maps across the width, and saturation maps over the
  // height less one, full at the top. A colour set from outside therefore puts the ring where a
  // drag would.
  return {area.left + static_cast<int>(std::lround(hsb_.hue * area.GetWidth() / 360.0)),
          area.top + static_cast<int>(std::lround((1.0 - hsb_.saturation) * std::max(area.GetHeight() - 1, 0)))};
}

CDuiPoint CColorPaletteUI::GetBarMarker() const {
  const CDuiRect bar = GetBarRect();
  return {bar.left + static_cast<int>(std::lround(hsb_.brightness * std::max(bar.GetWidth() - 1, 0))),
          bar.top + bar.GetHeight() / 2};
}

void CColorPaletteUI::TrackTo(CDuiPoint point) {
  if (dragging_ == Part::kPalette) {
    const CDuiRect area = GetPaletteRect();
    // Hue wraps at 360, so the field's right edge stops one step short.
    const int x = std::clamp(point.x - area.left, 0, std::max(area.GetWidth() - 1, 0));
    hsb_.hue = area.GetWidth() > 0 ? x * 360.0 / area.GetWidth() : 0.0;
    // Using the height less one makes the top row 1 and the bottom row 0, as in FieldPixels.
    hsb_.saturation = 1.0 - Fraction(point.y - area.top, area.GetHeight() - 1);
  } else if (dragging_ == Part::kBar) {
    const CDuiRect bar = GetBarRect();
    hsb_.brightness = Fraction(point.x - bar.left, bar.GetWidth() - 1);
  } else {
    return;
  }
  // The markers repaint on every move, but the notification goes out only when the rounded RGB
  // value differs from colour_.
  Invalidate();
  const DuiColour colour = HsbToRgb(hsb_);
  if (colour == colour_) return;
  colour_ = colour;
  if (manager_) manager_->SendNotify(this, kNotifyColorChanged, colour);
}

void CColorPaletteUI::DoEvent(TEventUI& event) {
  switch (event.type) {
    case kEventButtonDown:
    case kEventDoubleClick:
      if (!Activate()) return;
      // A press outside both parts leaves dragging_ unchanged, so TrackTo does nothing then.
      if (GetPaletteRect().Contains(event.mouse)) {
        dragging_ = Part::kPalette;
      } else if (GetBarRect().Contains(event.mouse)) {
        dragging_ = Part::kBar;
      }
      TrackTo(event.mouse);
      return;
    case kEventMouseMove:
      TrackTo(event.mouse);
      return;
    case kEventButtonUp:
      TrackTo(event.mouse);
      dragging_ = Part::kNone;
      return;
    case kEventKillFocus:
      dragging_ = Part::kNone;
      break;
    default:
      break;
  }
  CControlUI::DoEvent(event);
}

const CColorPaletteUI::Pixels& CColorPaletteUI::FieldPixels(CDuiSize size) {
  // The field depends only on its size and on brightness, so hue and saturation drags reuse the
  // cached pixels.
  if (field_.size == size && field_.first == hsb_.brightness) return field_;
  field_.size = size;
  field_.first = hsb_.brightness;
  field_.data.resize(static_cast<size_t>(size.cx) * size.cy);
  // The same mapping as the marker and the pointer: hue across, saturation
  // from full at the top to none at the bottom.
  for (int y = 0; y < size.cy; ++y) {
    const double saturation = 1.0 - Fraction(y, size.cy - 1);
    for (int x = 0; x < size.cx; ++x) {
      // Column x gets hue x × 360 / width, as in TrackTo, so the column under the ring shows the
      // chosen hue.
      field_.data[static_cast<size_t>(y) * size.cx + x] = HsbToRgb({x * 360.0 / size.cx, saturation, hsb_.brightness});
    }
  }
  return field_;
}

const CColorPaletteUI::Pixels& CColorPaletteUI::BarPixels(int width) {
  const CDuiSize size{width, 1};
  // The bar depends on its width, hue and saturation, so brightness drags reuse it.
  if (bar_.size == size && bar_.first == hsb_.hue && bar_.second == hsb_.saturation) return bar_;
  bar_.size = size;
  bar_.first = hsb_.hue;
  bar_.second = hsb_.saturation;
  bar_.data.resize(static_cast<size_t>(width));
  // The bar runs from black on the left to full brightness on the right. A one-pixel bar has
  // length 0 and so gets brightness 0.
  for (int x = 0; x < width; ++x) bar_.data[x] = HsbToRgb({hsb_.hue, hsb_.saturation, Fraction(x, width - 1)});
  return bar_;
}

void CColorPaletteUI::PaintStatusImage(IPainter& painter) {
  const CDPI& dpi = painter.GetDPI();
  const CDuiRect field = GetPaletteRect();
  const CDuiRect bar = GetBarRect();
  if (!field.IsEmpty()) {
    const Pixels& pixels = FieldPixels({field.GetWidth(), field.GetHeight()});
    painter.DrawBitmap(field, pixels.size.cx, pixels.size.cy, pixels.data.data());
  }
  if (!bar.IsEmpty()) {
    const Pixels& pixels = BarPixels(bar.GetWidth());
    painter.DrawBitmap(bar, pixels.size.cx, pixels.size.cy, pixels.data.data());
  }

  // A ring on the field and an upright bar on the brightness bar, light with
  // a dark edge so they show on any colour.
  constexpr DuiColour kDarkEdge = 0xFF12141A;
  const int radius = dpi.Scale(5);
  const CDuiPoint at = GetPaletteMarker();
  const CDuiRect ring{at.x - radius, at.y - radius, at.x + radius, at.y + radius};
  const int half = std::max(dpi.Scale(2), 1);
  const CDuiPoint level = GetBarMarker();
  const CDuiRect notch{level.x - half, bar.top, level.x + half, bar.bottom};
  // A thumb picture, when set, replaces both drawn markers.
  if (!thumbImage_.empty()) {
    if (!field.IsEmpty()) painter.DrawImage(ring, thumbImage_);
    if (!bar.IsEmpty()) painter.DrawImage(notch, thumbImage_);
    return;
  }
  if (!field.IsEmpty()) {
    painter.DrawBorder(ring, look::kTextPrimary, dpi.Scale(2), {radius, radius});
    painter.DrawBorder({ring.left - 1, ring.top - 1, ring.right + 1, ring.bottom + 1}, kDarkEdge, 1,
                       {radius + 1, radius + 1});
  }
  if (!bar.IsEmpty()) {
    painter.FillRect(notch, look::kTextPrimary);
    painter.DrawBorder(notch, kDarkEdge, 1);
  }
}

bool CColorPaletteUI::SetAttribute(std::string_view name, std::string_view value) {
  int number = 0;
  if (name == "barheight" || name == "paletteheight") {
    // Heights are unscaled integers and must not be negative; a bad value returns false and leaves
    // the height as it was.
    if (!ParseAttributeInt(value, number) || number < 0) return false;
    name == "barheight" ? SetBarHeight(number) : SetPaletteHeight(number);
  } else if (name == "thumbimage") {
    thumbImage_ = std::string(value);
  } else if (name == "color" || name == "selectcolor") {
    DuiColour colour = 0;
    if (!ParseAttributeColour(value, colour)) return false;
    // Goes through SetSelectColor, so a grey or black colour keeps the field's hue.
    SetSelectColor(colour);
  } else {
    return CControlUI::SetAttribute(name, value);
  }
  return true;
}

}  // namespace dui
