/*
 * Shows one key assignment and reads it back. SetEntry takes the edited keys' positions, layer,
 * current and default codes, decodes the current code into a KeyFunction and fills that kind's
 * page. ReadPage goes the other way: it reads the shown page into a KeyFunction, profiles::Clamped
 * brings it into range, and the edits are rewritten before ReadCode encodes it. The function
 * combo's items carry their kind's number as user data, which ties each item, each tab page index
 * and each kind together. The keyboard key page keeps its modifier bits and HID usage in members,
 * set by the modifier options or by the key capture.
 */
#include "devices/controls/key_set_control.h"

#include <algorithm>
#include <charconv>

#include "profiles/key_names.h"
#include "ui/combo.h"
#include "ui/edit.h"
#include "ui/label.h"
#include "ui/list.h"
#include "ui/option.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace halvorn::devices {

using profiles::KeyCode;
using profiles::KeyFunction;
using profiles::KeyFunctionKind;

namespace {

// The run mode item that shows the repeat count.
constexpr int kRepeatItem = profiles::kMacroRepeatMode;
// Every macro item FillMacroCombo adds gets this fixed height.
constexpr int kMacroItemHeight = 30;

// The list combo of each kind that picks from a list.
struct KindCombo {
  KeyFunctionKind kind;
  const char* name;
};
// ListCombo and ResetInputs go through this table. Any kind not in it (swing, wheel, fire,
// keyboard key, macro, unknown, default) has no list combo, so ListCombo returns null for it and
// the default branches of ShowFunction and ReadPage leave its item alone.
constexpr KindCombo kKindCombos[] = {
    {KeyFunctionKind::kMouseButton, "keyset_mousekey_combo"}, {KeyFunctionKind::kDpi, "keyset_mousedpi_combo"},
    {KeyFunctionKind::kMedia, "keyset_media_combo"},          {KeyFunctionKind::kSystem, "keyset_system_combo"},
    {KeyFunctionKind::kGunKey, "keyset_gunkey_combo"},        {KeyFunctionKind::kShortcut, "keyset_combokey_combo"},
};

// The kinds a device kind does not offer.
bool Offered(KeySetDeviceKind device, KeyFunctionKind kind) {
  if (kind == KeyFunctionKind::kUnknown) return false;  // shown only for a code no kind reads
  // A keyboard drops the DPI and gun-key functions; a mouse offers every kind but unknown.
  if (device == KeySetDeviceKind::kKeyboard) return kind != KeyFunctionKind::kDpi && kind != KeyFunctionKind::kGunKey;
  return true;
}

// A modifier option's bit: option n >= 1 is 1 << (n - 1).
uint8_t ModifierBit(int option) { return option >= 1 ? static_cast<uint8_t>(1u << (option - 1)) : 0; }

}  // namespace

// Ends any key capture this panel began, since the capture's callback calls back into this panel.
CKeySetControlUI::~CKeySetControlUI() { EndKeyCapture(); }

// Searches this panel's controls by name; the const_cast lets const methods such as
// DescribeDefault look controls up.
dui::CControlUI* CKeySetControlUI::Find(std::string_view name) const {
  return dui::FindNamedControl(const_cast<CKeySetControlUI&>(*this), name);
}

// Null both when no control has the name and when the control is not a T, so callers treat a
// wrongly typed control as absent.
template <typename T>
T* CKeySetControlUI::FindAs(std::string_view name) const {
  return dynamic_cast<T*>(Find(name));
}

