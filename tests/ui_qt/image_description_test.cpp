/*
 * Checks ParseImageDescription both ways: each accepted text is parsed and compared field by field
 * with an expected TImageDescription built by the Image helpers, and each malformed text must give
 * an empty result. The accepted cases show a bare file name with its outer spaces trimmed, single
 * or double quotes, attribute names in any case, and a mask whose alpha is forced to opaque.
 */
#include "ui/image_description.h"

#include <gtest/gtest.h>

namespace dui {
namespace {

// One accepted input paired with the description it must parse to.
struct ValidCase {
  const char* text;
  TImageDescription expected;
};

// A description with only the file set; every other field keeps TImageDescription's defaults,
// which is what an attribute left out must parse to.
TImageDescription Image(std::string file) {
  TImageDescription image;
  image.file = std::move(file);
  return image;
}

// Applies change to that default, so each case names only the fields its text sets.
template <typename Change>
TImageDescription Image(std::string file, Change change) {
  TImageDescription image = Image(std::move(file));
  change(image);
  return image;
}

TEST(ImageDescriptionTest, ReadsEveryAttribute) {
  const ValidCase cases[] = {
      {"logo.png", Image("logo.png")},
      {"  images\\my logo.png ", Image("images\\my logo.png")},
      {"file='a.png'", Image("a.png")},
      {"file=\"a.png\" source='0,0,10,20'", Image("a.png", [](auto& i) { i.source = CDuiRect{0, 0, 10, 20}; })},
      {"FILE='a.png' Dest='-2,3,40,28'", Image("a.png", [](auto& i) { i.dest = CDuiRect{-2, 3, 40, 28}; })},
      {"file='a.png' corner='4,5,6,7' fade='0' mask='#FF00FF'", Image("a.png",
                                                                       [](auto& i) {
                                                                         i.corner = {4, 5, 6, 7};
                                                                         i.fade = 0;
                                                                         i.mask = 0xFFFF00FFu;
                                                                       })},
      // The mask's alpha does not matter: any pixel of that colour goes.
      {"file='a.png' mask='#00123456' fade='255'", Image("a.png", [](auto& i) { i.mask = 0xFF123456u; })},
  };
  for (const ValidCase& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = ParseImageDescription(c.text);
    // ASSERT ends the whole test at the first refused text, so parsed is never dereferenced while
    // empty.
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->file, c.expected.file);
    EXPECT_EQ(parsed->source, c.expected.source);
    EXPECT_EQ(parsed->dest, c.expected.dest);
    EXPECT_EQ(parsed->corner, c.expected.corner);
    EXPECT_EQ(parsed->fade, c.expected.fade);
    EXPECT_EQ(parsed->mask, c.expected.mask);
  }
}

// The dest case above takes a left of -2, but a negative source or corner is refused; fade must be
// a whole number from 0 to 255, and mask a '#' with six hex digits.
TEST(ImageDescriptionTest, RefusesMalformedDescriptions) {
  const char* const cases[] = {
      "",
      "   ",
      "'a.png'",                           // quotes without a name
      "source='0,0,1,1'",                  // no file
      "file=''",
      "file='a.png",                       // unterminated
      "file='a.png' file='b.png'",         // repeated
      "file='a.png' tile='true'",          // unknown attribute
      "file='a.png' source='0,0,10'",      // three numbers
      "file='a.png' source='0,0,x,10'",
      "file='a.png' source='10,0,5,10'",   // right before left
      "file='a.png' source='-1,0,5,10'",
      "file='a.png' dest='0,10,5,2'",      // bottom above top
      "file='a.png' corner='1,1,-1,1'",
      "file='a.png' fade='256'",
      "file='a.png' fade='-1'",
      "file='a.png' fade='half'",
      "file='a.png' mask='FF00FF'",
      "file='a.png' mask='#FF00F'",
  };
  // There is no SCOPED_TRACE here, so the streamed text names the input that was wrongly accepted.
  for (const char* text : cases) {
    EXPECT_FALSE(ParseImageDescription(text)) << text;
  }
}

}  // namespace
}  // namespace dui
