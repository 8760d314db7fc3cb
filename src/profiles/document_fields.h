// Reading and writing the members of a profile document whatever the file
// holds. Reads never add a member and never throw; a value of the wrong type
// reads as a missing one. Writes turn a member of the wrong kind into the
// kind they need.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace halvorn::profiles {

// Member `key` of an object; null when `value` is no object or lacks it.
const Json::Value& MemberOf(const Json::Value& value, const char* key);
// Element `index` of an array; null when `value` is no array or is shorter.
const Json::Value& ElementOf(const Json::Value& value, Json::ArrayIndex index);

// A JSON number that fits in 64 bits, cut toward zero (a number from 2^63 to
// 2^64 keeps its low 64 bits); true and false count as 1 and 0. Anything
// else - text, array, object, null, a number beyond 64 bits - reads as 0.
int64_t NumberOf(const Json::Value& value);

// For a reader that must tell a usable number from a missing or unusable
// one, or that needs a range rather than the low bits of a field. Both take
// JSON numbers only (not true or false) and never throw, whatever the size.
// A whole number from low to high (1e3 is 1000, -0 is 0); nothing for a
// fraction, a number outside the range, or anything that is not a number.
std::optional<int64_t> WholeNumberOf(const Json::Value& value, int64_t low, int64_t high);
// A number cut toward zero and held to [low, high]: past either end, however
// far (1e400 included), it reads as that end. Nothing for anything that is
// not a number, or when the range is empty.
std::optional<int64_t> ClampedNumberOf(const Json::Value& value, int64_t low, int64_t high);

// NumberOf cut to the low bits of the field: -1 gives 255 for a byte,
// 4294967296 gives 0 for any field of 32 bits or fewer.
template <typename T>
T FieldOf(const Json::Value& value) {
  static_assert(std::is_integral_v<T>);
  return static_cast<T>(static_cast<std::make_unsigned_t<T>>(static_cast<uint64_t>(NumberOf(value))));
}

// FieldOf, or nothing when the value is neither a number nor true or false:
// for a member whose absence means something other than 0.
template <typename T>
std::optional<T> PresentFieldOf(const Json::Value& value) {
  if (!value.isBool() && !value.isNumeric()) return std::nullopt;
  return FieldOf<T>(value);
}

// 1 for true or any non-zero number, else 0.
uint8_t FlagOf(const Json::Value& value);

// The text of a string value; empty for anything else.
std::string TextOf(const Json::Value& value);

// `value` itself, turned into an empty object or array first unless it is one.
Json::Value& AsObject(Json::Value& value);
Json::Value& AsArray(Json::Value& value);

// The text with every byte that is not part of well-formed UTF-8 replaced by
// U+FFFD: a document holding broken UTF-8 is not written at all.
std::string ValidUtf8(std::string_view text);

// One member of a fixed record: its key and how it is read and written.
template <typename Record, typename T>
struct FieldKey {
  const char* key;
  T Record::*field;
  bool flag = false;  // read as a boolean, written as 0 or 1
};

template <typename Record, typename T, size_t N>
void ReadFields(const Json::Value& object, Record& record, const FieldKey<Record, T> (&fields)[N]) {
  for (const auto& field : fields) {
    const Json::Value& value = MemberOf(object, field.key);
    record.*field.field = field.flag ? static_cast<T>(FlagOf(value)) : FieldOf<T>(value);
  }
}

// Sets each member of `object` (made an object first); other members stay.
template <typename Record, typename T, size_t N>
void WriteFields(Json::Value& object, const Record& record, const FieldKey<Record, T> (&fields)[N]) {
  AsObject(object);
  for (const auto& field : fields) {
    const T value = record.*field.field;
    object[field.key] = field.flag ? Json::Value(value != 0 ? 1 : 0) : Json::Value(static_cast<Json::Int64>(value));
  }
}

}  // namespace halvorn::profiles