void CKeySetControlUI::BindControls() {
  // The flag is set before the lookups, so every later call returns at once and c_ keeps what the
  // first call found; a control added to the layout afterwards never reaches c_.
  if (bound_) return;
  bound_ = true;
  c_.layout = Find("keyset_layout");
  c_.function = FindAs<dui::CComboUI>("keyset_function_combo");
  c_.pages = FindAs<dui::CTabLayoutUI>("function_switch_tablayout");
  c_.title = FindAs<dui::CLabelUI>("keyset_key_title");
  c_.notice = FindAs<dui::CLabelUI>("keyset_notice");
  c_.defaultText = FindAs<dui::CLabelUI>("keyset_default_text");
  c_.unknownText = FindAs<dui::CLabelUI>("keyset_unknown_text");
  c_.swingDirection = FindAs<dui::CComboUI>("keyset_mouseswing_combo");
  c_.swingCount = FindAs<dui::CEditUI>("keyset_mouseswing_num_edit");
  c_.swingDelay = FindAs<dui::CEditUI>("keyset_mouseswing_delay_edit");
  c_.swingSpeed = FindAs<dui::CEditUI>("keyset_mouseswing_speed_edit");
  c_.wheelDirection = FindAs<dui::CComboUI>("keyset_mousewheel_combo");
  c_.wheelCount = FindAs<dui::CEditUI>("keyset_mousewheel_num_edit");
  c_.wheelDelay = FindAs<dui::CEditUI>("keyset_mousewheel_delay_edit");
  c_.wheelSpeed = FindAs<dui::CEditUI>("keyset_mousewheel_speed_edit");
  c_.fireInterval = FindAs<dui::CEditUI>("keyset_mousefire_interval_edit");
  c_.fireCount = FindAs<dui::CEditUI>("keyset_mousefire_num_edit");
  c_.keyEdit = FindAs<dui::CEditUI>("keyset_keyboard_text_edit");
  // Option n is kept at index n, the number SelectModifier, SelectedModifier and ModifierChosen
  // use.
  for (int n = 0; n < kModifierOptions; ++n) {
    c_.modifiers[n] = FindAs<dui::COptionUI>("key_ComBox_check_" + std::to_string(n));
  }
  c_.macro = FindAs<dui::CComboUI>("keyset_macro_combo");
  c_.runMode = FindAs<dui::CComboUI>("keyset_macro_over_combo");
  c_.repeatLayout = Find("keyset_macro_cycle_layout");
  c_.repeatCount = FindAs<dui::CEditUI>("keyset_macro_cycle_edit");
}

// Shows or hides each function item by the kind number in its user data, so the unknown item is
// hidden here and only ShowPage brings it back. The device kind is stored even when the combo is
// missing.
void CKeySetControlUI::SetDeviceKind(KeySetDeviceKind kind) {
  BindControls();
  deviceKind_ = kind;
  if (!c_.function) return;
  for (int i = 0; i < c_.function->GetCount(); ++i) {
    dui::CControlUI* item = c_.function->GetItemAt(i);
    int data = -1;
    const std::string& text = item->GetUserData();
    std::from_chars(text.data(), text.data() + text.size(), data);
    item->SetVisible(Offered(kind, static_cast<KeyFunctionKind>(data)));
  }
}

// Compares the kind's decimal number, as text, with each item's user data; the first match wins.
dui::CControlUI* CKeySetControlUI::FunctionItem(KeyFunctionKind kind) const {
  if (!c_.function) return nullptr;
  const std::string data = std::to_string(static_cast<int>(kind));
  for (int i = 0; i < c_.function->GetCount(); ++i) {
    if (c_.function->GetItemAt(i)->GetUserData() == data) return c_.function->GetItemAt(i);
  }
  return nullptr;
}

// Looked up by name on each call rather than held in c_.
dui::CComboUI* CKeySetControlUI::ListCombo(KeyFunctionKind kind) const {
  for (const KindCombo& combo : kKindCombos) {
    if (combo.kind == kind) return FindAs<dui::CComboUI>(combo.name);
  }
  return nullptr;
}

// --- macros ---------------------------------------------------------------------

void CKeySetControlUI::FillMacroCombo(const std::vector<std::string>& names) {
  // Replaces the list; an item the combo refuses is deleted here, and no macro is left selected.
  // ShowCurrent decodes against the item count it finds when it runs, so a macro code is read
  // against the list as it is at that moment.
  BindControls();
  if (!c_.macro) return;
  c_.macro->RemoveAll();
  for (const std::string& name : names) {
    auto* item = new dui::CListLabelElementUI;
    item->SetText(name);
    item->SetToolTip(name);
    item->SetFixedHeight(kMacroItemHeight);
    if (!c_.macro->Add(item)) delete item;
  }
  c_.macro->SelectItem(-1);
}

void CKeySetControlUI::RenameMacroItem(int index, const std::string& name) {
  BindControls();
  // An index outside the list is ignored, as in RemoveMacroItem.
  if (!c_.macro || index < 0 || index >= c_.macro->GetCount()) return;
  dui::CControlUI* item = c_.macro->GetItemAt(index);
  item->SetText(name);
  item->SetToolTip(name);
}

void CKeySetControlUI::RemoveMacroItem(int index) {
  BindControls();
  if (c_.macro && index >= 0 && index < c_.macro->GetCount()) c_.macro->RemoveAt(index);
}

