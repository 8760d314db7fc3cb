/*
 * The macro editor's panel code: it fills the macro-name list from the store, turns the chosen
 * macro's file into MacroEditing rows and builds one list element per row (event name, press or
 * release, and a delay field). Typed delays and the chosen row flow back into the model through
 * TakeDelays and TakeSelectedRow, which ShowActionMenu and StartRecording call before acting on
 * rows and SaveSelectedMacro calls before writing through MacroStore. Recording hands the
 * program's input to CKeyCapture, feeds each key or mouse button into the model and redraws only
 * the changed rows. A full macro stops the recording and is reported afterwards through a one-shot
 * timer, and SetRecordingLook locks the other controls while a recording runs.
 */
#include "devices/controls/macro_control.h"

#include <algorithm>
#include <array>
#include <utility>

#include "devices/controls/record_button.h"
#include "platform/message_queue.h"
#include "platform/tick_clock.h"
#include "profiles/key_names.h"
#include "ui/edit.h"
#include "ui/label.h"
#include "ui/list.h"
#include "ui/menu.h"
#include "ui/option.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"
#include "ui/window.h"

namespace halvorn::devices {

namespace {

using profiles::MacroEventRecord;
using profiles::MacroMove;

// Height of both the macro-name items and the action rows.
constexpr int kRowHeight = 28;
// Tells the full macro once the capture has let go of the input.
constexpr uintptr_t kFullTimer = 4102;
// The menu file ShowActionMenu opens at the pointer.
constexpr const char* kActionMenu = "XML\\Menus\\macro_action_menu.xml";

// The rows' names: each mouse button, each way of moving.
constexpr std::array<std::pair<uint8_t, const char*>, 5> kMouseButtonNames{{
    {profiles::kMouseLeft, "mouse_key_left"},
    {profiles::kMouseRight, "mouse_key_right"},
    {profiles::kMouseMiddle, "mouse_key_middle"},
    {profiles::kMouseBack, "mouse_key_back"},
    {profiles::kMouseForward, "mouse_key_forward"},
}};
// Pairs a movement with the name of its distance field; MoveDistance and TakeDistances walk
// kMoveEdits to find it.
struct MoveControls {
  MacroMove move;
  const char* distanceEdit;
};
constexpr std::array<MoveControls, 4> kMoveEdits{{
    {MacroMove::kLeft, "mouse_x_left_edit"},
    {MacroMove::kRight, "mouse_x_right_edit"},
    {MacroMove::kUp, "mouse_y_up_edit"},
    {MacroMove::kDown, "mouse_y_down_edit"},
}};

// A text id with no text is shown as the id itself, so a missing text never leaves a label blank.
std::string TextOf(std::string_view id) {
  return dui::CResourceManager::GetInstance().GetText(std::string(id)).value_or(std::string(id));
}

// Reads leading digits only: "42ms" gives 42, "12a3" gives 12, and empty or non-digit text gives
// 0. Capping at 1,000,000,000 on each step keeps a long run of digits from overflowing.
uint64_t ParseNumber(const std::string& text) {
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(c - '0'), 1'000'000'000);
  }
  return value;
}

// What a row shows of its event: the key, button or movement.
std::string EventName(const MacroEventRecord& event) {
  switch (event.type) {
    case profiles::kMacroKeyType:
      // A key with no name row breaks out to the unknown-event text below.
      if (const profiles::KeyNameRow* key = profiles::KeyNameByUsage(event.button)) return TextOf(key->nameId);
      break;
    case profiles::kMacroModifierType:
      // Only the first kModifierRows rows of the key-name table are searched, matched on code1.
      for (size_t row = 0; row < profiles::kModifierRows; ++row) {
        const profiles::KeyNameRow& key = profiles::KeyNameTable()[row];
        if (key.code.code1 == event.button) return TextOf(key.nameId);
      }
      break;
    case profiles::kMacroMouseButtonType:
      for (const auto& [bit, name] : kMouseButtonNames) {
        if (bit == event.button) return TextOf(name);
      }
      break;
    case profiles::kMacroMoveSidewaysType:
      // For movements, down picks the direction and button holds the distance, so down with button
      // 5 reads as the left text followed by " 5".
      return TextOf(event.down ? "mouse_move_to_left_text" : "mouse_move_to_right_text") + " " +
             std::to_string(event.button);
    case profiles::kMacroMoveUpDownType:
      return TextOf(event.down ? "mouse_move_to_up_text" : "mouse_move_to_down_text") + " " +
             std::to_string(event.button);
    default:
      break;
  }
  // Any event not named above shows its numbers, e.g. type 9 and button 3 give the unknown text
  // followed by " 9/3".
  return TextOf("macro_unknown_event") + " " + std::to_string(event.type) + "/" + std::to_string(event.button);
}

bool IsMovement(const MacroEventRecord& event) {
  return event.type == profiles::kMacroMoveSidewaysType || event.type == profiles::kMacroMoveUpDownType;
}

// Builds one action row; ShowRows and ShowRecordedRow add it to the action list.
dui::CControlUI* MakeRow(const profiles::MacroRow& row) {
  auto* element = new dui::CListContainerElementUI;
  element->SetName("macro_action");
  element->SetFixedHeight(kRowHeight);
  element->SetChildPadding(4);
  element->SetUserData(row.event);
  element->SetContextMenuUsed(true);
  // When the row's event cannot be read, the name is the unknown text, the action label is empty
  // and it uses the secondary colour.
  const std::optional<MacroEventRecord> event = profiles::MacroEventOf(row);
  auto* name = new dui::CLabelUI;
  name->SetText(event ? EventName(*event) : TextOf("macro_unknown_event"));
  name->SetAttribute("textpadding", "8,0,4,0");
  name->SetAttribute("endellipsis", "true");
  name->SetMouseEnabled(false);
  auto* action = new dui::CLabelUI;
  action->SetFixedWidth(72);
  // Movements have no press or release, so their action label stays empty.
  action->SetText(!event || IsMovement(*event) ? std::string() : TextOf(event->down ? "macro_press" : "macro_release"));
  action->SetTextColor(event && event->down ? dui::look::kTextPrimary : dui::look::kTextSecondary);
  action->SetMouseEnabled(false);
  auto* delay = new dui::CEditUI;
  delay->SetName("macro_delay");
  delay->SetFixedWidth(64);
  delay->SetAttribute("padding", "0,2,4,2");
  delay->SetAttribute("textpadding", "4,0,6,0");
  delay->SetAttribute("align", "right");
  delay->SetNumberOnly(true);
  // Six characters allow up to 999999; TakeDelays later narrows the value to what ParseDelayText
  // keeps.
  delay->SetMaxChar(6);
  delay->SetToolTip(TextOf("macro_delay_tip"));
  // The delay is shown in its parsed form, not as the row's raw text.
  delay->SetText(std::to_string(profiles::ParseDelayText(row.delay)));
  for (dui::CControlUI* child : {static_cast<dui::CControlUI*>(name), static_cast<dui::CControlUI*>(action),
                                 static_cast<dui::CControlUI*>(delay)}) {
    element->Add(child);
  }
  return element;
}

}  // namespace

