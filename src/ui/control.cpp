/*
 * The base control, plus the attribute parsers all controls share. The public Parse helpers trim a
 * value, accept it whole or not at all, and leave their output untouched on failure; SetAttribute
 * routes case-insensitive names through them to setters. State changes report to the paint
 * manager: SetPos repaints the old and new areas, size and visibility changes make the parent lay
 * out again, and hiding or disabling releases input. DoPaint draws fixed layers in order, and
 * DoCommonEvent handles the hover, focus, timer and menu events all controls share.
 */
#include "ui/control.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <utility>

#include "ui/paint_manager.h"
#include "ui/painter.h"
#include "ui/resource_manager.h"

namespace dui {
namespace {

// Strips whitespace, as std::isspace judges it, from both ends. The unsigned char cast keeps
// std::isspace defined for bytes with the top bit set.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// Splits "a,b,c" into exactly count layout values.
bool ParseLayoutValues(std::string_view value, int* out, size_t count) {
  // Every value but the last must end at a comma, and the last must not. For count 4, "1,2,3,4"
  // passes, "1,2,3" fails at the third value and "1,2,3,4,5" at the fourth. An empty part fails
  // ParseAttributeInt, and out may be partly written on failure.
  for (size_t i = 0; i < count; ++i) {
    const size_t comma = value.find(',');
    if ((comma == std::string_view::npos) != (i + 1 == count)) return false;
    if (!ParseAttributeInt(value.substr(0, comma), out[i])) return false;
    if (out[i] < -kMaxLayoutLength || out[i] > kMaxLayoutLength) return false;
    value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
  }
  return true;
}

}  // namespace

bool IEquals(std::string_view a, std::string_view b) {
  // Equal length first, then byte by byte, ignoring case as std::tolower folds it.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::optional<CursorShape> ParseCursorName(std::string_view name) {
  static constexpr std::pair<std::string_view, CursorShape> kNames[] = {
      {"arrow", CursorShape::kArrow},       {"ibeam", CursorShape::kIBeam},       {"wait", CursorShape::kWait},
      {"cross", CursorShape::kCross},       {"uparrow", CursorShape::kUpArrow},   {"size", CursorShape::kSize},
      {"icon", CursorShape::kIcon},         {"sizenwse", CursorShape::kSizeNwse}, {"sizenesw", CursorShape::kSizeNesw},
      {"sizewe", CursorShape::kSizeWe},     {"sizens", CursorShape::kSizeNs},     {"sizeall", CursorShape::kSizeAll},
      {"no", CursorShape::kNo},             {"hand", CursorShape::kHand},
  };
  // Names match in any case. An unknown name gives nullopt, not a default shape.
  for (const auto& [text, shape] : kNames) {
    if (IEquals(text, name)) return shape;
  }
  return std::nullopt;
}

bool AttributeNameIs(std::string_view name, std::string_view candidate) { return IEquals(name, candidate); }

bool ParseAttributeInt(std::string_view value, int& out) {
  value = Trim(value);
  int parsed = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
  // The whole trimmed text must be one base-10 number: " 42 " gives 42, while "42px", "+42" and
  // out-of-range values fail and leave out unchanged.
  if (error != std::errc() || end != value.data() + value.size() || value.empty()) return false;
  out = parsed;
  return true;
}

bool ParseAttributePositiveInt(std::string_view value, int& out) {
  int parsed = 0;
  if (!ParseAttributeInt(value, parsed) || parsed <= 0) return false;
  out = parsed;
  return true;
}

bool ParseAttributeLength(std::string_view value, int& out) {
  int parsed = 0;
  // Lengths run from 0 to kMaxLayoutLength inclusive.
  if (!ParseAttributeInt(value, parsed) || parsed < 0 || parsed > kMaxLayoutLength) return false;
  out = parsed;
  return true;
}

bool ParseAttributeBool(std::string_view value, bool& out) {
  value = Trim(value);
  // Only true or false, in any case; anything else fails and leaves out unchanged.
  if (IEquals(value, "true")) {
    out = true;
  } else if (IEquals(value, "false")) {
    out = false;
  } else {
    return false;
  }
  return true;
}

bool ParseAttributeColour(std::string_view value, DuiColour& out) {
  value = Trim(value);
  if (value.empty() || value.front() != '#') return false;
  value.remove_prefix(1);
  if (value.size() != 6 && value.size() != 8) return false;
  uint32_t parsed = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed, 16);
  if (error != std::errc() || end != value.data() + value.size()) return false;
  // Six digits are RRGGBB made opaque: "#336699" gives 0xFF336699. Eight are AARRGGBB as written,
  // so a 00 alpha gives a colour that PaintBkColor and PaintBorder skip.
  out = value.size() == 6 ? (0xFF000000u | parsed) : parsed;
  return true;
}

