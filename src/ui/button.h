// A push button: a label with a picture per state that sends "click".
// Without pictures it takes the program's raised look, its text centred.
#pragma once

#include <string>

#include "ui/label.h"

namespace dui {

class CButtonUI : public CLabelUI {
 public:
  CButtonUI();
  std::string_view GetClass() const override { return "Button"; }
  CursorShape GetCursor() const override { return CursorShape::kHand; }

  const std::string& GetNormalImage() const { return normalImage_; }
  void SetNormalImage(std::string image) { normalImage_ = std::move(image); Invalidate(); }
  const std::string& GetHotImage() const { return hotImage_; }
  void SetHotImage(std::string image) { hotImage_ = std::move(image); Invalidate(); }
  const std::string& GetPushedImage() const { return pushedImage_; }
  void SetPushedImage(std::string image) { pushedImage_ = std::move(image); Invalidate(); }
  const std::string& GetFocusedImage() const { return focusedImage_; }
  void SetFocusedImage(std::string image) { focusedImage_ = std::move(image); Invalidate(); }
  const std::string& GetDisabledImage() const { return disabledImage_; }
  void SetDisabledImage(std::string image) { disabledImage_ = std::move(image); Invalidate(); }
  // The background colour while the pointer is over the button (0: the normal one).
  DuiColour GetHotBkColor() const { return hotBkColor_; }
  void SetHotBkColor(DuiColour colour) { hotBkColor_ = colour; Invalidate(); }

  // The picture for the present state; a state without its own picture
  // shows the normal one.
  virtual const std::string& CurrentImage() const;
  // Whether the layout gave any state picture at all.
  virtual bool HasStateImages() const;

  void PaintBkColor(IPainter& painter) override;
  void PaintStatusImage(IPainter& painter) override;

  bool SetAttribute(std::string_view name, std::string_view value) override;
  void DoEvent(TEventUI& event) override;

 protected:
  // A user click (pointer or key) on the button.
  virtual void OnClick();
  // The pointer is held down on the button and still over it.
  bool IsPressedInside() const { return pressed_ && pushed_; }
  // The raised fill for the present state.
  DuiColour RaisedColour() const;

 private:
  std::string normalImage_;
  std::string hotImage_;
  std::string pushedImage_;
  std::string focusedImage_;
  std::string disabledImage_;
  DuiColour hotBkColor_ = 0;
  bool pressed_ = false;  // a button down started on this control
};

}  // namespace dui
