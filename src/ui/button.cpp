/*
 * Handles a button's state and painting. DoEvent keeps two flags: pressed_ for a press that began
 * on the button, and pushed_ for whether the pointer is still over it. A click fires when both
 * hold at release, or on Return or Space. Painting reads these flags through CurrentImage or
 * RaisedColour. It uses a state picture when the layout gave any, and the raised fill otherwise.
 */
#include "ui/button.h"

#include "ui/paint_manager.h"
#include "ui/painter.h"

namespace dui {

CButtonUI::CButtonUI() { SetAlign(TextHAlign::kCenter); }

const std::string& CButtonUI::CurrentImage() const {
  // States are tried in the order disabled, pushed, hot, focused. The first state that applies
  // shows its own picture, or the normal picture when it has none.
  auto pick = [this](const std::string& image) -> const std::string& {
    return image.empty() ? normalImage_ : image;
  };
  if (!IsEnabled()) return pick(disabledImage_);
  if (pushed_) return pick(pushedImage_);
  if (hot_) return pick(hotImage_);
  if (IsFocused()) return pick(focusedImage_);
  return normalImage_;
}

bool CButtonUI::HasStateImages() const {
  return !normalImage_.empty() || !hotImage_.empty() || !pushedImage_.empty() || !focusedImage_.empty() ||
         !disabledImage_.empty();
}

DuiColour CButtonUI::RaisedColour() const {
  if (!IsEnabled()) return look::kRaised;
  if (pushed_) return look::kRaisedPushed;
  if (hot_) return look::kRaisedHot;
  return look::kRaised;
}

void CButtonUI::PaintBkColor(IPainter& painter) {
  // The top byte of hotBkColor_ (its alpha) must be non-zero, so the default of 0 keeps the
  // label's own background.
  if ((hot_ || pushed_) && IsEnabled() && (hotBkColor_ >> 24)) {
    painter.FillRect(pos_, hotBkColor_, painter.GetDPI().Scale(GetBorderRound()));
    return;
  }
  CLabelUI::PaintBkColor(painter);
}

void CButtonUI::PaintStatusImage(IPainter& painter) {
  if (HasStateImages()) {
    const std::string& image = CurrentImage();
    // If pictures were given but neither the state's picture nor the normal one is set, nothing is
    // drawn, and the raised fill does not appear either.
    if (!image.empty()) painter.DrawImage(pos_, image);
    return;
  }
  if (!HasOwnBackground()) painter.FillRect(pos_, RaisedColour(), look::Rounded(painter.GetDPI()));
}

bool CButtonUI::SetAttribute(std::string_view name, std::string_view value) {
  std::string image(value);
  if (name == "normalimage") {
    SetNormalImage(std::move(image));
  } else if (name == "hotimage") {
    SetHotImage(std::move(image));
  } else if (name == "pushedimage") {
    SetPushedImage(std::move(image));
  } else if (name == "focusedimage") {
    SetFocusedImage(std::move(image));
  } else if (name == "disabledimage") {
    SetDisabledImage(std::move(image));
  } else if (name == "hotbkcolor") {
    DuiColour colour = 0;
    if (!ParseAttributeColour(value, colour)) return false;
    SetHotBkColor(colour);
  } else {
    return CLabelUI::SetAttribute(name, value);
  }
  return true;
}

void CButtonUI::OnClick() {
  if (manager_) manager_->SendNotify(this, kNotifyClick);
}

void CButtonUI::DoEvent(TEventUI& event) {
  switch (event.type) {
    case kEventButtonDown:
    case kEventDoubleClick:
      // A double click's second press counts as a press of its own.
      pressed_ = pushed_ = true;
      Invalidate();
      return;
    case kEventMouseMove:
      // Dragging out of the button drops its pushed look, and dragging back in restores it; the
      // press itself does not end.
      if (pressed_ && pushed_ != pos_.Contains(event.mouse)) {
        pushed_ = !pushed_;
        Invalidate();
      }
      return;
    case kEventButtonUp: {
      const bool inside = pressed_ && pos_.Contains(event.mouse);
      pressed_ = pushed_ = false;
      Invalidate();
      // A release away from the button, or the release of a press that began elsewhere, gives no
      // click.
      if (inside && Activate()) OnClick();
      return;
    }
    case kEventKeyDown:
      if ((event.key == kKeyReturn || event.key == kKeySpace) && Activate()) OnClick();
      return;
    case kEventKillFocus:
      // The press is lost with the window's focus.
      pressed_ = pushed_ = false;
      break;
    default:
      break;
  }
  // Only focus loss and unhandled events reach the base class; presses, moves, releases and key
  // presses stop here.
  CControlUI::DoEvent(event);
}

}  // namespace dui