bool ParseAttributeRect(std::string_view value, CDuiRect& out) {
  int v[4];
  if (!ParseLayoutValues(value, v, 4)) return false;
  out = {v[0], v[1], v[2], v[3]};
  return true;
}

bool ParseAttributeSize(std::string_view value, CDuiSize& out) {
  int v[2];
  if (!ParseLayoutValues(value, v, 2)) return false;
  out = {v[0], v[1]};
  return true;
}

CControlUI::~CControlUI() {
  if (manager_) manager_->ReapObjects(this);
}

std::string CControlUI::GetText() const {
  // A text id, once set, wins over the literal text. The lookup is keyed by id and class, and a
  // missing entry shows the id itself.
  if (textId_.empty()) return text_;
  return CResourceManager::GetInstance().GetText(textId_, GetClass()).value_or(textId_);
}

void CControlUI::SetText(std::string text) {
  text_ = std::move(text);
  // Literal text clears the id, or the id would keep winning in GetText. SetTextId, in turn,
  // leaves text_ in place but unused.
  textId_.clear();
  Invalidate();
}

void CControlUI::SetTextId(std::string id) {
  textId_ = std::move(id);
  Invalidate();
}

std::string CControlUI::GetToolTip() const {
  if (tooltip_.empty()) return tooltip_;
  // A tooltip may be a text id too; a plain text is not found and stays as it is.
  return CResourceManager::GetInstance().GetText(tooltip_).value_or(tooltip_);
}

void CControlUI::SetVisible(bool visible) {
  // Unchanged visibility does nothing, not even a relayout.
  if (visible_ == visible) return;
  visible_ = visible;
  if (!visible && manager_) {
    // A hidden control keeps neither the focus nor the pointer.
    if (manager_->GetFocus() == this) manager_->SetFocus(nullptr);
    manager_->ReleaseInput(this);
  }
  // The parent lays out again, since showing or hiding a child changes how its siblings are
  // placed.
  NeedParentUpdate();
}

void CControlUI::SetEnabled(bool enabled) {
  // There is no early return, so disabling always drops hover and pressed state and releases
  // input, even when already disabled.
  enabled_ = enabled;
  if (!enabled) {
    hot_ = false;
    pushed_ = false;
    if (manager_) manager_->ReleaseInput(this);
  }
  Invalidate();
}

bool CControlUI::IsReallyVisible() const {
  // Visible only if it and every ancestor are.
  for (const CControlUI* control = this; control; control = control->parent_) {
    if (!control->visible_) return false;
  }
  return true;
}

bool CControlUI::IsFocused() const { return manager_ && manager_->GetFocus() == this; }

bool CControlUI::Activate() {
  // IsEnabled is called through each ancestor, so overrides of it count here.
  if (!IsReallyVisible() || !IsEnabled()) return false;
  for (const CControlUI* control = parent_; control; control = control->parent_) {
    if (!control->IsEnabled()) return false;
  }
  return true;
}

void CControlUI::SetPos(const CDuiRect& rect) {
  // The same rect does nothing. Otherwise both the old and the new areas are repainted, so a moved
  // control leaves no trace.
  if (pos_ == rect) return;
  Invalidate();
  pos_ = rect;
  Invalidate();
}

void CControlUI::SetFixedWidth(int width) {
  // A negative width clamps to 0, which LayoutLine treats as no fixed size, making the control a
  // sharer.
  fixed_.cx = std::max(width, 0);
  NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int height) {
  fixed_.cy = std::max(height, 0);
  NeedParentUpdate();
}

