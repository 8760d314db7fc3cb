/*
 * Checks the key name table and its look-ups. The table has 142 rows: modifiers first in
 * kModifierBitOrder, then keyboard usages in ascending order, then further keys. No code, word or
 * name id appears twice, and no nonzero virtual key does either. Look-ups by virtual key, word or
 * usage return null when nothing matches, and KeyCombinationText joins names with '+'.
 */
#include "profiles/key_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace halvorn::profiles {
namespace {

TEST(KeyNames, TheTableHoldsEachKeyOnceInTheKeyboardsOrder) {
  const auto table = KeyNameTable();
  ASSERT_EQ(table.size(), 142u);
  // The modifiers first, each its bit; then the keyboard keys by usage,
  // 0x04 to 0x63 without 0x32, then Menu and the international keys.
  for (size_t row = 0; row < kModifierRows; ++row) {
    EXPECT_EQ(table[row].code, (KeyCode{0x20, kModifierBitOrder[row], 0}));
  }
  uint8_t usage = 0x04;
  // Usages 0x04 to 0x63 are 96 values, and skipping 0x32 leaves the 95 rows checked here. 0x32
  // turns up later, at row 113.
  for (size_t row = kModifierRows; row < kModifierRows + 95; ++row, ++usage) {
    if (usage == 0x32) ++usage;
    EXPECT_EQ(table[row].code, (KeyCode{0x20, 0, usage})) << row;
  }
  EXPECT_EQ(table[103].code, (KeyCode{0x20, 0, 0x65}));
  EXPECT_EQ(table[113].code, (KeyCode{0x20, 0, 0x32}));
  EXPECT_EQ(table[114].code.type, 0x30);
  EXPECT_EQ(table[132].code, (KeyCode{0x40, 1, 0}));
  EXPECT_EQ(table[141].code, (KeyCode{0xA0, 0x1B, 0}));
  // Ordering by type, then code1, then code2 gives the set the strict order it needs to catch
  // duplicate codes.
  std::set<KeyCode, decltype([](KeyCode a, KeyCode b) {
             return std::tie(a.type, a.code1, a.code2) < std::tie(b.type, b.code1, b.code2);
           })>
      codes;
  std::set<std::string_view> words, ids;
  std::set<uint16_t> virtualKeys;
  for (const KeyNameRow& row : table) {
    EXPECT_TRUE(codes.insert(row.code).second) << row.word;
    EXPECT_TRUE(words.insert(row.word).second) << row.word;
    EXPECT_TRUE(ids.insert(row.nameId).second) << row.nameId;
    // A virtual key of 0 means the row has none, so only nonzero ones must be unique.
    if (row.virtualKey != 0) EXPECT_TRUE(virtualKeys.insert(row.virtualKey).second) << row.word;
  }
}

TEST(KeyNames, LookUpsAndCombinationsNameTheKeys) {
  EXPECT_EQ(KeyNameByVirtualKey(0xA3)->code, (KeyCode{0x20, 0x10, 0}));  // right Ctrl
  EXPECT_EQ(KeyNameByVirtualKey('A')->code, (KeyCode{0x20, 0, 0x04}));
  EXPECT_EQ(KeyNameByVirtualKey(0), nullptr);
  EXPECT_EQ(KeyNameByWord("KP-Enter")->code, (KeyCode{0x20, 0, 0x58}));
  EXPECT_EQ(KeyNameByWord("nothing"), nullptr);
  EXPECT_EQ(KeyNameByUsage(0), nullptr);
  EXPECT_EQ(KeyNameByUsage(0x29)->word, "esc");

  const auto id = [](std::string_view nameId) { return std::string(nameId); };
  // Modifiers come before the key, in bit order, and each name is taken through the given id
  // function.
  EXPECT_EQ(KeyCombinationText(0x03, 0x1D, id), "keyboard_key_LCtrl+keyboard_key_LShift+keyboard_key_Z");
  EXPECT_EQ(KeyCombinationText(0x40, 0, id), "keyboard_key_RAlt");
  EXPECT_EQ(KeyCombinationText(0, 0x7F, id), "0x7F");  // a usage no key has
  // No modifiers and no key give empty text.
  EXPECT_EQ(KeyCombinationText(0, 0, id), "");
}

}  // namespace
}  // namespace halvorn::profiles
