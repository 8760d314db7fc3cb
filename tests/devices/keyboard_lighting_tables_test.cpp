// The keyboard's lighting tables: their shapes and the entries the effects
// are built on.
#include "devices/lighting/keyboard_lighting_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <vector>

#include "devices/lighting/keyboard_lighting_engine.h"

namespace halvorn::devices::keyboard_lighting {
namespace {

// Counts the entries of one row or table that equal value. The intro test uses it for kEmptyPlace
// and the scan test for kNoRecord, and subtracts the count from the row width to get how many
// places are used.
template <typename Table>
size_t CountOf(const Table& table, uint8_t value) {
  return static_cast<size_t>(std::count(table.begin(), table.end(), value));
}

// Builds an inclusive run of values in either direction, chosen by whether from <= to. For
// example, Range(15, 0) gives 15, 14, …, 0 (16 values) and Range(110, 105) gives 6 values.
std::vector<uint8_t> Range(int from, int to) {
  std::vector<uint8_t> values;
  for (int v = from; from <= to ? v <= to : v >= to; v += from <= to ? 1 : -1) values.push_back(static_cast<uint8_t>(v));
  return values;
}

// Copies count entries starting at index from. It does no bounds check, so from + count must not
// exceed the table's size.
template <typename Table>
std::vector<uint8_t> Slice(const Table& table, size_t from, size_t count) {
  return {table.begin() + static_cast<std::ptrdiff_t>(from), table.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

// kColumnGrid is indexed [column][row]. Each case pins one place to a record or to kEmptyPlace,
// and the failure message prints the column and row.
TEST(KeyboardLightingTables, ColumnGridPlacesTheKeys) {
  struct Case {
    size_t column, row;
    uint8_t record;
  };
  const Case cases[] = {
      {0, 0, kEmptyPlace}, {0, 3, kEmptyPlace}, {0, 4, 84},  {0, 5, 105},        {1, 0, 0},   {2, 0, kEmptyPlace},
      {2, 3, 64},          {3, 5, 82},          {4, 5, kEmptyPlace}, {9, 5, 81}, {13, 3, 62}, {14, 1, kEmptyPlace},
      {14, 4, 95},         {15, 4, 95},         {16, 3, kEmptyPlace}, {20, 5, 116}, {22, 2, 119}, {22, 5, kEmptyPlace},
  };
  for (const Case& c : cases) EXPECT_EQ(kColumnGrid[c.column][c.row], c.record) << c.column << "," << c.row;

  // Every place is either empty or a drawn record. The whole grid must hold exactly 25 empty
  // places.
  size_t empty = 0;
  for (const auto& column : kColumnGrid) {
    for (uint8_t record : column) {
      if (record == kEmptyPlace) {
        ++empty;
      } else {
        EXPECT_LT(record, kDrawnRecords);
      }
    }
  }
  EXPECT_EQ(empty, 25u);

  // The first place of a record: columns from 0, rows from 0.
  EXPECT_EQ(kFirstPlace[0].column, 1);
  EXPECT_EQ(kFirstPlace[0].row, 0);
  // kFirstPlace gives, for each record, the column and row where the grid first holds it.
  EXPECT_EQ(kFirstPlace[64].column, 2);
  EXPECT_EQ(kFirstPlace[64].row, 3);
  EXPECT_EQ(kFirstPlace[95].column, 14);  // also in column 15
  // Record 116 is in column 20 at row 5 (see the cases), yet its first place is column 19, so it
  // spans more than one column.
  EXPECT_EQ(kFirstPlace[116].column, 19);
  // Read at run time, as the engine reads it: a record has a place exactly
  // when the grid holds it.
  for (size_t record = 0; record < kRecords; ++record) {
    bool inGrid = false;
    // Scans every column for the record. The || stops counting once one column has it.
    for (const auto& column : kColumnGrid) inGrid = inGrid || std::count(column.begin(), column.end(), record) > 0;
    const volatile size_t at = record;
    // For every record below kRecords, Valid() must agree with the grid scan.
    EXPECT_EQ(kFirstPlace[at].Valid(), inGrid) << record;
  }
  EXPECT_FALSE(kFirstPlace[16].Valid());
  EXPECT_FALSE(kFirstPlace[125].Valid());
}

// The second grid is flat and column-major, so place (c, r) is at c * kRows + r.
TEST(KeyboardLightingTables, SecondGridDiffersInTwoColumnsAndEndsInZeros) {
  ASSERT_EQ(kSecondColumnGrid.size(), 161u);
  for (size_t c = 0; c < kColumns; ++c) {
    if (c == 14 || c == 15) continue;
    for (size_t r = 0; r < kRows; ++r) EXPECT_EQ(kSecondColumnGrid[c * kRows + r], kColumnGrid[c][r]) << c << "," << r;
  }
  // Twelve entries starting at 14 * kRows are columns 14 and 15, six rows each. These are the only
  // columns allowed to differ from kColumnGrid.
  EXPECT_EQ(Slice(kSecondColumnGrid, 14 * kRows, 12),
            (std::vector<uint8_t>{11, kEmptyPlace, 55, 75, 95, 112, 12, 34, 55, kEmptyPlace, 95, 112}));
  // Entries 138 onward (23 columns of 6 rows) are zero padding up to 161. Zero is also a record
  // number: record 0 sits at column 1, row 0.
  EXPECT_EQ(Slice(kSecondColumnGrid, 138, 23), std::vector<uint8_t>(23, 0));
}

TEST(KeyboardLightingTables, KeyOrderListsEachLitKeyOnce) {
  // The key order opens with records 15 down to 0. Records 16 to 20 are skipped, and record 125 is
  // placed among 106 to 110.
  EXPECT_EQ(Slice(kKeyOrder, 0, 16), Range(15, 0));
  EXPECT_EQ(Slice(kKeyOrder, 16, 11), (std::vector<uint8_t>{21, 42, 63, 84, 105, 106, 107, 108, 109, 125, 110}));
  EXPECT_EQ(Slice(kKeyOrder, 27, 8), Range(111, 118));
  EXPECT_EQ(Slice(kKeyOrder, 35, 2), (std::vector<uint8_t>{103, 119}));
  EXPECT_EQ(Slice(kKeyOrder, 37, 20), Range(41, 22));
  EXPECT_EQ(Slice(kKeyOrder, 104, 5), (std::vector<uint8_t>{62, 55, 75, 76, 77}));
  // 109 real entries are followed by 17 kNoRecord fillers.
  EXPECT_EQ(Slice(kKeyOrder, 109, 17), std::vector<uint8_t>(17, kNoRecord));

  std::set<uint8_t> seen;
  // Each of the 109 real entries must be a drawn record, and none may repeat.
  for (size_t i = 0; i < 109; ++i) {
    EXPECT_LT(kKeyOrder[i], kDrawnRecords) << i;
    EXPECT_TRUE(seen.insert(kKeyOrder[i]).second) << "twice: " << int{kKeyOrder[i]};
  }
  // The keys without light are left out.
  for (uint8_t record : {16, 17, 18, 19, 20, 79, 80, 81, 82, 83, 101, 104, 120, 124}) {
    EXPECT_FALSE(kInKeyOrder[record]) << int{record};
  }
  EXPECT_TRUE(kInKeyOrder[125]);
  // kInKeyOrder is indexed by record. It also covers kNoRecord itself, which is marked false.
  EXPECT_FALSE(kInKeyOrder[kNoRecord]);
}

TEST(KeyboardLightingTables, TrailPathRunsRoundThenRepeatsRecordZero) {
  ASSERT_EQ(kTrailPath.size(), 171u);
  // The trail path skips record 16: it runs 0 to 15, then 17 to 20, then 41 down to 21.
  EXPECT_EQ(Slice(kTrailPath, 0, 16), Range(0, 15));
  EXPECT_EQ(Slice(kTrailPath, 16, 4), Range(17, 20));
  EXPECT_EQ(Slice(kTrailPath, 20, 21), Range(41, 21));
  EXPECT_EQ(Slice(kTrailPath, 61, 6), (std::vector<uint8_t>{119, 78, 77, 76, 75, kNoRecord}));
  EXPECT_EQ(kTrailPath[79], 84);
  // kNoRecord entries inside the path are gaps, not the end of the path.
  EXPECT_EQ(kTrailPath[80], kNoRecord);
  EXPECT_EQ(kTrailPath[103], 17);  // where 111 would be
  EXPECT_EQ(Slice(kTrailPath, 104, 6), Range(110, 105));
  // After 110 the path holds 16 kNoRecord entries, then 45 zeros up to the size of 171.
  EXPECT_EQ(Slice(kTrailPath, 110, 16), std::vector<uint8_t>(16, kNoRecord));
  EXPECT_EQ(Slice(kTrailPath, 126, 45), std::vector<uint8_t>(45, 0));
}

TEST(KeyboardLightingTables, AreaTableRows) {
  // kNoRecord entries in an area row stand for places with no key.
  EXPECT_EQ(kAreaTable[0], (std::array<uint8_t, 12>{53, 32, kNoRecord, kNoRecord, 7, 28, 48, 69, 90, 109, 94, 74}));
  EXPECT_EQ(kAreaTable[2][10], 17);  // never lights: not in the key order
  EXPECT_EQ(kAreaTable[7], (std::array<uint8_t, 12>{77, 60, 39, 102, 0, 21, 105, 117, 99, 78, 61, 40}));
  EXPECT_EQ(kAreaTable[8][4], 118);
  EXPECT_EQ(kAreaTable[9][2], 111);
  EXPECT_EQ(kAreaTable[10], (std::array<uint8_t, 12>{7, 6, 5, 4, 3, 2, 1, 0, 21, 42, 63, 84}));
  EXPECT_EQ(kAreaTable[11][11], 115);
}

TEST(KeyboardLightingTables, PulseCurvePeaksAtTwentyFourAndEndsDark) {
  EXPECT_EQ(kPulseCurve[0], 0);
  EXPECT_EQ(kPulseCurve[9], 84);
  EXPECT_EQ(kPulseCurve[24], 255);
  EXPECT_EQ(kPulseCurve[25], 248);
  EXPECT_EQ(kPulseCurve[86], 2);
  EXPECT_EQ(kPulseCurve[87], 1);
  // The curve rises strictly up to step 24 (255). From there it never rises, reaching 1 at step
  // 87, and it stays 0 through kPulseSteps.
  for (size_t i = 1; i <= 24; ++i) EXPECT_GT(kPulseCurve[i], kPulseCurve[i - 1]) << i;
  for (size_t i = 25; i <= 87; ++i) EXPECT_LE(kPulseCurve[i], kPulseCurve[i - 1]) << i;
  for (size_t i = 88; i < kPulseSteps; ++i) EXPECT_EQ(kPulseCurve[i], 0) << i;
}

TEST(KeyboardLightingTables, PhaseTable) {
  // Rows 0 and 1 are identical, and so are rows 13 and 22.
  EXPECT_EQ(kPhaseTable[0], kPhaseTable[1]);
  EXPECT_EQ(kPhaseTable[0], (std::array<uint8_t, 6>{72, 52, 32, 12, 182, 162}));
  EXPECT_EQ(kPhaseTable[6], (std::array<uint8_t, 6>{90, 30, 0, 160, 130, 100}));
  EXPECT_EQ(kPhaseTable[10], (std::array<uint8_t, 6>{20, 5, 185, 170, 155, 140}));
  EXPECT_EQ(kPhaseTable[13], kPhaseTable[22]);
  EXPECT_EQ(kPhaseTable[13][0], 192);
  EXPECT_EQ(kPhaseTable[18][5], 190);
}

TEST(KeyboardLightingTables, SparkleOrderIsAPermutationAndTheMapNamesRecords) {
  // A copy of the first 111 entries is sorted so that the table itself keeps its order. It must
  // equal 0 to 110, so each value appears exactly once.
  std::vector<uint8_t> order = Slice(kSparkleOrder, 0, 111);
  EXPECT_EQ(Slice(kSparkleOrder, 0, 3), (std::vector<uint8_t>{88, 24, 101}));
  EXPECT_EQ(kSparkleOrder[110], 63);
  std::sort(order.begin(), order.end());
  EXPECT_EQ(order, Range(0, 110));
  EXPECT_EQ(Slice(kSparkleOrder, 111, 15), std::vector<uint8_t>(15, 0));

  EXPECT_EQ(kSparkleMap[0], 15);
  EXPECT_EQ(kSparkleMap[27], 17);
  EXPECT_EQ(Slice(kSparkleMap, 103, 6), (std::vector<uint8_t>{62, 75, 76, 77, 100, 111}));
  EXPECT_EQ(Slice(kSparkleMap, 109, 17), std::vector<uint8_t>(17, kNoRecord));
  // A set of the first 109 map entries having 109 members proves they hold no duplicates.
  std::set<uint8_t> records(kSparkleMap.begin(), kSparkleMap.begin() + 109);
  EXPECT_EQ(records.size(), 109u);
}

TEST(KeyboardLightingTables, IntroGroupsPairsAndScanSteps) {
  const size_t groupSizes[kIntroGroups] = {2, 2, 2, 4, 4, 4, 6, 6, 6, 6, 5, 6, 6, 6, 6, 6, 6, 5, 2, 2};
  for (size_t g = 0; g < kIntroGroups; ++g) {
    // Group size is the row width minus its kEmptyPlace entries. Repeated records still count:
    // group 16 holds 71 three times and 52 twice, and its size is 6.
    EXPECT_EQ(kIntroGroupSize - CountOf(kIntroGroupTable[g], kEmptyPlace), groupSizes[g]) << "group " << g;
  }
  EXPECT_EQ(kIntroGroupTable[3], (std::array<uint8_t, 6>{3, 115, 21, 118, kEmptyPlace, kEmptyPlace}));
  EXPECT_EQ(kIntroGroupTable[16], (std::array<uint8_t, 6>{71, 33, 71, 52, 52, 71}));
  EXPECT_EQ(kIntroPairTable[0], (std::array<uint8_t, 2>{30, 94}));
  EXPECT_EQ(kIntroPairTable[15], (std::array<uint8_t, 2>{72, 53}));

  const size_t stepSizes[kScanSteps] = {4, 5, 4, 4, 4, 3, 3, 2, 3, 3, 3, 2, 2, 3, 3, 3, 4, 4, 4, 3, 2, 2, 2, 2, 8, 11,
                                        7, 7, 5, 6, 5, 4, 4, 3, 3, 3, 5, 3, 3, 3, 3, 4, 4, 5, 5, 8, 6, 8, 9, 9, 11, 9};
  for (size_t s = 0; s < kScanSteps; ++s) {
    // A step's size is kScanStepSize minus its kNoRecord entries.
    EXPECT_EQ(kScanStepSize - CountOf(kScanTable[s], kNoRecord), stepSizes[s]) << "step " << s;
  }
  // Steps 38 and 39 scan the same keys, so that set shows for two steps.
  EXPECT_EQ(kScanTable[38], kScanTable[39]);
  EXPECT_EQ(Slice(kScanTable[25], 0, 11), (std::vector<uint8_t>{119, 61, 60, 59, 58, 57, 56, 62, 54, 53, 52}));
  EXPECT_EQ(Slice(kScanTable[51], 0, 9), (std::vector<uint8_t>{51, 21, 22, 23, 24, 48, 49, 50, 120}));
}

TEST(KeyboardLightingTables, FrameThresholdsBySpeed) {
  struct Case {
    int effect;
    std::array<uint8_t, 5> ticks;
  };
  const Case cases[] = {
      {1, {1, 1, 1, 1, 0}},  {2, {2, 1, 1, 1, 0}},  {3, {1, 0, 0, 0, 0}},  {4, {0, 0, 0, 0, 0}},
      {5, {9, 8, 5, 3, 1}},  {7, {0, 0, 0, 0, 0}},  {8, {4, 3, 3, 3, 2}},  {9, {3, 2, 2, 2, 1}},
      {10, {9, 8, 5, 3, 3}}, {11, {9, 8, 5, 3, 2}}, {12, {4, 4, 4, 3, 3}}, {13, {5, 5, 4, 2, 1}},
      {14, {4, 4, 3, 2, 1}}, {15, {4, 4, 3, 2, 1}}, {16, {3, 3, 3, 3, 3}}, {17, {9, 8, 5, 3, 1}},
      {18, {3, 3, 3, 3, 3}}, {25, {9, 8, 5, 3, 1}}, {29, {2, 2, 2, 2, 2}}, {30, {1, 0, 0, 0, 0}},
  };
  // Each case gives the ticks for speeds 0 through 4 of one effect. Zero rows, such as effects 4
  // and 7, are still listed.
  for (const Case& c : cases) {
    for (int speed = 0; speed < 5; ++speed) {
      EXPECT_EQ(KeyboardLightingEngine::FrameThreshold(c.effect, speed), c.ticks[static_cast<size_t>(speed)])
          << "effect " << c.effect << " speed " << speed;
    }
  }
  // Speeds from outside are kept in range.
  EXPECT_EQ(KeyboardLightingEngine::FrameThreshold(8, 9), 2);
  // Effect 8's row is {4, 3, 3, 3, 2}. Speed 9 got the speed-4 value 2, and -1 gets the speed-0
  // value 4, so out-of-range speeds take the nearest end.
  EXPECT_EQ(KeyboardLightingEngine::FrameThreshold(8, -1), 4);

  for (int effect = 0; effect <= 40; ++effect) {
    // Effects 0, 19 and 31 to 40 have no frame. HasFrame must be true for exactly 1 to 18 and 20
    // to 30.
    const bool builtIn = (effect >= 1 && effect <= 18) || (effect >= 20 && effect <= 30);
    EXPECT_EQ(KeyboardLightingEngine::HasFrame(effect), builtIn) << effect;
  }
}

}  // namespace
}  // namespace halvorn::devices::keyboard_lighting
