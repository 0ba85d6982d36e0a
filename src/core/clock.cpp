/*
 * Converts between the two time forms and civil dates, and reads the clock. A TDateTime is a
 * linear rescaling of ms-time, so DecodeDateTime goes back through DateTimeToMsTime and whole days
 * before the calendar step. A function given to SetClockForTesting replaces MsTimeNow and, through
 * it, DateTimeNow.
 */
#include "core/clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace fw {
namespace {

// An empty function here means the real clock is used.
std::function<TMsTime()>& TestClock() {
  static std::function<TMsTime()> clock;
  return clock;
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian), after Howard Hinnant's algorithm.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and the leap
  // day falls last.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Months 1 and 2 were counted in the March-based year before, so one is added back.
  y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

}  // namespace

TMsTime MsTimeNow() {
  // A test clock's value is returned as it is, without the local offset added.
  if (TestClock()) return TestClock()();
  const auto now = std::chrono::system_clock::now();
  const int64_t utcMs = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(utcMs / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  // tm_gmtoff is the local offset in seconds at that instant, summer time included, so ms-time
  // steps back when the offset falls.
  return utcMs + static_cast<int64_t>(local.tm_gmtoff) * 1000;
}

TDateTime DateTimeNow() {
  return MsTimeToDateTime(MsTimeNow());
}

TMsTime PastMsTime(TMsTime stored, TMsTime now) {
  // With now = -5 the upper end becomes 0, so the bounds stay ordered and the result is 0.
  return std::clamp<TMsTime>(stored, 0, std::max<TMsTime>(now, 0));
}

TDateTime PastDateTime(TDateTime stored, TDateTime now) {
  // A NaN fails every comparison, so it is tested first and also taken as now.
  return std::isnan(stored) || stored > now ? now : stored;
}

TDateTime MsTimeToDateTime(TMsTime ms) {
  return kUnixEpochAsDateTime + static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

TMsTime DateTimeToMsTime(TDateTime dt) {
  return static_cast<TMsTime>(std::llround((dt - kUnixEpochAsDateTime) * static_cast<double>(kMsPerDay)));
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms) {
  const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  const int64_t total = days * kMsPerDay + ((hour * 60 + minute) * 60 + second) * 1000LL + ms;
  return MsTimeToDateTime(total);
}

TDateTimeParts DecodeDateTime(TDateTime dt) {
  const TMsTime total = DateTimeToMsTime(dt);
  int64_t days = total / kMsPerDay;
  int64_t rest = total % kMsPerDay;
  // Division truncates toward zero: for ms-time -1 this moves days from 0 to -1 and rest to
  // 86399999, giving 1969-12-31 23:59:59.999.
  if (rest < 0) {
    rest += kMsPerDay;
    --days;
  }
  TDateTimeParts p{};
  CivilFromDays(days, p.year, p.month, p.day);
  p.ms = static_cast<int>(rest % 1000);
  rest /= 1000;
  p.second = static_cast<int>(rest % 60);
  rest /= 60;
  p.minute = static_cast<int>(rest % 60);
  p.hour = static_cast<int>(rest / 60);
  return p;
}

std::string FormatLocalDateTime(TDateTime dt) {
  const TDateTimeParts p = DecodeDateTime(dt);
  std::tm tm{};
  tm.tm_year = p.year - 1900;
  tm.tm_mon = p.month - 1;
  tm.tm_mday = p.day;
  tm.tm_hour = p.hour;
  tm.tm_min = p.minute;
  tm.tm_sec = p.second;
  char buf[128];
  // When the text does not fit in buf, strftime returns 0 and the result is empty.
  const size_t n = std::strftime(buf, sizeof buf, "%x %X", &tm);
  return std::string(buf, n);
}

void SetClockForTesting(std::function<TMsTime()> clock) {
  TestClock() = std::move(clock);
}

}  // namespace fw
