// The fixed tables of the keyboard's lighting engine. They name LED records
// by key position (0-169); the engine draws records 0-125. The colour wheel,
// the curves and the brightness scale the keyboard shares with the other
// devices are in lighting_tables.h.
//
// An empty place lights nothing: it holds kEmptyPlace in the column grids
// and the intro groups and kNoRecord everywhere else.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace halvorn::devices::keyboard_lighting {

inline constexpr uint8_t kEmptyPlace = 255;
inline constexpr uint8_t kNoRecord = 170;
inline constexpr size_t kRecords = 170;       // reaction state is kept for every key position
inline constexpr size_t kDrawnRecords = 126;  // the records the frames draw unless they say otherwise

// --- the column grid: 23 columns of 6 rows, row 0 at the top.
inline constexpr size_t kColumns = 23;
inline constexpr size_t kRows = 6;
using ColumnGrid = std::array<std::array<uint8_t, kRows>, kColumns>;

namespace detail {
inline constexpr uint8_t E = kEmptyPlace;
}  // namespace detail

inline constexpr ColumnGrid kColumnGrid = {{
    {detail::E, detail::E, detail::E, detail::E, 84, 105},
    {0, 21, 42, 63, 102, 106},
    {detail::E, 22, 43, 64, 85, 107},
    {1, 23, 44, 65, 86, 82},
    {2, 24, 45, 66, 87, detail::E},
    {3, 25, 46, 67, 88, 80},
    {4, 26, 47, 68, 89, 108},
    {detail::E, 27, 48, 69, 90, detail::E},
    {5, 28, 49, 70, 91, detail::E},
    {6, 29, 50, 71, 92, 81},
    {7, 30, 51, 72, 93, 109},
    {8, 31, 52, 73, 94, 110},
    {9, 32, 53, 74, detail::E, 111},
    {10, 33, 54, 62, 100, detail::E},
    {11, detail::E, detail::E, 55, 95, 112},
    {12, 34, detail::E, 75, 95, 112},
    {13, 35, 56, detail::E, detail::E, 113},
    {14, 36, 57, detail::E, 96, 114},
    {15, 37, 58, detail::E, detail::E, 115},
    {detail::E, 38, 59, 76, 97, 116},
    {detail::E, 39, 60, 77, 98, 116},
    {detail::E, 40, 61, 78, 99, 117},
    {detail::E, 41, 119, detail::E, 118, detail::E},
}};

// The second grid is the first with columns 14 and 15 laid out otherwise,
// flattened by column and followed by 23 zero bytes. Only the start of the
// pulse wave reads it, in groups of 7 bytes (which is why the zeros exist).
inline constexpr size_t kSecondGridBytes = kColumns * kRows + kColumns;
inline constexpr std::array<uint8_t, kSecondGridBytes> kSecondColumnGrid = [] {
  ColumnGrid grid = kColumnGrid;
  grid[14] = {11, detail::E, 55, 75, 95, 112};
  grid[15] = {12, 34, 55, detail::E, 95, 112};
  std::array<uint8_t, kSecondGridBytes> bytes{};
  for (size_t c = 0; c < kColumns; ++c) {
    for (size_t r = 0; r < kRows; ++r) bytes[c * kRows + r] = grid[c][r];
  }
  return bytes;
}();

// Start phase of every place of the column grid for the phase wave, by column.
inline constexpr std::array<std::array<uint8_t, kRows>, kColumns> kPhaseTable = {{
    {72, 52, 32, 12, 182, 162},    {72, 52, 32, 12, 182, 162},   {120, 100, 80, 60, 40, 20},
    {92, 82, 72, 62, 52, 42},      {160, 140, 120, 100, 80, 60}, {80, 70, 60, 50, 20, 10},
    {90, 30, 0, 160, 130, 100},    {50, 30, 10, 180, 160, 140},  {32, 22, 12, 2, 182, 172},
    {120, 100, 80, 60, 40, 20},    {20, 5, 185, 170, 155, 140},  {60, 35, 15, 180, 155, 130},
    {120, 110, 100, 90, 80, 70},   {192, 162, 132, 102, 72, 32}, {80, 70, 60, 50, 20, 10},
    {100, 95, 90, 85, 80, 75},     {90, 80, 70, 60, 50, 40},     {140, 110, 80, 50, 20, 180},
    {70, 55, 40, 25, 10, 190},     {120, 100, 80, 60, 40, 20},   {92, 82, 72, 62, 52, 42},
    {60, 50, 40, 30, 20, 10},      {192, 162, 132, 102, 72, 32},
}};

