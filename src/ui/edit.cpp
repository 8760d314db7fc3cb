#include "ui/edit.h"

#include <limits>
#include <vector>

#include "ui/paint_manager.h"
#include "ui/painter.h"

namespace dui {
namespace {

constexpr uintptr_t kCaretTimer = 0xCA7E;
constexpr uint32_t kCaretBlinkMs = 530;
constexpr char32_t kReplacement = 0xFFFD;

bool IsTypable(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;  // control characters
  if (c >= 0xD800 && c <= 0xDFFF) return false;          // lone surrogates
  return c <= 0x10FFFF;
}

// Parses an optional '-' and digits, saturating at the int64 limits.
bool ParseNumber(std::string_view text, int64_t& out) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const int digit = c - '0';
    if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) {
      value = std::numeric_limits<int64_t>::max();
    } else {
      value = value * 10 + digit;
    }
  }
  out = negative ? -value : value;
  return true;
}

}  // namespace

std::u32string Utf8ToUtf32(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
      length = 1;
      c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      c = lead & 0x07;
    }
    bool valid = length > 0 && i + length <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        valid = false;
      } else {
        c = (c << 6) | (next & 0x3F);
      }
    }
    // Overlong forms, surrogates and values past U+10FFFF are not text.
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (valid && (c < kMinimum[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)) valid = false;
    if (!valid) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    out.push_back(c);
    i += length;
  }
  return out;
}

std::string Utf32ToUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacement;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Room between the frame and the text, unless the layout says otherwise.
CEditUI::CEditUI() { SetTextPadding({8, 0, 8, 0}); }

void CEditUI::SetText(std::string text) {
  std::u32string chars = Utf8ToUtf32(text);
  if (maxChar_ > 0 && chars.size() > static_cast<size_t>(maxChar_)) {
    chars.resize(maxChar_);
    text = Utf32ToUtf8(chars);
  }
  CLabelUI::SetText(std::move(text));
  caret_ = anchor_ = static_cast<int>(chars.size());
}

void CEditUI::SetMaxChar(int maxChar) {
  maxChar_ = std::max(maxChar, 0);
  const std::u32string chars = Chars();
  if (maxChar_ > 0 && chars.size() > static_cast<size_t>(maxChar_)) SetText(Utf32ToUtf8(chars));
}

std::string CEditUI::GetDisplayText() const {
  if (!password_) return GetText();
  return Utf32ToUtf8(std::u32string(Chars().size(), passwordChar_));
}

void CEditUI::SetSel(bool caretToEnd) {
  const int length = static_cast<int>(Chars().size());
  caret_ = length;
  anchor_ = caretToEnd ? length : 0;
  Invalidate();
}

void CEditUI::SetSel(int start, int end) {
  const int length = static_cast<int>(Chars().size());
  anchor_ = std::clamp(start, 0, length);
  caret_ = std::clamp(end, 0, length);
  Invalidate();
}

void CEditUI::MoveCaret(int index, bool extend) {
  caret_ = std::clamp(index, 0, static_cast<int>(Chars().size()));
  if (!extend) anchor_ = caret_;
  RestartCaretBlink();
}

void CEditUI::RestartCaretBlink() {
  caretShown_ = true;
  if (manager_ && IsFocused()) manager_->SetTimer(this, kCaretTimer, kCaretBlinkMs);
  Invalidate();
}

void CEditUI::StoreText(const std::u32string& chars) { CLabelUI::SetText(Utf32ToUtf8(chars)); }

bool CEditUI::InsertText(std::u32string_view text) {
  if (readOnly_) return false;
  std::u32string chars = Chars();
  const int start = std::min(GetSelStart(), static_cast<int>(chars.size()));
  const int end = std::min(GetSelEnd(), static_cast<int>(chars.size()));
  chars.erase(start, end - start);
  if (maxChar_ > 0) {
    const size_t room = chars.size() < static_cast<size_t>(maxChar_) ? maxChar_ - chars.size() : 0;
    text = text.substr(0, room);
  }
  if (text.empty() && start == end) return false;
  chars.insert(start, text);
  StoreText(chars);
  MoveCaret(start + static_cast<int>(text.size()));
  if (manager_) manager_->SendNotify(this, kNotifyTextChanged);
  return true;
}

