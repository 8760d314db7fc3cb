// A progress bar with a thumb the user moves. Dragging sends
// "movevaluechanged" at each change and "valuechanged" on release; a click on
// the track, the wheel and the arrow keys send "valuechanged". A vertical
// slider has its minimum at the bottom.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "ui/progress.h"

namespace dui {

class CSliderUI : public CProgressUI {
 public:
  std::string_view GetClass() const override { return "Slider"; }
  CursorShape GetCursor() const override { return CursorShape::kHand; }

  int GetChangeStep() const { return step_; }
  void SetChangeStep(int step) { step_ = std::max(step, 1); }
  // At 96 DPI.
  CDuiSize GetThumbSize() const { return thumbSize_; }
  void SetThumbSize(CDuiSize size) { thumbSize_ = size; Invalidate(); }
  const std::string& GetThumbImage() const { return thumbImage_; }
  const std::string& GetThumbHotImage() const { return thumbHotImage_; }
  const std::string& GetThumbPushedImage() const { return thumbPushedImage_; }

  // Where the thumb is drawn for the present value, in window pixels.
  CDuiRect GetThumbRect() const;
  // The thumb's centre for a value (clamped), and the value at a point.
  CDuiPoint PointForValue(int value) const;
  int ValueAt(CDuiPoint point) const;
  bool IsDragging() const { return dragging_; }

  bool SetAttribute(std::string_view name, std::string_view value) override;
  void DoEvent(TEventUI& event) override;
  // A thin track filled up to the thumb, then the thumb.
  void PaintStatusImage(IPainter& painter) override;

 private:
  CDuiSize ScaledThumb() const;
  // The stretch the thumb's centre travels: start and length along the axis.
  int TrackStart() const;
  int TrackLength() const;
  // A user change outside a drag: set and report.
  void UserSetValue(int64_t value);
  void EndDrag();

  int step_ = 1;
  CDuiSize thumbSize_{14, 14};
  std::string thumbImage_;
  std::string thumbHotImage_;
  std::string thumbPushedImage_;
  bool dragging_ = false;
  int grabOffset_ = 0;    // pointer minus thumb centre along the axis
  int reportedValue_ = 0; // the value the last "valuechanged" carried
};

}  // namespace dui
