// The profile strip of a device page: the category tabs, the drop-down of
// the device's profiles and the profile menu (the name edit, rename, new,
// copy, delete, import, export and reset). Each operation works on the
// device's list and profile files (profiles::ProfileListFile) and then fills
// the drop-down again from the list, so that what the strip shows is what
// the files say. Telling the user and applying a profile to the device are
// the page's routes' (profile_strip_routes).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "profiles/profile_list.h"
#include "ui/container.h"

namespace dui {
class CComboUI;
class CEditUI;
}  // namespace dui

namespace halvorn::devices {

// The category tabs, numbered 1 to 8 in this order.
inline constexpr const char* kCategoryTabNames[] = {
    "deng_Op_tab",   "key_Op_tab",        "macro_Op_tab", "system_Op_tab",
    "cursor_Op_tab", "6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab",
};

class CDeviceProfileUI : public dui::CHorizontalLayoutUI {
 public:
  std::string_view GetClass() const override { return "DeviceProfile"; }

  // The device's type code; it decides which category tabs show.
  void SetDeviceKind(uint32_t kind) { kind_ = kind; }
  // An empty device folder: no profile can be kept.
  void SetFolders(std::filesystem::path deviceFolder, std::filesystem::path defaultFile);
  // Shows the tabs of the device kind, fills the drop-down from the list
  // (made first when there is none) and selects the stored selection;
  // without a device folder the list and the menu button are off.
  void InitProfileList();

  // Selects entry index: the drop-down (notifying or not), the name edit,
  // the stored selection and the current identity. False when the list has
  // no such entry or the selection cannot be stored.
  bool SelectProfile(int index, bool notify);
  // The drop-down's selection, -1 for none.
  int GetSelectedIndex() const;
  const std::string& GetCurrentProfileId() const { return currentId_; }
  int GetProfileCount() const;
  // The profile file of entry index; empty when there is none.
  std::filesystem::path GetProfilePathAt(int index) const;
  std::string GetNameEditText() const;
  void SetNameEditText(const std::string& text);

  // The operations on the list, for the selected profile where they take
  // one. Add, copy and import leave the selection as it is; delete selects
  // the entry above the deleted one (the route applies it).
  profiles::ProfileResult AddProfile();
  profiles::ProfileResult CopyProfile();
  profiles::ProfileResult ImportProfile(const std::filesystem::path& file);
  profiles::ProfileResult ExportProfile(const std::filesystem::path& file) const;
  profiles::ProfileResult DeleteProfile();
  profiles::ProfileResult ResetProfile();
  // The name as typed; blank or another profile's name (in any letter case)
  // is refused.
  profiles::ProfileResult RenameProfile(const std::string& name);

  // The profile menu ("profile_menu_layout"), which lies over the page
  // below the strip's right end.
  void ShowProfileMenu(bool visible);
  bool IsProfileMenuVisible() const;
  // Selects tab number (1 to 8) and clears the others; any other number
  // clears the first seven.
  void SelectCategoryTab(int number);

  // Lays the strip out and places the menu under its right end.
  void SetPos(const dui::CDuiRect& rect) override;

 private:
  profiles::ProfileListFile ListFile() const { return {folder_, defaultFile_}; }
  // The drop-down filled again from the list, selecting index (no notification).
  void Fill(int index);
  dui::CControlUI* Find(std::string_view name) const;
  dui::CComboUI* Combo() const;
  dui::CEditUI* NameEdit() const;
  dui::CControlUI* Menu() const;

  uint32_t kind_ = 0;
  std::filesystem::path folder_;
  std::filesystem::path defaultFile_;
  std::string currentId_;
  mutable dui::CComboUI* combo_ = nullptr;
  mutable dui::CEditUI* nameEdit_ = nullptr;
  mutable dui::CControlUI* menu_ = nullptr;
};

}  // namespace halvorn::devices
