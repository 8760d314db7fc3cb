#include "devices/controls/device_key_button.h"

#include <algorithm>
#include <charconv>
#include <functional>

#include "ui/paint_manager.h"
#include "ui/painter.h"

namespace halvorn::devices {

namespace {

// "#RRGGBB", "RRGGBB", "#AARRGGBB": hexadecimal with an optional "#".
bool ParseHexColour(std::string_view value, dui::DuiColour& out) {
  if (!value.empty() && value.front() == '#') value.remove_prefix(1);
  if (value.empty() || value.size() > 8) return false;
  dui::DuiColour parsed = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed, 16);
  if (error != std::errc() || end != value.data() + value.size()) return false;
  out = parsed;
  return true;
}

}  // namespace

// How much of the keycap the light covers at full level: the cap's own
// colour shows through, as on a lit keyboard.
constexpr int kGlowOpacity = 200;
// Legends go dark above this perceived brightness (0-255) of the lit cap.
constexpr int kBrightCap = 150;
constexpr dui::DuiColour kDarkLegend = 0xFF12141A;

int GlowAlpha(int level) { return std::clamp(level, 0, 255) * kGlowOpacity / 255; }

dui::DuiColour LightTint(uint32_t colour, int level) {
  const uint32_t red = colour & 0xFF;
  const uint32_t green = (colour >> 8) & 0xFF;
  const uint32_t blue = (colour >> 16) & 0xFF;
  const uint32_t alpha = static_cast<uint32_t>(GlowAlpha(level));
  return alpha << 24 | red << 16 | green << 8 | blue;
}

// Perceived brightness of the light as it shows on the cap.
int LitBrightness(uint32_t colour, int level) {
  const int luma = (299 * static_cast<int>(colour & 0xFF) + 587 * static_cast<int>((colour >> 8) & 0xFF) +
                    114 * static_cast<int>((colour >> 16) & 0xFF)) / 1000;
  return luma * GlowAlpha(level) / 255;
}

void CDeviceKeyButtonUI::SetLightImage(std::string image) {
  lightImage_ = std::move(image);
  Invalidate();
}

void CDeviceKeyButtonUI::SetKeySetImage(std::string image) {
  keySetImage_ = std::move(image);
  Invalidate();
}

void CDeviceKeyButtonUI::SetKeyUnsetImage(std::string image) {
  keyUnsetImage_ = std::move(image);
  Invalidate();
}

void CDeviceKeyButtonUI::SetLight(uint32_t colour, int level, bool shown) {
  colour &= 0xFFFFFF;
  level = std::clamp(level, 0, 255);
  if (colour == lightColour_ && level == lightLevel_ && shown == lightShown_) return;
  lightColour_ = colour;
  lightLevel_ = level;
  lightShown_ = shown;
  Invalidate();
}

void CDeviceKeyButtonUI::SetKeySetMark(bool on) {
  if (on == keySetMark_) return;
  keySetMark_ = on;
  Invalidate();
}

void CDeviceKeyButtonUI::SetKeyUnsetMark(bool on) {
  if (on == keyUnsetMark_) return;
  keyUnsetMark_ = on;
  Invalidate();
}

void CDeviceKeyButtonUI::SetSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  Invalidate();
}

bool CDeviceKeyButtonUI::SetAttribute(std::string_view name, std::string_view value) {
  if (dui::AttributeNameIs(name, "lightimage")) {
    SetLightImage(std::string(value));
  } else if (dui::AttributeNameIs(name, "keysetimage")) {
    SetKeySetImage(std::string(value));
  } else if (dui::AttributeNameIs(name, "keyunsetimage")) {
    SetKeyUnsetImage(std::string(value));
  } else if (dui::AttributeNameIs(name, "gmnametextcolor")) {
    return ParseHexColour(value, nameTextColour_);
  } else {
    return CButtonUI::SetAttribute(name, value);
  }
  return true;
}

void CDeviceKeyButtonUI::PaintBkColor(dui::IPainter& painter) {
  const KeptName name = CapName();
  painter.DrawKept(pos_, std::string_view(name.data(), name.size()), [this](dui::IPainter& cap) {
    CButtonUI::PaintBkColor(cap);
    CButtonUI::PaintBkImage(cap);
    CButtonUI::PaintStatusImage(cap);
    // The image gives the light its shape.
    if (LightDrawn()) cap.DrawImage(pos_, lightImage_);
    // The tint stays inside the border, so the border is part of the cap.
    CButtonUI::PaintBorder(cap);
  });
}