bool CEditUI::EraseSelectionOr(int from, int to) {
  if (readOnly_) return false;
  if (anchor_ == caret_) {
    const int length = static_cast<int>(Chars().size());
    from = std::clamp(from, 0, length);
    to = std::clamp(to, 0, length);
    if (from == to) return false;
    anchor_ = from;
    caret_ = to;
  }
  return InsertText({});
}

void CEditUI::ApplyLimits() {
  if (!hasMin_ && !hasMax_) return;
  const std::string text = GetText();
  int64_t value = 0;
  // Nothing usable typed: the lowest value allowed.
  if (!ParseNumber(text, value)) value = hasMin_ ? minValue_ : 0;
  if (hasMin_ && value < minValue_) value = minValue_;
  if (hasMax_ && value > maxValue_) value = maxValue_;
  const std::string clamped = std::to_string(value);
  if (clamped == text) return;
  SetText(clamped);
  if (manager_) manager_->SendNotify(this, kNotifyTextChanged);
}

void CEditUI::OnReturn() {
  if (manager_) manager_->SendNotify(this, kNotifyReturn);
}

void CEditUI::DoEvent(TEventUI& event) {
  switch (event.type) {
    case kEventSetFocus:
      SetSel(true);
      RestartCaretBlink();
      if (manager_) manager_->SendNotify(this, kNotifySetFocus);
      break;
    case kEventKillFocus:
      if (manager_) manager_->KillTimer(this, kCaretTimer);
      anchor_ = caret_;
      ApplyLimits();
      if (manager_) manager_->SendNotify(this, kNotifyKillFocus);
      break;
    case kEventTimer:
      if (event.wParam != kCaretTimer) break;
      caretShown_ = !caretShown_;
      Invalidate();
      return;
    case kEventChar: {
      const auto c = static_cast<char32_t>(event.key);
      if (!IsTypable(c) || (numberOnly_ && (c < U'0' || c > U'9'))) return;
      InsertText(std::u32string_view(&c, 1));
      return;
    }
    case kEventKeyDown: {
      const bool selection = anchor_ != caret_;
      switch (event.key) {
        case kKeyBack:
          EraseSelectionOr(caret_ - 1, caret_);
          break;
        case kKeyDelete:
          EraseSelectionOr(caret_, caret_ + 1);
          break;
        case kKeyLeft:
          MoveCaret(selection ? GetSelStart() : caret_ - 1);
          break;
        case kKeyRight:
          MoveCaret(selection ? GetSelEnd() : caret_ + 1);
          break;
        case kKeyHome:
          MoveCaret(0);
          break;
        case kKeyEnd:
          MoveCaret(static_cast<int>(Chars().size()));
          break;
        case kKeyReturn:
          OnReturn();
          break;
        default:
          break;
      }
      return;
    }
    default:
      break;
  }
  CControlUI::DoEvent(event);
}

bool CEditUI::SetAttribute(std::string_view name, std::string_view value) {
  int number = 0;
  bool flag = false;
  if (name == "maxchar") {
    if (!ParseAttributeInt(value, number) || number < 0) return false;
    SetMaxChar(number);
  } else if (name == "minvalue" || name == "maxvalue") {
    if (!ParseAttributeInt(value, number)) return false;
    name == "minvalue" ? SetMinValue(number) : SetMaxValue(number);
  } else if (name == "numberonly" || name == "readonly" || name == "password") {
    if (!ParseAttributeBool(value, flag)) return false;
    if (name == "numberonly") SetNumberOnly(flag);
    if (name == "readonly") SetReadOnly(flag);
    if (name == "password") SetPasswordMode(flag);
  } else if (name == "passwordchar") {
    const std::u32string chars = Utf8ToUtf32(value);
    if (chars.size() != 1 || !IsTypable(chars[0])) return false;
    SetPasswordChar(chars[0]);
  } else {
    return CLabelUI::SetAttribute(name, value);
  }
  return true;
}