// --- the key order: the lit keys from Esc along the rows.
inline constexpr size_t kKeyOrderEntries = 126;
inline constexpr std::array<uint8_t, kKeyOrderEntries> kKeyOrder = {
    15,  14,  13,  12,  11,  10,  9,   8,   7,   6,   5,   4,   3,   2,   1,   0,   21,  42,  63,  84,  105,
    106, 107, 108, 109, 125, 110, 111, 112, 113, 114, 115, 116, 117, 118, 103, 119, 41,  40,  39,  38,  37,
    36,  35,  34,  33,  32,  31,  30,  29,  28,  27,  26,  25,  24,  23,  22,  43,  64,  102, 85,  86,  87,
    88,  89,  90,  91,  92,  93,  94,  100, 95,  96,  97,  98,  99,  78,  61,  60,  59,  58,  57,  56,  54,
    53,  52,  51,  50,  49,  48,  47,  46,  45,  44,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  62,
    55,  75,  76,  77,  170, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170,
};

// The key order's records come first, its empty places after them.
inline constexpr size_t kKeyOrderRecords = [] {
  size_t n = 0;
  while (n < kKeyOrderEntries && kKeyOrder[n] != kNoRecord) ++n;
  return n;
}();
static_assert(std::all_of(kKeyOrder.begin() + kKeyOrderRecords, kKeyOrder.end(),
                          [](uint8_t record) { return record == kNoRecord; }));

// Whether a record occurs in the key order (an empty place never does).
inline constexpr std::array<bool, 256> kInKeyOrder = [] {
  std::array<bool, 256> in{};
  for (uint8_t record : kKeyOrder) {
    if (record != kNoRecord) in[record] = true;
  }
  return in;
}();

// --- the trail: 126 steps round the keyboard, then record 0 for the steps
// the trail takes backwards from 170.
inline constexpr size_t kTrailEntries = 171;
inline constexpr std::array<uint8_t, kTrailEntries> kTrailPath = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  17,  18,  19,  20,  41,
    40,  39,  38,  37,  36,  35,  34,  33,  32,  31,  30,  29,  28,  27,  26,  25,  24,  23,  22,  21,  42,
    43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  119, 78,
    77,  76,  75,  170, 74,  73,  72,  71,  70,  69,  68,  67,  66,  65,  64,  63,  84,  170, 85,  86,  87,
    88,  89,  90,  91,  92,  93,  94,  95,  96,  97,  98,  99,  118, 117, 116, 115, 114, 113, 112, 17,  110,
    109, 108, 107, 106, 105, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170,
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,
};

// --- the area table: 12 rows of records for the static and the area
// rainbow. An entry lights only when it occurs in the key order.
inline constexpr size_t kAreaRows = 12;
inline constexpr size_t kAreaEntries = 12;
inline constexpr std::array<std::array<uint8_t, kAreaEntries>, kAreaRows> kAreaTable = {{
    {53, 32, 170, 170, 7, 28, 48, 69, 90, 109, 94, 74},
    {54, 33, 9, 62, 6, 27, 47, 68, 89, 110, 95, 75},
    {55, 34, 10, 11, 5, 26, 46, 67, 88, 108, 17, 112},
    {56, 35, 12, 125, 4, 25, 45, 66, 87, 113, 96, 57},
    {36, 13, 100, 170, 3, 24, 44, 65, 86, 114, 115, 58},
    {37, 15, 14, 170, 2, 23, 43, 64, 85, 107, 97, 76},
    {59, 38, 170, 170, 1, 22, 42, 63, 84, 106, 116, 98},
    {77, 60, 39, 102, 0, 21, 105, 117, 99, 78, 61, 40},
    {170, 170, 170, 170, 118, 119, 41, 170, 170, 103, 170, 170},
    {170, 170, 111, 170, 15, 14, 13, 12, 11, 10, 9, 8},
    {7, 6, 5, 4, 3, 2, 1, 0, 21, 42, 63, 84},
    {105, 106, 107, 108, 109, 125, 110, 111, 112, 113, 114, 115},
}};

// --- the pulse curve: a sharp rise to 255 at 24, a long fall to 1 at 87,
// then dark for the rest of the cycle.
inline constexpr size_t kPulseSteps = 192;
inline constexpr std::array<uint8_t, kPulseSteps> kPulseCurve = {
    0,   4,   8,   14,  22,  33,  45,  61,  77,  84,  100, 110, 120, 130, 140, 150, 158, 166, 175, 182, 191, 204,
    220, 234, 255, 248, 241, 234, 227, 220, 213, 206, 200, 194, 188, 182, 176, 170, 164, 158, 152, 146, 140, 134,
    129, 124, 119, 114, 109, 104, 99,  94,  89,  85,  81,  77,  73,  69,  65,  61,  57,  53,  49,  45,  42,  39,
    36,  33,  30,  27,  24,  22,  20,  18,  16,  14,  12,  10,  9,   8,   7,   6,   5,   4,   3,   2,   2,   1,
};