// --- showing ----------------------------------------------------------------------

void CKeySetControlUI::SetEntry(profiles::KeyLayer layer, std::vector<int> positions, KeyCode current,
                                KeyCode defaultCode) {
  // Replaces the edited keys and codes, titles the panel, clears the notice and then shows the
  // current assignment.
  BindControls();
  layer_ = layer;
  positions_ = std::move(positions);
  current_ = current;
  default_ = defaultCode;
  if (c_.title) {
    const profiles::KeyNameRow* name = profiles::KeyNameByCode(defaultCode);
    std::string title = name ? TextOf(name->nameId) : std::string();
    // Each key after the first is counted: three positions whose default is named A give the title
    // "A +2".
    if (positions_.size() > 1) title += " +" + std::to_string(positions_.size() - 1);
    c_.title->SetText(title);
  }
  SetNotice("");
  // Every page gets its starting values first; ShowCurrent then rewrites only the current kind's
  // page, so switching to another kind shows those starting values.
  ResetInputs();
  ShowCurrent();
}

void CKeySetControlUI::ShowCurrent() {
  // With no macro combo the count passed to Decode is 0.
  const size_t macros = c_.macro ? static_cast<size_t>(c_.macro->GetCount()) : 0;
  ShowFunction(profiles::Decode(current_, default_, macros));
}

void CKeySetControlUI::ShowDefault() { ShowFunction(KeyFunction{}); }

void CKeySetControlUI::ShowFunction(const KeyFunction& function) {
  BindControls();
  switch (function.kind) {
    case KeyFunctionKind::kSwing:
    case KeyFunctionKind::kWheel: {
      const bool swing = function.kind == KeyFunctionKind::kSwing;
      // The swing and wheel pages have the same fields (direction index, count, delay, speed),
      // picked here by kind.
      if (auto* combo = swing ? c_.swingDirection : c_.wheelDirection) combo->SelectItem(function.item);
      SetEditNumber(swing ? c_.swingCount : c_.wheelCount, function.count);
      SetEditNumber(swing ? c_.swingDelay : c_.wheelDelay, function.delay);
      SetEditNumber(swing ? c_.swingSpeed : c_.wheelSpeed, function.speed);
      break;
    }
    case KeyFunctionKind::kFire:
      SetEditNumber(c_.fireInterval, function.interval);
      SetEditNumber(c_.fireCount, function.count);
      break;
    case KeyFunctionKind::kKeyboardKey:
      // The modifier bits are kept as stored, a combination too; the options only reflect them.
      keyModifiers_ = function.modifiers;
      keyUsage_ = function.key;
      SelectModifier(profiles::ModifierOption(function.modifiers));
      ShowKeyText();
      break;
    case KeyFunctionKind::kMacro:
      if (c_.macro) c_.macro->SelectItem(function.macro);
      // With no macro chosen, the run mode shows no selection either.
      if (c_.runMode) c_.runMode->SelectItem(function.macro < 0 ? -1 : function.item);
      // Only the repeat mode writes the count; the other modes leave the edit as ResetInputs set
      // it, at 1.
      if (function.item == kRepeatItem) SetEditNumber(c_.repeatCount, function.count);
      // Shows or hides the repeat count row for the run mode just selected.
      RunModeChosen();
      break;
    case KeyFunctionKind::kUnknown:
      if (c_.unknownText) {
        char codes[40];
        // Appends the three parts of the stored code in hex, two digits at least each, to the
        // unknown text.
        snprintf(codes, sizeof codes, " (0x%02X, 0x%02X, 0x%02X)", function.stored.type, function.stored.code1,
                 function.stored.code2);
        c_.unknownText->SetText(TextOf("keyset_unknown_text") + codes);
      }
      break;
    default:
      // A list kind selects its item index; kDefault and any kind without a combo select nothing
      // here.
      if (dui::CComboUI* combo = ListCombo(function.kind)) combo->SelectItem(function.item);
      break;
  }
  // The page switch comes after the fields are filled.
  ShowPage(function.kind);
}

void CKeySetControlUI::ShowKindPage(KeyFunctionKind kind) {
  BindControls();
  // Unlike ShowFunction, no input is written, so values typed on other pages survive switching
  // between kinds.
  SetNotice("");
  ShowPage(kind);
}

