// A button that stays selected. Options sharing a group are exclusive within
// one window; an option without a group is a check box that a click toggles.
// A selected option may drive a tab layout (bindtablayoutname/bindtabindex).
//
// Without pictures: an option without a group is a check box (a 16 px square,
// a filled accent square inside it when selected); a grouped option bound to
// a tab layout is a text tab with an accent underline when selected; any
// other grouped option is a segment, filled with the accent when selected.
#pragma once

#include <string>
#include <vector>

#include "ui/button.h"

namespace dui {

class COptionUI : public CButtonUI {
 public:
  std::string_view GetClass() const override { return "Option"; }

  const std::string& GetGroup() const { return group_; }
  // Joining a group while selected unselects the group's other members.
  void SetGroup(std::string group);
  bool IsSelected() const { return selected_; }
  // A change by code sends "selectchanged" only when sendNotify is set
  // (then for every option whose state changed).
  void Selected(bool selected, bool sendNotify = true);

  const std::string& GetSelectedImage() const { return selectedImage_; }
  void SetSelectedImage(std::string image) { selectedImage_ = std::move(image); Invalidate(); }
  const std::string& GetSelectedHotImage() const { return selectedHotImage_; }
  void SetSelectedHotImage(std::string image) { selectedHotImage_ = std::move(image); Invalidate(); }
  int GetBindTabLayoutIndex() const { return bindTabIndex_; }
  void SetBindTabLayoutIndex(int index) { bindTabIndex_ = index; }
  const std::string& GetBindTabLayoutName() const { return bindTabLayoutName_; }
  void SetBindTabLayoutName(std::string name) { bindTabLayoutName_ = std::move(name); }

  const std::string& CurrentImage() const override;
  bool HasStateImages() const override;
  void PaintStatusImage(IPainter& painter) override;
  void PaintText(IPainter& painter) override;
  bool SetAttribute(std::string_view name, std::string_view value) override;
  void DoInit() override;

 protected:
  void OnClick() override;

 private:
  // Sets the state; returns the group members it unselected.
  std::vector<COptionUI*> Apply(bool selected);
  void SelectBoundTab();
  bool IsCheckBox() const { return group_.empty(); }
  bool IsTab() const { return !group_.empty() && !bindTabLayoutName_.empty(); }
  CDuiRect CheckBoxRect(const CDPI& dpi) const;

  std::string group_;
  bool selected_ = false;
  std::string selectedImage_;
  std::string selectedHotImage_;
  int bindTabIndex_ = -1;
  std::string bindTabLayoutName_;
};

}  // namespace dui