CDuiSize CControlUI::ScaledFixed() const {
  // Fixed sizes are stored unscaled and scaled by the manager's DPI only when attached.
  return manager_ ? manager_->GetDPI().Scale(fixed_) : fixed_;
}

// The available size is ignored; a plain control asks only for its fixed size.
CDuiSize CControlUI::EstimateSize(CDuiSize) { return ScaledFixed(); }

void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  // On moving to another manager, or to none, the old manager is given ReapObjects for this
  // control. DoInit runs only with a manager and init set.
  if (manager_ && manager_ != manager) manager_->ReapObjects(this);
  manager_ = manager;
  parent_ = parent;
  if (manager && init) DoInit();
}

CControlUI* CControlUI::FindControl(const std::function<bool(CControlUI*)>& match) {
  return match(this) ? this : nullptr;
}

CControlUI* CControlUI::FindControlAt(CDuiPoint point) {
  if (!IsVisible() || !IsMouseEnabled() || !pos_.Contains(point)) return nullptr;
  return this;
}

void CControlUI::Invalidate() {
  // Nothing is repainted while detached or while hidden anywhere up the parent chain.
  if (manager_ && IsReallyVisible()) manager_->Invalidate(pos_);
}

void CControlUI::NeedUpdate() {
  if (manager_) manager_->NeedUpdate();
  Invalidate();
}

void CControlUI::NeedParentUpdate() {
  // A root has no parent to lay out, so it asks for its own update.
  if (parent_) {
    parent_->NeedUpdate();
  } else {
    NeedUpdate();
  }
}

