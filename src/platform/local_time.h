// The wall-clock time in the user's time zone, for names and dates the
// program writes (time stamps, "moved aside" names, the update date).
#pragma once

namespace halvorn {

struct LocalTime {
  int year = 0;  // e.g. 2025
  int month = 0;  // 1-12
  int day = 0;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

LocalTime LocalTimeNow();

}  // namespace halvorn
