/*
 * Runs the modal colour picker. The constructor registers a table of notify routes, so each
 * notification reaches its On… handler by type and sender name, and InitWindow caches the controls
 * the handlers use; any of them may be null, and every use checks. OnWindowInit loads the stored
 * options through ColourOptionFile and pushes the current colour into the controls. Each later
 * edit changes currentColour_, the swatch, the palette and the channel edits together. OnOk reads
 * the swatch, so the swatch's colour is what PickColour returns after ShowModal.
 */
#include "windows/color_select_wnd.h"

#include <algorithm>
#include <string_view>

#include "platform/debug_output.h"

namespace halvorn::windows {
namespace {

// A function-local static, so the hook set before any picker exists is the one Notify calls on
// window init.
CColorSelectWnd::ShownHook& Hook() {
  static CColorSelectWnd::ShownHook hook;
  return hook;
}

constexpr std::array<int, 7> kAllowedDpis = {48, 72, 96, 120, 144, 168, 192};
constexpr const char* kSevenColourImage = "common/base1.png";
constexpr const char* kFilledFavourite = "1";
constexpr std::array<const char*, 3> kChannelEditNames = {"color_edit_r", "color_edit_g", "color_edit_b"};

// The number at the start of an edit's text, held to a colour channel: a
// sign or anything else first reads as 0, more than 255 as 255.
int ChannelOfText(std::string_view text) {
  // Each step is capped at 256 so a long run of digits can't overflow int. For "300x": 3, then 30,
  // then 300 capped to 256, 'x' stops the loop, and the result is held to 255. Empty text gives 0.
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min(value * 10 + (c - '0'), 256);
  }
  return std::min(value, 255);
}

bool IsFilledFavourite(const dui::CControlUI& tile) {
  const std::string& data = tile.GetUserData();
  // Only user data of exactly one character equal to "1" counts; empty or longer data marks an
  // empty tile.
  return data.size() == 1 && data[0] == kFilledFavourite[0];
}

// "color_option_" and 3 give "color_option_3", the names the routes and the layout use.
std::string TileName(const char* prefix, int index) { return prefix + std::to_string(index); }

// One picker at a time: the opener waits in its modal loop.
bool g_pickerOpen = false;

}  // namespace

void CColorSelectWnd::SetShownHook(ShownHook hook) { Hook() = std::move(hook); }

CColorSelectWnd::CColorSelectWnd(ColourPickerFolders folders) : file_(std::move(folders)) {
  // The table is static and shared; Add binds it to this picker, so the router calls the lambdas
  // with this object.
  routes_.Add(*this, OwnRoutes());
}

std::span<const dui::NotifyRoute<CColorSelectWnd>> CColorSelectWnd::OwnRoutes() {
  using dui::NameCase;
  using dui::NameForm;
  using Msg = dui::TNotifyUI;
  using Hit = dui::RouteHit;
  using Picker = CColorSelectWnd;
  // Numbered entries pass the sender's trailing number as Hit::number, which the tile handlers
  // range-check themselves.
  static constexpr dui::NotifyRoute<CColorSelectWnd> kRoutes[] = {
      {{dui::kNotifyWindowInit, "", NameForm::kAnySender}, [](Picker& p, Msg&, Hit) { p.OnWindowInit(); }},
      {{dui::kNotifyClick, "okbtn", NameForm::kWhole, NameCase::kIgnore}, [](Picker& p, Msg&, Hit) { p.OnOk(); }},
      {{dui::kNotifyClick, "closebtn", NameForm::kWhole, NameCase::kIgnore},
       [](Picker& p, Msg&, Hit) { p.Close(kPickerClosed); }},
      {{dui::kNotifyClick, "laterbtn", NameForm::kWhole, NameCase::kIgnore},
       [](Picker& p, Msg&, Hit) { p.Close(kPickerClosed); }},
      {{dui::kNotifyClick, "minbtn", NameForm::kWhole, NameCase::kIgnore},
       [](Picker& p, Msg&, Hit) { p.SendMessage(dui::kWmSysCommand, dui::kScMinimize); }},
      {{dui::kNotifyClick, "maxbtn", NameForm::kWhole, NameCase::kIgnore},
       [](Picker& p, Msg&, Hit) { p.SendMessage(dui::kWmSysCommand, dui::kScMaximize); }},
      {{dui::kNotifyClick, "restorebtn", NameForm::kWhole, NameCase::kIgnore},
       [](Picker& p, Msg&, Hit) { p.SendMessage(dui::kWmSysCommand, dui::kScRestore); }},
      {{dui::kNotifySelectChanged, "color_option_", NameForm::kNumbered, NameCase::kIgnore},
       [](Picker& p, Msg& msg, Hit h) { p.OnPresetSelected(msg, h.number); }},
      {{dui::kNotifySelectChanged, "collect_color_option_", NameForm::kNumbered, NameCase::kIgnore},
       [](Picker& p, Msg& msg, Hit h) { p.OnFavouriteSelected(msg, h.number); }},
      {{dui::kNotifySelectChanged, "7color", NameForm::kWhole, NameCase::kIgnore},
       [](Picker& p, Msg&, Hit) { p.OnSevenColourClicked(); }},
      {{dui::kNotifyColorChanged, "Pallet", NameForm::kWhole, NameCase::kIgnore},
       [](Picker& p, Msg&, Hit) { p.OnPaletteChanged(); }},
      // Leaving a channel edit, or Return in it, takes the three numbers.
      {{dui::kNotifyKillFocus, "color_edit_r", NameForm::kWhole, NameCase::kIgnore},
       [](Picker& p, Msg&, Hit) { p.OnChannelEdited(); }},
      {{dui::kNotifyKillFocus, "color_edit_g", NameForm::kWhole, NameCase::kIgnore},
       [](Picker& p, Msg&, Hit) { p.OnChannelEdited(); }},
      {{dui::kNotifyKillFocus, "color_edit_b", NameForm::kWhole, NameCase::kIgnore},
       [](Picker& p, Msg&, Hit) { p.OnChannelEdited(); }},
      {{dui::kNotifyReturn, "color_edit_r", NameForm::kWhole, NameCase::kIgnore},
       [](Picker& p, Msg&, Hit) { p.OnChannelEdited(); }},
      {{dui::kNotifyReturn, "color_edit_g", NameForm::kWhole, NameCase::kIgnore},
       [](Picker& p, Msg&, Hit) { p.OnChannelEdited(); }},
      {{dui::kNotifyReturn, "color_edit_b", NameForm::kWhole, NameCase::kIgnore},
       [](Picker& p, Msg&, Hit) { p.OnChannelEdited(); }},
  };
  return kRoutes;
}

