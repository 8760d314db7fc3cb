// A one-line text box: the editing model (text, caret, selection, limits)
// and its drawing. The backend may lend it a native line edit while it has
// focus; either way keys and characters arrive through the paint manager.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/label.h"

namespace dui {

// UTF-8 <-> code points; malformed input decodes to U+FFFD.
std::u32string Utf8ToUtf32(std::string_view text);
std::string Utf32ToUtf8(std::u32string_view text);

class CEditUI : public CLabelUI {
 public:
  CEditUI();
  std::string_view GetClass() const override { return "Edit"; }
  CursorShape GetCursor() const override { return CursorShape::kIBeam; }

  // By code: no notification; text beyond the character limit is cut.
  void SetText(std::string text) override;

  // Limit in characters (code points); 0 for none.
  int GetMaxChar() const { return maxChar_; }
  void SetMaxChar(int maxChar);
  bool IsNumberOnly() const { return numberOnly_; }
  void SetNumberOnly(bool on) { numberOnly_ = on; }
  // Numeric limits, applied when the edit loses the focus.
  void SetMinValue(int64_t value) { minValue_ = value; hasMin_ = true; }
  void SetMaxValue(int64_t value) { maxValue_ = value; hasMax_ = true; }
  bool IsReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on) { readOnly_ = on; Invalidate(); }
  bool IsPasswordMode() const { return password_; }
  void SetPasswordMode(bool on) { password_ = on; Invalidate(); }
  char32_t GetPasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char32_t c) { passwordChar_ = c; Invalidate(); }
  // What the painter shows: the text, or one mask character per character.
  std::string GetDisplayText() const;

  // Caret and selection, in characters. The selection runs from the anchor
  // to the caret.
  int GetCaret() const { return caret_; }
  int GetSelStart() const { return std::min(anchor_, caret_); }
  int GetSelEnd() const { return std::max(anchor_, caret_); }
  // caretToEnd: no selection, caret after the last character; otherwise
  // everything selected.
  void SetSel(bool caretToEnd);
  void SetSel(int start, int end);
  // Whether the blinking caret is shown now.
  bool IsCaretVisible() const { return IsFocused() && caretShown_; }

  bool SetAttribute(std::string_view name, std::string_view value) override;
  void DoEvent(TEventUI& event) override;
  void PaintStatusImage(IPainter& painter) override;
  void PaintText(IPainter& painter) override;
  // The accent ring while focused.
  void PaintBorder(IPainter& painter) override;

 protected:
  // Lines from the top (a rich edit), or one line that scrolls sideways to
  // keep the caret in sight.
  virtual bool IsMultiLine() const { return false; }
  // Return on a one-line edit reports it; a rich edit may insert a line.
  virtual void OnReturn();
  // Replaces the selection with text as a user edit (limits apply); false
  // when nothing changed.
  bool InsertText(std::u32string_view text);
  // Moves the caret to a character index; extend keeps the anchor.
  void MoveCaret(int index, bool extend = false);
  void RestartCaretBlink();
  std::u32string Chars() const { return Utf8ToUtf32(GetText()); }

 private:
  bool EraseSelectionOr(int from, int to);
  void ApplyLimits();
  void StoreText(const std::u32string& chars);

  int maxChar_ = 255;
  bool numberOnly_ = false;
  bool hasMin_ = false;
  bool hasMax_ = false;
  int64_t minValue_ = 0;
  int64_t maxValue_ = 0;
  bool readOnly_ = false;
  bool password_ = false;
  char32_t passwordChar_ = U'*';
  int caret_ = 0;
  int anchor_ = 0;
  bool caretShown_ = true;
};

}  // namespace dui
