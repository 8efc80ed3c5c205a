// Local date and time as GetLocalTime gives them, and the millisecond clock.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "os/clock.h"

namespace {

// Runs the test in a chosen time zone and restores the host's afterwards.
class TimeZone {
public:
  explicit TimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) {
      saved_ = old;
      had_ = true;
    }
    setenv("TZ", tz, 1);
    tzset();
  }
  ~TimeZone() {
    if (had_) {
      setenv("TZ", saved_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

private:
  std::string saved_;
  bool had_ = false;
};

TEST(ClockLocalTime, FieldsOfKnownMoments) {
  struct Case {
    const char* tz;
    std::int64_t unix_ms;
    os::LocalTime expected; // year, month, day_of_week, day, hour, minute, second, ms
  };
  const Case cases[] = {
      {"UTC", 0, {1970, 1, 4, 1, 0, 0, 0, 0}},
      {"UTC", 951782400123, {2000, 2, 2, 29, 0, 0, 0, 123}}, // a leap day, Tuesday
      {"UTC", -1, {1969, 12, 3, 31, 23, 59, 59, 999}},
      {"UTC", 4102444799999, {2099, 12, 4, 31, 23, 59, 59, 999}},
      {"UTC-2", 0, {1970, 1, 4, 1, 2, 0, 0, 0}}, // two hours east of Greenwich
      {"EST5", 0, {1969, 12, 3, 31, 19, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    TimeZone zone(c.tz);
    const os::LocalTime t = os::clock_local_time_at(c.unix_ms);
    const os::LocalTime& e = c.expected;
    EXPECT_EQ(std::tie(t.year, t.month, t.day_of_week, t.day, t.hour, t.minute, t.second, t.milliseconds),
              std::tie(e.year, e.month, e.day_of_week, e.day, e.hour, e.minute, e.second, e.milliseconds))
        << c.tz << " " << c.unix_ms;
  }
}

TEST(ClockLocalTime, NowIsTheHostsLocalTime) {
  TimeZone zone("UTC");
  // The precise real-time clock, as the machine reads it: std::time may come
  // from a coarser clock that lags it by a tick.
  const auto seconds_now = [] {
    return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  };
  const std::time_t before = seconds_now();
  const os::LocalTime now = os::clock_local_time();
  const std::time_t after = seconds_now();
  std::tm tm{};
  tm.tm_year = now.year - 1900;
  tm.tm_mon = now.month - 1;
  tm.tm_mday = now.day;
  tm.tm_hour = now.hour;
  tm.tm_min = now.minute;
  tm.tm_sec = now.second;
  const std::time_t seconds = timegm(&tm);
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, after);
  EXPECT_EQ(now.day_of_week, tm.tm_wday); // timegm worked the weekday out itself
  EXPECT_LT(now.milliseconds, 1000);
}

TEST(ClockMs, CountsForwardInMilliseconds) {
  const std::uint32_t start = os::clock_ms();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const std::uint32_t elapsed = os::clock_ms() - start; // unsigned: right across a wrap too
  EXPECT_GE(elapsed, 30u);
  EXPECT_LT(elapsed, 0x80000000u);
}

} // namespace