CMacroControlUI::~CMacroControlUI() {
  // A page that goes while it records lets go of the input.
  dui::CKeyCapture::End(this);
}

// No menu while recording. Delays are taken before the selection moves, so typed pauses reach the
// model, and the clicked row becomes the model's chosen row. A new menu replaces any earlier one,
// and a failed Init drops it.
void CMacroControlUI::ShowActionMenu(dui::CControlUI& row) {
  auto* list = FindAs<dui::CListUI>("macro_action_list");
  if (!list || IsRecording() || !GetManager()) return;
  TakeDelays();
  list->SelectItem(list->GetItemIndex(&row), false);
  TakeSelectedRow();
  menu_ = std::make_unique<dui::CMenuWnd>();
  if (!menu_->Init(kActionMenu, dui::CWindowWnd::GetCursorPos(), GetManager()->GetPaintWindow(),
                   dui::kMenuAlignLeft | dui::kMenuAlignTop, &MessageQueue::Main())) {
    menu_.reset();
  }
}

dui::CControlUI* CMacroControlUI::Find(std::string_view name) const {
  // FindNamedControl takes a non-const container, hence the const_cast in this const lookup.
  return dui::FindNamedControl(const_cast<CMacroControlUI&>(*this), name);
}

template <typename T>
T* CMacroControlUI::FindAs(std::string_view name) const {
  return dynamic_cast<T*>(Find(name));
}

