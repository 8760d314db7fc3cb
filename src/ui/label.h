// A line of text (or several, with word break) in its colour, font and
// alignment, inset by the text padding.
#pragma once

#include "ui/control.h"

namespace dui {

enum class TextHAlign { kLeft, kCenter, kRight };
enum class TextVAlign { kTop, kCenter, kBottom };

class CLabelUI : public CControlUI {
 public:
  std::string_view GetClass() const override { return "Label"; }

  DuiColour GetTextColor() const { return textColor_; }
  void SetTextColor(DuiColour colour) { textColor_ = colour; Invalidate(); }
  DuiColour GetDisabledTextColor() const { return disabledTextColor_; }
  void SetDisabledTextColor(DuiColour colour) { disabledTextColor_ = colour; Invalidate(); }
  // Index into the window's font table; -1 for the default font.
  int GetFont() const { return font_; }
  void SetFont(int index) { font_ = index; Invalidate(); }
  TextHAlign GetAlign() const { return align_; }
  void SetAlign(TextHAlign align) { align_ = align; Invalidate(); }
  TextVAlign GetVAlign() const { return valign_; }
  void SetVAlign(TextVAlign valign) { valign_ = valign; Invalidate(); }
  // Cut text that does not fit with "..." instead of clipping it.
  bool IsEndEllipsis() const { return endEllipsis_; }
  void SetEndEllipsis(bool on) { endEllipsis_ = on; Invalidate(); }
  bool IsWordBreak() const { return wordBreak_; }
  void SetWordBreak(bool on) { wordBreak_ = on; Invalidate(); }
  // Space between the border and the text, at 96 DPI.
  const CDuiRect& GetTextPadding() const { return textPadding_; }
  void SetTextPadding(const CDuiRect& padding) { textPadding_ = padding; Invalidate(); }

  bool SetAttribute(std::string_view name, std::string_view value) override;
  void DoEvent(TEventUI& event) override;
  void PaintText(IPainter& painter) override;

 protected:
  // The colour for the present state; a label given none reads in the
  // program's primary (or disabled) text colour. A control whose own
  // background changes may choose a colour that reads on it.
  virtual DuiColour CurrentTextColor() const;
  // The painter's flags for the alignment, ellipsis and word break.
  unsigned TextFlags() const;
  // The control's rectangle less the text padding.
  CDuiRect TextRect(const CDPI& dpi) const;

 private:
  DuiColour textColor_ = 0;
  DuiColour disabledTextColor_ = 0;
  int font_ = -1;
  TextHAlign align_ = TextHAlign::kLeft;
  TextVAlign valign_ = TextVAlign::kCenter;
  bool endEllipsis_ = false;
  bool wordBreak_ = false;
  CDuiRect textPadding_;
};

}  // namespace dui