std::string CKeySetControlUI::DescribeDefault() const {
  // A default code with a key name gives that name. Otherwise a keyboard key gives its combination
  // text, a list kind its item's caption, any other kind the function item's caption, and a kind
  // with no item an empty string.
  if (const profiles::KeyNameRow* name = profiles::KeyNameByCode(default_)) return TextOf(name->nameId);
  // Not a key of its own: what its kind's page would show. No code is the
  // default here, so the function is read whatever it is.
  constexpr KeyCode kNoDefault{0xFF, 0xFF, 0xFF};
  const KeyFunction function = profiles::Decode(default_, kNoDefault, c_.macro ? c_.macro->GetCount() : 0);
  if (function.kind == KeyFunctionKind::kKeyboardKey) {
    return profiles::KeyCombinationText(function.modifiers, function.key,
                                        [this](std::string_view id) { return TextOf(id); });
  }
  if (const dui::CComboUI* combo = ListCombo(function.kind)) {
    // GetItemAt gives null for an item index outside the list, and the code then falls through to
    // the function item's caption.
    if (const dui::CControlUI* item = combo->GetItemAt(function.item)) return item->GetText();
  }
  const dui::CControlUI* item = FunctionItem(function.kind);
  return item ? item->GetText() : std::string();
}

void CKeySetControlUI::ShowPage(KeyFunctionKind kind) {
  if (kind == KeyFunctionKind::kDefault && c_.defaultText) {
    c_.defaultText->SetText(TextOf("keyset_default_is") + " " + DescribeDefault());
  }
  dui::CControlUI* item = FunctionItem(kind);
  // The unknown item shows only while the unknown kind is displayed and is hidden again for any
  // other kind.
  if (kind == KeyFunctionKind::kUnknown && item) item->SetVisible(true);
  if (dui::CControlUI* unknown = FunctionItem(KeyFunctionKind::kUnknown);
      unknown && kind != KeyFunctionKind::kUnknown) {
    unknown->SetVisible(false);
  }
  // A kind the layout lacks, or one the device does not offer, is not
  // shown as another kind's page.
  const bool shown = item && c_.function && c_.pages && (kind == KeyFunctionKind::kUnknown || item->IsVisible());
  // The whole panel layout hides rather than showing another kind's page.
  if (c_.layout) c_.layout->SetVisible(shown);
  if (!shown) return;
  c_.function->SelectItem(c_.function->GetItemIndex(item));
  // The tab page index is the kind's number, so the pages must lie in KeyFunctionKind order.
  c_.pages->SelectItem(static_cast<int>(kind));
  // The key edit is empty until a key is pressed in it: say how.
  if (KeyMissing()) SetNotice(TextOf("keyset_key_prompt"));
}

KeyFunctionKind CKeySetControlUI::ShownKind() const {
  // No selection reads as kDefault.
  if (!c_.function || c_.function->GetCurSel() < 0) return KeyFunctionKind::kDefault;
  const std::string& data = c_.function->GetItemAt(c_.function->GetCurSel())->GetUserData();
  int kind = 0;
  const auto [end, error] = std::from_chars(data.data(), data.data() + data.size(), kind);
  // User data that is not a number, or a number below 0 or above kUnknown's, also reads as
  // kDefault.
  if (error != std::errc() || kind < 0 || kind > static_cast<int>(KeyFunctionKind::kUnknown)) {
    return KeyFunctionKind::kDefault;
  }
  return static_cast<KeyFunctionKind>(kind);
}

// --- reading ----------------------------------------------------------------------

