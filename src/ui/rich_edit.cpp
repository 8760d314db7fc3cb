/*
 * Gives the edit box line-aware caret movement. Home, End, Up and Down are worked out on the
 * control's characters, split into lines at '\n'. Every other event and key goes on to the
 * one-line edit. Return inserts a newline when wantReturn_ is set; otherwise the base edit handles
 * it.
 */
#include "ui/rich_edit.h"

#include "ui/paint_manager.h"

namespace dui {
namespace {

// Walks back from index to just after the previous '\n', or to 0. Index must be at most
// chars.size().
int LineStart(const std::u32string& chars, int index) {
  while (index > 0 && chars[index - 1] != U'\n') --index;
  return index;
}

// Walks forward to the next '\n' (not included) or to the end; for "ab\ncd" and index 1 it returns
// 2.
int LineEnd(const std::u32string& chars, int index) {
  const int length = static_cast<int>(chars.size());
  while (index < length && chars[index] != U'\n') ++index;
  return index;
}

}  // namespace

// Rich texts (notes, macro descriptions) run longer than a one-line field.
CRichEditUI::CRichEditUI() {
  SetMaxChar(65535);
  SetTextPadding({8, 6, 8, 6});
}

void CRichEditUI::OnReturn() {
  if (wantReturn_) {
    InsertText(U"\n");
  } else {
    CEditUI::OnReturn();
  }
}

void CRichEditUI::DoEvent(TEventUI& event) {
  if (event.type == kEventKeyDown) {
    const std::u32string chars = Chars();
    // The caret is clamped so the line scans never read past the end of the text.
    const int caret = std::min(GetCaret(), static_cast<int>(chars.size()));
    const int start = LineStart(chars, caret);
    switch (event.key) {
      case kKeyHome:
        MoveCaret(start);
        return;
      case kKeyEnd:
        MoveCaret(LineEnd(chars, caret));
        return;
      case kKeyUp:
      case kKeyDown: {
        // Keep the column where the other line is long enough.
        const int column = caret - start;
        int target = 0;
        if (event.key == kKeyUp) {
          // On the first line, Up goes to the very start of the text.
          if (start == 0) return MoveCaret(0);
          target = LineStart(chars, start - 1);
        } else {
          const int end = LineEnd(chars, caret);
          // On the last line, Down goes to that line's end.
          if (end == static_cast<int>(chars.size())) return MoveCaret(end);
          target = end + 1;
        }
        // Example: in "abcd\nxy" with the caret at 3 (column 3), Down gets target 5 and stops at
        // the line end 7, since the shorter line has only two characters.
        MoveCaret(std::min(target + column, LineEnd(chars, target)));
        return;
      }
      default:
        break;
    }
  }
  CEditUI::DoEvent(event);
}

bool CRichEditUI::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "wantreturn") {
    bool on = true;
    if (!ParseAttributeBool(value, on)) return false;
    SetWantReturn(on);
    return true;
  }
  return CEditUI::SetAttribute(name, value);
}

}  // namespace dui
