/*
 * Keeps the last update-check date as a string under updatelasttime.value in a JSON object file.
 * ReadUpdateTime returns the stored date when it parses as year-month-day; otherwise it stores and
 * returns today's date. WriteUpdateTime checks the date before storing it. Both rewrite the whole
 * parsed object, so other members stay. TakeNumber and TakeDash consume the string_view from its
 * front as they parse.
 */
#include "profiles/update_time.h"

#include <cstdio>
#include <optional>

#include "platform/local_time.h"
#include "profiles/json_file.h"

namespace halvorn::profiles {
namespace {

constexpr const char* kSection = "updatelasttime";
constexpr const char* kValue = "value";

// The next "-"-separated field of 1 to 4 digits, or -1.
int TakeNumber(std::string_view& text) {
  size_t length = 0;
  int number = 0;
  while (length < text.size() && text[length] >= '0' && text[length] <= '9') {
    if (++length > 4) return -1;
    number = number * 10 + (text[length - 1] - '0');
  }
  if (length == 0) return -1;
  text.remove_prefix(length);
  return number;
}

bool TakeDash(std::string_view& text) {
  if (text.empty() || text.front() != '-') return false;
  text.remove_prefix(1);
  return true;
}

std::optional<std::string> StoredDate(const Json::Value& root) {
  const Json::Value* section = root.find(kSection, kSection + std::char_traits<char>::length(kSection));
  if (!section || !section->isObject()) return std::nullopt;
  const Json::Value* value = section->find(kValue, kValue + std::char_traits<char>::length(kValue));
  if (!value || !value->isString() || !IsUpdateDate(value->asString())) return std::nullopt;
  return value->asString();
}

bool StoreDate(const std::filesystem::path& file, Json::Value root, std::string_view date) {
  // operator[] adds the member when it is absent. A member that is not an object, such as a
  // string, is replaced by an empty object.
  Json::Value& section = root[kSection];
  if (!section.isObject()) section = Json::Value(Json::objectValue);
  section[kValue] = std::string(date);
  return WriteJsonFile(file, root);
}

}  // namespace

std::string TodayUpdateDate() {
  const LocalTime now = LocalTimeNow();
  // Three "%d" values take at most 11 characters each, plus two dashes and the terminator, which
  // is 36 bytes, so the text is never cut.
  char text[48];
  snprintf(text, sizeof text, "%d-%d-%d", now.year, now.month, now.day);
  return text;
}

bool IsUpdateDate(std::string_view date) {
  const int year = TakeNumber(date);
  // Checking year < 1 also rejects the -1 that TakeNumber returns for a bad field.
  if (year < 1 || !TakeDash(date)) return false;
  const int month = TakeNumber(date);
  if (month < 1 || month > 12 || !TakeDash(date)) return false;
  const int day = TakeNumber(date);
  // date.empty() rejects trailing text, so "2019-3-7x" is not a date.
  return day >= 1 && day <= 31 && date.empty();
}

std::string ReadUpdateTime(const std::filesystem::path& dataFolder) {
  const std::filesystem::path file = dataFolder / kUpdateTimeFile;
  const std::optional<Json::Value> root = ReadJsonObjectMovingDamagedAside(file);
  if (root) {
    if (std::optional<std::string> date = StoredDate(*root)) return *date;
  }
  // Today's date is returned even when storing it fails, because the result of StoreDate is
  // ignored.
  const std::string today = TodayUpdateDate();
  // A damaged file that could not be moved aside stays as it is.
  if (root) StoreDate(file, *root, today);
  return today;
}

bool WriteUpdateTime(const std::filesystem::path& dataFolder, std::string_view date) {
  if (!IsUpdateDate(date)) return false;
  const std::filesystem::path file = dataFolder / kUpdateTimeFile;
  const std::optional<Json::Value> root = ReadJsonObjectMovingDamagedAside(file);
  // Short-circuiting means that nothing is written when the file could not be read as an object.
  return root && StoreDate(file, *root, date);
}

}  // namespace halvorn::profiles
