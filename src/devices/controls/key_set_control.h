// The key assignment panel of a keyboard's or mouse's page: it shows what
// the keys being edited do (a function kind and the fields of its page) and
// reads back what the user chose, as the 24-bit code the device stores.
// Which kinds it offers is the device kind's (data, not another panel). The
// device page's routes drive it (key_set_routes); it holds the edited keys,
// their layer and the key capture of its key edit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "profiles/key_function.h"
#include "profiles/key_lists.h"
#include "ui/container.h"
#include "ui/key_capture.h"

namespace dui {
class CComboUI;
class CEditUI;
class CLabelUI;
class COptionUI;
class CTabLayoutUI;
}  // namespace dui

namespace halvorn::devices {

enum class KeySetDeviceKind { kKeyboard = 1, kMouse = 2 };

// The modifier options "key_ComBox_check_0" (none) to "_4" (Win).
inline constexpr int kModifierOptions = 5;

class CKeySetControlUI : public dui::CHorizontalLayoutUI {
 public:
  CKeySetControlUI() = default;
  ~CKeySetControlUI() override;
  std::string_view GetClass() const override { return "KeySetControl"; }

  // Finds the panel's controls by name (once; later calls do nothing).
  void BindControls();
  // Keyboard: no DPI functions and no gun keys.
  void SetDeviceKind(KeySetDeviceKind kind);
  KeySetDeviceKind DeviceKind() const { return deviceKind_; }

  // The macro list: one item per name, none selected.
  void FillMacroCombo(const std::vector<std::string>& names);
  void RenameMacroItem(int index, const std::string& name);
  void RemoveMacroItem(int index);

  // The keys being edited, on their layer; the first one's assignment is
  // shown. The title names the key (its default's name).
  void SetEntry(profiles::KeyLayer layer, std::vector<int> positions, profiles::KeyCode current,
                profiles::KeyCode defaultCode);
  profiles::KeyLayer Layer() const { return layer_; }
  void SetLayer(profiles::KeyLayer layer) { layer_ = layer; }
  const std::vector<int>& Positions() const { return positions_; }
  profiles::KeyCode Current() const { return current_; }
  profiles::KeyCode Default() const { return default_; }

  void ShowCurrent();
  void ShowDefault();
  void ShowFunction(const profiles::KeyFunction& function);
  // The page the user chose in the function list, its inputs as they are.
  void ShowKindPage(profiles::KeyFunctionKind kind);
  // The page as a function, each field within what its code holds; the
  // edits are rewritten with what is stored.
  profiles::KeyFunction ReadPage();
  // What the keys get: the page's function as a code.
  profiles::KeyCode ReadCode();
  // A keyboard key with neither key nor modifier: nothing to store.
  bool KeyMissing() const;
  // The kind whose page shows.
  profiles::KeyFunctionKind ShownKind() const;

  void ResetInputs();
  // The key edit's text: "Ctrl+Shift+A", from the names of the language.
  void ShowKeyText();
  void SelectModifier(int n);
  // 0-4, or -1 when none is (a combination of modifiers).
  int SelectedModifier() const;
  // The user picked modifier option n: the key goes with that one alone.
  void ModifierChosen(int n);
  // The run mode list changed: the repeat count shows for its last item.
  void RunModeChosen();
  // A line under the page: why a save was refused, what went wrong; empty
  // clears it.
  void SetNotice(const std::string& text);

  // The key edit has the focus: the next key pressed (with the modifiers
  // held) becomes its key. Ends when the edit loses the focus, the panel
  // is hidden or goes.
  void BeginKeyCapture();
  void EndKeyCapture();
  bool IsCapturing() const;
  // A key the capture took: false when the panel no longer takes keys.
  bool TakeCapturedKey(const dui::CapturedKey& key);

  void SetVisible(bool visible = true) override;

 private:
  dui::CControlUI* Find(std::string_view name) const;
  template <typename T>
  T* FindAs(std::string_view name) const;
  // The function item of a kind, or null.
  dui::CControlUI* FunctionItem(profiles::KeyFunctionKind kind) const;
  dui::CComboUI* ListCombo(profiles::KeyFunctionKind kind) const;
  void ShowPage(profiles::KeyFunctionKind kind);
  // What the keys do by default, in words: the key's name, or the function.
  std::string DescribeDefault() const;
  void SetEditNumber(dui::CEditUI* edit, int value);
  int EditNumber(dui::CEditUI* edit) const;
  std::string TextOf(std::string_view id) const;

  struct Controls {
    dui::CControlUI* layout = nullptr;
    dui::CComboUI* function = nullptr;
    dui::CTabLayoutUI* pages = nullptr;
    dui::CLabelUI* title = nullptr;
    dui::CLabelUI* notice = nullptr;
    dui::CLabelUI* defaultText = nullptr;
    dui::CLabelUI* unknownText = nullptr;
    dui::CComboUI* swingDirection = nullptr;
    dui::CEditUI* swingCount = nullptr;
    dui::CEditUI* swingDelay = nullptr;
    dui::CEditUI* swingSpeed = nullptr;
    dui::CComboUI* wheelDirection = nullptr;
    dui::CEditUI* wheelCount = nullptr;
    dui::CEditUI* wheelDelay = nullptr;
    dui::CEditUI* wheelSpeed = nullptr;
    dui::CEditUI* fireInterval = nullptr;
    dui::CEditUI* fireCount = nullptr;
    dui::CEditUI* keyEdit = nullptr;
    dui::COptionUI* modifiers[kModifierOptions] = {};
    dui::CComboUI* macro = nullptr;
    dui::CComboUI* runMode = nullptr;
    dui::CControlUI* repeatLayout = nullptr;
    dui::CEditUI* repeatCount = nullptr;
  };
  Controls c_;
  bool bound_ = false;
  KeySetDeviceKind deviceKind_ = KeySetDeviceKind::kKeyboard;
  profiles::KeyLayer layer_ = profiles::KeyLayer::kStandard;
  std::vector<int> positions_;
  profiles::KeyCode current_;
  profiles::KeyCode default_;
  // The keyboard key's page: its modifier bits as stored (a combination
  // too) and its HID usage.
  uint8_t keyModifiers_ = 0;
  uint8_t keyUsage_ = 0;
  // The capture: the modifiers held since the last key, and whether a key
  // other than a modifier came while they were held.
  uint8_t heldModifiers_ = 0;
  uint8_t pressedModifiers_ = 0;
  bool keyCameWithModifiers_ = false;
};

}  // namespace halvorn::devices
