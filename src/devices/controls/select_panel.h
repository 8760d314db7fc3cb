// The panel that holds the device picture's keys: dragging over it from an
// empty spot draws a rubber band, and releasing the button selects exactly
// the keys the band touches, then sends "click_select_end".
#pragma once

#include "ui/container.h"

namespace halvorn::devices {

inline constexpr const char* kNotifySelectEnd = "click_select_end";

class CSelectPanelUI : public dui::CVerticalLayoutUI {
 public:
  std::string_view GetClass() const override { return "SelectPanel"; }
  // The selection band lies over the keys, the background beneath them.
  bool PaintsPlainBackground() const override { return true; }

  bool IsSelecting() const { return selecting_; }
  // The band between the press and the pointer, normalised (left <= right,
  // top <= bottom); meaningful while selecting.
  const dui::CDuiRect& GetSelectionRect() const { return selection_; }

  void DoEvent(dui::TEventUI& event) override;
  void DoPaint(dui::IPainter& painter, const dui::CDuiRect& dirty) override;

 private:
  void SelectTouchedKeys();

  bool pressed_ = false;
  bool selecting_ = false;
  dui::CDuiPoint start_;
  dui::CDuiRect selection_;
};

}  // namespace halvorn::devices
