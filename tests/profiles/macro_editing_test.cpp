// What recording and editing do to a macro's rows.
#include "profiles/macro_editing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvorn::profiles {
namespace {

// These are virtual key codes fed to the recorder: A, B, left Shift and a volume key that is not a
// keyboard key.
constexpr uint32_t kVkA = 0x41, kVkB = 0x42, kVkLeftShift = 0xA0, kVkVolumeUp = 0xAF;

// "a+120": the event in words and its delay, for comparing whole macros.
std::string Describe(const MacroRow& row) {
  const std::optional<MacroEventRecord> event = MacroEventOf(row);
  if (!event) return "?";
  // The text is type:button, then v for down or ^ for up, then + and the delay in milliseconds.
  return std::to_string(event->type) + ":" + std::to_string(event->button) + (event->down ? "v" : "^") + "+" +
         std::to_string(event->delayMs);
}
std::vector<std::string> Describe(const MacroEditing& editing) {
  std::vector<std::string> all;
  for (const MacroRow& row : editing.Rows()) all.push_back(Describe(row));
  return all;
}

TEST(MacroEditing, KeysBecomeTheirUsageOrModifierBitAndOnlyTheFirstPressOfAHeldKeyCounts) {
  // A becomes the key event with usage 0x04, and left Shift becomes a modifier event with bit
  // 0x02.
  EXPECT_EQ(MacroKeyEvent(kVkA, true), (MacroEventRecord{0, kMacroKeyType, true, 0x04}));
  EXPECT_EQ(MacroKeyEvent(kVkLeftShift, false), (MacroEventRecord{0, kMacroModifierType, false, 0x02}));
  EXPECT_EQ(MacroKeyEvent(kVkVolumeUp, true), std::nullopt) << "a media key is no keyboard key";
  EXPECT_EQ(MacroKeyEvent(0, true), std::nullopt);

  MacroEditing editing;
  EXPECT_EQ(editing.RecordKey(kVkA, true, 0), MacroEditing::Outcome::kIgnored) << "not recording";
  editing.StartRecording(MacroTimeMode::kIgnore, MacroRecordPlace::kAppend, 50, 0);
  EXPECT_EQ(editing.RecordKey(kVkA, true, 10), MacroEditing::Outcome::kAdded);
  for (int repeat = 0; repeat < 5; ++repeat) {
    // Auto-repeated downs of a held key are dropped until its release.
    EXPECT_EQ(editing.RecordKey(kVkA, true, 40 + repeat * 30), MacroEditing::Outcome::kIgnored);
  }
  EXPECT_EQ(editing.RecordKey(kVkA, false, 300), MacroEditing::Outcome::kAdded);
  EXPECT_EQ(editing.RecordKey(kVkA, true, 400), MacroEditing::Outcome::kAdded) << "pressed again after its release";
  EXPECT_EQ(editing.RecordKey(kVkVolumeUp, true, 410), MacroEditing::Outcome::kIgnored);
  // In ignore mode every delay is 0.
  EXPECT_EQ(Describe(editing), (std::vector<std::string>{"10:4v+0", "10:4^+0", "10:4v+0"}));
}

TEST(MacroEditing, EachDelayIsThePauseAfterItsEventInTheTimeModeOfTheRun) {
  struct Case {
    MacroTimeMode mode;
    std::vector<std::string> rows;
  };
  // A down at 0 ms, A up at 120 ms, B down at 400 ms, B up 70 s later.
  const Case cases[] = {
      {MacroTimeMode::kRecord, {"10:4v+120", "10:4^+280", "10:5v+65535", "10:5^+0"}},
      {MacroTimeMode::kConstant, {"10:4v+75", "10:4^+75", "10:5v+75", "10:5^+75"}},
      {MacroTimeMode::kIgnore, {"10:4v+0", "10:4^+0", "10:5v+0", "10:5^+0"}},
  };
  // In record mode each delay is the gap to the next event: 120 and 280 ms. The 70 s gap is capped
  // at 65535, and the last row, with nothing after it, gets 0. Constant mode puts 75 on every row
  // and ignore mode puts 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    MacroEditing editing;
    editing.StartRecording(c.mode, MacroRecordPlace::kAppend, 75, 1000);
    editing.RecordKey(kVkA, true, 1000);
    editing.RecordKey(kVkA, false, 1120);
    editing.RecordKey(kVkB, true, 1400);
    editing.RecordKey(kVkB, false, 71400);
    EXPECT_EQ(Describe(editing), c.rows);
  }
  // A constant delay below 10 ms is 10.
  MacroEditing editing;
  editing.StartRecording(MacroTimeMode::kConstant, MacroRecordPlace::kAppend, 3, 0);
  editing.RecordMouseButton(kMouseLeft, true, 0);
  editing.RecordMouseButton(kMouseLeft, false, 0);
  // The constant of 3 is raised to 10 on both rows.
  EXPECT_EQ(Describe(editing), (std::vector<std::string>{"1:1v+10", "1:1^+10"}));
}

