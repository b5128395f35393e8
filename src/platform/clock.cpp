/*
 * Gives the local date and time from gettimeofday and localtime_r, unless a clock set for testing
 * is there to answer instead.
 */
#include "platform/clock.h"

#include <sys/time.h>

#include <ctime>

namespace platform {

static std::function<DateTime()>& clockOverride() {
  static std::function<DateTime()> f;
  return f;
}

void setClockForTesting(std::function<DateTime()> clock) { clockOverride() = std::move(clock); }

DateTime now() {
  if (clockOverride()) return clockOverride()();
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  time_t secs = tv.tv_sec;
  struct tm tmv;
  localtime_r(&secs, &tmv);
  DateTime dt;
  dt.year = tmv.tm_year + 1900;
  dt.month = tmv.tm_mon + 1;
  dt.day = tmv.tm_mday;
  dt.dayOfWeek = tmv.tm_wday;
  dt.hour = tmv.tm_hour;
  dt.minute = tmv.tm_min;
  dt.second = tmv.tm_sec;
  // Cut, not rounded: 999999 microseconds give 99, so the value stays within 0 to 99.
  dt.hundredths = static_cast<int>(tv.tv_usec / 10000);
  return dt;
}

}  // namespace platform