void CColorSelectWnd::InitWindow() {
  // dynamic_cast leaves a pointer null when the layout lacks the control or gives it another type.
  palette_ = dynamic_cast<dui::CColorPaletteUI*>(m_pm.FindControl("Pallet"));
  swatch_ = m_pm.FindControl("color_show_btn");
  for (size_t i = 0; i < kChannelEditNames.size(); ++i) {
    channelEdits_[i] = dynamic_cast<dui::CEditUI*>(m_pm.FindControl(kChannelEditNames[i]));
  }
  sevenColourCheck_ = dynamic_cast<dui::COptionUI*>(m_pm.FindControl("7color"));
  sevenColourLayout_ = m_pm.FindControl("7color_layout");
}

void CColorSelectWnd::Notify(dui::TNotifyUI& msg) {
  // Routes run before the base Notify, so a click on "okbtn" is handled here before the empty
  // OnClick.
  routes_.Dispatch(msg, msg.sender ? std::string_view(msg.sender->GetName()) : std::string_view());
  WindowImplBase::Notify(msg);
  // The init notification arrives once the modal loop runs.
  if (msg.type == dui::kNotifyWindowInit && Hook()) Hook()(*this);
}

void CColorSelectWnd::SetDpi(int dpi) {
  // A value outside kAllowedDpis, such as 110, is logged and replaced by 96.
  if (std::find(kAllowedDpis.begin(), kAllowedDpis.end(), dpi) == kAllowedDpis.end()) {
    DebugOutput("SET_WND DPI SET ERROR");
    dpi = 96;
  }
  // SetDPI is skipped when the value is unchanged.
  if (dpi != GetDpi()) m_pm.SetDPI(dpi);
}

void CColorSelectWnd::SetCurrentColor(dui::DuiColour colour) {
  if (swatch_) {
    // The seven-colour picture is cleared first, or it would hide the new colour.
    swatch_->SetBkImage({});
    swatch_->SetBkColor(colour);
    swatch_->NeedUpdate();
  }
  // Unlike ApplyCurrentColor, this leaves the favourites alone and saves nothing.
  SelectInPalette(colour);
  currentColour_ = colour;
  ShowChannels(colour);
}

void CColorSelectWnd::ShowSevenColorOption(bool show) {
  if (sevenColourCheck_) {
    sevenColourCheck_->SetEnabled(show);
    // Unchecking the box does not clear sevenColour_; SetSevenColor does that.
    if (!show) sevenColourCheck_->Selected(false, false);
  }
  if (sevenColourLayout_) sevenColourLayout_->SetVisible(show);
}

