/*
 * Maps values to thumb positions along the slider and back, and turns mouse, wheel and key input
 * into value changes. The thumb's centre travels a track inset by half a thumb at each end, so the
 * thumb stays inside pos_; a vertical slider counts upward from the bottom. During a drag the
 * value changes with only movevaluechanged being sent. Every other change goes through
 * UserSetValue, which sends valuechanged only when the value differs from reportedValue_. Painting
 * draws the track, then the part filled up to the thumb's centre, then the thumb as an image or a
 * rounded fill.
 */
#include "ui/slider.h"

#include <cmath>

#include "ui/paint_manager.h"
#include "ui/painter.h"

namespace dui {

// The thumb size is kept at 96 DPI and scaled by the manager's DPI; without a manager it is used
// as given.
CDuiSize CSliderUI::ScaledThumb() const {
  return manager_ ? manager_->GetDPI().Scale(thumbSize_) : thumbSize_;
}

int CSliderUI::TrackStart() const {
  const CDuiSize thumb = ScaledThumb();
  // A horizontal track starts half a thumb right of the left edge. A vertical one starts half a
  // thumb above the bottom, since its values grow upward.
  return IsHorizontal() ? pos_.left + thumb.cx / 2 : pos_.bottom - thumb.cy / 2;
}

int CSliderUI::TrackLength() const {
  const CDuiSize thumb = ScaledThumb();
  // Clamped to 0, so a slider smaller than its thumb gets no track rather than a negative length.
  return std::max(IsHorizontal() ? pos_.GetWidth() - thumb.cx : pos_.GetHeight() - thumb.cy, 0);
}

CDuiPoint CSliderUI::PointForValue(int value) const {
  value = std::clamp(value, GetMinValue(), GetMaxValue());
  const double range = static_cast<double>(GetMaxValue()) - GetMinValue();
  // Example: with min 0, max 100, a 200-pixel track and value 25, the offset is lround(25*200/100)
  // = 50. An empty range puts the thumb at the start.
  const int offset =
      range > 0 ? static_cast<int>(std::lround((value - static_cast<double>(GetMinValue())) * TrackLength() / range))
                : 0;
  if (IsHorizontal()) return {TrackStart() + offset, pos_.top + pos_.GetHeight() / 2};
  return {pos_.left + pos_.GetWidth() / 2, TrackStart() - offset};
}

int CSliderUI::ValueAt(CDuiPoint point) const {
  const int length = TrackLength();
  if (length <= 0) return GetMinValue();
  // The point is clamped to the track, so a pointer beyond either end gives the minimum or the
  // maximum. Example: with min 0, max 10, length 100 and offset 34, the value is 0 + lround(3.4) =
  // 3.
  const int offset = std::clamp(IsHorizontal() ? point.x - TrackStart() : TrackStart() - point.y, 0, length);
  const double range = static_cast<double>(GetMaxValue()) - GetMinValue();
  return GetMinValue() + static_cast<int>(std::lround(offset * range / length));
}

CDuiRect CSliderUI::GetThumbRect() const {
  const CDuiSize thumb = ScaledThumb();
  const CDuiPoint centre = PointForValue(GetValue());
  const int left = centre.x - thumb.cx / 2;
  const int top = centre.y - thumb.cy / 2;
  return {left, top, left + thumb.cx, top + thumb.cy};
}

void CSliderUI::UserSetValue(int64_t value) {
  // Clamped in 64 bits, so a value plus or minus step_ cannot overflow int at the limits.
  SetValue(static_cast<int>(std::clamp<int64_t>(value, GetMinValue(), GetMaxValue())));
  // Only a value that differs from the last reported one is announced, so repeated keys at a limit
  // send nothing.
  if (GetValue() == reportedValue_) return;
  reportedValue_ = GetValue();
  if (manager_) manager_->SendNotify(this, kNotifyValueChanged, static_cast<WParam>(GetValue()));
}

void CSliderUI::EndDrag() {
  if (!dragging_) return;
  // The drag flags are cleared before the report, so the valuechanged for the final value arrives
  // after IsDragging has turned false.
  dragging_ = pushed_ = false;
  Invalidate();
  // The drag changed the value without reporting it. This sends valuechanged once, if the final
  // value differs from the value at button down.
  UserSetValue(GetValue());
}

void CSliderUI::DoEvent(TEventUI& event) {
  const bool horizontal = IsHorizontal();
  auto along = [horizontal](CDuiPoint p) { return horizontal ? p.x : p.y; };
  switch (event.type) {
    case kEventButtonDown:
    case kEventDoubleClick: {
      if (!Activate()) return;
      // Remembers the value before this press, so a click or a drag reports only a real change.
      reportedValue_ = GetValue();
      if (GetThumbRect().Contains(event.mouse)) {
        // Held where it was grabbed, so the thumb does not jump.
        grabOffset_ = along(event.mouse) - along(PointForValue(GetValue()));
      } else {
        grabOffset_ = 0;
        // A click on the track moves the thumb to that point and reports at once.
        UserSetValue(ValueAt(event.mouse));
      }
      dragging_ = pushed_ = true;
      Invalidate();
      return;
    }
    case kEventMouseMove:
      if (dragging_) {
        CDuiPoint at = event.mouse;
        (horizontal ? at.x : at.y) -= grabOffset_;
        const int before = GetValue();
        SetValue(ValueAt(at));
        if (GetValue() != before && manager_) {
          // Only the in-drag notice is sent here; valuechanged waits for EndDrag.
          manager_->SendNotify(this, kNotifyMoveValueChanged, static_cast<WParam>(GetValue()));
        }
      }
      return;
    case kEventButtonUp:
      EndDrag();
      return;
    case kEventKillFocus:
      EndDrag();  // the window lost the pointer mid-drag
      // Break rather than return, so the base control still handles the focus loss.
      break;
    case kEventScrollWheel: {
      if (dragging_) return;
      const auto delta = static_cast<intptr_t>(event.wParam);
      reportedValue_ = GetValue();
      // Only the wheel's sign counts: any nonzero delta moves the value by a single step.
      if (delta != 0) UserSetValue(int64_t{GetValue()} + (delta > 0 ? step_ : -step_));
      return;
    }
    case kEventKeyDown:
      // Keys and the wheel are ignored during a drag, so they do not fight the pointer.
      if (dragging_) return;
      reportedValue_ = GetValue();
      switch (event.key) {
        case kKeyLeft:
        // Down lowers the value like Left does, matching a vertical slider whose minimum is at the
        // bottom.
        case kKeyDown:
          UserSetValue(int64_t{GetValue()} - step_);
          break;
        case kKeyRight:
        case kKeyUp:
          UserSetValue(int64_t{GetValue()} + step_);
          break;
        case kKeyHome:
          UserSetValue(GetMinValue());
          break;
        case kKeyEnd:
          UserSetValue(GetMaxValue());
          break;
        default:
          break;
      }
      return;
    default:
      break;
  }
  CControlUI::DoEvent(event);
}

void CSliderUI::PaintStatusImage(IPainter& painter) {
  const CDPI& dpi = painter.GetDPI();
  const int thickness = dpi.Scale(4);
  const CDuiPoint centre = PointForValue(GetValue());
  CDuiRect track;
  CDuiRect filled;
  if (IsHorizontal()) {
    // The track is a strip `thickness` pixels thick, centred across the control. The filled part
    // ends at the thumb's centre, measured from the left or up from the bottom.
    const int top = pos_.top + (pos_.GetHeight() - thickness) / 2;
    track = {pos_.left, top, pos_.right, top + thickness};
    filled = {pos_.left, top, centre.x, top + thickness};
  } else {
    const int left = pos_.left + (pos_.GetWidth() - thickness) / 2;
    track = {left, pos_.top, left + thickness, pos_.bottom};
    filled = {left, centre.y, left + thickness, pos_.bottom};
  }
  const CDuiSize round = look::Rounded(dpi, 2);
  // A background image is the track's picture.
  if (GetBkImage().empty()) painter.FillRect(track, look::kRaised, round);
  PaintFill(painter, track, filled, round);

  const CDuiRect thumb = GetThumbRect();
  const bool held = dragging_ || pushed_;
  // The pushed image is used while held; otherwise the hot image is used while held or hovered.
  // Each falls back to the plain thumb image when empty.
  const std::string& image = held && !thumbPushedImage_.empty() ? thumbPushedImage_
                             : (held || hot_) && !thumbHotImage_.empty() ? thumbHotImage_
                                                                         : thumbImage_;
  if (!image.empty()) {
    painter.DrawImage(thumb, image);
    return;
  }
  const DuiColour colour = !IsEnabled() ? look::kTextDisabled : (held || hot_) ? look::kAccentHot : look::kTextPrimary;
  // Without an image, the thumb is a fill rounded by half its width and half its height.
  painter.FillRect(thumb, colour, {thumb.GetWidth() / 2, thumb.GetHeight() / 2});
}

bool CSliderUI::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "step") {
    int step = 0;
    // A step that is not a positive integer is refused, and the old step stays.
    if (!ParseAttributeInt(value, step) || step <= 0) return false;
    SetChangeStep(step);
  } else if (name == "thumbsize") {
    CDuiSize size;
    // Negative sizes are refused; a zero size is accepted.
    if (!ParseAttributeSize(value, size) || size.cx < 0 || size.cy < 0) return false;
    SetThumbSize(size);
  } else if (name == "thumbimage") {
    thumbImage_ = std::string(value);
  } else if (name == "thumbhotimage") {
    thumbHotImage_ = std::string(value);
  } else if (name == "thumbpushedimage") {
    thumbPushedImage_ = std::string(value);
  } else {
    // Any other attribute goes to the progress bar.
    return CProgressUI::SetAttribute(name, value);
  }
  return true;
}

}  // namespace dui