// --- the sparkle: a random index picks an entry of the order, which picks
// the record through the map. Indexes past the permutation read 0.
inline constexpr size_t kSparkleEntries = 126;
inline constexpr std::array<uint8_t, kSparkleEntries> kSparkleOrder = {
    88,  24,  101, 57, 16, 69, 35,  34, 36, 51, 78, 18, 12, 66,  97, 9,  33, 41,  55,  52, 48, 95, 77,  70,
    104, 10,  23,  39, 3,  102, 17, 65, 22, 105, 31, 4,  85, 76, 15, 60,  54, 21, 106, 83,  94,  6,  61, 49,
    20,  5,   14,  107, 68, 98, 71, 27, 81, 1,  0,  87, 46, 75,  37, 73, 32, 79,  8,   29, 72, 56, 44,  99,
    13,  47,  42,  93, 108, 91, 80, 86, 89, 43, 28, 58, 59, 109, 38, 53, 2,  62,  64,  90, 96, 74, 110, 92,
    40,  25,  26,  7,  30, 50, 84, 45, 67, 19, 103, 100, 82, 11, 63, 0,  0,  0,   0,   0,  0,  0,  0,   0,
    0,   0,   0,   0,  0,  0,
};
inline constexpr std::array<uint8_t, kSparkleEntries> kSparkleMap = {
    15,  14,  13,  12,  11,  10,  9,   8,   7,   6,   5,   4,   3,   2,   1,   0,   21,  42,  63,  84,  105,
    106, 107, 108, 109, 125, 110, 17,  112, 113, 114, 115, 116, 117, 118, 119, 41,  40,  39,  38,  37,  36,
    35,  34,  33,  32,  31,  30,  29,  28,  27,  26,  25,  24,  23,  22,  43,  64,  102, 85,  86,  87,  88,
    89,  90,  91,  92,  93,  94,  95,  96,  97,  98,  99,  78,  61,  60,  59,  58,  57,  56,  55,  54,  53,
    52,  51,  50,  49,  48,  47,  46,  45,  44,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  62,  75,
    76,  77,  100, 111, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170,
};

// --- the intro: groups lit one per frame, then pairs.
inline constexpr size_t kIntroGroups = 20;
inline constexpr size_t kIntroGroupSize = 6;
inline constexpr std::array<std::array<uint8_t, kIntroGroupSize>, kIntroGroups> kIntroGroupTable = {{
    {0, 118, detail::E, detail::E, detail::E, detail::E},
    {1, 117, detail::E, detail::E, detail::E, detail::E},
    {2, 116, detail::E, detail::E, detail::E, detail::E},
    {3, 115, 21, 118, detail::E, detail::E},
    {4, 114, 22, 99, detail::E, detail::E},
    {5, 113, 23, 98, detail::E, detail::E},
    {6, 112, 24, 97, 42, 119},
    {7, 111, 25, 96, 43, 78},
    {8, 125, 26, 95, 44, 77},
    {9, 109, 27, 94, 45, 76},
    {33, 92, 28, 93, 46, detail::E},
    {54, 71, 29, 92, 47, 75},
    {74, 50, 30, 71, 48, 62},
    {94, 30, 31, 50, 49, 74},
    {93, 31, 52, 30, 50, 73},
    {92, 32, 72, 31, 51, 72},
    {71, 33, 71, 52, 52, 71},
    {50, 54, 50, 72, 53, detail::E},
    {30, 74, detail::E, detail::E, detail::E, detail::E},
    {31, 94, detail::E, detail::E, detail::E, detail::E},
}};
inline constexpr size_t kIntroPairs = 16;
inline constexpr std::array<std::array<uint8_t, 2>, kIntroPairs> kIntroPairTable = {{
    {30, 94}, {31, 93}, {32, 92}, {33, 71}, {54, 50}, {74, 30}, {94, 31}, {93, 32},
    {92, 33}, {71, 54}, {50, 74}, {51, 73}, {52, 72}, {53, 51}, {73, 52}, {72, 53},
}};