void CMacroControlUI::LoadMacroList(int select) {
  macros_ = Store().LoadMacroList();
  auto* list = FindAs<dui::CListUI>("macro_name_list");
  if (!list) return;
  list->RemoveAll();
  for (const profiles::MacroEntry& macro : macros_) {
    auto* item = new dui::CListLabelElementUI;
    item->SetText(macro.name);
    item->SetToolTip(macro.name);
    item->SetUserData(macro.identity);
    item->SetFixedHeight(kRowHeight);
    // An item the list refuses is deleted here so it is not leaked.
    if (!list->Add(item)) delete item;
  }
  const int count = list->GetCount();
  // The choice is clamped: select 7 with 3 macros gives 2, and -1 or an empty list gives -1, which
  // ShowMacro shows as no macro.
  const int chosen = select < 0 || count == 0 ? -1 : std::min(select, count - 1);
  list->SelectItem(chosen, false);
  ShowMacro(chosen);
}

std::vector<std::string> CMacroControlUI::GetMacroNames() const {
  std::vector<std::string> names;
  for (const profiles::MacroEntry& macro : macros_) names.push_back(macro.name);
  return names;
}

int CMacroControlUI::GetSelectedMacroIndex() const {
  const auto* list = FindAs<dui::CListUI>("macro_name_list");
  return list ? list->GetCurSel() : -1;
}

void CMacroControlUI::ShowMacro(int index) {
  // A macro counts only when the index is in range and it has an identity; otherwise the rows and
  // name are empty and the tools are disabled.
  const bool known = index >= 0 && static_cast<size_t>(index) < macros_.size() && !macros_[index].identity.empty();
  std::vector<profiles::MacroRow> rows;
  if (known) {
    for (const MacroEventRecord& event :
         profiles::LoadMacroEvents(profiles::MacroFilePath(folder_, macros_[index].identity))) {
      rows.push_back(profiles::MacroRowOf(event));
    }
  }
  // The model is replaced, so any unsaved edits of the previous macro are dropped.
  editing_ = profiles::MacroEditing(std::move(rows));
  if (auto* name = FindAs<dui::CEditUI>("macro_edit_macroname")) {
    name->SetText(known ? macros_[index].name : std::string());
    name->SetToolTip(known ? macros_[index].name : std::string());
  }
  EnableMacroTools(known);
  ShowRows();
}

void CMacroControlUI::EnableMacroTools(bool enabled) {
  for (const char* name : {"macro_action_layout", "mouse_move_layout", "macro_btn_export", "macro_btn_name_sub",
                           "macro_btn_name_edit", "macro_edit_macroname"}) {
    if (dui::CControlUI* control = Find(name)) control->SetEnabled(enabled);
  }
}

void CMacroControlUI::ShowRows() {
  auto* list = FindAs<dui::CListUI>("macro_action_list");
  if (!list) return;
  list->RemoveAll();
  for (const profiles::MacroRow& row : editing_.Rows()) list->Add(MakeRow(row));
  // A chosen row of -1 selects nothing and scrolls nowhere.
  list->SelectItem(editing_.Selected(), false);
  if (editing_.Selected() >= 0) list->EnsureVisible(editing_.Selected());
}

void CMacroControlUI::ShowRecordedRow() {
  auto* list = FindAs<dui::CListUI>("macro_action_list");
  const std::vector<profiles::MacroRow>& rows = editing_.Rows();
  const std::vector<int>& recorded = editing_.RecordedRows();
  // A replaced event, or rows out of step: all of them again.
  if (!list || editing_.Place() == profiles::MacroRecordPlace::kReplace || recorded.empty() ||
      list->GetCount() + 1 != static_cast<int>(rows.size())) {
    ShowRows();
    return;
  }
  // One row more, and the one recorded before it has its pause now: only
  // those two are made, however long the macro.
  const int added = recorded.back();
  // Example: with recorded rows [3, 4], row 4 is inserted at 4 and row 3 is rebuilt for its new
  // pause.
  list->AddAt(MakeRow(rows[static_cast<size_t>(added)]), added);
  if (recorded.size() >= 2) {
    const int previous = recorded[recorded.size() - 2];
    list->RemoveAt(previous);
    list->AddAt(MakeRow(rows[static_cast<size_t>(previous)]), previous);
  }
  list->SelectItem(editing_.Selected(), false);
  if (editing_.Selected() >= 0) list->EnsureVisible(editing_.Selected());
}