void CColorSelectWnd::SetSevenColor(bool on) {
  sevenColour_ = on;
  if (sevenColourCheck_) sevenColourCheck_->Selected(on, false);
  if (swatch_) swatch_->SetBkImage(on ? kSevenColourImage : "");
}

void CColorSelectWnd::OnWindowInit() {
  // Load may write the shipped copy into the data folder the first time a picker opens.
  const ColourOptions options = ReadColourOptions(file_.Load());
  // PickColour set the colour before the loop ran; it is applied again here, once the layout's
  // controls are in place.
  SetCurrentColor(currentColour_);
  SetSevenColor(sevenColour_);
  LoadPresets(options);
  LoadFavorites(options);
}

void CColorSelectWnd::LoadPresets(const ColourOptions& options) {
  // The tiles keep the layout's colours; only the last choice is remembered.
  if (options.presetIndex) presetIndex_ = *options.presetIndex;
}

void CColorSelectWnd::LoadFavorites(const ColourOptions& options) {
  for (int n = 0; n < kColourTiles; ++n) {
    const std::optional<StoredFavourite>& stored = options.favourites[static_cast<size_t>(n)];
    dui::COptionUI* tile = FavouriteTile(n);
    if (!stored || !tile) continue;
    // A stored tile starts out white. Only a filled one gets its stored colour, and border 0 drops
    // the outline an empty tile keeps.
    tile->SetBkColor(0xFFFFFFFF);
    tile->SetUserData(stored->userData);
    if (IsFilledFavourite(*tile)) {
      tile->SetBkColor(stored->colour);
      tile->SetBorderSize(0);
    }
  }
  // No favourite takes colours until the user selects one.
  if (options.favouriteIndexStored) favouriteIndex_ = -1;
}

void CColorSelectWnd::SavePresets() {
  // A tile the layout lacks stays nullopt, so its element in the file is left alone.
  std::array<std::optional<uint32_t>, kColourTiles> colours;
  for (int n = 0; n < kColourTiles; ++n) {
    if (const dui::COptionUI* tile = PresetTile(n)) colours[static_cast<size_t>(n)] = tile->GetBkColor();
  }
  file_.SavePresets(colours, presetIndex_);
}

void CColorSelectWnd::SaveFavorites() {
  std::array<std::optional<StoredFavourite>, kColourTiles> tiles;
  for (int n = 0; n < kColourTiles; ++n) {
    if (const dui::COptionUI* tile = FavouriteTile(n)) {
      tiles[static_cast<size_t>(n)] = StoredFavourite{tile->GetBkColor(), tile->GetUserData()};
    }
  }
  file_.SaveFavourites(tiles, favouriteIndex_);
}

void CColorSelectWnd::OnPresetSelected(dui::TNotifyUI& msg, int index) {
  auto* tile = dynamic_cast<dui::COptionUI*>(msg.sender);
  // The tile its group let go of says so too.
  if (!tile || !tile->IsSelected() || index < 0 || index >= kColourTiles) return;
  presetIndex_ = index;
  SavePresets();
  currentColour_ = tile->GetBkColor();
  SelectInPalette(currentColour_);
  ApplyCurrentColor();
  ShowChannels(currentColour_);
}

void CColorSelectWnd::OnFavouriteSelected(dui::TNotifyUI& msg, int index) {
  auto* tile = dynamic_cast<dui::COptionUI*>(msg.sender);
  if (!tile || !tile->IsSelected() || index < 0 || index >= kColourTiles) return;
  // The index is kept even for an empty tile, so the next ApplyCurrentColor fills this tile.
  favouriteIndex_ = index;
  // An empty favourite waits for the next colour the user reaches.
  if (!IsFilledFavourite(*tile)) return;
  SaveFavorites();
  // The swatch carries the choice; "okbtn" takes it from there.
  if (swatch_) swatch_->SetBkColor(tile->GetBkColor());
  SetSevenColor(false);
  SelectInPalette(tile->GetBkColor());
  ShowChannels(tile->GetBkColor());
}

void CColorSelectWnd::OnPaletteChanged() {
  if (!palette_) return;
  currentColour_ = palette_->GetSelectColor();
  ApplyCurrentColor();
  ShowChannels(currentColour_);
}

void CColorSelectWnd::OnChannelEdited() {
  std::array<uint32_t, 3> channels{};
  for (size_t i = 0; i < channelEdits_.size(); ++i) {
    dui::CEditUI* edit = channelEdits_[i];
    // A missing edit leaves its channel at 0.
    if (!edit) continue;
    const int value = ChannelOfText(edit->GetText());
    // The edit shows the number the colour took.
    const std::string shown = std::to_string(value);
    if (edit->GetText() != shown) edit->SetText(shown);
    channels[i] = static_cast<uint32_t>(value);
  }
  // Alpha is always 0xFF. With 18, 171 and 0 the colour is 0xFF12AB00.
  currentColour_ = 0xFF000000u | channels[0] << 16 | channels[1] << 8 | channels[2];
  SelectInPalette(currentColour_);
  ApplyCurrentColor();
}

