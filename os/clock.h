// Time as the programs see it: the local date and time (GetLocalTime) and a
// millisecond counter (timeGetTime).
#pragma once

#include <cstdint>

namespace os {

// SYSTEMTIME: month 1..12, day_of_week 0 = Sunday .. 6 = Saturday.
struct LocalTime {
  std::uint16_t year = 0;
  std::uint16_t month = 0;
  std::uint16_t day_of_week = 0;
  std::uint16_t day = 0;
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t milliseconds = 0;
};

// The local date and time now, in the host's time zone.
LocalTime clock_local_time();
// The local date and time of a moment given as milliseconds since
// 1970-01-01 00:00 UTC (negative before it).
LocalTime clock_local_time_at(std::int64_t unix_ms);

// Milliseconds since an arbitrary start (the host's boot), counted by a
// monotonic clock and wrapping at 2^32 as timeGetTime does. Differences
// taken in unsigned 32-bit arithmetic stay correct across the wrap.
std::uint32_t clock_ms();

} // namespace os