void CMacroControlUI::TakeSelectedRow() {
  if (const auto* list = FindAs<dui::CListUI>("macro_action_list")) editing_.Select(list->GetCurSel());
}

void CMacroControlUI::TakeDelays() {
  auto* list = FindAs<dui::CListUI>("macro_action_list");
  std::vector<profiles::MacroRow>& rows = editing_.Rows();
  // When the list and the model differ in length, nothing is taken, so no field is written into
  // the wrong row.
  if (!list || list->GetCount() != static_cast<int>(rows.size())) return;
  for (int i = 0; i < list->GetCount(); ++i) {
    auto* edit = dynamic_cast<dui::CEditUI*>(dui::FindNamedControl(*list->GetItemAt(i), "macro_delay"));
    if (!edit) continue;
    // 999999 is the most the field takes; the macro keeps at most 65535.
    const std::string kept = std::to_string(profiles::ParseDelayText(edit->GetText()));
    if (edit->GetText() != kept) edit->SetText(kept);
    rows[static_cast<size_t>(i)].delay = kept;
  }
}

bool CMacroControlUI::SaveSelectedMacro() {
  const int index = GetSelectedMacroIndex();
  if (index < 0) return false;
  TakeDelays();
  // The save goes through MacroStore by the name list's index, so macros_ and the name list must
  // be in the same order, as LoadMacroList makes them.
  const bool saved = Store().SaveMacro(static_cast<size_t>(index), editing_.Rows());
  // Rows are rebuilt whether or not the save worked, so the fields show the kept delays.
  ShowRows();
  return saved;
}

bool CMacroControlUI::UsesConstantTime() const {
  const auto* option = FindAs<dui::COptionUI>("macro_check_time");
  return option && option->IsSelected();
}

uint16_t CMacroControlUI::ConstantDelay(bool* raised) {
  if (raised) *raised = false;
  auto* edit = FindAs<dui::CEditUI>("macro_fixed_time_edit");
  // Without the field, the last kept value is returned.
  if (!edit) return constantDelayMs_;
  const uint64_t typed = ParseNumber(edit->GetText());
  // Example: typed "5" is raised to kMinConstantDelayMs with *raised set; anything above
  // kMaxMacroDelayMs is cut to it.
  const uint64_t kept = std::clamp<uint64_t>(typed, profiles::kMinConstantDelayMs, profiles::kMaxMacroDelayMs);
  if (raised) *raised = typed < profiles::kMinConstantDelayMs;
  constantDelayMs_ = static_cast<uint16_t>(kept);
  // The field is rewritten only when its text differs from the kept value.
  if (edit->GetText() != std::to_string(kept)) edit->SetText(std::to_string(kept));
  return constantDelayMs_;
}

uint8_t CMacroControlUI::MoveDistance(MacroMove move) const {
  for (const MoveControls& controls : kMoveEdits) {
    if (controls.move != move) continue;
    const auto* edit = FindAs<dui::CEditUI>(controls.distanceEdit);
    // Clamping to 255 before the cast keeps "300" at 255 rather than wrapping.
    return edit ? static_cast<uint8_t>(std::min<uint64_t>(ParseNumber(edit->GetText()), 255)) : 0;
  }
  // A movement not in kMoveEdits has distance 0.
  return 0;
}

void CMacroControlUI::TakeDistances() {
  for (const MoveControls& controls : kMoveEdits) {
    auto* edit = FindAs<dui::CEditUI>(controls.distanceEdit);
    // MoveDistance reads the field again, so each field ends up showing its clamped value.
    const std::string kept = std::to_string(MoveDistance(controls.move));
    if (edit && edit->GetText() != kept) edit->SetText(kept);
  }
}

