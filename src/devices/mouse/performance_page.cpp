/*
 * Drives the mouse performance page: five DPI stage rows, each with an enable box, an active-stage
 * radio, a slider, an edit box and a colour swatch, plus the report-rate options and the pointer
 * settings. Controls are looked up by name through Find, which caches only controls it found.
 * Every accessor therefore tolerates a missing control by doing nothing or returning a default.
 * Fill pushes a profile's stages into the page, while ApplyEnableRule and ShowStage keep the
 * active stage and the last stage that is on from being switched off.
 */
#include "devices/mouse/performance_page.h"

#include "devices/base/quenlo_usb_device.h"
#include "devices/mouse/mouse_settings_block.h"
#include "ui/edit.h"
#include "ui/option.h"
#include "ui/slider.h"

namespace halvorn::devices {
namespace {

// Name prefixes, used with a stage or option number through Find.
constexpr const char* kStageRow = "DPI_layout_";
constexpr const char* kEnableBox = "DPI_enable_check_";
constexpr const char* kActiveRadio = "DPI_select_check_";
constexpr const char* kSlider = "DPI_slider_";
constexpr const char* kEdit = "DPI_edit_";
constexpr const char* kColourOption = "DPI_color_option_";
constexpr const char* kReportRateOption = "polling_rate_option_";
// The active stage's thumb; the others keep the slider's own.
constexpr const char* kActiveThumb = "file='images/thumb_active.png'";

}  // namespace

// An opaque ARGB value. Example: red 255, green 128, blue 0 gives 0xFF FF 80 00.
uint32_t StageColour(const profiles::DpiStage& stage) {
  return 0xFF000000u | uint32_t{stage.red} << 16 | uint32_t{stage.green} << 8 | stage.blue;
}

// The alpha byte is ignored.
void SetStageColour(profiles::DpiStage& stage, uint32_t argb) {
  stage.red = static_cast<uint8_t>(argb >> 16);
  stage.green = static_cast<uint8_t>(argb >> 8);
  stage.blue = static_cast<uint8_t>(argb);
}

// The cache is keyed by name. A control of the wrong type comes back null from dynamic_cast but
// stays cached.
template <typename T>
T* PerformancePage::Find(const std::string& name) {
  // Only what was found is kept: a page built later is still looked at.
  if (const auto found = found_.find(name); found != found_.end()) return dynamic_cast<T*>(found->second);
  dui::CControlUI* control = dui::FindNamedControl(device_, name);
  if (control) found_.emplace(name, control);
  return dynamic_cast<T*>(control);
}

// Sliders range over scale indices from 0 to highestIndex, while the edit boxes range over DPI
// values from 0 to HighestDpi.
void PerformancePage::SetRanges(const DpiScale& scale) {
  for (int i = 0; i < static_cast<int>(kMouseDpiStages); ++i) {
    if (auto* slider = Find<dui::CSliderUI>(kSlider, i)) {
      slider->SetMinValue(0);
      slider->SetMaxValue(scale.highestIndex);
    }
    if (auto* edit = Find<dui::CEditUI>(kEdit, i)) {
      edit->SetMinValue(0);
      edit->SetMaxValue(scale.HighestDpi());
    }
  }
}

void PerformancePage::Fill(const std::vector<profiles::DpiStage>& stages, int activeStage, int reportRate,
                           const DpiScale& scale) {
  for (size_t i = 0; i < std::min(stages.size(), kMouseDpiStages); ++i) {
    const int stage = static_cast<int>(i);
    // Each stage's enable box is set before ShowStage reads the count of boxes that are on.
    ApplyEnableRule(stage, stages[i].active != 0, activeStage);
    // dpiX is passed as a scale index: the slider takes it directly, and the edit box shows
    // scale.DpiOf of it.
    ShowStage(stage, stages[i].dpiX, stage == activeStage, scale);
    ShowColour(stage, StageColour(stages[i]));
  }
  SelectReportRate(reportRate);
}

void PerformancePage::ShowStage(int i, int index, bool active, const DpiScale& scale) {
  if (auto* slider = Find<dui::CSliderUI>(kSlider, i)) {
    slider->SetValue(index);
    for (const char* state : {"thumbimage", "thumbhotimage", "thumbpushedimage"}) {
      // An inactive stage gets an empty value for each thumb state.
      slider->SetAttribute(state, active ? kActiveThumb : "");
    }
  }
  if (auto* box = Find<dui::COptionUI>(kEnableBox, i)) {
    // The active stage cannot be switched off; another one follows the
    // rule that keeps one stage on.
    box->SetEnabled(!active && !(box->IsSelected() && CountSwitchedOn() == 1));
  }
  if (auto* radio = Find<dui::COptionUI>(kActiveRadio, i)) radio->Selected(active, false);
  if (auto* edit = Find<dui::CEditUI>(kEdit, i)) edit->SetText(std::to_string(scale.DpiOf(index)));
}

// A missing box counts as off.
int PerformancePage::CountSwitchedOn() {
  int on = 0;
  for (int j = 0; j < static_cast<int>(kMouseDpiStages); ++j) {
    if (auto* box = Find<dui::COptionUI>(kEnableBox, j); box && box->IsSelected()) ++on;
  }
  return on;
}

void PerformancePage::ApplyEnableRule(int i, bool on, int activeStage) {
  dui::SetEnabledWithin(Find<dui::CControlUI>(kStageRow, i), on);
  if (auto* box = Find<dui::COptionUI>(kEnableBox, i)) box->Selected(on, false);
  // Counted after this stage's box is set, so it reflects the change just made.
  const bool lastOn = CountSwitchedOn() == 1;
  for (int j = 0; j < static_cast<int>(kMouseDpiStages); ++j) {
    auto* box = Find<dui::COptionUI>(kEnableBox, j);
    if (!box) continue;
    // Switching a stage on frees every box; switching one off leaves the
    // last stage that is on, and the active stage, locked on.
    if (on) {
      box->SetEnabled(j != activeStage);
    } else if (j == activeStage || (lastOn && box->IsSelected())) {
      box->SetEnabled(false);
    }
  }
}

void PerformancePage::ShowColour(int i, uint32_t argb) {
  // The swatch's colour is the control's background colour.
  if (dui::CControlUI* option = Find<dui::CControlUI>(kColourOption, i)) option->SetBkColor(argb);
}

void PerformancePage::ShowPointer(const profiles::MouseSystemStages& stages) {
  SetNamedSliderValue("pointer_speed_slider", stages.mouseSpeed);
  SetNamedSliderValue("scroll_speed_slider", stages.wheelScrollLines);
  SetNamedSliderValue("double_click_slider", stages.doubleClickTime);
  SetChecked("pointer_precision_check", stages.pointerPrecision != 0);
  SetChecked("scrolls_page_check", stages.scrollPage != 0);
}

void PerformancePage::SelectReportRate(int n) {
  // A rate outside 0 to 4 selects option 0.
  if (n < 0 || n >= kReportRateOptions) n = 0;
  for (int j = 0; j < kReportRateOptions; ++j) {
    if (auto* option = Find<dui::COptionUI>(kReportRateOption, j)) option->Selected(j == n, false);
  }
}

int PerformancePage::SliderValue(int i) {
  auto* slider = Find<dui::CSliderUI>(kSlider, i);
  return slider ? slider->GetValue() : 0;
}

std::string PerformancePage::EditText(int i) {
  auto* edit = Find<dui::CEditUI>(kEdit, i);
  return edit ? edit->GetText() : std::string();
}

uint32_t PerformancePage::ColourOf(int i) {
  dui::CControlUI* option = Find<dui::CControlUI>(kColourOption, i);
  // A missing swatch reads as opaque black.
  return option ? option->GetBkColor() : 0xFF000000u;
}

bool PerformancePage::IsChecked(const std::string& name) {
  auto* option = Find<dui::COptionUI>(name);
  return option && option->IsSelected();
}

void PerformancePage::SetChecked(const std::string& name, bool on) {
  if (auto* option = Find<dui::COptionUI>(name)) option->Selected(on, false);
}

int PerformancePage::NamedSliderValue(const std::string& name) {
  auto* slider = Find<dui::CSliderUI>(name);
  return slider ? slider->GetValue() : 0;
}

void PerformancePage::SetNamedSliderValue(const std::string& name, int value) {
  if (auto* slider = Find<dui::CSliderUI>(name)) slider->SetValue(value);
}

}  // namespace halvorn::devices