// --- the scan: the records each of its 52 steps lights.
inline constexpr size_t kScanSteps = 52;
inline constexpr size_t kScanStepSize = 12;
namespace detail {
// A scan step: its records, the rest of the row empty.
template <typename... R>
constexpr std::array<uint8_t, kScanStepSize> Step(R... records) {
  static_assert(sizeof...(R) <= kScanStepSize);
  std::array<uint8_t, kScanStepSize> step{};
  step.fill(kNoRecord);
  size_t i = 0;
  ((step[i++] = static_cast<uint8_t>(records)), ...);
  return step;
}
}  // namespace detail
inline constexpr std::array<std::array<uint8_t, kScanStepSize>, kScanSteps> kScanTable = {{
    detail::Step(25, 26, 50, 51),
    detail::Step(0, 26, 27, 50, 51),
    detail::Step(27, 28, 50, 51),
    detail::Step(1, 27, 50, 51),
    detail::Step(2, 27, 50, 51),
    detail::Step(3, 28, 51),
    detail::Step(4, 29, 51),
    detail::Step(29, 51),
    detail::Step(5, 29, 51),
    detail::Step(6, 30, 51),
    detail::Step(7, 30, 51),
    detail::Step(8, 51),
    detail::Step(31, 52),
    detail::Step(9, 32, 52),
    detail::Step(10, 32, 52),
    detail::Step(11, 33, 52),
    detail::Step(12, 34, 53, 52),
    detail::Step(13, 34, 53, 52),
    detail::Step(14, 34, 53, 52),
    detail::Step(15, 35, 52),
    detail::Step(36, 52),
    detail::Step(37, 52),
    detail::Step(38, 52),
    detail::Step(39, 52),
    detail::Step(41, 40, 38, 52, 54, 53, 55, 39),
    detail::Step(119, 61, 60, 59, 58, 57, 56, 62, 54, 53, 52),
    detail::Step(52, 53, 76, 78, 77, 54, 55),
    detail::Step(73, 74, 75, 97, 98, 99, 118),
    detail::Step(73, 74, 96, 117, 116),
    detail::Step(73, 95, 96, 75, 116, 117),
    detail::Step(73, 74, 95, 115, 116),
    detail::Step(73, 95, 115, 114),
    detail::Step(73, 95, 114, 113),
    detail::Step(73, 95, 113),
    detail::Step(73, 95, 112),
    detail::Step(73, 94, 111),
    detail::Step(73, 94, 125, 110, 17),
    detail::Step(73, 93, 109),
    detail::Step(72, 92, 108),
    detail::Step(72, 92, 108),
    detail::Step(108, 91, 72),
    detail::Step(108, 90, 91, 72),
    detail::Step(108, 90, 71, 72),
    detail::Step(108, 89, 90, 71, 72),
    detail::Step(107, 88, 89, 71, 72),
    detail::Step(106, 107, 87, 88, 89, 70, 71, 72),
    detail::Step(105, 106, 87, 88, 70, 72),
    detail::Step(124, 105, 86, 87, 88, 70, 71, 72),
    detail::Step(123, 84, 85, 69, 70, 71, 72, 86, 102),
    detail::Step(122, 63, 64, 65, 68, 66, 67, 50, 51),
    detail::Step(121, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51),
    detail::Step(51, 21, 22, 23, 24, 48, 49, 50, 120),
}};

// --- frame thresholds: the light thread's timer ticks between two frames,
// by effect (index) and speed 0-4. Effects without a row of their own take
// the last one.
struct FrameThresholdRow {
  uint8_t effect;
  std::array<uint8_t, 5> ticks;
};
inline constexpr std::array<FrameThresholdRow, 17> kFrameThresholds = {{
    {1, {1, 1, 1, 1, 0}},  {2, {2, 1, 1, 1, 0}},  {3, {1, 0, 0, 0, 0}},  {4, {0, 0, 0, 0, 0}},
    {7, {0, 0, 0, 0, 0}},  {8, {4, 3, 3, 3, 2}},  {9, {3, 2, 2, 2, 1}},  {10, {9, 8, 5, 3, 3}},
    {11, {9, 8, 5, 3, 2}}, {12, {4, 4, 4, 3, 3}}, {13, {5, 5, 4, 2, 1}}, {14, {4, 4, 3, 2, 1}},
    {15, {4, 4, 3, 2, 1}}, {16, {3, 3, 3, 3, 3}}, {18, {3, 3, 3, 3, 3}}, {30, {1, 0, 0, 0, 0}},
    {0, {9, 8, 5, 3, 1}},  // every other built-in effect
}};

// --- places: where a record first occurs in the column grid, scanning the
// columns from 0 and each column from row 0.
struct Place {
  uint8_t column = kEmptyPlace, row = kEmptyPlace;
  constexpr bool Valid() const { return column != kEmptyPlace; }
};
inline constexpr std::array<Place, kRecords> kFirstPlace = [] {
  // Filled explicitly: GCC 12 with optimisation drops the member
  // initialisers of this array's untouched elements and leaves them 0.
  std::array<Place, kRecords> places{};
  places.fill(Place{kEmptyPlace, kEmptyPlace});
  for (size_t c = kColumns; c-- > 0;) {
    for (size_t r = kRows; r-- > 0;) {
      const uint8_t record = kColumnGrid[c][r];
      if (record < kRecords) places[record] = {static_cast<uint8_t>(c), static_cast<uint8_t>(r)};
    }
  }
  return places;
}();

}  // namespace halvorn::devices::keyboard_lighting
