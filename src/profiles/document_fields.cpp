/*
 * Tolerant readers and writers for jsoncpp values. Lookups hand back a shared static null instead
 * of touching the document. Every numeric reader goes through Cut, which turns an int, uint or
 * real value into one CutNumber without calling asInt64 or asUInt64 out of range. NumberOf takes
 * its low bits, WholeNumberOf its value only when it is exact and in range, and ClampedNumberOf
 * its saturated value held to a range.
 */
#include "profiles/document_fields.h"

#include <algorithm>
#include <cmath>

namespace halvorn::profiles {

const Json::Value& MemberOf(const Json::Value& value, const char* key) {
  static const Json::Value kNull;
  if (!value.isObject()) return kNull;
  const Json::Value* found = value.find(key, key + std::char_traits<char>::length(key));
  return found ? *found : kNull;
}

const Json::Value& ElementOf(const Json::Value& value, Json::ArrayIndex index) {
  static const Json::Value kNull;
  if (!value.isArray() || index >= value.size()) return kNull;
  return value[index];
}

namespace {

constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

// A JSON number cut toward zero, in the three ways the readers take it.
struct CutNumber {
  int64_t lowBits;    // its low 64 bits; 0 past 64 bits
  int64_t saturated;  // held to the int64 range
  bool exact;         // whole and within the int64 range
};

// Asks jsoncpp only what it answers without throwing: asInt64 and asUInt64
// throw for a value out of their range.
std::optional<CutNumber> Cut(const Json::Value& value) {
  switch (value.type()) {
    case Json::intValue:
      return CutNumber{value.asInt64(), value.asInt64(), true};
    case Json::uintValue: {
      const uint64_t number = value.asUInt64();
      const auto lowBits = static_cast<int64_t>(number);
      // Example: 2^63 as a uintValue gives lowBits INT64_MIN, saturated INT64_MAX and exact false.
      return number <= static_cast<uint64_t>(INT64_MAX) ? CutNumber{lowBits, lowBits, true}
                                                         : CutNumber{lowBits, INT64_MAX, false};
    }
    case Json::realValue: {
      // A fraction, or a number written in exponent form (1e3, 1e400).
      const double number = value.asDouble();
      if (std::isnan(number)) return CutNumber{0, 0, false};
      const double cut = std::trunc(number);
      // Values at or above 2^63 cannot be cast straight to int64. Below 2^64 the cast goes through
      // uint64 to keep the low bits, so 1e19 gives -8446744073709551616; from 2^64 up, lowBits is
      // 0.
      if (cut >= kTwoTo63) {
        const int64_t lowBits = cut < kTwoTo64 ? static_cast<int64_t>(static_cast<uint64_t>(cut)) : 0;
        return CutNumber{lowBits, INT64_MAX, false};
      }
      // -2^63 itself fits and falls through to the cast; only values below it saturate.
      if (cut < -kTwoTo63) return CutNumber{0, INT64_MIN, false};
      const auto whole = static_cast<int64_t>(cut);
      // 2.5 gives 2 with exact false; -0.0 gives 0 with exact true, since -0.0 == 0.
      return CutNumber{whole, whole, cut == number};
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

int64_t NumberOf(const Json::Value& value) {
  // Booleans are handled first because Cut returns nothing for them.
  if (value.isBool()) return value.asBool() ? 1 : 0;
  const std::optional<CutNumber> number = Cut(value);
  return number ? number->lowBits : 0;
}

std::optional<int64_t> WholeNumberOf(const Json::Value& value, int64_t low, int64_t high) {
  const std::optional<CutNumber> number = Cut(value);
  // Checking saturated is enough: a saturated value is never exact, so it was already refused. For
  // example, 300 with [0, 255] gives nullopt.
  if (!number || !number->exact || number->saturated < low || number->saturated > high) return std::nullopt;
  return number->saturated;
}

std::optional<int64_t> ClampedNumberOf(const Json::Value& value, int64_t low, int64_t high) {
  const std::optional<CutNumber> number = Cut(value);
  // std::clamp is undefined when low > high, so an empty range is refused first.
  if (!number || low > high) return std::nullopt;
  return std::clamp(number->saturated, low, high);
}

uint8_t FlagOf(const Json::Value& value) {
  if (value.isBool()) return value.asBool() ? 1 : 0;
  // jsoncpp's isDouble is true for int, uint and real values alike, so 2 and 0.5 both give 1.
  return value.isDouble() && value.asDouble() != 0 ? 1 : 0;
}

std::string TextOf(const Json::Value& value) {
  const char* begin = nullptr;
  const char* end = nullptr;
  if (!value.isString() || !value.getString(&begin, &end)) return {};
  return std::string(begin, end);
}

Json::Value& AsObject(Json::Value& value) {
  if (!value.isObject()) value = Json::Value(Json::objectValue);
  return value;
}

Json::Value& AsArray(Json::Value& value) {
  if (!value.isArray()) value = Json::Value(Json::arrayValue);
  return value;
}

std::string ValidUtf8(std::string_view text) {
  std::string valid;
  valid.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    }
    // Leads C0, C1 and F5 to FF keep length 0 and fail here, as does a sequence cut short by the
    // end of the text.
    bool good = length > 0 && text.size() - i >= length;
    if (good && length > 1) good = byte(i + 1) >= low && byte(i + 1) <= high;
    for (size_t k = 2; good && k < length; ++k) good = (byte(i + k) & 0xC0) == 0x80;
    if (good) {
      valid.append(text.substr(i, length));
      i += length;
    } else {
      valid += "\xEF\xBF\xBD";
      // Only one byte is skipped, so decoding resumes at the next byte: "\xE2\x82A" becomes two
      // U+FFFD followed by "A".
      ++i;
    }
  }
  return valid;
}

}  // namespace halvorn::profiles
