/*
 * Connects the key assignment panel's notifications to handlers that read the panel, build key
 * assignment changes and pass them to the device. OpenKeyAssignment narrows the requested
 * positions to those the panel's layer lets be assigned and that have an entry in the device's key
 * list. It fills the panel from the first of them and selects their buttons on the picture. Save,
 * SaveDefaults and the send-all button all end in Store, which stores through the device, closes
 * the panel and reports the outcome. Every route handler goes through WithPanel, so a device
 * without a key set panel ignores these routes.
 */
#include "devices/base/key_set_routes.h"

#include <string>
#include <vector>

#include "devices/base/device_notices.h"
#include "devices/controls/device_key_button.h"
#include "devices/controls/key_set_control.h"
#include "ui/option.h"
#include "ui/paint_manager.h"

namespace halvorn::devices {
namespace {

using dui::RouteHit;
using dui::TNotifyUI;
using profiles::KeyCode;
using profiles::KeyLayer;
using profiles::KeyListEntry;

// Texts of the messages.
constexpr const char* kKeyLocked = "message_text_6";
// This id serves twice: through TextOf as the panel's inline notice, and through Tell as a
// message.
constexpr const char* kKeyMissing = "keyset_key_empty";

// Linear search of the layer's list for the first entry at this position. It returns nullptr when
// there is none, which OpenKeyAssignment uses to drop keys the layer does not list.
const KeyListEntry* EntryOf(const CQuenloUSBDevice& device, KeyLayer layer, int position) {
  for (const KeyListEntry& key : device.KeyLayerList(layer)) {
    if (key.position == position) return &key;
  }
  return nullptr;
}

// The entry holds two triplets, the current assignment and the default; these split them into
// KeyCode values for the panel and for SaveDefaults.
KeyCode CurrentOf(const KeyListEntry& key) { return {key.type, key.code1, key.code2}; }
KeyCode DefaultOf(const KeyListEntry& key) { return {key.defaultType, key.defaultCode1, key.defaultCode2}; }

// Selects exactly the listed positions and deselects every other button, so an empty list clears
// the whole picture. Positions at or beyond GetKeyCount are never reached, and positions without a
// button are skipped.
void SelectButtons(CQuenloUSBDevice& device, const std::vector<int>& positions) {
  for (int j = 0; j < device.GetKeyCount(); ++j) {
    if (CDeviceKeyButtonUI* button = device.KeyButton(j)) {
      button->SetSelected(std::find(positions.begin(), positions.end(), j) != positions.end());
    }
  }
}

// MarkChangedKeys reads the panel's layer at this moment. That is why LayerChosen closes the panel
// before switching layers and marks again afterwards.
void ClosePanel(CQuenloUSBDevice& device, CKeySetControlUI& panel) {
  panel.EndKeyCapture();
  SelectButtons(device, {});
  device.MarkChangedKeys(panel.Layer());
  device.ShowKeySetPanel(false);
}

}  // namespace

// Example: positions {3, 7, 9}, where 7 is not assignable, give keys {3, 9}. The panel then shows
// key 3's current and default codes, but a save applies to both keys. An empty request does
// nothing at all.
void OpenKeyAssignment(CQuenloUSBDevice& device, const std::vector<int>& positions) {
  CKeySetControlUI* panel = device.KeySetPanel();
  if (!panel || positions.empty()) return;
  const KeyLayer layer = panel->Layer();
  std::vector<int> keys;
  for (int position : positions) {
    if (device.IsAssignableKey(layer, position) && EntryOf(device, layer, position)) keys.push_back(position);
  }
  // When nothing survives the filter, a single clicked key explains itself with a message, while a
  // rubber band that caught only locked keys stays silent.
  if (keys.empty()) {
    if (positions.size() == 1) Tell(device, kKeyLocked, true);
    return;
  }
  // Only positions for which EntryOf found an entry were kept, so this second lookup finds the
  // same entry again.
  const KeyListEntry& first = *EntryOf(device, layer, keys.front());
  panel->FillMacroCombo(device.MacroList());
  panel->SetEntry(layer, keys, CurrentOf(first), DefaultOf(first));
  SelectButtons(device, keys);
  device.ShowKeySetPanel(true);
}

namespace {

// Stores the changes, tells what went wrong, closes the panel.
void Store(CQuenloUSBDevice& device, CKeySetControlUI& panel, const std::vector<KeyAssignmentChange>& changes) {
  // The device stores first, closing then clears the selection and marks changed keys, and only
  // after that is the outcome told. The send-all button passes an empty change list here.
  const KeySaveOutcome outcome = device.StoreKeyAssignments(panel.Layer(), changes);
  ClosePanel(device, panel);
  TellKeySaveOutcome(device, outcome);
}

void Save(CQuenloUSBDevice& device, CKeySetControlUI& panel) {
  // A list pick or Enter while the panel holds no keys saves nothing.
  if (panel.Positions().empty()) return;
  // A keyboard key without a key would leave the keys dead.
  if (panel.KeyMissing()) {
    panel.SetNotice(TextOf(kKeyMissing));
    Tell(device, kKeyMissing, true);
    return;
  }
  // One code is read once and applied to every key the panel was opened on. Each position is
  // narrowed to uint16_t for the change record.
  const KeyCode code = panel.ReadCode();
  std::vector<KeyAssignmentChange> changes;
  for (int position : panel.Positions()) changes.push_back({static_cast<uint16_t>(position), code});
  Store(device, panel, changes);
}

// Each key its own default.
void SaveDefaults(CQuenloUSBDevice& device, CKeySetControlUI& panel, const std::vector<int>& positions) {
  // Positions without an entry in the layer are skipped. Store runs even when no change remains,
  // so the panel still closes.
  std::vector<KeyAssignmentChange> changes;
  for (int position : positions) {
    if (const KeyListEntry* key = EntryOf(device, panel.Layer(), position)) {
      changes.push_back({static_cast<uint16_t>(position), DefaultOf(*key)});
    }
  }
  Store(device, panel, changes);
}

// The route's handlers, each with the panel (a page without one ignores them).
using PanelHandler = void (*)(CQuenloUSBDevice& device, CKeySetControlUI& panel, TNotifyUI& msg, RouteHit hit);
// Adapts a panel handler to the route's signature. Because the handler is a template argument,
// each instantiation is its own plain function, which is what lets the constexpr route table hold
// it.
template <PanelHandler handler>
void WithPanel(CQuenloUSBDevice& device, TNotifyUI& msg, RouteHit hit) {
  if (CKeySetControlUI* panel = device.KeySetPanel()) handler(device, *panel, msg, hit);
}

// True only for an option that is now selected, so the SelectChanged notice of an option being
// turned off is ignored.
bool Chosen(const TNotifyUI& msg) {
  const auto* option = dynamic_cast<const dui::COptionUI*>(msg.sender);
  return option && option->IsSelected();
}

void SaveClicked(CQuenloUSBDevice& device, CKeySetControlUI& panel, TNotifyUI&, RouteHit) { Save(device, panel); }

// The panel first shows the defaults, then each key is stored with its own default rather than
// with the first key's.
void DefaultClicked(CQuenloUSBDevice& device, CKeySetControlUI& panel, TNotifyUI&, RouteHit) {
  panel.ShowDefault();
  SaveDefaults(device, panel, panel.Positions());
}

// Restores the panel to the current codes and closes it without storing anything.
void CancelClicked(CQuenloUSBDevice& device, CKeySetControlUI& panel, TNotifyUI&, RouteHit) {
  panel.ShowCurrent();
  ClosePanel(device, panel);
}

void SendAllClicked(CQuenloUSBDevice& device, CKeySetControlUI& panel, TNotifyUI&, RouteHit) {
  Store(device, panel, {});
}

void FunctionChosen(CQuenloUSBDevice&, CKeySetControlUI& panel, TNotifyUI&, RouteHit) {
  panel.ShowKindPage(panel.ShownKind());
}

// Choosing how a macro runs is saved at once, like the other list picks.
void RunModeChosen(CQuenloUSBDevice& device, CKeySetControlUI& panel, TNotifyUI&, RouteHit) {
  panel.RunModeChosen();
  Save(device, panel);
}

// hit.number is the number taken from the control name key_ComBox_check_N.
void ModifierChosen(CQuenloUSBDevice&, CKeySetControlUI& panel, TNotifyUI& msg, RouteHit hit) {
  if (Chosen(msg)) panel.ModifierChosen(hit.number);
}

void KeyEditFocused(CQuenloUSBDevice&, CKeySetControlUI& panel, TNotifyUI&, RouteHit) { panel.BeginKeyCapture(); }
void KeyEditLeft(CQuenloUSBDevice&, CKeySetControlUI& panel, TNotifyUI&, RouteHit) { panel.EndKeyCapture(); }

// The route's argument is the layer.
void LayerChosen(CQuenloUSBDevice& device, CKeySetControlUI& panel, TNotifyUI& msg, RouteHit hit) {
  if (!Chosen(msg)) return;
  // Closing before SetLayer marks the old layer's changed keys and drops its selection. The new
  // layer is marked afterwards.
  ClosePanel(device, panel);
  panel.SetLayer(static_cast<KeyLayer>(hit.argument));
  device.MarkChangedKeys(panel.Layer());
}

void RestoreLayerClicked(CQuenloUSBDevice& device, CKeySetControlUI& panel, TNotifyUI&, RouteHit) {
  // Collects every assignable key in the layer's list, so one store resets the whole layer to its
  // defaults.
  std::vector<int> positions;
  for (const KeyListEntry& key : device.KeyLayerList(panel.Layer())) {
    if (device.IsAssignableKey(panel.Layer(), key.position)) positions.push_back(key.position);
  }
  SaveDefaults(device, panel, positions);
}

using dui::NameForm;
using Route = dui::NotifyRoute<CQuenloUSBDevice>;

// Each entry matches a notification type and a control name (exact, unless NameForm::kNumbered
// allows a numeric suffix) to a handler. An optional third value reaches the handler as
// hit.argument.
constexpr Route kKeySetRoutes[] = {
    {{dui::kNotifyClick, "key_butt_keysave"}, &WithPanel<SaveClicked>},
    {{dui::kNotifyClick, "key_butt_keydefalut"}, &WithPanel<DefaultClicked>},
    {{dui::kNotifyClick, "key_butt_keycancel"}, &WithPanel<CancelClicked>},
    {{dui::kNotifyClick, "key_butt_prosave"}, &WithPanel<SendAllClicked>},
    {{dui::kNotifyItemSelect, "keyset_function_combo"}, &WithPanel<FunctionChosen>},
    {{dui::kNotifyItemSelect, "keyset_macro_over_combo"}, &WithPanel<RunModeChosen>},
    // A pick in any other list of the panel is saved at once.
    {{dui::kNotifyItemSelect, "keyset_mousekey_combo"}, &WithPanel<SaveClicked>},
    {{dui::kNotifyItemSelect, "keyset_mouseswing_combo"}, &WithPanel<SaveClicked>},
    {{dui::kNotifyItemSelect, "keyset_mousewheel_combo"}, &WithPanel<SaveClicked>},
    {{dui::kNotifyItemSelect, "keyset_mousedpi_combo"}, &WithPanel<SaveClicked>},
    {{dui::kNotifyItemSelect, "keyset_media_combo"}, &WithPanel<SaveClicked>},
    {{dui::kNotifyItemSelect, "keyset_system_combo"}, &WithPanel<SaveClicked>},
    {{dui::kNotifyItemSelect, "keyset_macro_combo"}, &WithPanel<SaveClicked>},
    {{dui::kNotifyItemSelect, "keyset_gunkey_combo"}, &WithPanel<SaveClicked>},
    {{dui::kNotifyItemSelect, "keyset_combokey_combo"}, &WithPanel<SaveClicked>},
    // Enter in a number saves the key with it.
    {{dui::kNotifyReturn, "keyset_mouseswing_num_edit"}, &WithPanel<SaveClicked>},
    {{dui::kNotifyReturn, "keyset_mouseswing_delay_edit"}, &WithPanel<SaveClicked>},
    {{dui::kNotifyReturn, "keyset_mouseswing_speed_edit"}, &WithPanel<SaveClicked>},
    {{dui::kNotifyReturn, "keyset_mousewheel_num_edit"}, &WithPanel<SaveClicked>},
    {{dui::kNotifyReturn, "keyset_mousewheel_delay_edit"}, &WithPanel<SaveClicked>},
    {{dui::kNotifyReturn, "keyset_mousewheel_speed_edit"}, &WithPanel<SaveClicked>},
    {{dui::kNotifyReturn, "keyset_mousefire_interval_edit"}, &WithPanel<SaveClicked>},
    {{dui::kNotifyReturn, "keyset_mousefire_num_edit"}, &WithPanel<SaveClicked>},
    {{dui::kNotifyReturn, "keyset_macro_cycle_edit"}, &WithPanel<SaveClicked>},
    {{dui::kNotifySelectChanged, "key_ComBox_check_", NameForm::kNumbered}, &WithPanel<ModifierChosen>},
    {{dui::kNotifySetFocus, "keyset_keyboard_text_edit"}, &WithPanel<KeyEditFocused>},
    {{dui::kNotifyKillFocus, "keyset_keyboard_text_edit"}, &WithPanel<KeyEditLeft>},
    {{dui::kNotifySelectChanged, "keyset_layer_standard"},
     &WithPanel<LayerChosen>,
     static_cast<int>(KeyLayer::kStandard)},
    {{dui::kNotifySelectChanged, "keyset_layer_function"},
     &WithPanel<LayerChosen>,
     static_cast<int>(KeyLayer::kFunction)},
    {{dui::kNotifyClick, "keyset_restore_layer"}, &WithPanel<RestoreLayerClicked>},
};

}  // namespace

// Returns a view of the static table; it stays valid for the program's lifetime.
std::span<const dui::NotifyRoute<CQuenloUSBDevice>> KeySetRoutes() { return kKeySetRoutes; }

}  // namespace halvorn::devices
