/*
 * Routes each performance-page control's notices to a handler that reads the page, updates the
 * device and reports the outcome. The DPI-stage handlers go through ChangeStages, which copies the
 * device's stage list, lets a lambda alter one stage or all of them, and commits the whole list
 * with the active stage, so both the profile and the mouse receive the change. The report rate
 * goes through SetReportRate. The pointer settings go through ChangeSystem, which stores them only
 * in the profile. Each numbered handler checks its number before acting, because a control's name
 * can carry any number.
 */
#include "devices/mouse/performance_routes.h"

#include <string>

#include "devices/base/device_notices.h"
#include "devices/mouse/performance_page.h"
#include "devices/mouse/quenlo_mouse_device.h"
#include "platform/debug_output.h"
#include "ui/option.h"
#include "ui/slider.h"

namespace halvorn::devices {
namespace {

using dui::RouteHit;
using dui::TNotifyUI;
using profiles::DpiStage;
using profiles::MouseSystemStages;

// The pointer-setting controls are named directly; the stage and report-rate controls are matched
// by prefix plus number in kRoutes.
constexpr const char* kPointerPrecision = "pointer_precision_check";
constexpr const char* kScrollsPage = "scrolls_page_check";
constexpr const char* kScrollSpeed = "scroll_speed_slider";
constexpr const char* kPointerSpeed = "pointer_speed_slider";
constexpr const char* kDoubleClick = "double_click_slider";
constexpr const char* kProfileNotSaved = "keyset_not_saved";

// Valid stage numbers run from 0 to kMouseDpiStages - 1. Every stage handler returns early outside
// that range, so no stage list is indexed past its end.
bool IsStage(int i) { return i >= 0 && i < static_cast<int>(kMouseDpiStages); }

// A sender that is not an option reads as unselected, so a stray notice switches nothing on.
bool SenderSelected(const TNotifyUI& msg) {
  const auto* option = dynamic_cast<const dui::COptionUI*>(msg.sender);
  return option && option->IsSelected();
}

// A change the profile could not keep is told; one the mouse did not take
// is written down (over the receiver, the mouse may just be out of reach).
void TellOutcome(CQuenloMouseDevice& device, const MouseSettingsOutcome& outcome) {
  // A failed write is only logged. The profile has already been saved by then, so the page still
  // matches what the profile keeps.
  if (outcome.written != kResultSuccess) {
    DebugPrintf("mouse: settings not written: %s", CommandResultName(outcome.written));
  }
  if (!outcome.profileSaved) Tell(device, kProfileNotSaved, true);
}

// Takes the device's stages, lets `change` work on them (stage i is there,
// the list grown with zeroed stages first) and commits them.
template <typename Change>
void ChangeStages(CQuenloMouseDevice& device, int i, int activeStage, Change change) {
  std::vector<DpiStage> stages = device.Stages();
  // The list is grown to at least i + 1 entries so that stages[i] inside `change` is valid. For
  // example, with a 3-stage list and i = 4, it grows to 5 entries and the new ones are zeroed.
  if (stages.size() < static_cast<size_t>(i) + 1) stages.resize(static_cast<size_t>(i) + 1);
  change(stages);
  TellOutcome(device, device.CommitStages(std::move(stages), activeStage));
}

void ShowStage(CQuenloMouseDevice& device, int i, int index) {
  device.Performance().ShowStage(i, index, i == device.ActiveStage(), device.Scale());
}

// While the slider is dragged, only the row is redrawn. The profile and mouse are left alone until
// SliderReleased, so a drag causes a single write.
void SliderMoving(CQuenloMouseDevice& device, TNotifyUI&, RouteHit hit) {
  if (!IsStage(hit.number)) return;
  ShowStage(device, hit.number, device.Performance().SliderValue(hit.number));
}

void SliderReleased(CQuenloMouseDevice& device, TNotifyUI&, RouteHit hit) {
  const int i = hit.number;
  if (!IsStage(i)) return;
  const int index = device.Performance().SliderValue(i);
  ShowStage(device, i, index);
  ChangeStages(device, i, device.ActiveStage(), [&](std::vector<DpiStage>& stages) {
    // The stage stores the slider's scale index as it stands; the edit shows the DPI for that
    // index.
    stages[static_cast<size_t>(i)].dpiX = static_cast<uint16_t>(index);
  });
}

void EditLeft(CQuenloMouseDevice& device, TNotifyUI&, RouteHit hit) {
  const int i = hit.number;
  if (!IsStage(i)) return;
  // The typed text becomes a DPI, and then the scale's index for that DPI. The row is then redrawn
  // from the index, so the edit is overwritten with that step's DPI rather than the raw text.
  const int index = device.Scale().IndexOf(EditedDpi(device.Performance().EditText(i)));
  // The slider moves there and the edit shows that step's exact DPI.
  ShowStage(device, i, index);
  ChangeStages(device, i, device.ActiveStage(), [&](std::vector<DpiStage>& stages) {
    stages[static_cast<size_t>(i)].dpiX = static_cast<uint16_t>(index);
  });
}

void EnableChanged(CQuenloMouseDevice& device, TNotifyUI& msg, RouteHit hit) {
  const int i = hit.number;
  if (!IsStage(i)) return;
  const bool on = SenderSelected(msg);
  // The page enforces its rule first, keeping the last switched-on stage and the active stage
  // switched on. The commit then stores the state that was sent.
  device.Performance().ApplyEnableRule(i, on, device.ActiveStage());
  ChangeStages(device, i, device.ActiveStage(),
               [&](std::vector<DpiStage>& stages) { stages[static_cast<size_t>(i)].active = on ? 1 : 0; });
}

void ActiveChosen(CQuenloMouseDevice& device, TNotifyUI& msg, RouteHit hit) {
  const int i = hit.number;
  // The radio that lost its choice says so too; the chosen one acts.
  if (!IsStage(i) || !SenderSelected(msg)) return;
  PerformancePage& page = device.Performance();
  const DpiScale scale = device.Scale();
  // Passing the last stage number grows the list to all kMouseDpiStages entries, so the loop can
  // index every j. Each row is redrawn with only stage i looking active, and every slider's index
  // is stored. The new active stage i is committed with them.
  ChangeStages(device, static_cast<int>(kMouseDpiStages) - 1, i, [&](std::vector<DpiStage>& stages) {
    for (int j = 0; j < static_cast<int>(kMouseDpiStages); ++j) {
      const int index = page.SliderValue(j);
      page.ShowStage(j, index, j == i, scale);
      stages[static_cast<size_t>(j)].dpiX = static_cast<uint16_t>(index);
    }
  });
}

void ColourClicked(CQuenloMouseDevice& device, TNotifyUI&, RouteHit hit) {
  const int i = hit.number;
  if (!IsStage(i)) return;
  PerformancePage& page = device.Performance();
  // One picker at a time: while one is open, this gives nothing.
  const std::optional<uint32_t> chosen = AskForColour(device, page.ColourOf(i));
  if (!chosen) return;
  // The page's option takes 0xFFRRGGBB, so the alpha byte is forced to full. The stage itself
  // receives the picker's value unchanged.
  page.ShowColour(i, *chosen | 0xFF000000u);
  ChangeStages(device, i, device.ActiveStage(),
               [&](std::vector<DpiStage>& stages) { SetStageColour(stages[static_cast<size_t>(i)], *chosen); });
}

void ReportRateChosen(CQuenloMouseDevice& device, TNotifyUI& msg, RouteHit hit) {
  // The deselected option's notice is ignored, and so is any number outside the choices.
  if (!SenderSelected(msg) || hit.number < 0 || hit.number >= kReportRateOptions) return;
  device.Performance().SelectReportRate(hit.number);
  TellOutcome(device, device.SetReportRate(hit.number));
}

template <typename Change>
void ChangeSystem(CQuenloMouseDevice& device, Change change) {
  MouseSystemStages stages = device.SystemStages();
  change(stages);
  // Pointer settings are only kept in the profile. Nothing here is written to the mouse, so only a
  // failed save is reported.
  if (!device.StoreSystemStages(stages)) Tell(device, kProfileNotSaved, true);
}

// Clamps a slider value into 16 bits. For example, -3 becomes 0 and 70000 becomes 65535.
uint16_t Word(int value) { return static_cast<uint16_t>(std::clamp(value, 0, 0xFFFF)); }

void PrecisionChanged(CQuenloMouseDevice& device, TNotifyUI& msg, RouteHit) {
  ChangeSystem(device, [on = SenderSelected(msg)](MouseSystemStages& s) { s.pointerPrecision = on ? 1 : 0; });
}

void ScrollPageChanged(CQuenloMouseDevice& device, TNotifyUI& msg, RouteHit) {
  PerformancePage& page = device.Performance();
  const bool byPage = SenderSelected(msg);
  // The slider's value is read before the box is set and put back afterwards, so the stored line
  // count is the one shown before the change.
  const int lines = page.NamedSliderValue(kScrollSpeed);
  page.SetChecked(kScrollsPage, byPage);
  page.SetNamedSliderValue(kScrollSpeed, lines);
  ChangeSystem(device, [&](MouseSystemStages& s) {
    s.scrollPage = byPage ? 1 : 0;
    s.wheelScrollLines = Word(lines);
  });
}

void ScrollSpeedChanged(CQuenloMouseDevice& device, TNotifyUI&, RouteHit) {
  PerformancePage& page = device.Performance();
  const int lines = page.NamedSliderValue(kScrollSpeed);
  // Choosing a line speed turns scrolling by page off, both on the page and in the stored
  // settings.
  page.SetChecked(kScrollsPage, false);
  ChangeSystem(device, [&](MouseSystemStages& s) {
    s.scrollPage = 0;
    s.wheelScrollLines = Word(lines);
  });
}

void PointerSpeedChanged(CQuenloMouseDevice& device, TNotifyUI&, RouteHit) {
  const int speed = device.Performance().NamedSliderValue(kPointerSpeed);
  ChangeSystem(device, [&](MouseSystemStages& s) { s.mouseSpeed = Word(speed); });
}

void DoubleClickChanged(CQuenloMouseDevice& device, TNotifyUI&, RouteHit) {
  const int time = device.Performance().NamedSliderValue(kDoubleClick);
  ChangeSystem(device, [&](MouseSystemStages& s) { s.doubleClickTime = Word(time); });
}

using dui::NameForm;
// Each slider has two routes: a moving value only redraws the row, and the final value commits it.
// The edit commits both when it loses focus and on Return.
constexpr dui::NotifyRoute<CQuenloMouseDevice> kRoutes[] = {
    {{dui::kNotifyMoveValueChanged, "DPI_slider_", NameForm::kNumbered}, &SliderMoving},
    {{dui::kNotifyValueChanged, "DPI_slider_", NameForm::kNumbered}, &SliderReleased},
    {{dui::kNotifyKillFocus, "DPI_edit_", NameForm::kNumbered}, &EditLeft},
    {{dui::kNotifyReturn, "DPI_edit_", NameForm::kNumbered}, &EditLeft},
    {{dui::kNotifySelectChanged, "DPI_enable_check_", NameForm::kNumbered}, &EnableChanged},
    {{dui::kNotifySelectChanged, "DPI_select_check_", NameForm::kNumbered}, &ActiveChosen},
    {{dui::kNotifyClick, "DPI_color_option_", NameForm::kNumbered}, &ColourClicked},
    {{dui::kNotifySelectChanged, "polling_rate_option_", NameForm::kNumbered}, &ReportRateChosen},
    {{dui::kNotifySelectChanged, kPointerPrecision}, &PrecisionChanged},
    {{dui::kNotifySelectChanged, kScrollsPage}, &ScrollPageChanged},
    {{dui::kNotifyValueChanged, kScrollSpeed}, &ScrollSpeedChanged},
    {{dui::kNotifyValueChanged, kPointerSpeed}, &PointerSpeedChanged},
    {{dui::kNotifyValueChanged, kDoubleClick}, &DoubleClickChanged},
};

}  // namespace

// Parsing stops at the first non-digit. For example, "1600dpi" gives 1600 and "x5" gives 0.
uint32_t EditedDpi(std::string_view text) {
  constexpr uint32_t kLargest = 0xFFFFFF;
  uint32_t dpi = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // Each step is capped at 0xFFFFFF, so dpi * 10 + 9 stays far below the uint32_t limit. A long
    // run of digits therefore settles at the cap instead of wrapping.
    dpi = std::min<uint32_t>(dpi * 10 + static_cast<uint32_t>(c - '0'), kLargest);
  }
  return dpi;
}

std::span<const dui::NotifyRoute<CQuenloMouseDevice>> PerformanceRoutes() { return kRoutes; }

}  // namespace halvorn::devices