TEST(MacroEditing, RecordingGoesBeforeOrAfterTheChosenRowOrReplacesItsEventInOrder) {
  MacroEditing editing({MacroRowOf({500, kMacroMouseButtonType, true, kMouseRight}),
                        MacroRowOf({600, kMacroMouseButtonType, false, kMouseRight})});
  // Nothing chosen: before, after and replace have nowhere to go.
  for (MacroRecordPlace place : {MacroRecordPlace::kBefore, MacroRecordPlace::kAfter, MacroRecordPlace::kReplace}) {
    editing.StartRecording(MacroTimeMode::kIgnore, place, 50, 0);
    // With no row selected, these three places refuse every event.
    EXPECT_EQ(editing.RecordKey(kVkA, true, 0), MacroEditing::Outcome::kIgnored);
    editing.RecordKey(kVkA, false, 0);
  }
  // Before the release: A down, A up, in the order pressed; the release stays chosen.
  editing.Select(1);
  editing.StartRecording(MacroTimeMode::kRecord, MacroRecordPlace::kBefore, 50, 0);
  editing.RecordKey(kVkA, true, 0);
  editing.RecordKey(kVkA, false, 30);
  // The new rows go before the selected release, in press order. A down gets the recorded 30 ms,
  // and A up gets 0 as the last recorded event, while the old rows keep 500 and 600.
  EXPECT_EQ(Describe(editing), (std::vector<std::string>{"1:2v+500", "10:4v+30", "10:4^+0", "1:2^+600"}));
  // The selection follows the release to its new index 3.
  EXPECT_EQ(editing.Selected(), 3);
  // After the first row: B down, B up; the last one recorded is chosen.
  editing.Select(0);
  editing.StartRecording(MacroTimeMode::kIgnore, MacroRecordPlace::kAfter, 50, 0);
  editing.RecordKey(kVkB, true, 0);
  editing.RecordKey(kVkB, false, 0);
  EXPECT_EQ(Describe(editing)[1], "10:5v+0");
  EXPECT_EQ(Describe(editing)[2], "10:5^+0");
  // The selection moves to the last inserted row.
  EXPECT_EQ(editing.Selected(), 2);
  // Replace: the event changes, the delay stays, nothing is added.
  editing.Select(0);
  editing.StartRecording(MacroTimeMode::kIgnore, MacroRecordPlace::kReplace, 50, 0);
  editing.RecordKey(kVkLeftShift, true, 0);
  // Replace keeps the first row's 500 ms delay and swaps only its event for left Shift's modifier
  // event.
  EXPECT_EQ(Describe(editing).front(), "9:2v+500");
  // The two starting rows, two recorded before and two recorded after make six.
  EXPECT_EQ(editing.Rows().size(), 6u);
}

