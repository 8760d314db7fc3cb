/*
 * Connects the macro panel's notifications and its action menu to the panel's macro store, its row
 * editing model and its recorder. List actions (add, delete, rename, import, export) go through
 * panel.Store(). Row actions first read the typed delays and the chosen row into panel.Editing(),
 * then redraw the rows. After a successful save or a stopped recording, SendIfUsed stores the
 * standard layer's keys again with no changes when a key uses that macro. The menu's routes are
 * generated from kMenuItems, each carrying its index as the route argument. SetUpMacroPanel gives
 * the panel its folder, prompts and listeners before the first list load.
 */
#include "devices/base/macro_control_routes.h"

#include <filesystem>
#include <optional>
#include <string>

#include "devices/base/device_notices.h"
#include "devices/controls/macro_control.h"
#include "profiles/profile_list.h"
#include "ui/file_dialog.h"
#include "ui/list.h"
#include "ui/menu.h"
#include "ui/paint_manager.h"

namespace halvorn::devices {
namespace {

using dui::RouteHit;
using dui::TNotifyUI;
using profiles::MacroEditing;
using profiles::MacroMove;
using profiles::MacroRecordPlace;
using profiles::MacroTimeMode;

// Message ids passed to Ask or Tell.
constexpr const char* kAskAdd = "message_text_28";
constexpr const char* kNameTaken = "message_text_5";
constexpr const char* kNameBlank = "message_text_5_1";
constexpr const char* kTooShort = "message_text_31";
constexpr const char* kFull = "message_text_17";
constexpr const char* kNotExported = "macro_not_exported";
// Filter text, patterns and default extension for the open and save file dialogs.
constexpr const char* kMacroFilter = "Macro Files(*.mac)";
constexpr const char* kMacroPatterns = "*.mac;";
constexpr const char* kMacroExtension = "mac";

using PanelHandler = void (*)(CQuenloUSBDevice&, CMacroControlUI&, TNotifyUI&);
// Handlers here take no RouteHit; this wrapper drops it and skips the call when the device has no
// macro panel.
template <PanelHandler Handle>
void WithPanel(CQuenloUSBDevice& device, TNotifyUI& msg, RouteHit) {
  if (CMacroControlUI* panel = device.MacroPanel()) Handle(device, *panel, msg);
}

std::optional<std::filesystem::path> AskForFile(CQuenloUSBDevice& device, dui::FileDialogMode mode) {
  return devices::AskForFile(device, mode, kMacroFilter, kMacroPatterns, kMacroExtension);
}

// The keys that play the saved macro play it as it is now.
void SendIfUsed(CQuenloUSBDevice& device, int macro) {
  // A negative index means no macro is selected and sends nothing. Otherwise an empty change list
  // on the standard layer has the device store its keys, and the outcome is told.
  if (macro >= 0 && device.UsesMacro(static_cast<size_t>(macro))) {
    TellKeySaveOutcome(device, device.StoreKeyAssignments(profiles::KeyLayer::kStandard, {}));
  }
}

void Save(CQuenloUSBDevice& device, CMacroControlUI& panel) {
  // Keys are resent only when the panel reports the save as successful.
  if (panel.SaveSelectedMacro()) SendIfUsed(device, panel.GetSelectedMacroIndex());
}

void MacroChosen(CQuenloUSBDevice&, CMacroControlUI& panel, TNotifyUI&) {
  // During a recording a list pick does not replace the rows being recorded.
  if (!panel.IsRecording()) panel.ShowMacro(panel.GetSelectedMacroIndex());
}

void AddClicked(CQuenloUSBDevice& device, CMacroControlUI& panel, TNotifyUI&) {
  // Nothing is added unless the user confirms. When AddMacro returns no index, the list is left as
  // it was.
  if (!Ask(device, kAskAdd)) return;
  if (const std::optional<size_t> added = panel.Store().AddMacro()) {
    panel.LoadMacroList(static_cast<int>(*added));
    // Its file, empty, so that it can be exported and played at once.
    panel.SaveSelectedMacro();
  }
}

void DeleteClicked(CQuenloUSBDevice& device, CMacroControlUI& panel, TNotifyUI&) {
  const int index = panel.GetSelectedMacroIndex();
  if (index < 0) return;
  // DeleteMacro asks and tells through these callbacks, which show the ids as dialogs.
  const profiles::MacroPrompts prompts{[&](const std::string& id) { return Ask(device, id.c_str()); },
                                       [&](const std::string& id) { Tell(device, id, true); }};
  if (device.DeleteMacro(static_cast<size_t>(index), prompts).outcome ==
      profiles::DeleteMacroResult::Outcome::kDeleted) {
    // The selection moves to the previous macro. Example: deleting index 3 selects 2, and deleting
    // index 0 selects 0.
    panel.LoadMacroList(index > 0 ? index - 1 : 0);
  }
}

void RenameClicked(CQuenloUSBDevice& device, CMacroControlUI& panel, TNotifyUI&) {
  const int index = panel.GetSelectedMacroIndex();
  const dui::CControlUI* edit = dui::FindNamedControl(panel, "macro_edit_macroname");
  if (index < 0 || !edit) return;
  const std::string name = edit->GetText();
  // A blank name is refused before any comparison.
  if (profiles::IsBlankProfileName(name)) {
    Tell(device, kNameBlank, true);
    return;
  }
  const std::vector<std::string> names = panel.GetMacroNames();
  // Every other macro's name is compared, skipping the macro's own index, so renaming a macro to
  // its present name is not refused.
  for (size_t i = 0; i < names.size(); ++i) {
    if (static_cast<int>(i) != index && profiles::SameProfileName(names[i], name)) {
      Tell(device, kNameTaken, true);
      return;
    }
  }
  // The list is reloaded, keeping the same selection, only when the store reports the rename done.
  if (panel.Store().RenameMacro(static_cast<size_t>(index), name)) panel.LoadMacroList(index);
}

void CancelClicked(CQuenloUSBDevice&, CMacroControlUI& panel, TNotifyUI&) {
  panel.ShowMacro(panel.GetSelectedMacroIndex());
}

void SaveClicked(CQuenloUSBDevice& device, CMacroControlUI& panel, TNotifyUI&) { Save(device, panel); }

void ImportClicked(CQuenloUSBDevice& device, CMacroControlUI& panel, TNotifyUI&) {
  const auto file = AskForFile(device, dui::FileDialogMode::kOpen);
  if (!file) return;
  if (const std::optional<size_t> added = panel.Store().ImportMacro(*file)) {
    panel.LoadMacroList(static_cast<int>(*added));
  }
}

void ExportClicked(CQuenloUSBDevice& device, CMacroControlUI& panel, TNotifyUI&) {
  const int index = panel.GetSelectedMacroIndex();
  if (index < 0) return;
  const auto file = AskForFile(device, dui::FileDialogMode::kSave);
  // No path, or an empty path, is treated as cancelled; only a failed export is told.
  if (file && !file->empty() && !panel.Store().ExportMacro(static_cast<size_t>(index), *file)) {
    Tell(device, kNotExported, true);
  }
}

// The constant delay as the field says, told when it had to be raised.
void TakeConstantDelay(CQuenloUSBDevice& device, CMacroControlUI& panel) {
  bool raised = false;
  // The delay value is not used here; the call only reports whether the field's value had to be
  // raised.
  panel.ConstantDelay(&raised);
  if (raised) Tell(device, kTooShort, true);
}

void Record(CQuenloUSBDevice& device, CMacroControlUI& panel, std::optional<MacroTimeMode> time,
            MacroRecordPlace place) {
  // The delay field is checked before recording starts, so a too-short value is raised and told
  // first.
  TakeConstantDelay(device, panel);
  // Without a time of its own, the recording follows the fixed-delay option.
  panel.StartRecording(time.value_or(panel.UsesConstantTime() ? MacroTimeMode::kConstant : MacroTimeMode::kRecord),
                       place);
}

void StartClicked(CQuenloUSBDevice& device, CMacroControlUI& panel, TNotifyUI&) {
  Record(device, panel, std::nullopt, MacroRecordPlace::kAppend);
}

void StopClicked(CQuenloUSBDevice& device, CMacroControlUI& panel, TNotifyUI&) {
  // Stopping when no recording is running does nothing, and nothing is sent.
  if (!panel.IsRecording()) return;
  panel.StopRecording(true);
  SendIfUsed(device, panel.GetSelectedMacroIndex());
}

void FixedDelayEdited(CQuenloUSBDevice& device, CMacroControlUI& panel, TNotifyUI&) {
  TakeConstantDelay(device, panel);
}

void DelayEdited(CQuenloUSBDevice&, CMacroControlUI& panel, TNotifyUI&) { panel.TakeDelays(); }

void DistanceEdited(CQuenloUSBDevice&, CMacroControlUI& panel, TNotifyUI&) { panel.TakeDistances(); }

void RowChosen(CQuenloUSBDevice&, CMacroControlUI& panel, TNotifyUI&) { panel.TakeSelectedRow(); }

// Row edits: the fields and the chosen row first, then the model, then the rows again.
template <bool (MacroEditing::*Edit)()>
void RowEdit(CQuenloUSBDevice&, CMacroControlUI& panel, TNotifyUI&) {
  // The typed delays and the chosen row go into the model first, so the move or delete acts on the
  // row now selected and keeps the edits. Row edits are not saved here.
  panel.TakeDelays();
  panel.TakeSelectedRow();
  (panel.Editing().*Edit)();
  panel.ShowRows();
}

void ClearClicked(CQuenloUSBDevice&, CMacroControlUI& panel, TNotifyUI&) {
  // Clears every row without saving; the macro file changes only on save.
  panel.Editing().DeleteAll();
  panel.ShowRows();
}

// Inserts the events after the chosen row, then saves.
void Insert(CQuenloUSBDevice& device, CMacroControlUI& panel,
            std::initializer_list<profiles::MacroEventRecord> events) {
  // Nothing is inserted when no macro is selected or while recording.
  if (panel.GetSelectedMacroIndex() < 0 || panel.IsRecording()) return;
  panel.TakeDelays();
  panel.TakeSelectedRow();
  for (const profiles::MacroEventRecord& event : events) {
    // Insertion stops at the first event that does not fit. For a click pair, the press may go in
    // without its release.
    if (panel.Editing().InsertEvent(event) == MacroEditing::Outcome::kFull) {
      Tell(device, kFull, true);
      break;
    }
  }
  // The rows are redrawn and the macro saved even when the list was full, so the events that fit
  // are kept.
  panel.ShowRows();
  Save(device, panel);
}

template <MacroMove Move>
void MoveInserted(CQuenloUSBDevice& device, CMacroControlUI& panel, TNotifyUI&) {
  // The distance comes from the panel's field for that direction.
  Insert(device, panel, {profiles::MacroMoveEvent(Move, panel.MoveDistance(Move))});
}

void RowMenu(CQuenloUSBDevice&, CMacroControlUI& panel, TNotifyUI& msg) {
  // The menu opens at the sending control; a notification without a sender is ignored.
  if (msg.sender) panel.ShowActionMenu(*msg.sender);
}

// The action menu's items: a recording around the chosen row, or mouse
// buttons inserted after it.
struct MenuItem {
  // The menu control's name the route matches.
  const char* name;
  enum class Does { kRecord, kInsert } does;
  MacroRecordPlace place;
  std::optional<MacroTimeMode> time;  // none: the fixed-delay option decides
  // The button and the press and release flags are used only by kInsert items. Both flags set
  // insert a press followed by a release; one flag inserts that single event.
  profiles::MacroMouseButton button;
  bool press;
  bool release;
};
using enum MenuItem::Does;
// The index of each item is its route's argument, which MenuChosen uses to find it again;
// kMenuRoutes is generated from this same table, so the two stay in step.
constexpr MenuItem kMenuItems[] = {
    {"redio_previous_record_time", kRecord, MacroRecordPlace::kBefore, std::nullopt, {}, false, false},
    {"redio_previous_constant_time", kRecord, MacroRecordPlace::kBefore, MacroTimeMode::kConstant, {}, false, false},
    {"redio_previous_ignore_time", kRecord, MacroRecordPlace::kBefore, MacroTimeMode::kIgnore, {}, false, false},
    {"redio_later_record_time", kRecord, MacroRecordPlace::kAfter, std::nullopt, {}, false, false},
    {"redio_later_constant_time", kRecord, MacroRecordPlace::kAfter, MacroTimeMode::kConstant, {}, false, false},
    {"redio_later_ignore_time", kRecord, MacroRecordPlace::kAfter, MacroTimeMode::kIgnore, {}, false, false},
    {"macro_action_edit", kRecord, MacroRecordPlace::kReplace, MacroTimeMode::kIgnore, {}, false, false},
    {"left_click", kInsert, {}, {}, profiles::kMouseLeft, true, true},
    {"right_click", kInsert, {}, {}, profiles::kMouseRight, true, true},
    {"middle_click", kInsert, {}, {}, profiles::kMouseMiddle, true, true},
    {"forward_click", kInsert, {}, {}, profiles::kMouseForward, true, true},
    {"back_click", kInsert, {}, {}, profiles::kMouseBack, true, true},
    {"left_down", kInsert, {}, {}, profiles::kMouseLeft, true, false},
    {"left_up", kInsert, {}, {}, profiles::kMouseLeft, false, true},
    {"right_down", kInsert, {}, {}, profiles::kMouseRight, true, false},
    {"right_up", kInsert, {}, {}, profiles::kMouseRight, false, true},
    {"middle_down", kInsert, {}, {}, profiles::kMouseMiddle, true, false},
    {"middle_up", kInsert, {}, {}, profiles::kMouseMiddle, false, true},
    {"forward_down", kInsert, {}, {}, profiles::kMouseForward, true, false},
    {"forward_up", kInsert, {}, {}, profiles::kMouseForward, false, true},
    {"back_down", kInsert, {}, {}, profiles::kMouseBack, true, false},
    {"back_up", kInsert, {}, {}, profiles::kMouseBack, false, true},
};

void MenuChosen(CQuenloUSBDevice& device, TNotifyUI&, RouteHit hit) {
  CMacroControlUI* panel = device.MacroPanel();
  // Rejects an argument outside the table before indexing.
  if (!panel || hit.argument < 0 || static_cast<size_t>(hit.argument) >= std::size(kMenuItems)) return;
  const MenuItem& item = kMenuItems[hit.argument];
  if (item.does == kRecord) {
    Record(device, *panel, item.time, item.place);
  } else if (item.press && item.release) {
    Insert(device, *panel,
           {profiles::MacroMouseEvent(item.button, true), profiles::MacroMouseEvent(item.button, false)});
  } else {
    Insert(device, *panel, {profiles::MacroMouseEvent(item.button, item.press)});
  }
}

template <size_t... I>
constexpr auto MenuRoutes(std::index_sequence<I...>) {
  return std::array<dui::NotifyRoute<CQuenloUSBDevice>, sizeof...(I)>{
      {{{dui::kNotifyMenuClick, kMenuItems[I].name}, &MenuChosen, static_cast<int>(I)}...}};
}
// The 22 items give 22 menu click routes, built at compile time.
constexpr auto kMenuRoutes = MenuRoutes(std::make_index_sequence<std::size(kMenuItems)>());

// Each entry matches a notification type and a control name to its handler.
constexpr dui::NotifyRoute<CQuenloUSBDevice> kRoutes[] = {
    {{dui::kNotifyItemSelect, "macro_name_list"}, &WithPanel<MacroChosen>},
    {{dui::kNotifyClick, "macro_btn_name_add"}, &WithPanel<AddClicked>},
    {{dui::kNotifyClick, "macro_btn_name_sub"}, &WithPanel<DeleteClicked>},
    {{dui::kNotifyClick, "macro_btn_name_edit"}, &WithPanel<RenameClicked>},
    {{dui::kNotifyReturn, "macro_edit_macroname"}, &WithPanel<RenameClicked>},
    {{dui::kNotifyClick, "macro_btn_save"}, &WithPanel<SaveClicked>},
    {{dui::kNotifyClick, "macro_btn_cancel"}, &WithPanel<CancelClicked>},
    {{dui::kNotifyClick, "macro_btn_import"}, &WithPanel<ImportClicked>},
    {{dui::kNotifyClick, "macro_btn_export"}, &WithPanel<ExportClicked>},
    {{dui::kNotifyClick, "macro_btn_starredio"}, &WithPanel<StartClicked>},
    {{dui::kNotifyClick, "macro_btn_stopredio"}, &WithPanel<StopClicked>},
    {{dui::kNotifyKillFocus, "macro_fixed_time_edit"}, &WithPanel<FixedDelayEdited>},
    {{dui::kNotifyReturn, "macro_fixed_time_edit"}, &WithPanel<FixedDelayEdited>},
    {{dui::kNotifySelectChanged, "macro_check_time"}, &WithPanel<FixedDelayEdited>},
    {{dui::kNotifyKillFocus, "macro_delay"}, &WithPanel<DelayEdited>},
    {{dui::kNotifyItemSelect, "macro_action_list"}, &WithPanel<RowChosen>},
    {{dui::kNotifyKillFocus, "mouse_x_left_edit"}, &WithPanel<DistanceEdited>},
    {{dui::kNotifyKillFocus, "mouse_x_right_edit"}, &WithPanel<DistanceEdited>},
    {{dui::kNotifyKillFocus, "mouse_y_up_edit"}, &WithPanel<DistanceEdited>},
    {{dui::kNotifyKillFocus, "mouse_y_down_edit"}, &WithPanel<DistanceEdited>},
    {{dui::kNotifyReturn, "macro_delay"}, &WithPanel<DelayEdited>},
    {{dui::kNotifyMenu, "macro_action"}, &WithPanel<RowMenu>},
    {{dui::kNotifyClick, "macro_btn_up"}, &WithPanel<RowEdit<&MacroEditing::MoveUp>>},
    {{dui::kNotifyClick, "macro_btn_down"}, &WithPanel<RowEdit<&MacroEditing::MoveDown>>},
    {{dui::kNotifyClick, "macro_btn_uptop"}, &WithPanel<RowEdit<&MacroEditing::MoveToTop>>},
    {{dui::kNotifyClick, "macro_btn_downbottom"}, &WithPanel<RowEdit<&MacroEditing::MoveToBottom>>},
    {{dui::kNotifyClick, "macro_btn_delete"}, &WithPanel<RowEdit<&MacroEditing::DeleteSelected>>},
    {{dui::kNotifyClick, "macro_btn_deleteall"}, &WithPanel<ClearClicked>},
    {{dui::kNotifyClick, "macro_inset_moveleftkey_btn"}, &WithPanel<MoveInserted<MacroMove::kLeft>>},
    {{dui::kNotifyClick, "macro_inset_moverightkey_btn"}, &WithPanel<MoveInserted<MacroMove::kRight>>},
    {{dui::kNotifyClick, "macro_inset_moveupkey_btn"}, &WithPanel<MoveInserted<MacroMove::kUp>>},
    {{dui::kNotifyClick, "macro_inset_movedownkey_btn"}, &WithPanel<MoveInserted<MacroMove::kDown>>},
};

}  // namespace

// Both return views of static tables; AddKeyAndLightingRoutes adds the two separately.
std::span<const dui::NotifyRoute<CQuenloUSBDevice>> MacroControlRoutes() { return kRoutes; }
std::span<const dui::NotifyRoute<CQuenloUSBDevice>> MacroMenuRoutes() { return kMenuRoutes; }

void SetUpMacroPanel(CQuenloUSBDevice& device) {
  CMacroControlUI* panel = device.MacroPanel();
  // The folder is read before the panel check. Without a folder the panel is disabled and gets no
  // folder, prompts, listeners or list.
  const auto folder = device.DataFolderPath();
  if (!panel) return;
  panel->SetEnabled(folder.has_value());
  if (!folder) return;
  panel->SetFolder(*folder);
  // The prompt callbacks and listeners hold a reference to the device.
  panel->SetPrompts({[&device](const std::string& id) { return Ask(device, id.c_str()); },
                     [&device](const std::string& id) { Tell(device, id, true); }});
  panel->SetFullListener([&device] { Tell(device, kFull, true); });
  panel->SetRecordingListener([&device](bool recording) { device.MacroRecordingChanged(recording); });
  // The list loads last, once the folder and callbacks are set, with the first macro selected.
  panel->LoadMacroList(0);
}

}  // namespace halvorn::devices