namespace {
bool Intersects(const CDuiRect& a, const CDuiRect& b) {
  // Strict comparisons, so rectangles that only share an edge do not intersect.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
}  // namespace

void CControlUI::DoPaint(IPainter& painter, const CDuiRect& dirty) {
  if (!IsVisible() || pos_.IsEmpty() || !Intersects(pos_, dirty)) return;
  painter.PushClip(pos_);
  // The layers go in this order, each over the last, all clipped to pos_: background colour,
  // background image, state image, text, border.
  PaintBkColor(painter);
  PaintBkImage(painter);
  PaintStatusImage(painter);
  PaintText(painter);
  PaintBorder(painter);
  painter.PopClip();
}

void CControlUI::PaintBkColor(IPainter& painter) {
  // Alpha 0 skips the fill; borderround rounds the corners at the painter's DPI.
  if (bkColor_ >> 24) painter.FillRect(pos_, bkColor_, painter.GetDPI().Scale(borderRound_));
}

void CControlUI::PaintBkImage(IPainter& painter) {
  if (!bkImage_.empty()) painter.DrawImage(pos_, bkImage_);
}

void CControlUI::PaintBorder(IPainter& painter) {
  // A border needs a positive size and a colour with non-zero alpha.
  if (borderSize_ > 0 && (borderColor_ >> 24)) {
    painter.DrawBorder(pos_, borderColor_, painter.GetDPI().Scale(borderSize_),
                       painter.GetDPI().Scale(borderRound_));
  }
}

void CControlUI::DoCommonEvent(TEventUI& event) {
  switch (event.type) {
    case kEventMouseEnter:
      hot_ = true;
      Invalidate();
      break;
    case kEventMouseLeave:
      hot_ = false;
      Invalidate();
      break;
    case kEventTimer:
      // Timer events become the timer notification, keeping their wParam and lParam.
      if (manager_) manager_->SendNotify(this, kNotifyTimer, event.wParam, event.lParam);
      break;
    case kEventSetFocus:
    case kEventKillFocus:
      Invalidate();
      break;
    case kEventRightButtonUp:
      // Only when the menu attribute is on and the release is inside the control; the notification
      // carries the point.
      if (contextMenu_ && manager_ && pos_.Contains(event.mouse)) {
        TNotifyUI msg{kNotifyMenu, this, event.mouse};
        manager_->SendNotify(msg);
      }
      break;
    default:
      break;
  }
}

void CControlUI::DoEvent(TEventUI& event) {
  // Common handling comes first. A parent that also uses this base DoEvent passes the wheel on
  // again, so the event climbs until an override stops it or the root is reached.
  DoCommonEvent(event);
  // Wheel turns reach the nearest container that scrolls.
  if (event.type == kEventScrollWheel && parent_) parent_->DoEvent(event);
}

bool CControlUI::SetAttribute(std::string_view name, std::string_view value) {
  // Scratch values for the parsers. A value that fails to parse returns false before any setter
  // runs, and an unknown name returns false as well.
  int number = 0;
  bool flag = false;
  DuiColour colour = 0;
  CDuiRect rect;
  CDuiSize size;
  auto isName = [&](std::string_view candidate) { return AttributeNameIs(name, candidate); };

  if (isName("name")) {
    SetName(std::string(value));
  } else if (isName("text")) {
    SetText(std::string(value));
  } else if (isName("textid")) {
    SetTextId(std::string(value));
  } else if (isName("tooltip")) {
    SetToolTip(std::string(value));
  } else if (isName("userdata")) {
    SetUserData(std::string(value));
  } else if (isName("bkimage")) {
    SetBkImage(std::string(value));
  } else if (isName("foreimage")) {
    SetForeImage(std::string(value));
  } else if (isName("tag")) {
    // tag takes only a non-negative int.
    if (!ParseAttributeInt(value, number) || number < 0) return false;
    SetTag(static_cast<uintptr_t>(number));
  } else if (isName("visible") || isName("enabled") || isName("mouse") || isName("keyboard") ||
             isName("float") || isName("menu")) {
    if (!ParseAttributeBool(value, flag)) return false;
    if (isName("visible")) SetVisible(flag);
    if (isName("enabled")) SetEnabled(flag);
    if (isName("mouse")) SetMouseEnabled(flag);
    if (isName("keyboard")) SetKeyboardEnabled(flag);
    if (isName("float")) SetFloat(flag);
    if (isName("menu")) SetContextMenuUsed(flag);
  } else if (isName("bkcolor") || isName("bordercolor")) {
    if (!ParseAttributeColour(value, colour)) return false;
    if (isName("bkcolor")) SetBkColor(colour);
    if (isName("bordercolor")) SetBorderColor(colour);
  } else if (isName("width") || isName("height") || isName("bordersize") || isName("minwidth") ||
             isName("minheight") || isName("maxwidth") || isName("maxheight")) {
    // All of these take 0 to kMaxLayoutLength. The min and max attributes change one axis and keep
    // the other.
    if (!ParseAttributeLength(value, number)) return false;
    if (isName("width")) SetFixedWidth(number);
    if (isName("height")) SetFixedHeight(number);
    if (isName("bordersize")) SetBorderSize(number);
    if (isName("minwidth")) SetMinSize({number, min_.cy});
    if (isName("minheight")) SetMinSize({min_.cx, number});
    if (isName("maxwidth")) SetMaxSize({number, max_.cy});
    if (isName("maxheight")) SetMaxSize({max_.cx, number});
  } else if (isName("padding")) {
    if (!ParseAttributeRect(value, rect)) return false;
    SetPadding(rect);
  } else if (isName("pos")) {
    // A floating control's place: left, top, right, bottom in its parent.
    if (!ParseAttributeRect(value, rect)) return false;
    // pos also sets the fixed size from its extents: "10,20,110,50" gives a fixed 100 by 30, and
    // an inverted rect gives 0. It does not set the control floating.
    SetFloatPos(rect);
    SetFixedWidth(std::max(rect.right - rect.left, 0));
    SetFixedHeight(std::max(rect.bottom - rect.top, 0));
  } else if (isName("borderround")) {
    if (!ParseAttributeSize(value, size)) return false;
    SetBorderRound(size);
  } else {
    return false;
  }
  return true;
}

CControlUI* FindNamedControl(CControlUI& root, std::string_view name) {
  // An empty name returns null without searching.
  if (name.empty()) return nullptr;
  // Searches depth first through FindControl; the first match wins.
  return root.FindControl([name](CControlUI* control) { return control->GetName() == name; });
}

void SetEnabledWithin(CControlUI* root, bool enabled) {
  if (!root) return;
  root->FindControl([enabled](CControlUI* control) {
    control->SetEnabled(enabled);
    // The predicate never matches, so FindControl visits the whole subtree, root included, and
    // every control in it is set.
    return false;
  });
}

}  // namespace dui
