/*
 * Checks the path helpers on the suffix that follows the device node's '#'. Each Parse function
 * reads one number from that suffix and returns zero when its key or digits are missing.
 * FormatInterfacePath writes a suffix that parses back. DeviceNodeOfPath strips the suffix but
 * keeps any '#' that sits in a folder name above the node.
 */
#include "transport/hid_path.h"

#include <gtest/gtest.h>

namespace halvorn::hid {
namespace {

// One input path and the number each of the four parsers must return for it.
struct PathCase {
  const char* path;
  uint16_t vid, pid, mi, col;
};

TEST(HidPath, ParsesEachNumberOrGivesZero) {
  const PathCase cases[] = {
      {"/dev/hidraw3#vid_320f&pid_5000&mi_01&col04", 0x320F, 0x5000, 1, 4},
      {"/dev/hidraw3#VID_320F&PID_5000&MI_01&COL04", 0x320F, 0x5000, 1, 4},
      {"/dev/hidraw5#vid_0c76&pid_1630&mi_03", 0x0C76, 0x1630, 3, 0},  // headset: no &col
      {"/dev/hidraw0", 0, 0, 0, 0},
      {"#vid_&pid_zz&mi_&col", 0, 0, 0, 0},                           // keys without digits
      {"#vid_12345678&pid_0x1f", 0x5678, 0x1F, 0, 0},                  // low 16 bits; 0x prefix
      {"#pid_5000&mi_0a&col1", 0, 0x5000, 0x0A, 1},
      {"#vid_320f&col04&mi_01", 0x320F, 0, 1, 4},                      // order does not matter
      {"#mi_01", 0, 0, 0, 0},                                           // "&mi_" needs its '&'
      // Only the part after the node counts, whatever the folders above it are called.
      {"/tmp/x&col02pid_1234/dev/hidraw3#vid_320f&pid_5000&mi_01", 0x320F, 0x5000, 1, 0},
      {"/tmp/a#vid_1&pid_2&mi_3&col4/dev/hidraw3#vid_320f&pid_5000&mi_01&col04", 0x320F, 0x5000, 1, 4},
      {"/tmp/a#vid_1&pid_2&mi_3&col4/dev/hidraw3", 0, 0, 0, 0},
  };
  // Every parser runs on every path, so each case also checks that keys meant for one parser do
  // not leak into another.
  for (const PathCase& c : cases) {
    // Labels any failure with the path being parsed.
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ParseVendorId(c.path), c.vid);
    EXPECT_EQ(ParseProductId(c.path), c.pid);
    EXPECT_EQ(ParseInterfaceNumber(c.path), c.mi);
    EXPECT_EQ(ParseCollectionNumber(c.path), c.col);
  }
}

TEST(HidPath, FormattedPathsParseBack) {
  const std::string multi = FormatInterfacePath("/dev/hidraw1", 0x320F, 0x50EC, 1, 4);
  EXPECT_EQ(multi, "/dev/hidraw1#vid_320f&pid_50ec&mi_01&col04");
  EXPECT_EQ(FormatInterfacePath("/dev/hidraw2", 0x0C76, 0x1630, 3, 0),
            "/dev/hidraw2#vid_0c76&pid_1630&mi_03");
  // Only the suffix is stripped. The '#' in the folder "a#b" stays part of the node, with or
  // without a suffix after the node.
  EXPECT_EQ(DeviceNodeOfPath(multi), "/dev/hidraw1");
  EXPECT_EQ(DeviceNodeOfPath("/tmp/a#b/dev/hidraw1#vid_320f&pid_50ec&mi_01"), "/tmp/a#b/dev/hidraw1");
  EXPECT_EQ(DeviceNodeOfPath("/tmp/a#b/dev/hidraw1"), "/tmp/a#b/dev/hidraw1");
  EXPECT_EQ(ParseProductId(multi), 0x50EC);
}

}  // namespace
}  // namespace halvorn::hid