KeyFunction CKeySetControlUI::ReadPage() {
  BindControls();
  KeyFunction function;
  function.kind = ShownKind();
  switch (function.kind) {
    case KeyFunctionKind::kSwing:
    case KeyFunctionKind::kWheel: {
      const bool swing = function.kind == KeyFunctionKind::kSwing;
      const dui::CComboUI* combo = swing ? c_.swingDirection : c_.wheelDirection;
      // Only selection 1 reads as 1; no selection or any other index reads as 0.
      function.item = combo && combo->GetCurSel() == 1 ? 1 : 0;
      function.count = EditNumber(swing ? c_.swingCount : c_.wheelCount);
      function.delay = EditNumber(swing ? c_.swingDelay : c_.wheelDelay);
      function.speed = EditNumber(swing ? c_.swingSpeed : c_.wheelSpeed);
      break;
    }
    case KeyFunctionKind::kFire:
      function.interval = EditNumber(c_.fireInterval);
      function.count = EditNumber(c_.fireCount);
      break;
    case KeyFunctionKind::kKeyboardKey:
      function.modifiers = keyModifiers_;
      function.key = keyUsage_;
      break;
    case KeyFunctionKind::kMacro:
      // -1 when the list is empty; otherwise the selection, which is also -1 when none is chosen.
      function.macro = c_.macro && c_.macro->GetCount() > 0 ? c_.macro->GetCurSel() : -1;
      // No run mode selected reads as the first one, 0.
      function.item = c_.runMode ? std::max(c_.runMode->GetCurSel(), 0) : 0;
      if (function.item == kRepeatItem) function.count = EditNumber(c_.repeatCount);
      break;
    case KeyFunctionKind::kUnknown:
      // The unknown page has no inputs: the current code passes through unchanged.
      function.stored = current_;
      break;
    default:
      // No selection reads as item 0.
      if (const dui::CComboUI* combo = ListCombo(function.kind)) function.item = std::max(combo->GetCurSel(), 0);
      break;
  }
  // A macro function with no macro is not written back, because ShowFunction would then clear the
  // run mode selection as well.
  const KeyFunction stored = profiles::Clamped(function);
  // The edits say what is stored, not what was typed past a field's range.
  if (stored.kind != KeyFunctionKind::kMacro || stored.macro >= 0) ShowFunction(stored);
  return stored;
}

// Runs ReadPage, so reading the code also rewrites the edits with the stored values.
KeyCode CKeySetControlUI::ReadCode() { return profiles::Encode(ReadPage(), default_, current_); }

bool CKeySetControlUI::KeyMissing() const {
  // Modifiers alone, or a key alone, count as a key.
  return ShownKind() == KeyFunctionKind::kKeyboardKey && keyUsage_ == 0 && keyModifiers_ == 0;
}

// --- inputs -------------------------------------------------------------------------

void CKeySetControlUI::ResetInputs() {
  // The starting values of every page: list items and directions at 0, counts and repeat at 1,
  // delays and speeds at 0, fire interval 50 and fire count 2, the first macro when there is one,
  // the first run mode and no key.
  BindControls();
  for (const KindCombo& combo : kKindCombos) {
    if (dui::CComboUI* list = FindAs<dui::CComboUI>(combo.name)) list->SelectItem(0);
  }
  for (dui::CComboUI* direction : {c_.swingDirection, c_.wheelDirection}) {
    if (direction) direction->SelectItem(0);
  }
  for (dui::CEditUI* count : {c_.swingCount, c_.wheelCount}) SetEditNumber(count, 1);
  for (dui::CEditUI* field : {c_.swingDelay, c_.wheelDelay, c_.swingSpeed, c_.wheelSpeed}) SetEditNumber(field, 0);
  SetEditNumber(c_.fireInterval, 50);
  SetEditNumber(c_.fireCount, 2);
  if (c_.macro) c_.macro->SelectItem(c_.macro->GetCount() > 0 ? 0 : -1);
  if (c_.runMode) c_.runMode->SelectItem(0);
  SetEditNumber(c_.repeatCount, 1);
  RunModeChosen();
  // Clears both the HID usage and the modifier bits; option 0 is then the one selected.
  keyModifiers_ = keyUsage_ = 0;
  SelectModifier(0);
  ShowKeyText();
}

std::string CKeySetControlUI::TextOf(std::string_view id) const {
  // An id without a text gives the id itself.
  return dui::CResourceManager::GetInstance().GetText(id).value_or(std::string(id));
}

void CKeySetControlUI::ShowKeyText() {
  if (!c_.keyEdit) return;
  c_.keyEdit->SetText(
      profiles::KeyCombinationText(keyModifiers_, keyUsage_, [this](std::string_view id) { return TextOf(id); }));
}

void CKeySetControlUI::SelectModifier(int n) {
  // Selects option n alone; an n outside 0-4, such as -1, clears every option.
  for (int i = 0; i < kModifierOptions; ++i) {
    if (c_.modifiers[i]) c_.modifiers[i]->Selected(i == n, false);
  }
}

int CKeySetControlUI::SelectedModifier() const {
  for (int i = 0; i < kModifierOptions; ++i) {
    if (c_.modifiers[i] && c_.modifiers[i]->IsSelected()) return i;
  }
  return -1;
}

void CKeySetControlUI::ModifierChosen(int n) {
  if (n < 0 || n >= kModifierOptions) return;
  // The chosen option's bit replaces all modifiers while the key usage stays: option 0 gives 0,
  // and option 3 gives 1 << 2 = 4.
  keyModifiers_ = ModifierBit(n);
  SelectModifier(n);
  ShowKeyText();
}

