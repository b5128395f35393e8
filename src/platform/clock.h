// The system clock as DOS reports it (local date, and time with hundredths). Tests may fix it.
#pragma once

#include <functional>

namespace platform {

struct DateTime {
  int year = 1980, month = 1, day = 1;
  int dayOfWeek = 0;  // 0 Sunday
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

DateTime now();

// Replaces the clock (tests); an empty function restores the real one.
void setClockForTesting(std::function<DateTime()> clock);

}  // namespace platform
