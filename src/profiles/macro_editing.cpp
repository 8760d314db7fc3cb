/*
 * Turns captured keys, mouse buttons and moves into macro event records, and keeps the editor's
 * row list in step with recording and edits. Free functions convert between MacroEventRecord and
 * MacroRow (JSON text plus delay text). MacroEditing holds the rows, the chosen row and the state
 * of one recording run. StartRecording must come first for RecordKey and RecordMouseButton to
 * count. Each recorded event goes through Record, which places the row by InsertAt and gives the
 * pause since the previous event to the run's previous row through SetDelay. recorded_ holds the
 * run's row positions and is shifted when Record inserts or ForgetStoppingClick removes rows.
 */
#include "profiles/macro_editing.h"

#include <algorithm>
#include <utility>

#include "profiles/json_file.h"
#include "profiles/key_names.h"

namespace halvorn::profiles {

namespace {

constexpr uint8_t kKeyboardKeyAssignment = 0x20;

uint16_t DelayBetween(uint64_t fromMs, uint64_t toMs) {
  // Pauses only count forward: a clock reading earlier than the last event gives 0, and anything
  // over kMaxMacroDelayMs is clamped to it before the narrowing cast.
  return static_cast<uint16_t>(std::min<uint64_t>(toMs > fromMs ? toMs - fromMs : 0, kMaxMacroDelayMs));
}

}  // namespace

std::optional<MacroEventRecord> MacroKeyEvent(uint32_t virtualKey, bool pressed) {
  const KeyNameRow* key = KeyNameByVirtualKey(virtualKey);
  // Keys the name table does not know, and rows of any other assignment type, give no event.
  if (!key || key->code.type != kKeyboardKeyAssignment) return std::nullopt;
  MacroEventRecord event;
  event.down = pressed;
  // The found row's position in the table, not a field, decides that it is a modifier: rows before
  // kModifierRows are modifiers.
  if (key < KeyNameTable().data() + kModifierRows) {
    event.type = kMacroModifierType;
    event.button = key->code.code1;
  } else if (key->code.code1 == 0 && key->code.code2 != 0) {
    event.type = kMacroKeyType;
    event.button = key->code.code2;
  } else {
    return std::nullopt;
  }
  return event;
}

MacroEventRecord MacroMouseEvent(MacroMouseButton button, bool pressed) {
  return {0, kMacroMouseButtonType, pressed, static_cast<uint8_t>(button)};
}

MacroEventRecord MacroMoveEvent(MacroMove move, uint8_t distance) {
  const bool sideways = move == MacroMove::kLeft || move == MacroMove::kRight;
  // Direction rides on the down flag (left and up are a press, right and down a release), and the
  // distance goes in the button field.
  const bool press = move == MacroMove::kLeft || move == MacroMove::kUp;
  return {0, sideways ? kMacroMoveSidewaysType : kMacroMoveUpDownType, press, distance};
}

MacroRow MacroRowOf(const MacroEventRecord& event) {
  // The members in the order the program has always written them.
  Json::Value object(Json::objectValue);
  object["Action"] = event.down ? "down" : "up";
  object["Button"] = event.button;
  object["Delay"] = std::to_string(event.delayMs);
  object["Type"] = event.type;
  // The delay goes both into the JSON text and into the row's own delay text, so the two agree.
  return {CompactJsonText(object), std::to_string(event.delayMs)};
}

std::optional<MacroEventRecord> MacroEventOf(const MacroRow& row) {
  const JsonDocument document = ParseJsonDocument(row.event);
  if (document.status != JsonDocument::Status::kOk) return std::nullopt;
  std::optional<MacroEventRecord> event = MacroEventFrom(document.value);
  // The delay field is what the row says.
  if (event) event->delayMs = ParseDelayText(row.delay);
  return event;
}

// Any out-of-range row, including -1, clears the choice rather than being clamped.
void MacroEditing::Select(int row) { selected_ = row >= 0 && row < static_cast<int>(rows_.size()) ? row : -1; }

void MacroEditing::StartRecording(MacroTimeMode time, MacroRecordPlace place, uint16_t constantDelayMs,
                                  uint64_t nowMs) {
  recording_ = true;
  time_ = time;
  place_ = place;
  // A constant delay below kMinConstantDelayMs is raised to it: 3 becomes 10.
  constantDelayMs_ = std::max(constantDelayMs, kMinConstantDelayMs);
  // The reference time for the run's first pause. The first event has no earlier recorded row, so
  // that pause is dropped and only the clock moves on.
  lastEventMs_ = nowMs;
  recorded_.clear();
  // Clearing the held key lets a key still down from before the run be recorded on its next press.
  heldKey_.reset();
}

MacroEditing::Outcome MacroEditing::RecordKey(uint32_t virtualKey, bool pressed, uint64_t nowMs) {
  if (!recording_) return Outcome::kIgnored;
  if (pressed) {
    // A key held down sends its press again and again.
    if (heldKey_ == virtualKey) return Outcome::kIgnored;
    heldKey_ = virtualKey;
  } else if (heldKey_ == virtualKey) {
    // Only the repeat filter is reset here; the release itself is still recorded below.
    heldKey_.reset();
  }
  const std::optional<MacroEventRecord> event = MacroKeyEvent(virtualKey, pressed);
  // Keys MacroKeyEvent cannot map are dropped after the held-key bookkeeping, so their repeats are
  // filtered as well.
  return event ? Record(*event, nowMs) : Outcome::kIgnored;
}

MacroEditing::Outcome MacroEditing::RecordMouseButton(MacroMouseButton button, bool pressed, uint64_t nowMs) {
  if (!recording_) return Outcome::kIgnored;
  return Record(MacroMouseEvent(button, pressed), nowMs);
}

std::optional<int> MacroEditing::InsertAt() const {
  switch (place_) {
    case MacroRecordPlace::kAppend:
      // Appending uses the current row count, which is always a valid insert position.
      return static_cast<int>(rows_.size());
    case MacroRecordPlace::kBefore:
      if (selected_ >= 0) return selected_;
      return std::nullopt;
    case MacroRecordPlace::kAfter:
      if (selected_ >= 0) return selected_ + 1;
      return std::nullopt;
    case MacroRecordPlace::kReplace:
      // Replace never inserts; Record deals with it before asking for a place.
      break;
  }
  return std::nullopt;
}

MacroEditing::Outcome MacroEditing::Record(const MacroEventRecord& recorded, uint64_t nowMs) {
  MacroEventRecord event = recorded;
  if (place_ == MacroRecordPlace::kReplace) {
    // The chosen row gets the event; its delay stays.
    if (selected_ < 0) return Outcome::kIgnored;
    MacroRow& row = rows_[static_cast<size_t>(selected_)];
    // The old row's delay text is parsed first, so the replacing event keeps that pause rather
    // than a measured one.
    event.delayMs = ParseDelayText(row.delay);
    row = MacroRowOf(event);
    return Outcome::kAdded;
  }
  // The limit is checked before InsertAt, so a full macro reports kFull even when no row is
  // chosen.
  if (rows_.size() >= kMaxMacroEvents) return Outcome::kFull;
  const std::optional<int> at = InsertAt();
  if (!at) return Outcome::kIgnored;
  // A delay is the pause after its event: the event before this one in the
  // run gets it, this one gets the constant delay or nothing so far.
  const uint16_t pause = time_ == MacroTimeMode::kRecord     ? DelayBetween(lastEventMs_, nowMs)
                         : time_ == MacroTimeMode::kConstant ? constantDelayMs_
                                                             : 0;
  lastEventMs_ = nowMs;
  // In constant mode each event after the first is written with the constant delay; otherwise the
  // new last event has 0. With a constant of 50 the rows read 0, then 50 50, then 50 50 50. In
  // record mode, a second event 120 ms after the first gives 120 and 0.
  event.delayMs = !recorded_.empty() && time_ == MacroTimeMode::kConstant ? pause : 0;
  rows_.insert(rows_.begin() + *at, MacroRowOf(event));
  // Recorded rows at or after the insert position move down one, so that SetDelay still finds the
  // previous event. Recorded {2,3} plus an insert at 3 gives {2,4}.
  for (int& row : recorded_) row += row >= *at ? 1 : 0;
  // The pause goes to the run's previous event wherever it now sits, which need not be the row
  // just above the new one.
  if (!recorded_.empty()) SetDelay(recorded_.back(), pause);
  recorded_.push_back(*at);
  // Recording before a row keeps that row chosen, so that the next event
  // goes before it too, after this one.
  selected_ = place_ == MacroRecordPlace::kBefore ? *at + 1 : *at;
  return Outcome::kAdded;
}

void MacroEditing::SetDelay(int row, uint16_t delayMs) {
  MacroRow& changed = rows_[static_cast<size_t>(row)];
  // A row whose event text no longer parses keeps its delay unchanged.
  if (std::optional<MacroEventRecord> event = MacroEventOf(changed)) {
    event->delayMs = delayMs;
    changed = MacroRowOf(*event);
  }
}

void MacroEditing::ForgetStoppingClick() {
  // The stopping click is recognised by type, button and direction only; delays are not compared.
  const MacroEventRecord press = MacroMouseEvent(kMouseLeft, true);
  const MacroEventRecord release = MacroMouseEvent(kMouseLeft, false);
  auto is = [&](int row, const MacroEventRecord& expected) {
    const std::optional<MacroEventRecord> event = MacroEventOf(rows_[static_cast<size_t>(row)]);
    return event && event->type == expected.type && event->button == expected.button && event->down == expected.down;
  };
  const size_t n = recorded_.size();
  // The press and release must be the run's last two recorded events in that order. Anything else,
  // including a run of fewer than two events, leaves the rows alone.
  if (n < 2 || !is(recorded_[n - 2], press) || !is(recorded_[n - 1], release)) return;
  for (size_t k = 0; k < 2; ++k) {
    const int gone = recorded_.back();
    recorded_.pop_back();
    // The release goes first, then the press, and each removal shifts the later recorded rows up
    // one.
    rows_.erase(rows_.begin() + gone);
    for (int& row : recorded_) row -= row > gone ? 1 : 0;
    // The choice moves up when it was after the removed row or now lies past the end. With 5 rows,
    // row 4 chosen and rows 3 and 4 removed, row 2 ends up chosen.
    if (selected_ > gone || selected_ >= static_cast<int>(rows_.size())) --selected_;
  }
  // The event now last in the run gets the delay a last event gets while recording: the constant
  // delay, or 0.
  if (!recorded_.empty()) SetDelay(recorded_.back(), time_ == MacroTimeMode::kConstant ? constantDelayMs_ : 0);
}

MacroEditing::Outcome MacroEditing::InsertEvent(const MacroEventRecord& inserted) {
  if (rows_.size() >= kMaxMacroEvents) return Outcome::kFull;
  MacroEventRecord event = inserted;
  // An inserted event takes the last recording's delay mode (constant or 0), never a measured
  // pause, and the delays of neighbouring rows are not touched.
  event.delayMs = time_ == MacroTimeMode::kConstant ? constantDelayMs_ : 0;
  const int at = selected_ >= 0 ? selected_ + 1 : 0;
  rows_.insert(rows_.begin() + at, MacroRowOf(event));
  selected_ = at;
  return Outcome::kAdded;
}

bool MacroEditing::MoveUp() {
  if (selected_ <= 0) return false;
  // Delays travel with their events, because each row carries its own delay.
  std::swap(rows_[static_cast<size_t>(selected_)], rows_[static_cast<size_t>(selected_ - 1)]);
  --selected_;
  return true;
}

bool MacroEditing::MoveDown() {
  if (selected_ < 0 || selected_ + 1 >= static_cast<int>(rows_.size())) return false;
  std::swap(rows_[static_cast<size_t>(selected_)], rows_[static_cast<size_t>(selected_ + 1)]);
  ++selected_;
  return true;
}

bool MacroEditing::MoveToTop() {
  if (selected_ <= 0) return false;
  // Rotating the range up to and including the chosen row puts it first and moves the rows above
  // it down one, in the same order.
  std::rotate(rows_.begin(), rows_.begin() + selected_, rows_.begin() + selected_ + 1);
  selected_ = 0;
  return true;
}

bool MacroEditing::MoveToBottom() {
  const int last = static_cast<int>(rows_.size()) - 1;
  // With no rows, last is -1, so this test also refuses an empty list.
  if (selected_ < 0 || selected_ >= last) return false;
  std::rotate(rows_.begin() + selected_, rows_.begin() + selected_ + 1, rows_.end());
  selected_ = last;
  return true;
}

bool MacroEditing::DeleteSelected() {
  if (selected_ < 0) return false;
  rows_.erase(rows_.begin() + selected_);
  // The row that took its place is chosen, or the new last one.
  Select(std::min(selected_, static_cast<int>(rows_.size()) - 1));
  return true;
}

void MacroEditing::DeleteAll() {
  rows_.clear();
  selected_ = -1;
}

}  // namespace halvorn::profiles
