// The base of every control: identity, texts, state, look, geometry and the
// event entry point. Sizes are kept as written (96 DPI) and scaled by the
// paint manager's DPI when laid out.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ui/ui_event.h"
#include "ui/ui_types.h"

namespace dui {

class CContainerUI;
class CPaintManagerUI;
class IPainter;

// The program's look, for controls that the layout gives no images.
namespace look {
inline constexpr DuiColour kPanel = 0xFF1B1E27;
inline constexpr DuiColour kEdge = 0xFF2A2F3C;
inline constexpr DuiColour kRaised = 0xFF242937;
inline constexpr DuiColour kRaisedHot = 0xFF2E3445;
inline constexpr DuiColour kRaisedPushed = 0xFF1F2330;
inline constexpr DuiColour kAccent = 0xFFE5483A;
inline constexpr DuiColour kAccentHot = 0xFFFF5E4F;
// Accent at 25 % alpha: blended over the panel beneath it.
inline constexpr DuiColour kSelectedRow = 0x40E5483A;
inline constexpr DuiColour kTextPrimary = 0xFFE8EAF0;
inline constexpr DuiColour kTextSecondary = 0xFF9AA1B2;
inline constexpr DuiColour kTextDisabled = 0xFF5A6072;
inline constexpr int kRadius = 6;  // at 96 DPI
inline CDuiSize Rounded(const CDPI& dpi, int radius = kRadius) {
  const int scaled = dpi.Scale(radius);
  return {scaled, scaled};
}
}  // namespace look

// The pointer's look over a control.
enum class CursorShape { kArrow, kIBeam, kWait, kCross, kUpArrow, kSize, kIcon, kSizeNwse, kSizeNesw, kSizeWe, kSizeNs, kSizeAll, kNo, kHand };
// "arrow", "ibeam", "hand", ... as layouts write them; nullopt for other names.
std::optional<CursorShape> ParseCursorName(std::string_view name);

class CControlUI {
 public:
  CControlUI() = default;
  virtual ~CControlUI();
  CControlUI(const CControlUI&) = delete;
  CControlUI& operator=(const CControlUI&) = delete;

  // The tag name of the class ("Control", "Button", ...).
  virtual std::string_view GetClass() const { return "Control"; }

  // --- identity and texts
  const std::string& GetName() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // The shown text: the text id resolved through the current language when
  // the control has one (the id itself when the language lacks it), else the
  // literal text.
  virtual std::string GetText() const;
  virtual void SetText(std::string text);
  const std::string& GetTextId() const { return textId_; }
  virtual void SetTextId(std::string id);
  std::string GetToolTip() const;
  void SetToolTip(std::string tooltip) { tooltip_ = std::move(tooltip); }
  const std::string& GetUserData() const { return userData_; }
  void SetUserData(std::string data) { userData_ = std::move(data); }
  uintptr_t GetTag() const { return tag_; }
  void SetTag(uintptr_t tag) { tag_ = tag; }

  // --- state
  bool IsVisible() const { return visible_; }
  virtual void SetVisible(bool visible = true);
  bool IsEnabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled = true);
  bool IsMouseEnabled() const { return mouseEnabled_; }
  void SetMouseEnabled(bool enabled) { mouseEnabled_ = enabled; }
  bool IsKeyboardEnabled() const { return keyboardEnabled_; }
  void SetKeyboardEnabled(bool enabled) { keyboardEnabled_ = enabled; }
  // A right click on the control sends "menu" (with the pointer position).
  bool IsContextMenuUsed() const { return contextMenu_; }
  void SetContextMenuUsed(bool used) { contextMenu_ = used; }
  // Visible here and in every parent, and enabled.
  bool IsReallyVisible() const;
  bool IsFocused() const;
  bool IsHot() const { return hot_; }
  bool IsPushed() const { return pushed_; }
  // Whether a click or key may act on the control now.
  virtual bool Activate();
  // The pointer's look while it is over the control.
  virtual CursorShape GetCursor() const { return CursorShape::kArrow; }

  // --- look (drawn by the backend's painter)
  DuiColour GetBkColor() const { return bkColor_; }
  void SetBkColor(DuiColour colour) { bkColor_ = colour; Invalidate(); }
  const std::string& GetBkImage() const { return bkImage_; }
  void SetBkImage(std::string image) { bkImage_ = std::move(image); Invalidate(); }
  const std::string& GetForeImage() const { return foreImage_; }
  void SetForeImage(std::string image) { foreImage_ = std::move(image); Invalidate(); }
  DuiColour GetBorderColor() const { return borderColor_; }
  void SetBorderColor(DuiColour colour) { borderColor_ = colour; Invalidate(); }
  int GetBorderSize() const { return borderSize_; }
  void SetBorderSize(int size) { borderSize_ = size; Invalidate(); }
  CDuiSize GetBorderRound() const { return borderRound_; }
  void SetBorderRound(CDuiSize round) { borderRound_ = round; Invalidate(); }