TEST(MacroEditing, TheClickOnTheStopButtonIsNotKeptButAClickBeforeItIs) {
  MacroEditing editing;
  editing.StartRecording(MacroTimeMode::kRecord, MacroRecordPlace::kAppend, 50, 0);
  editing.RecordMouseButton(kMouseLeft, true, 0);
  editing.RecordMouseButton(kMouseLeft, false, 90);
  editing.RecordKey(kVkA, true, 200);
  editing.RecordKey(kVkA, false, 320);
  // The stop button's click.
  editing.RecordMouseButton(kMouseLeft, true, 5000);
  editing.RecordMouseButton(kMouseLeft, false, 5100);
  // The trailing left down and up are dropped. The A up row, now last, has its delay set to 0.
  editing.ForgetStoppingClick();
  editing.StopRecording();
  EXPECT_EQ(Describe(editing), (std::vector<std::string>{"1:1v+90", "1:1^+110", "10:4v+120", "10:4^+0"}));
  // The selection ends on the last kept row.
  EXPECT_EQ(editing.Selected(), 3);
  // A run that did not end on a click keeps what it recorded.
  editing.StartRecording(MacroTimeMode::kIgnore, MacroRecordPlace::kAppend, 50, 0);
  editing.RecordMouseButton(kMouseRight, true, 0);
  editing.RecordMouseButton(kMouseRight, false, 0);
  editing.ForgetStoppingClick();
  // The right-button events at the end are not removed, so the count grows from four to six.
  EXPECT_EQ(editing.Rows().size(), 6u);
}

TEST(MacroEditing, AMacroHoldsAtMost250EventsAndRowsMoveWithinIt) {
  MacroEditing editing;
  editing.StartRecording(MacroTimeMode::kIgnore, MacroRecordPlace::kAppend, 50, 0);
  for (int n = 0; n < 250; ++n)
    ASSERT_EQ(editing.RecordMouseButton(kMouseLeft, n % 2 == 0, n), MacroEditing::Outcome::kAdded);
  // The 251st event is refused with kFull, and inserting by hand keeps to the same limit.
  EXPECT_EQ(editing.RecordMouseButton(kMouseLeft, true, 300), MacroEditing::Outcome::kFull);
  editing.StopRecording();
  EXPECT_EQ(editing.InsertEvent(MacroMoveEvent(MacroMove::kUp, 5)), MacroEditing::Outcome::kFull);
  EXPECT_EQ(editing.Rows().size(), 250u);

  // Inserted after the chosen row, or at the top; then chosen.
  MacroEditing small;
  small.InsertEvent(MacroMoveEvent(MacroMove::kLeft, 3));
  small.InsertEvent(MacroMoveEvent(MacroMove::kDown, 7));
  small.Select(0);
  small.InsertEvent(MacroMouseEvent(kMouseForward, true));
  // With nothing selected the first move goes to the top. Each inserted row then becomes selected,
  // and the next insert goes after it, so the mouse event lands at index 1.
  EXPECT_EQ(Describe(small), (std::vector<std::string>{"4:3v+0", "1:16v+0", "5:7^+0"}));
  EXPECT_EQ(small.Selected(), 1);
  // Moves: the first row does not go up, the last not down.
  small.Select(0);
  EXPECT_FALSE(small.MoveUp());
  EXPECT_TRUE(small.MoveToBottom());
  EXPECT_EQ(small.Selected(), 2);
  EXPECT_FALSE(small.MoveDown());
  EXPECT_TRUE(small.MoveToTop());
  EXPECT_TRUE(small.MoveDown());
  // MoveToBottom then MoveToTop restore the start order, and MoveDown then swaps the first two
  // rows.
  EXPECT_EQ(Describe(small), (std::vector<std::string>{"1:16v+0", "4:3v+0", "5:7^+0"}));
  EXPECT_TRUE(small.DeleteSelected());
  // Deleting row 1 leaves the selection at index 1, which is now the last row.
  EXPECT_EQ(small.Selected(), 1);
  EXPECT_EQ(Describe(small), (std::vector<std::string>{"1:16v+0", "5:7^+0"}));
  small.DeleteAll();
  // DeleteAll leaves nothing selected, so a further delete reports false.
  EXPECT_EQ(small.Selected(), -1);
  EXPECT_FALSE(small.DeleteSelected());
}

}  // namespace
}  // namespace halvorn::profiles
