// The day the program last looked for an update, kept in the data folder as
// "updatetime.config": {"updatelasttime": {"value": "2019-3-7"}}.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace halvorn::profiles {

inline constexpr const char* kUpdateTimeFile = "updatetime.config";

// Today's local date as "%d-%d-%d": no leading zeros, e.g. "2019-3-7".
std::string TodayUpdateDate();

// year-month-day in digits with a month of 1..12 and a day of 1..31;
// leading zeros are accepted.
bool IsUpdateDate(std::string_view date);

// The stored date. When none is stored (or it is not a date) today's date is
// stored and returned; a damaged file is moved aside first.
std::string ReadUpdateTime(const std::filesystem::path& dataFolder);

// Stores the date, keeping anything else in the file. False for a text that
// is not a date, or when it could not be stored.
bool WriteUpdateTime(const std::filesystem::path& dataFolder, std::string_view date);

}  // namespace halvorn::profiles
