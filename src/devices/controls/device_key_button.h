// One key or LED of the device picture: a button that can show the key's
// light (an image tinted in the light colour at the light's level), marks
// for a set or unset key, and a selected flag for the selection panel. A
// double click sends "dbclick".
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ui/button.h"

namespace halvorn::devices {

class CDeviceKeyButtonUI : public dui::CButtonUI {
 public:
  // Light colours are kept as the device stores them: red in the low byte,
  // then green, then blue.
  static constexpr uint32_t kDefaultLightColour = 0x0000FF;
  static constexpr int kDefaultLightLevel = 200;

  std::string_view GetClass() const override { return "DeviceKeyButton"; }

  const std::string& GetLightImage() const { return lightImage_; }
  void SetLightImage(std::string image);
  const std::string& GetKeySetImage() const { return keySetImage_; }
  void SetKeySetImage(std::string image);
  const std::string& GetKeyUnsetImage() const { return keyUnsetImage_; }
  void SetKeyUnsetImage(std::string image);

  // colour: red | green << 8 | blue << 16; level 0 (dark) to 255, clamped.
  // Repaints only when something changed.
  void SetLight(uint32_t colour, int level, bool shown);
  uint32_t GetLightColour() const { return lightColour_; }
  int GetLightLevel() const { return lightLevel_; }
  bool IsLightShown() const { return lightShown_; }

  void SetKeySetMark(bool on);
  bool HasKeySetMark() const { return keySetMark_; }
  void SetKeyUnsetMark(bool on);
  bool HasKeyUnsetMark() const { return keyUnsetMark_; }

  void SetSelected(bool selected);
  bool IsSelected() const { return selected_; }

  // The name-text colour the layouts give; read and kept, not drawn.
  dui::DuiColour GetNameTextColour() const { return nameTextColour_; }

  bool SetAttribute(std::string_view name, std::string_view value) override;
  // A key is drawn in three layers: its cap (background, state picture, the
  // light's shape and the border), the light's tint inside the border, and
  // on top its marks and legend. The cap changes far less often than the
  // light: the painter may keep it as a picture.
  void PaintBkColor(dui::IPainter& painter) override;
  void PaintBkImage(dui::IPainter& painter) override {}
  void PaintStatusImage(dui::IPainter& painter) override;
  void PaintText(dui::IPainter& painter) override {}
  void PaintBorder(dui::IPainter& painter) override;

 protected:
  // A legend on a brightly lit key is drawn dark, so that it stays legible.
  dui::DuiColour CurrentTextColor() const override;

 public:
  void DoEvent(dui::TEventUI& event) override;

 private:
  std::string lightImage_;
  std::string keySetImage_;
  std::string keyUnsetImage_;
  uint32_t lightColour_ = kDefaultLightColour;
  int lightLevel_ = kDefaultLightLevel;
  bool lightShown_ = false;
  bool keySetMark_ = false;
  bool keyUnsetMark_ = false;
  bool selected_ = false;
  dui::DuiColour nameTextColour_ = 0;

  bool LightDrawn() const { return lightShown_ && !lightImage_.empty(); }
  // The kept cap's name: a digest of everything its drawing reads.
  using KeptName = std::array<char, 16>;
  KeptName CapName() const;
};

// The ARGB fill that tints a light image: the light's colour with its level
// as the alpha.
dui::DuiColour LightTint(uint32_t colour, int level);

}  // namespace halvorn::devices
