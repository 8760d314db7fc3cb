// Builds a control tree from a layout file.
//
// A layout is a <Window> element whose attributes describe the window,
// holding <Font> and <Default> declarations and exactly one root control.
// Nested elements become children of containers; attributes are applied in
// document order after the class defaults; <Include source="..."/> pulls in
// another layout file. skin/README.md describes the format.
//
// Any fault fails the whole build with a debugger line naming the file,
// element and problem: a missing or unreadable file, XML that is not
// well-formed, an unknown tag, an attribute the control refuses (an unknown
// name or a malformed value: the control cannot tell them apart, and a skin
// with a typo should not quietly show something else), a child under a
// control that is not a container, or includes that nest too deeply or in
// a cycle. Nothing of a failed build is left behind.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/ui_types.h"

namespace dui {

class CControlUI;
class CPaintManagerUI;

// Lets a window make its own control classes; asked before the factory.
class IDialogBuilderCallback {
 public:
  virtual ~IDialogBuilderCallback() = default;
  // A new control for the tag (the builder takes it), or null to leave the
  // tag to the factory.
  virtual CControlUI* CreateControl(std::string_view tag) = 0;
};

using TAttributeList = std::vector<std::pair<std::string, std::string>>;

// The <Window> element's attributes. Sizes are at 96 DPI as written.
struct TWindowInfo {
  CDuiSize size;          // size="800,572"
  CDuiRect caption;       // caption="0,0,0,36" (or caption="36"): where dragging moves the window
  CDuiSize minSize;       // mininfo="400,300"
  CDuiSize maxSize;       // maxinfo="1920,1080"; 0 means no limit
  CDuiRect sizeBox;       // sizebox="4,4,4,4": the border that resizes
  CDuiSize roundCorner;   // roundcorner="4,4"
  TAttributeList attributes;  // every attribute as written, known or not, for the window itself
};

// <Font id="0" name="Sans" size="12" bold="true" underline="false" italic="false" default="true"/>
struct TFontInfo {
  int id = 0;
  std::string name;
  int size = 12;
  bool bold = false;
  bool underline = false;
  bool italic = false;
  bool isDefault = false;
  bool operator==(const TFontInfo&) const = default;
};

class CDialogBuilder {
 public:
  // layout: an XML text when it starts with '<', else a resource name
  // ("XML_MAIN") or a path relative to the skin folder. Returns the root
  // control, owned by the caller (by parent when parent is given: the root
  // is added to it, and parent must be a container), or null on failure.
  // manager: when given and it has no client size yet, it gets the layout's
  // size (scaled to its DPI), so the tree can be laid out before the
  // window shows.
  CControlUI* Create(std::string_view layout, IDialogBuilderCallback* callback = nullptr,
                     CPaintManagerUI* manager = nullptr, CControlUI* parent = nullptr);

  // What the last successful Create read; empty after a failure.
  const TWindowInfo& GetWindowInfo() const { return window_; }
  std::optional<std::string> GetWindowAttribute(std::string_view name) const;
  const std::vector<TFontInfo>& GetFonts() const { return fonts_; }
  const TFontInfo* GetFont(int id) const;
  const TFontInfo* GetDefaultFont() const;
  // The <Default> attributes of a class tag (any case), or null.
  const TAttributeList* GetDefaultAttributes(std::string_view tag) const;
  // Why the last Create failed.
  const std::string& GetLastError() const { return lastError_; }

  // Parses `name="value" other='value'`; nothing when malformed.
  static std::optional<TAttributeList> ParseAttributeList(std::string_view text);

 private:
  struct Source;
  class Build;
  friend class Build;

  void Reset();

  TWindowInfo window_;
  std::vector<TFontInfo> fonts_;
  std::vector<std::pair<std::string, TAttributeList>> defaults_;  // lower-case tag ->
  std::string lastError_;
};

}  // namespace dui