void CColorSelectWnd::OnSevenColourClicked() {
  if (!sevenColourCheck_) return;
  // The flag follows the box without touching currentColour_ or the palette.
  sevenColour_ = sevenColourCheck_->IsSelected();
  if (swatch_) swatch_->SetBkImage(sevenColour_ ? kSevenColourImage : "");
}

void CColorSelectWnd::OnOk() {
  if (!palette_) {
    Close(kPickerNoPalette);
    return;
  }
  // Without a swatch, the accepted colour is 0.
  currentColour_ = swatch_ ? swatch_->GetBkColor() : 0;
  Close(kPickerAccepted);
}

void CColorSelectWnd::ApplyCurrentColor() {
  // FavouriteTile(-1), the value after LoadFavorites, returns null, so no favourite is overwritten
  // until the user selects one.
  dui::COptionUI* favourite = FavouriteTile(favouriteIndex_);
  if (favourite && favourite->IsSelected()) {
    favourite->SetBkColor(currentColour_);
    favourite->SetUserData(kFilledFavourite);
    favourite->SetBorderSize(0);
    SaveFavorites();
  }
  if (swatch_) swatch_->SetBkColor(currentColour_);
  SetSevenColor(false);
}

void CColorSelectWnd::ShowChannels(dui::DuiColour colour) {
  for (size_t i = 0; i < channelEdits_.size(); ++i) {
    // The shifts are 16, 8 and 0 for red, green and blue. 0xFF12AB00 shows as 18, 171 and 0.
    const unsigned shift = static_cast<unsigned>(16 - 8 * i);
    if (channelEdits_[i]) channelEdits_[i]->SetText(std::to_string(colour >> shift & 0xFF));
  }
}

void CColorSelectWnd::SelectInPalette(dui::DuiColour colour) {
  if (palette_) palette_->SetSelectColor(colour);
}

dui::COptionUI* CColorSelectWnd::PresetTile(int index) {
  if (index < 0 || index >= kColourTiles) return nullptr;
  return dynamic_cast<dui::COptionUI*>(m_pm.FindControl(TileName("color_option_", index)));
}

dui::COptionUI* CColorSelectWnd::FavouriteTile(int index) {
  if (index < 0 || index >= kColourTiles) return nullptr;
  return dynamic_cast<dui::COptionUI*>(m_pm.FindControl(TileName("collect_color_option_", index)));
}

dui::LParam CColorSelectWnd::OnSysCommand(dui::WParam command, bool& handled) {
  // Minimising keeps maximized_, so minimising or restoring from minimised leaves the buttons as
  // they are; only a change to the maximised state swaps "maxbtn" and "restorebtn".
  const bool wasMaximized = IsMaximized();
  const dui::LParam result = WindowImplBase::OnSysCommand(command, handled);
  if (command != dui::kScClose && IsMaximized() != wasMaximized) {
    if (dui::CControlUI* maximise = m_pm.FindControl("maxbtn")) maximise->SetVisible(!IsMaximized());
    if (dui::CControlUI* restore = m_pm.FindControl("restorebtn")) restore->SetVisible(IsMaximized());
  }
  return result;
}

std::optional<dui::DuiColour> PickColour(dui::WindowHandle parent, dui::DuiColour colour, int dpi,
                                         const ColourPickerFolders& folders) {
  // A second call while a picker runs, for example from inside its loop, returns nothing at once.
  if (g_pickerOpen) return std::nullopt;
  CColorSelectWnd picker(folders);
  // A failed Create has already destroyed the window, so the flag is never left set.
  if (!picker.Create(parent, "PalletDialog")) return std::nullopt;
  g_pickerOpen = true;
  // DPI goes first, so centring uses the window's size at that DPI.
  picker.SetDpi(dpi);
  picker.SetCurrentColor(colour);
  picker.ShowSevenColorOption(false);
  picker.CenterWindow();
  const dui::LParam result = picker.ShowModal();
  g_pickerOpen = false;
  // Answered, the picker has closed itself; a loop ended otherwise (the
  // program quits) leaves it open.
  if (picker.GetHWND()) picker.SendMessage(dui::kWmClose);
  // kPickerClosed and kPickerNoPalette both give no colour.
  if (result != kPickerAccepted) return std::nullopt;
  return picker.GetCurrentColor();
}

}  // namespace halvorn::windows
