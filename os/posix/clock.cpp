#include "os/clock.h"

#include <ctime>

namespace os {

namespace {

LocalTime from_tm(const std::tm& tm, int milliseconds) {
  LocalTime out;
  out.year = static_cast<std::uint16_t>(tm.tm_year + 1900);
  out.month = static_cast<std::uint16_t>(tm.tm_mon + 1);
  out.day_of_week = static_cast<std::uint16_t>(tm.tm_wday);
  out.day = static_cast<std::uint16_t>(tm.tm_mday);
  out.hour = static_cast<std::uint16_t>(tm.tm_hour);
  out.minute = static_cast<std::uint16_t>(tm.tm_min);
  // A leap second (tm_sec 60) is shown as the last second of the minute, as
  // Windows never reports 60.
  out.second = static_cast<std::uint16_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
  out.milliseconds = static_cast<std::uint16_t>(milliseconds);
  return out;
}

} // namespace

LocalTime clock_local_time_at(std::int64_t unix_ms) {
  // Floor division, so that a moment before 1970 keeps 0..999 milliseconds.
  std::int64_t seconds = unix_ms / 1000;
  std::int64_t millis = unix_ms % 1000;
  if (millis < 0) {
    millis += 1000;
    seconds -= 1;
  }
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) {
    return LocalTime{};
  }
  return from_tm(tm, static_cast<int>(millis));
}

LocalTime clock_local_time() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return clock_local_time_at(static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}

std::uint32_t clock_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t ms =
      static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms); // keeps the low 32 bits: the counter wraps as timeGetTime's does
}

} // namespace os