void CMacroControlUI::StartRecording(profiles::MacroTimeMode time, profiles::MacroRecordPlace place) {
  // Starts only when a macro is chosen and no recording runs.
  if (IsRecording() || GetSelectedMacroIndex() < 0) return;
  // Current delays and the chosen row go into the model first, so recording begins from what the
  // list shows.
  TakeDelays();
  TakeSelectedRow();
  editing_.StartRecording(time, place, constantDelayMs_, TickCount());
  SetRecordingLook(true);
  // The capture callback holds this; the destructor ends the capture so the callback cannot
  // outlive the panel.
  dui::CKeyCapture::Begin(
      this, [this](const dui::CapturedKey& key) { return TakeInput(key); }, true);
  if (recordingListener_) recordingListener_(true);
}

bool CMacroControlUI::TakeInput(const dui::CapturedKey& key) {
  if (!IsRecording()) return false;
  const uint64_t now = TickCount();
  // A nonzero mouseButton means a mouse button; otherwise the key's virtual key is recorded.
  const profiles::MacroEditing::Outcome outcome =
      key.mouseButton != 0
          ? editing_.RecordMouseButton(static_cast<profiles::MacroMouseButton>(key.mouseButton), key.pressed, now)
          : editing_.RecordKey(key.virtualKey, key.pressed, now);
  // Only an added row gets the partial redraw; other outcomes change no rows here.
  if (outcome == profiles::MacroEditing::Outcome::kAdded) ShowRecordedRow();
  if (outcome == profiles::MacroEditing::Outcome::kFull) {
    // Stopping saves the macro and ends the capture; the 1 ms timer delays the full notice until
    // DoEvent.
    StopRecording(false);
    // Told once the input is the window's again.
    if (GetManager()) GetManager()->SetTimer(this, kFullTimer, 1);
  }
  // Keys are the recording's; a click goes on, so that Stop can be pressed.
  return key.mouseButton == 0;
}

void CMacroControlUI::StopRecording(bool byStopButton) {
  if (!IsRecording()) return;
  // The stop button's own click was recorded as input, so it is forgotten before the model stops.
  if (byStopButton) editing_.ForgetStoppingClick();
  editing_.StopRecording();
  // Capture ends before the look is restored and the save runs, and the listener is told last,
  // after the save.
  dui::CKeyCapture::End(this);
  SetRecordingLook(false);
  SaveSelectedMacro();
  if (recordingListener_) recordingListener_(false);
}

void CMacroControlUI::SetRecordingLook(bool recording) {
  // Nothing but the stop button acts while a recording runs.
  for (const char* name : {"macro_name_tab", "macro_action_list"}) {
    if (dui::CControlUI* control = Find(name)) control->SetMouseEnabled(!recording);
  }
  for (const char* name : {"macro_tab_macroaction_edit", "macro_tab_macrodelay_edit", "mouse_move_layout",
                           "macro_btn_save", "macro_btn_cancel", "macro_edit_macroname", "macro_btn_name_edit",
                           "macro_btn_name_add", "macro_btn_name_sub", "macro_btn_import", "macro_btn_export"}) {
    if (dui::CControlUI* control = Find(name)) control->SetEnabled(!recording);
  }
  // Start and stop buttons swap visibility; the stop button also pulses while recording.
  if (dui::CControlUI* start = Find("macro_btn_starredio")) start->SetVisible(!recording);
  if (dui::CControlUI* stop = Find("macro_btn_stopredio")) stop->SetVisible(recording);
  if (auto* stop = FindAs<CRedioMacroButtonUI>("macro_btn_stopredio")) stop->SetPulsing(recording);
  // On ending, the tools come back only when a macro is chosen, as ShowMacro would set them.
  if (!recording) EnableMacroTools(GetSelectedMacroIndex() >= 0);
}

void CMacroControlUI::DoEvent(dui::TEventUI& event) {
  if (event.type == dui::kEventTimer && event.wParam == kFullTimer) {
    // The timer is killed first, so the full notice fires once.
    if (GetManager()) GetManager()->KillTimer(this, kFullTimer);
    if (fullListener_) fullListener_();
    return;
  }
  // Every other event goes to the layout's own handling.
  CHorizontalLayoutUI::DoEvent(event);
}

}  // namespace halvorn::devices