void CEditUI::PaintStatusImage(IPainter& painter) {
  if (!HasOwnBackground()) painter.FillRect(pos_, look::kRaised, look::Rounded(painter.GetDPI()));
}

void CEditUI::PaintBorder(IPainter& painter) {
  if (!IsFocused()) return CLabelUI::PaintBorder(painter);
  const CDPI& dpi = painter.GetDPI();
  const CDuiSize round = HasOwnBackground() ? dpi.Scale(GetBorderRound()) : look::Rounded(dpi);
  painter.DrawBorder(pos_, look::kAccent, dpi.Scale(1), round);
}

void CEditUI::PaintText(IPainter& painter) {
  const CDPI& dpi = painter.GetDPI();
  const CDuiRect area = TextRect(dpi);
  const std::u32string shown = Utf8ToUtf32(GetDisplayText());
  const int font = GetFont();
  auto width = [&](size_t from, size_t to) {
    return painter.MeasureText(Utf32ToUtf8(std::u32string_view(shown).substr(from, to - from)), font).cx;
  };
  const int lineHeight = std::max(painter.MeasureText("Ag", font).cy, 1);

  struct Line {
    size_t start;
    size_t end;
  };
  std::vector<Line> lines;
  if (IsMultiLine()) {
    size_t start = 0;
    for (size_t i = 0; i <= shown.size(); ++i) {
      if (i == shown.size() || shown[i] == U'\n') {
        lines.push_back({start, i});
        start = i + 1;
      }
    }
  } else {
    lines.push_back({0, shown.size()});
  }

  int top = area.top;
  if (!IsMultiLine() && GetVAlign() == TextVAlign::kCenter) top += (area.GetHeight() - lineHeight) / 2;
  if (!IsMultiLine() && GetVAlign() == TextVAlign::kBottom) top = area.bottom - lineHeight;
  // Numbers line up on the right, as in a table.
  const TextHAlign align = IsNumberOnly() ? TextHAlign::kRight : GetAlign();
  const DuiColour colour = CurrentTextColor();
  const bool focused = IsFocused();
  const auto caret = static_cast<size_t>(GetCaret());

  painter.PushClip(area);
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    const CDuiRect row{area.left, top + static_cast<int>(i) * lineHeight, area.right,
                       top + static_cast<int>(i + 1) * lineHeight};
    const int lineWidth = width(line.start, line.end);
    int x = row.left;
    if (align == TextHAlign::kCenter) x += (row.GetWidth() - lineWidth) / 2;
    if (align == TextHAlign::kRight) x = row.right - lineWidth;
    const bool caretHere = focused && caret >= line.start && caret <= line.end;
    if (caretHere && !IsMultiLine()) {
      // Scroll the one line so that the caret stays inside the box.
      const int caretX = x + width(line.start, caret);
      if (caretX + dpi.Scale(1) > area.right) x -= caretX + dpi.Scale(1) - area.right;
      if (caretX < area.left) x += area.left - caretX;
    }
    if (focused) {
      const size_t from = std::max(static_cast<size_t>(GetSelStart()), line.start);
      const size_t to = std::min(static_cast<size_t>(GetSelEnd()), line.end);
      if (from < to) {
        painter.FillRect({x + width(line.start, from), row.top, x + width(line.start, to), row.bottom},
                         look::kSelectedRow);
      }
    }
    if (line.end > line.start) {
      painter.DrawText({x, row.top, std::max(x + lineWidth, row.right), row.bottom},
                       Utf32ToUtf8(std::u32string_view(shown).substr(line.start, line.end - line.start)), colour,
                       font, kAlignLeft | kAlignVCenter);
    }
    if (caretHere && IsCaretVisible()) {
      const int caretX = x + width(line.start, caret);
      painter.FillRect({caretX, row.top, caretX + dpi.Scale(1), row.bottom}, colour);
    }
  }
  painter.PopClip();
}

}  // namespace dui
