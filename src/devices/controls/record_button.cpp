#include "devices/controls/record_button.h"

#include <cstdlib>

#include "ui/paint_manager.h"
#include "ui/painter.h"

namespace halvorn::devices {

namespace {

constexpr uintptr_t kPulseTimer = 4103;
constexpr uint32_t kStepMs = 50;
constexpr int kSteps = 20;  // one pulse a second
// How dark the middle of a pulse is, in percent of the colour.
constexpr int kDarkestPercent = 55;

}  // namespace

void CRedioMacroButtonUI::SetPulsing(bool pulsing) {
  if (pulsing == pulsing_) return;
  pulsing_ = pulsing;
  step_ = 0;
  if (dui::CPaintManagerUI* manager = GetManager()) {
    pulsing ? manager->SetTimer(this, kPulseTimer, kStepMs) : manager->KillTimer(this, kPulseTimer);
  }
  Invalidate();
}

dui::DuiColour CRedioMacroButtonUI::PulseColour() const {
  const dui::DuiColour colour = GetBkColor();
  // A triangle: full at steps 0 and kSteps, darkest half way.
  const int distance = std::abs(step_ - kSteps / 2);
  const int percent = kDarkestPercent + (100 - kDarkestPercent) * distance / (kSteps / 2);
  auto channel = [&](int shift) { return ((colour >> shift & 0xFF) * static_cast<uint32_t>(percent) / 100) << shift; };
  return (colour & 0xFF000000) | channel(16) | channel(8) | channel(0);
}

void CRedioMacroButtonUI::DoEvent(dui::TEventUI& event) {
  if (event.type == dui::kEventTimer && event.wParam == kPulseTimer) {
    step_ = (step_ + 1) % kSteps;
    Invalidate();
    return;
  }
  CButtonUI::DoEvent(event);
}

void CRedioMacroButtonUI::PaintBkColor(dui::IPainter& painter) {
  if (!pulsing_) {
    CButtonUI::PaintBkColor(painter);
    return;
  }
  painter.FillRect(GetPos(), PulseColour(), painter.GetDPI().Scale(GetBorderRound()));
}

}  // namespace halvorn::devices