  // --- geometry (as written, at 96 DPI; 0 width or height means "stretch")
  const CDuiRect& GetPos() const { return pos_; }  // laid out, in window pixels
  virtual void SetPos(const CDuiRect& rect);
  int GetFixedWidth() const { return fixed_.cx; }
  void SetFixedWidth(int width);
  int GetFixedHeight() const { return fixed_.cy; }
  void SetFixedHeight(int height);
  CDuiSize GetMinSize() const { return min_; }
  void SetMinSize(CDuiSize size) { min_ = size; NeedParentUpdate(); }
  CDuiSize GetMaxSize() const { return max_; }
  void SetMaxSize(CDuiSize size) { max_ = size; NeedParentUpdate(); }
  const CDuiRect& GetPadding() const { return padding_; }
  void SetPadding(const CDuiRect& padding) { padding_ = padding; NeedParentUpdate(); }
  bool IsFloat() const { return float_; }
  void SetFloat(bool isFloat) { float_ = isFloat; NeedParentUpdate(); }
  // Position of a floating control relative to its parent's top-left corner.
  const CDuiRect& GetFloatPos() const { return floatPos_; }
  void SetFloatPos(const CDuiRect& rect) { floatPos_ = rect; NeedParentUpdate(); }
  // The size the control would like within the available space, scaled.
  virtual CDuiSize EstimateSize(CDuiSize available);

  // --- tree
  CPaintManagerUI* GetManager() const { return manager_; }
  CControlUI* GetParent() const { return parent_; }
  // Attaches the control (and its children) to a window's manager.
  virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true);
  // Depth-first search of this control and its children.
  virtual CControlUI* FindControl(const std::function<bool(CControlUI*)>& match);
  // The deepest visible, mouse-enabled control at the point.
  virtual CControlUI* FindControlAt(CDuiPoint point);

  // --- attributes from layout files; false for an unknown name or a
  // malformed value (the control is left as it was). The layout builder
  // passes names in lower case, whatever case the layout wrote.
  virtual bool SetAttribute(std::string_view name, std::string_view value);

  // --- painting: background colour, background image, state image, text,
  // border, in that order; only what meets the dirty rectangle.
  virtual void DoPaint(IPainter& painter, const CDuiRect& dirty);
  virtual void PaintBkColor(IPainter& painter);
  virtual void PaintBkImage(IPainter& painter);
  virtual void PaintStatusImage(IPainter& painter) {}
  virtual void PaintText(IPainter& painter) {}
  virtual void PaintBorder(IPainter& painter);
  // Whether what the control paints hides everything beneath it within area
  // (which lies in its position): then whatever lies under it need not be
  // painted there. Only plain layouts with an opaque background colour say
  // so; what other controls paint depends on their state and images.
  virtual bool HidesBeneath(const CDuiRect& area, const CDPI& dpi) const { return false; }
  // Drawing that lies over the window outside the control (the open list of
  // a combo); the backend calls it for the manager's popup owner after the
  // tree, so it covers whatever lies beneath.
  virtual void DoPaintPopup(IPainter& painter) {}

  // --- events
  virtual void DoEvent(TEventUI& event);
  // Sent once when the window's layout has been built.
  virtual void DoInit() {}
  void Invalidate();
  void NeedUpdate();
  void NeedParentUpdate();

 protected:
  CDuiSize ScaledFixed() const;
  // Whether the layout gave the control a look of its own (a background
  // colour or image); the built-in look stays out of its way then.
  bool HasOwnBackground() const { return (bkColor_ >> 24) != 0 || !bkImage_.empty(); }
  // Events that every control handles alike (hover, timers, focus).
  void DoCommonEvent(TEventUI& event);

  CPaintManagerUI* manager_ = nullptr;
  CControlUI* parent_ = nullptr;
  CDuiRect pos_;
  bool hot_ = false;
  bool pushed_ = false;

 private:
  std::string name_;
  std::string text_;
  std::string textId_;
  std::string tooltip_;
  std::string userData_;
  uintptr_t tag_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  bool mouseEnabled_ = true;
  bool keyboardEnabled_ = true;
  bool contextMenu_ = false;
  DuiColour bkColor_ = 0;
  DuiColour borderColor_ = 0;
  int borderSize_ = 0;
  CDuiSize borderRound_;
  std::string bkImage_;
  std::string foreImage_;
  CDuiSize fixed_;
  CDuiSize min_;
  CDuiSize max_{9999, 9999};
  CDuiRect padding_;
  bool float_ = false;
  CDuiRect floatPos_;
};

// Equal without regard to (ASCII) letter case.
bool IEquals(std::string_view a, std::string_view b);
// Attribute names are compared without regard to case.
bool AttributeNameIs(std::string_view name, std::string_view candidate);

// Lengths and places in a layout lie within ±kMaxLayoutLength pixels at 96
// DPI, so that sums of them along a row of controls cannot overflow.
constexpr int kMaxLayoutLength = 32767;

// Helpers for attribute values; each returns false on a malformed value.
bool ParseAttributeInt(std::string_view value, int& out);
bool ParseAttributePositiveInt(std::string_view value, int& out);  // > 0
bool ParseAttributeLength(std::string_view value, int& out);       // 0..kMaxLayoutLength
bool ParseAttributeBool(std::string_view value, bool& out);
bool ParseAttributeColour(std::string_view value, DuiColour& out);  // "#AARRGGBB" or "#RRGGBB"
// Rectangles and sizes are layout values, each within ±kMaxLayoutLength.
bool ParseAttributeRect(std::string_view value, CDuiRect& out);     // "l,t,r,b"
bool ParseAttributeSize(std::string_view value, CDuiSize& out);     // "cx,cy"

// The control of the name in root's subtree, root included; null when there
// is none.
CControlUI* FindNamedControl(CControlUI& root, std::string_view name);

// Enables or disables root and everything in it, so that a disabled group
// looks disabled too; null does nothing.
void SetEnabledWithin(CControlUI* root, bool enabled);

}  // namespace dui
