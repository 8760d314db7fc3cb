/*
 * Tests the instance frame codec. RawFrame writes each field by hand so a test can break any one
 * of them. Good frames must decode to their message and encode back to the same bytes. Bad or
 * cut-off frames must decode to nullopt, and messages that break the same rules must not encode.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/instance_channel.h"

namespace halvorn {
namespace {

using Type = InstanceMessageType;

// A frame put together field by field, so that a test can break any field.
struct RawFrame {
  std::string magic = "HLVN";
  uint16_t version = 1;
  // Type 2 decodes as kCopyData and type 1 as kPostRegistered, as the cases below show.
  uint16_t type = 2;
  std::optional<uint16_t> nameLength;  // default: the name's size
  std::string name = "HalvornShow";
  uint64_t wParam = 0x0102030405060708;
  int64_t lParam = -2;
  std::optional<uint32_t> payloadLength;  // default: the payload's size
  std::vector<uint8_t> payload = {0xAA, 0x00, 0xBB};
  // Bytes after the payload, which a decoder must refuse.
  std::vector<uint8_t> trailing;

  // Field order is magic, version, type, name length, name, wParam, lParam, payload length,
  // payload. With the defaults that is 4+2+2+2+11+8+8+4+3 = 44 bytes.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out(magic.begin(), magic.end());
    // Writes the low byte first: put(0x0102, 2) pushes 0x02 and then 0x01.
    auto put = [&out](uint64_t value, int bytes) {
      for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    put(version, 2);
    put(type, 2);
    put(nameLength.value_or(static_cast<uint16_t>(name.size())), 2);
    out.insert(out.end(), name.begin(), name.end());
    put(wParam, 8);
    // The cast keeps the two's-complement bits, so -2 goes out as FE followed by seven FF bytes.
    put(static_cast<uint64_t>(lParam), 8);
    put(payloadLength.value_or(static_cast<uint32_t>(payload.size())), 4);
    out.insert(out.end(), payload.begin(), payload.end());
    out.insert(out.end(), trailing.begin(), trailing.end());
    return out;
  }
};

// A post carries no payload, since a payload on a post makes the frame bad.
RawFrame Post() {
  RawFrame frame;
  frame.type = 1;
  frame.payload.clear();
  return frame;
}

TEST(InstanceFrame, LayoutIsLittleEndianFieldByField) {
  const InstanceMessage message{Type::kCopyData, "Go", 0x1122, -2, {0x7F}};
  // Traced: version 1 becomes 01 00, kCopyData becomes 02 00, and the name length 2 becomes 02 00
  // before "Go". wParam 0x1122 becomes 22 11 plus six zero bytes, and the payload length 1 becomes
  // 01 00 00 00.
  const std::vector<uint8_t> expected = {
      'H', 'L', 'V', 'N', 0x01, 0x00, 0x02, 0x00, 0x02, 0x00, 'G', 'o',
      0x22, 0x11, 0, 0, 0, 0, 0, 0,                       // wParam
      0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,     // lParam
      0x01, 0x00, 0x00, 0x00, 0x7F};                      // payload
  EXPECT_EQ(EncodeFrame(message), expected);
  EXPECT_EQ(DecodeFrame(expected), message);
}

TEST(InstanceFrame, GoodFramesDecodeToTheirFieldsAndEncodeBack) {
  RawFrame longest;
  // The name and payload are both at their upper limits, so the limits themselves must be
  // accepted.
  longest.name = std::string(kMaxInstanceNameBytes, 'n');
  longest.payload.assign(kMaxInstancePayloadBytes, 0x5A);
  RawFrame utf8 = Post();
  utf8.name = "颜色 🎮";
  RawFrame emptyCopy;
  emptyCopy.payload.clear();
  const struct {
    const char* what;
    RawFrame frame;
    InstanceMessage message;
  } cases[] = {
      {"post", Post(), {Type::kPostRegistered, "HalvornShow", 0x0102030405060708, -2, {}}},
      {"copy data", RawFrame{}, {Type::kCopyData, "HalvornShow", 0x0102030405060708, -2, {0xAA, 0x00, 0xBB}}},
      {"empty copy data", emptyCopy, {Type::kCopyData, "HalvornShow", 0x0102030405060708, -2, {}}},
      {"utf-8 name", utf8, {Type::kPostRegistered, "颜色 🎮", 0x0102030405060708, -2, {}}},
      {"largest", longest,
       {Type::kCopyData, longest.name, 0x0102030405060708, -2, longest.payload}},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> bytes = c.frame.Bytes();
    EXPECT_EQ(DecodeFrame(bytes), c.message) << c.what;
    // Encoding must give back the exact input bytes, so each message has only one valid frame.
    EXPECT_EQ(EncodeFrame(c.message), bytes) << c.what;
  }
}

TEST(InstanceFrame, BadFramesAreRefused) {
  // Starts from the good default frame and breaks one field, so each case fails for one reason
  // only.
  auto with = [](auto change) {
    RawFrame frame;
    change(frame);
    return frame.Bytes();
  };
  auto withName = [&](std::string name) { return with([&](RawFrame& f) { f.name = std::move(name); }); };
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"magic", with([](RawFrame& f) { f.magic = "HLVX"; })},
      {"version 0", with([](RawFrame& f) { f.version = 0; })},
      {"version 2", with([](RawFrame& f) { f.version = 2; })},
      {"type 0", with([](RawFrame& f) { f.type = 0; })},
      {"type 3", with([](RawFrame& f) { f.type = 3; })},
      {"empty name", withName("")},
      {"name of 257 bytes", withName(std::string(257, 'n'))},
      {"name length past the end", with([](RawFrame& f) { f.nameLength = 200; })},
      {"overlong utf-8", withName("a\xC0\x80")},
      {"stray continuation byte", withName("\x80" "abc")},
      {"surrogate", withName("\xED\xA0\x80")},
      {"past U+10FFFF", withName("\xF4\x90\x80\x80")},
      {"cut utf-8 sequence", withName("ab\xE4\xB8")},
      {"invalid lead byte", withName("\xFF")},
      {"payload on a post", with([](RawFrame& f) { f.type = 1; })},
      {"payload over 64 KiB",
       with([](RawFrame& f) { f.payload.assign(kMaxInstancePayloadBytes + 1, 0); })},
      {"payload length past the end", with([](RawFrame& f) { f.payloadLength = 4; })},
      {"huge payload length", with([](RawFrame& f) { f.payloadLength = 0xFFFFFFFF; })},
      {"more payload than its length", with([](RawFrame& f) { f.payloadLength = 2; })},
      {"trailing byte", with([](RawFrame& f) { f.trailing = {0}; })},
  };
  // The three payload-length cases all use the same 3-byte payload. A length of 4 asks for more
  // bytes than there are, a length of 2 leaves one byte over, and 0xFFFFFFFF must be refused
  // rather than read.
  for (const auto& c : cases) EXPECT_EQ(DecodeFrame(c.bytes), std::nullopt) << c.what;

  // Every cut-off frame, at every field boundary and inside each field.
  const std::vector<uint8_t> whole = RawFrame{}.Bytes();
  // The default frame is 44 bytes long, so this tries all 44 shorter prefixes, from empty up to
  // one byte short.
  for (size_t length = 0; length < whole.size(); ++length) {
    EXPECT_EQ(DecodeFrame(std::span(whole).first(length)), std::nullopt) << length;
  }
}

// EncodeFrame applies the decoder's rules to the message, and returns nullopt rather than write a
// frame that DecodeFrame would refuse.
TEST(InstanceFrame, MessagesThatBreakTheRulesAreNotEncoded) {
  const struct {
    const char* what;
    InstanceMessage message;
  } cases[] = {
      {"empty name", {Type::kPostRegistered, "", 0, 0, {}}},
      {"long name", {Type::kPostRegistered, std::string(257, 'n'), 0, 0, {}}},
      {"invalid utf-8", {Type::kPostRegistered, "\xC3", 0, 0, {}}},
      {"payload on a post", {Type::kPostRegistered, "Show", 0, 0, {1}}},
      {"large payload", {Type::kCopyData, "Show", 0, 0, std::vector<uint8_t>(kMaxInstancePayloadBytes + 1)}},
      {"unknown type", {static_cast<Type>(7), "Show", 0, 0, {}}},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeFrame(c.message), std::nullopt) << c.what;
}

}  // namespace
}  // namespace halvorn
