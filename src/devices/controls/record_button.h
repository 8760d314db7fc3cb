// The macro editor's stop button, shown while a recording runs: it pulses,
// its fill going from its colour to a darker shade and back once a second,
// so that nobody forgets that keys and clicks are being recorded.
#pragma once

#include <string_view>

#include "ui/button.h"

namespace halvorn::devices {

class CRedioMacroButtonUI : public dui::CButtonUI {
 public:
  std::string_view GetClass() const override { return "RedioMacroButton"; }

  void SetPulsing(bool pulsing);
  bool IsPulsing() const { return pulsing_; }
  // The fill of the present step: the button's colour at the ends of a
  // pulse, darker towards its middle.
  dui::DuiColour PulseColour() const;

  void DoEvent(dui::TEventUI& event) override;
  void PaintBkColor(dui::IPainter& painter) override;

 private:
  bool pulsing_ = false;
  int step_ = 0;
};

}  // namespace halvorn::devices
