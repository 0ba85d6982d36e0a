/*
 * Checks that the millisecond clock follows local rather than UTC time, and that conversions
 * between milliseconds, day-counted date-times and calendar parts agree with each other.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "core/clock.h"

TEST(Clock, MsTimeCountsTheLocalClock) {
  const auto utc = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  const std::time_t t = static_cast<std::time_t>(utc / 1000);
  std::tm local{};
  localtime_r(&t, &local);
  // The gap from UTC milliseconds must be the local offset from tm_gmtoff. The two-second margin
  // allows for time passing between the two clock reads.
  EXPECT_NEAR(static_cast<double>(fw::MsTimeNow() - utc), local.tm_gmtoff * 1000.0, 2000.0);
}

TEST(Clock, DateTimeAndMsTimeConvertBothWays) {
  // Millisecond zero is date-time 25569.0, and half a day after it is 43200000 ms.
  EXPECT_DOUBLE_EQ(fw::MsTimeToDateTime(0), 25569.0);
  EXPECT_EQ(fw::DateTimeToMsTime(25569.5), 43200000);
  const fw::TDateTime dt = fw::EncodeDateTime(2026, 12, 12, 21, 48, 54, 123);
  const fw::TDateTimeParts p = fw::DecodeDateTime(dt);
  EXPECT_EQ(p.year, 2026);
  EXPECT_EQ(p.month, 12);
  EXPECT_EQ(p.day, 12);
  EXPECT_EQ(p.hour, 21);
  EXPECT_EQ(p.minute, 48);
  EXPECT_EQ(p.second, 54);
  EXPECT_EQ(p.ms, 123);
  EXPECT_DOUBLE_EQ(fw::EncodeDateTime(1899, 12, 30, 0, 0, 0), 0.0);
  // Day 2 of the scale at noon is 2.5, since the fraction of a day carries the time.
  EXPECT_DOUBLE_EQ(fw::EncodeDateTime(1900, 1, 1, 12, 0, 0), 2.5);
}
