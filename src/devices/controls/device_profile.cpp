#include "devices/controls/device_profile.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "transport/device_slot.h"
#include "ui/combo.h"
#include "ui/edit.h"
#include "ui/list.h"
#include "ui/option.h"
#include "ui/paint_manager.h"

namespace halvorn::devices {

namespace {

using profiles::ProfileResult;

constexpr const char* kComboName = "device_profile_combo";
constexpr const char* kNameEditName = "device_profile_name_edit";
constexpr const char* kMenuName = "profile_menu_layout";
constexpr const char* kDeleteButtonName = "device_sub_btn";
constexpr const char* kMenuButtonName = "profile_fun_spread_btn";
constexpr int kItemHeight = 28;
// The gap between the strip and the menu below it.
constexpr int kMenuGap = 4;

// Which category tabs a device kind hides and shows (tab numbers 1-8);
// kinds without a row keep the page's tabs as they are.
struct KindTabs {
  uint16_t kind;
  std::array<int, 4> hidden;  // 0: none
  std::array<int, 3> shown;
};
constexpr std::array<KindTabs, 5> kKindTabs{{
    {kKeyboardByCable, {5}, {}},
    {kMousePad, {5, 3, 4, 2}, {}},
    // Two kinds of the product family this program does not list yet.
    {4, {5, 3, 2}, {}},
    {5, {5, 3, 4, 2}, {}},
    {kHeadset, {5, 3, 4, 2}, {6, 7, 8}},
}};

}  // namespace

void CDeviceProfileUI::SetFolders(std::filesystem::path deviceFolder, std::filesystem::path defaultFile) {
  folder_ = std::move(deviceFolder);
  defaultFile_ = std::move(defaultFile);
}

dui::CControlUI* CDeviceProfileUI::Find(std::string_view name) const {
  // The menu lies over the page, beside the strip in its parent.
  dui::CControlUI& root = GetParent() ? *GetParent() : const_cast<CDeviceProfileUI&>(*this);
  return dui::FindNamedControl(root, name);
}

// Found once: the page keeps its controls as long as the strip lives, and
// the menu is placed at every layout.
dui::CComboUI* CDeviceProfileUI::Combo() const {
  if (!combo_) combo_ = dynamic_cast<dui::CComboUI*>(Find(kComboName));
  return combo_;
}

dui::CEditUI* CDeviceProfileUI::NameEdit() const {
  if (!nameEdit_) nameEdit_ = dynamic_cast<dui::CEditUI*>(Find(kNameEditName));
  return nameEdit_;
}

dui::CControlUI* CDeviceProfileUI::Menu() const {
  if (!menu_) menu_ = Find(kMenuName);
  return menu_;
}

void CDeviceProfileUI::InitProfileList() {
  const uint16_t kind = WiredType(static_cast<uint16_t>(kind_));
  for (const KindTabs& row : kKindTabs) {
    if (row.kind != kind) continue;
    for (int number : row.hidden) {
      if (number > 0) {
        if (dui::CControlUI* tab = Find(kCategoryTabNames[number - 1])) tab->SetVisible(false);
      }
    }
    for (int number : row.shown) {
      if (number > 0) {
        if (dui::CControlUI* tab = Find(kCategoryTabNames[number - 1])) tab->SetVisible(true);
      }
    }
  }
  // Without a folder no profile can be kept: the list and its menu are off.
  const bool kept = !folder_.empty();
  for (const char* name : {kComboName, kMenuButtonName}) {
    if (dui::CControlUI* control = Find(name)) control->SetEnabled(kept);
  }
  if (!kept) return;
  const int selected = ListFile().Selected();  // makes the list when there is none
  Fill(selected);
  SelectProfile(selected, false);
}

void CDeviceProfileUI::Fill(int index) {
  dui::CComboUI* combo = Combo();
  if (!combo) return;
  combo->RemoveAll();
  for (const profiles::ProfileEntry& entry : ListFile().Entries()) {
    auto* item = new dui::CListLabelElementUI;
    item->SetText(entry.name);
    item->SetToolTip(entry.name);
    item->SetFixedHeight(kItemHeight);
    if (!combo->Add(item)) delete item;
  }
  combo->SelectItem(std::clamp(index, -1, combo->GetCount() - 1), false);
  // The last profile is never deleted: its button is off.
  if (dui::CControlUI* remove = Find(kDeleteButtonName)) remove->SetEnabled(combo->GetCount() > 1);
}

bool CDeviceProfileUI::SelectProfile(int index, bool notify) {
  profiles::ProfileListFile list = ListFile();
  const std::vector<profiles::ProfileEntry> entries = list.Entries();
  if (index < 0 || index >= static_cast<int>(entries.size())) return false;
  if (list.Select(index) != ProfileResult::kDone) return false;
  const profiles::ProfileEntry& entry = entries[static_cast<size_t>(index)];
  if (dui::CComboUI* combo = Combo()) {
    // The list may have been changed elsewhere (halvornctl): shown as it is.
    if (combo->GetCount() != static_cast<int>(entries.size())) Fill(-1);
    combo->SelectItem(index, notify);
  }
  SetNameEditText(entry.name);
  currentId_ = entry.identity;
  return true;
}

int CDeviceProfileUI::GetSelectedIndex() const {
  const dui::CComboUI* combo = Combo();
  return combo ? combo->GetCurSel() : -1;
}

int CDeviceProfileUI::GetProfileCount() const { return static_cast<int>(ListFile().Entries().size()); }

std::filesystem::path CDeviceProfileUI::GetProfilePathAt(int index) const {
  profiles::ProfileListFile list = ListFile();
  const std::vector<profiles::ProfileEntry> entries = list.Entries();
  if (index < 0 || index >= static_cast<int>(entries.size())) return {};
  return list.FileOf(entries[static_cast<size_t>(index)]);
}

std::string CDeviceProfileUI::GetNameEditText() const {
  const dui::CEditUI* edit = NameEdit();
  return edit ? edit->GetText() : std::string();
}

void CDeviceProfileUI::SetNameEditText(const std::string& text) {
  if (dui::CEditUI* edit = NameEdit()) edit->SetText(text);
}

ProfileResult CDeviceProfileUI::AddProfile() {
  const ProfileResult result = ListFile().Add();
  Fill(GetSelectedIndex());
  return result;
}

ProfileResult CDeviceProfileUI::CopyProfile() {
  const int selected = GetSelectedIndex();
  if (selected < 0) return ProfileResult::kNoProfile;
  const ProfileResult result = ListFile().Copy(selected);
  Fill(selected);
  return result;
}

ProfileResult CDeviceProfileUI::ImportProfile(const std::filesystem::path& file) {
  const ProfileResult result = ListFile().Import(file);
  Fill(GetSelectedIndex());
  return result;
}

ProfileResult CDeviceProfileUI::ExportProfile(const std::filesystem::path& file) const {
  const int selected = GetSelectedIndex();
  if (selected < 0) return ProfileResult::kNoProfile;
  return ListFile().Export(selected, file);
}

ProfileResult CDeviceProfileUI::DeleteProfile() {
  const int selected = GetSelectedIndex();
  if (selected < 0) return ProfileResult::kNoProfile;
  profiles::ProfileListFile list = ListFile();
  const ProfileResult result = list.Delete(selected);
  if (result != ProfileResult::kDone) return result;
  // The entry above takes the deleted one's place as the selection.
  const int next = list.Selected();
  Fill(next);
  SelectProfile(next, false);
  return result;
}

ProfileResult CDeviceProfileUI::ResetProfile() {
  const int selected = GetSelectedIndex();
  if (selected < 0) return ProfileResult::kNoProfile;
  return ListFile().Reset(selected);
}

ProfileResult CDeviceProfileUI::RenameProfile(const std::string& name) {
  const int selected = GetSelectedIndex();
  if (selected < 0) return ProfileResult::kNoProfile;
  const ProfileResult result = ListFile().Rename(selected, name);
  Fill(selected);
  if (result == ProfileResult::kDone) SetNameEditText(name);
  return result;
}

void CDeviceProfileUI::ShowProfileMenu(bool visible) {
  if (dui::CControlUI* menu = Menu()) {
    menu->SetVisible(visible);
    NeedParentUpdate();
  }
}

bool CDeviceProfileUI::IsProfileMenuVisible() const {
  const dui::CControlUI* menu = Menu();
  return menu && menu->IsVisible();
}

void CDeviceProfileUI::SelectCategoryTab(int number) {
  const int tabs = static_cast<int>(std::size(kCategoryTabNames));
  const bool known = number >= 1 && number <= tabs;
  for (int n = 1; n <= tabs; ++n) {
    auto* tab = dynamic_cast<dui::COptionUI*>(Find(kCategoryTabNames[n - 1]));
    if (!tab) continue;
    if (n == number) {
      tab->Selected(true);  // the window shows its panel
    } else if (known || n < tabs) {
      tab->Selected(false, false);
    }
  }
}

void CDeviceProfileUI::SetPos(const dui::CDuiRect& rect) {
  CHorizontalLayoutUI::SetPos(rect);
  dui::CControlUI* menu = Menu();
  dui::CControlUI* parent = GetParent();
  if (!menu || !menu->IsFloat() || !parent || menu->GetParent() != parent) return;
  // The menu's place in the parent, at 96 DPI: its right edge under the
  // strip's, just below it. The parent places it after the strip.
  const int dpi = GetManager() ? GetManager()->GetDPI().GetDPI() : 96;
  auto unscaled = [dpi](int pixels) { return pixels * 96 / dpi; };
  const dui::CDuiRect& area = parent->GetPos();
  const int right = unscaled(rect.right - area.left);
  const int top = unscaled(rect.bottom - area.top) + kMenuGap;
  const dui::CDuiRect place{right - menu->GetFixedWidth(), top, right, top + menu->GetFixedHeight()};
  if (place != menu->GetFloatPos()) menu->SetFloatPos(place);
}

}  // namespace halvorn::devices