void CDeviceKeyButtonUI::PaintStatusImage(dui::IPainter& painter) {
  // The tint at the light's level gives it its colour and brightness.
  if (!LightDrawn()) return;
  const dui::CDPI& dpi = painter.GetDPI();
  const int border = GetBorderSize() > 0 && (GetBorderColor() >> 24) ? dpi.Scale(GetBorderSize()) : 0;
  const dui::CDuiSize round = dpi.Scale(GetBorderRound());
  painter.FillRect({pos_.left + border, pos_.top + border, pos_.right - border, pos_.bottom - border},
                   LightTint(lightColour_, lightLevel_),
                   {std::max(round.cx - 2 * border, 0), std::max(round.cy - 2 * border, 0)});
}

void CDeviceKeyButtonUI::PaintBorder(dui::IPainter& painter) {
  // Over the tint, drawn as they are (the border is the cap's): the legend
  // is a small picture of its own, so a repaint of the keyboard reads a few
  // bytes per key here, not a picture of each.
  if (keyUnsetMark_ && !keyUnsetImage_.empty()) painter.DrawImage(pos_, keyUnsetImage_);
  if (keySetMark_ && !keySetImage_.empty()) painter.DrawImage(pos_, keySetImage_);
  // A chosen key (the one being assigned, the rubber band's) wears the
  // accent ring, whatever its light.
  if (selected_) {
    const dui::CDPI& dpi = painter.GetDPI();
    painter.DrawBorder(pos_, dui::look::kAccent, dpi.Scale(2), dpi.Scale(GetBorderRound()));
  }
  CButtonUI::PaintText(painter);
}

namespace {
// A layer's name: a digest of everything its drawing reads. Two different
// looks would have to meet in 64 bits to be mistaken for each other.
class LayerName {
 public:
  explicit LayerName(std::string_view layer) { Add(layer); }
  LayerName& Add(std::string_view text) {
    Mix(std::hash<std::string_view>{}(text));
    Mix(text.size());
    return *this;
  }
  LayerName& Add(uint64_t value) {
    Mix(value);
    return *this;
  }
  // Sixteen hexadecimal digits, made without an allocation: a repaint asks
  // for a name per key.
  std::array<char, 16> Text() const {
    std::array<char, 16> text;
    for (size_t i = 0; i < text.size(); ++i) text[i] = "0123456789abcdef"[(digest_ >> (60 - 4 * i)) & 0xF];
    return text;
  }

 private:
  // An FNV-1a step over 64-bit values.
  void Mix(uint64_t value) {
    digest_ ^= value;
    digest_ *= 0x100000001b3ULL;
  }
  uint64_t digest_ = 0xcbf29ce484222325ULL;
};
}  // namespace

CDeviceKeyButtonUI::KeptName CDeviceKeyButtonUI::CapName() const {
  const dui::CDuiSize round = GetBorderRound();
  LayerName name("key cap");
  name.Add(GetBkColor()).Add(GetHotBkColor());
  name.Add((IsHot() ? 1u : 0u) | (IsPushed() ? 2u : 0u) | (IsEnabled() ? 4u : 0u) | (IsFocused() ? 8u : 0u) |
           (LightDrawn() ? 16u : 0u));
  name.Add(static_cast<uint64_t>(round.cx)).Add(static_cast<uint64_t>(round.cy));
  name.Add(GetBorderColor()).Add(static_cast<uint64_t>(GetBorderSize()));
  name.Add(GetBkImage()).Add(HasStateImages() ? CurrentImage() : std::string_view());
  name.Add(LightDrawn() ? std::string_view(lightImage_) : std::string_view());
  return name.Text();
}

dui::DuiColour CDeviceKeyButtonUI::CurrentTextColor() const {
  if (lightShown_ && !lightImage_.empty() && LitBrightness(lightColour_, lightLevel_) > kBrightCap) return kDarkLegend;
  return CButtonUI::CurrentTextColor();
}

void CDeviceKeyButtonUI::DoEvent(dui::TEventUI& event) {
  if (event.type == dui::kEventDoubleClick && IsEnabled() && pos_.Contains(event.mouse)) {
    pushed_ = true;
    if (manager_) {
      manager_->SetCapture(this);
      Invalidate();
      manager_->SendNotify(this, dui::kNotifyDoubleClick);
    }
    return;
  }
  CButtonUI::DoEvent(event);
}

}  // namespace halvorn::devices