void CKeySetControlUI::RunModeChosen() {
  // The repeat row shows only while the run mode's selection is the repeat item; without a run
  // mode combo it is hidden.
  if (c_.repeatLayout) c_.repeatLayout->SetVisible(c_.runMode && c_.runMode->GetCurSel() == kRepeatItem);
}

void CKeySetControlUI::SetNotice(const std::string& text) {
  if (c_.notice) c_.notice->SetText(text);
}

void CKeySetControlUI::SetEditNumber(dui::CEditUI* edit, int value) {
  if (edit) edit->SetText(std::to_string(value));
}

int CKeySetControlUI::EditNumber(dui::CEditUI* edit) const {
  if (!edit) return 0;
  // Decimal; anything else reads as 0, which the field's range then takes up.
  const std::string text = edit->GetText();
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) return text.starts_with('-') ? -1 : 0x7FFFFFFF;
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// --- the key capture -------------------------------------------------------------------

void CKeySetControlUI::BeginKeyCapture() {
  // Each capture starts with no modifier held or pressed.
  heldModifiers_ = pressedModifiers_ = 0;
  keyCameWithModifiers_ = false;
  // The capture calls TakeCapturedKey for each key and gets its result back.
  dui::CKeyCapture::Begin(this, [this](const dui::CapturedKey& key) { return TakeCapturedKey(key); });
}

void CKeySetControlUI::EndKeyCapture() { dui::CKeyCapture::End(this); }

bool CKeySetControlUI::IsCapturing() const { return dui::CKeyCapture::IsActive(this); }

bool CKeySetControlUI::TakeCapturedKey(const dui::CapturedKey& key) {
  // The page, the device or the window went without the edit losing the
  // focus: the keys are the user's again.
  if (!IsReallyVisible() || !c_.keyEdit || !c_.keyEdit->IsFocused()) {
    EndKeyCapture();
    return false;
  }
  // A key is a modifier when its row lies among the first kModifierRows rows of the key name
  // table; a modifier row's code1 is its bit.
  const profiles::KeyNameRow* row = profiles::KeyNameByVirtualKey(key.virtualKey);
  const auto table = profiles::KeyNameTable();
  const bool modifier = row && row < table.data() + profiles::kModifierRows;
  if (modifier) {
    const uint8_t bit = row->code.code1;
    if (key.pressed) {
      // The first modifier pressed after all were let go starts a new combination.
      if (heldModifiers_ == 0) {
        pressedModifiers_ = 0;
        keyCameWithModifiers_ = false;
      }
      heldModifiers_ |= bit;
      pressedModifiers_ |= bit;
    } else {
      heldModifiers_ &= static_cast<uint8_t>(~bit);
      // Modifiers pressed and let go with no other key: the key is those
      // modifiers alone.
      if (heldModifiers_ == 0 && !keyCameWithModifiers_) {
        // Press Ctrl, press Shift, let both go: the key becomes Ctrl and Shift with no usage.
        keyModifiers_ = pressedModifiers_;
        keyUsage_ = 0;
        SelectModifier(profiles::ModifierOption(keyModifiers_));
        ShowKeyText();
        SetNotice("");
      }
    }
    // Modifier keys are always taken, whether pressed or let go.
    return true;
  }
  // Only keyboard keys go into a keyboard key; another key (a media key, a
  // key no row has) is taken and dropped.
  if (!key.pressed || !row || row->code.type != profiles::kKeyboardKeyType || row->code.code1 != 0) return true;
  // Press Ctrl, press A, let Ctrl go: the key is Ctrl+A, and this flag stops the release from
  // replacing it with Ctrl alone.
  keyCameWithModifiers_ = true;
  // The modifiers held now, not all those pressed since: press Ctrl and Shift, let Shift go, press
  // A, and the key is Ctrl+A.
  keyModifiers_ = heldModifiers_;
  keyUsage_ = row->code.code2;
  SelectModifier(profiles::ModifierOption(keyModifiers_));
  ShowKeyText();
  SetNotice("");
  return true;
}

void CKeySetControlUI::SetVisible(bool visible) {
  // Hiding the panel ends the capture before the layout hides.
  if (!visible) EndKeyCapture();
  CHorizontalLayoutUI::SetVisible(visible);
}

}  // namespace halvorn::devices
