// What the macro editor does to the rows of the macro being edited:
// recording key presses and mouse buttons (with the real pauses between
// them, a constant one or none), inserting mouse actions and movements,
// replacing, moving and deleting rows. A row is what the macro file keeps
// of an event (MacroRow: the event as JSON text, and its delay, the pause
// after it before the next event). Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "profiles/macro_store.h"

namespace halvorn::profiles {

// How a recording times the events.
enum class MacroTimeMode { kRecord = 1, kConstant = 2, kIgnore = 3 };
// Where recorded events go (the values are the input hook's modes).
enum class MacroRecordPlace { kAppend = 4, kBefore = 8, kAfter = 16, kReplace = 32 };

// Event types and buttons as macro files keep them.
inline constexpr uint8_t kMacroMouseButtonType = 1;
inline constexpr uint8_t kMacroMoveSidewaysType = 4;  // press: left, release: right
inline constexpr uint8_t kMacroMoveUpDownType = 5;    // press: up, release: down
inline constexpr uint8_t kMacroModifierType = 9;      // button: the modifier bit
inline constexpr uint8_t kMacroKeyType = 10;          // button: the HID usage
enum MacroMouseButton : uint8_t {
  kMouseLeft = 1,
  kMouseRight = 2,
  kMouseMiddle = 4,
  kMouseBack = 8,
  kMouseForward = 16
};
enum class MacroMove { kLeft, kRight, kUp, kDown };

// The constant delay's range; 50 ms to begin with.
inline constexpr uint16_t kMinConstantDelayMs = 10;
inline constexpr uint16_t kDefaultConstantDelayMs = 50;

// The event of a virtual-key code (the key capture's): a keyboard key by its
// HID usage, a modifier by its bit; nothing for a key a macro cannot press.
std::optional<MacroEventRecord> MacroKeyEvent(uint32_t virtualKey, bool pressed);
MacroEventRecord MacroMouseEvent(MacroMouseButton button, bool pressed);
MacroEventRecord MacroMoveEvent(MacroMove move, uint8_t distance);
// A row holding the event (its delay as the row's delay).
MacroRow MacroRowOf(const MacroEventRecord& event);
// The row's event; nothing for a row whose event does not read.
std::optional<MacroEventRecord> MacroEventOf(const MacroRow& row);

class MacroEditing {
 public:
  enum class Outcome {
    kAdded,
    kIgnored,  // nothing to add: a key repeating, a key no macro presses, no row chosen
    kFull,     // the macro holds kMaxMacroEvents events: refused
  };

  MacroEditing() = default;
  explicit MacroEditing(std::vector<MacroRow> rows) : rows_(std::move(rows)) {}

  const std::vector<MacroRow>& Rows() const { return rows_; }
  std::vector<MacroRow>& Rows() { return rows_; }
  // -1: none.
  int Selected() const { return selected_; }
  void Select(int row);

  // --- recording
  void StartRecording(MacroTimeMode time, MacroRecordPlace place, uint16_t constantDelayMs, uint64_t nowMs);
  void StopRecording() { recording_ = false; }
  // The click that stopped the recording was recorded too, as the run's
  // last two events (left press, left release): they go, and the event
  // before them ends the macro without a pause again. Nothing otherwise.
  void ForgetStoppingClick();
  bool IsRecording() const { return recording_; }
  MacroRecordPlace Place() const { return place_; }
  // The rows this run recorded, in the order recorded.
  const std::vector<int>& RecordedRows() const { return recorded_; }
  // A key pressed or released at nowMs (milliseconds on a steady clock). A
  // key held down repeats: only its first press counts.
  Outcome RecordKey(uint32_t virtualKey, bool pressed, uint64_t nowMs);
  Outcome RecordMouseButton(MacroMouseButton button, bool pressed, uint64_t nowMs);

  // --- editing outside a recording: inserted after the chosen row (at the
  // top when none), then chosen.
  Outcome InsertEvent(const MacroEventRecord& event);
  // Moves the chosen row; false when it cannot move that way.
  bool MoveUp();
  bool MoveDown();
  bool MoveToTop();
  bool MoveToBottom();
  bool DeleteSelected();
  void DeleteAll();

 private:
  Outcome Record(const MacroEventRecord& event, uint64_t nowMs);
  void SetDelay(int row, uint16_t delayMs);
  // Where a new row goes, and the row chosen afterwards; nothing when the
  // place needs a chosen row and there is none.
  std::optional<int> InsertAt() const;

  std::vector<MacroRow> rows_;
  int selected_ = -1;
  bool recording_ = false;
  MacroTimeMode time_ = MacroTimeMode::kRecord;
  MacroRecordPlace place_ = MacroRecordPlace::kAppend;
  uint16_t constantDelayMs_ = kDefaultConstantDelayMs;
  uint64_t lastEventMs_ = 0;
  // The rows this run recorded, in order; the last one's delay is set by
  // the next event.
  std::vector<int> recorded_;
  // The key held down, so that its repeats are not recorded.
  std::optional<uint32_t> heldKey_;
};

}  // namespace halvorn::profiles
