// The colour picker: a hue/saturation/brightness palette, 20 preset tiles,
// 20 favourite tiles the user fills, and red, green and blue edits, all
// showing the chosen colour on one swatch. Modal; "okbtn" accepts.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "ui/color_palette.h"
#include "ui/edit.h"
#include "ui/notify_routes.h"
#include "ui/option.h"
#include "ui/window.h"
#include "windows/colour_option_file.h"

namespace halvorn::windows {

// ShowModal's answers.
inline constexpr int kPickerClosed = 0;     // "closebtn", "laterbtn" or the window closed
inline constexpr int kPickerAccepted = 1;   // "okbtn": GetCurrentColor is the choice
inline constexpr int kPickerNoPalette = 2;  // "okbtn" in a layout without the palette

class CColorSelectWnd : public dui::WindowImplBase, public dui::INotifyRouteOwner {
 public:
  explicit CColorSelectWnd(ColourPickerFolders folders);
  // Called once a picker has been built and runs its modal loop; tests
  // drive pickers through it. Null: pickers wait for the user.
  using ShownHook = std::function<void(CColorSelectWnd&)>;
  static void SetShownHook(ShownHook hook);

  // 48, 72, 96, 120, 144, 168 or 192; anything else is reported and taken as 96.
  void SetDpi(int dpi);
  int GetDpi() const { return m_pm.GetDPI().GetDPI(); }
  // 0xAARRGGBB. Shown on the swatch, in the palette and in the edits.
  void SetCurrentColor(dui::DuiColour colour);
  dui::DuiColour GetCurrentColor() const { return currentColour_; }
  // The seven-colour check box: offered or hidden (and cleared).
  void ShowSevenColorOption(bool show);
  // The swatch shows the seven-colour picture while the flag is set.
  void SetSevenColor(bool on);
  bool IsSevenColor() const { return sevenColour_; }

  const dui::CNotifyRouter& NotifyRoutes() const override { return routes_; }

 protected:
  std::string GetSkinFile() override { return "XML_PALLET"; }
  void InitWindow() override;
  void Notify(dui::TNotifyUI& msg) override;
  dui::LParam OnSysCommand(dui::WParam command, bool& handled) override;

 private:
  static std::span<const dui::NotifyRoute<CColorSelectWnd>> OwnRoutes();

  void OnWindowInit();
  void OnPresetSelected(dui::TNotifyUI& msg, int index);
  void OnFavouriteSelected(dui::TNotifyUI& msg, int index);
  void OnPaletteChanged();
  void OnChannelEdited();
  void OnSevenColourClicked();
  void OnOk();

  // After the current colour changed: a selected favourite takes it (and is
  // saved), the swatch shows it, the seven-colour flag goes off.
  void ApplyCurrentColor();
  void ShowChannels(dui::DuiColour colour);
  void SelectInPalette(dui::DuiColour colour);
  void LoadPresets(const ColourOptions& options);
  void LoadFavorites(const ColourOptions& options);
  void SavePresets();
  void SaveFavorites();
  dui::COptionUI* PresetTile(int index);
  dui::COptionUI* FavouriteTile(int index);

  dui::CNotifyRouter routes_;
  ColourOptionFile file_;
  dui::CColorPaletteUI* palette_ = nullptr;
  dui::CControlUI* swatch_ = nullptr;
  std::array<dui::CEditUI*, 3> channelEdits_{};  // red, green, blue
  dui::COptionUI* sevenColourCheck_ = nullptr;
  dui::CControlUI* sevenColourLayout_ = nullptr;
  dui::DuiColour currentColour_ = 0xFF000000;
  int presetIndex_ = 4;
  int favouriteIndex_ = 0;
  bool sevenColour_ = false;
};

// Opens the picker over parent (0 for none) on the colour, 0xAARRGGBB, and
// waits: the colour chosen with "okbtn", or nothing when the user closed
// it (or a picker is open already).
std::optional<dui::DuiColour> PickColour(dui::WindowHandle parent, dui::DuiColour colour, int dpi,
                                         const ColourPickerFolders& folders);

}  // namespace halvorn::windows
