// The controls of the mouse's performance page, found on the mouse's page by
// name (each once: a drag of a stage's slider shows its DPI at every move):
// each DPI stage's row (on/off box, active radio, slider, DPI edit, colour),
// the report-rate choices and the pointer settings. A control the page lacks
// is passed over, and reads as 0.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "profiles/profile_records.h"
#include "transport/dpi_scale.h"

namespace dui {
class CControlUI;
}

namespace halvorn::devices {

class CQuenloUSBDevice;

// The stage's colour as a colour option shows it: 0xFFRRGGBB.
uint32_t StageColour(const profiles::DpiStage& stage);
void SetStageColour(profiles::DpiStage& stage, uint32_t argb);

class PerformancePage {
 public:
  explicit PerformancePage(CQuenloUSBDevice& device) : device_(device) {}

  // The sliders run over the scale's indices, the edits up to its highest DPI.
  void SetRanges(const DpiScale& scale);
  // Every stage the list has (at most five), then the report rate (outside
  // 0-4: choice 0).
  void Fill(const std::vector<profiles::DpiStage>& stages, int activeStage, int reportRate, const DpiScale& scale);

  // Stage i at index v: the slider, the active stage's look (its on/off box
  // cannot be switched off, its radio is chosen), and its DPI in the edit.
  void ShowStage(int i, int index, bool active, const DpiScale& scale);
  // A stage switched on or off: its row follows, and neither the last
  // stage that is on nor the active stage can be switched off.
  void ApplyEnableRule(int i, bool on, int activeStage);
  void ShowColour(int i, uint32_t argb);
  // The pointer settings the profile keeps.
  void ShowPointer(const profiles::MouseSystemStages& stages);
  void SelectReportRate(int n);

  int SliderValue(int i);
  std::string EditText(int i);
  uint32_t ColourOf(int i);
  bool IsChecked(const std::string& name);
  int NamedSliderValue(const std::string& name);
  void SetChecked(const std::string& name, bool on);
  void SetNamedSliderValue(const std::string& name, int value);

 private:
  template <typename T>
  T* Find(const std::string& name);
  template <typename T>
  T* Find(const char* prefix, int i) {
    return Find<T>(prefix + std::to_string(i));
  }

  int CountSwitchedOn();

  CQuenloUSBDevice& device_;
  std::map<std::string, dui::CControlUI*, std::less<>> found_;
};

}  // namespace halvorn::devices
