/*
 * Reads the system clock once and splits that instant into local calendar fields plus its
 * millisecond, using the reentrant localtime_r.
 */
#include "platform/local_time.h"

#include <chrono>
#include <ctime>

namespace halvorn {

LocalTime LocalTimeNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  // tm counts years from 1900 and months from 0, hence both shifts.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
          static_cast<int>(millis)};
}

}  // namespace halvorn
