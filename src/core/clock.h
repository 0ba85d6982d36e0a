// The program's two time forms: ms-time (local-clock milliseconds since 1970) and TDateTime (days since
// 1899-12-30).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace fw {

// Milliseconds since 1970-01-01 00:00 of the LOCAL clock: the local date and time counted as if it were UTC.
using TMsTime = int64_t;
// Days since 1899-12-30 00:00 local time; the fraction is the time of day.
using TDateTime = double;

inline constexpr TMsTime kMsPerDay = 86400000;
// Days from 1899-12-30 to 1970-01-01.
inline constexpr double kUnixEpochAsDateTime = 25569.0;

TMsTime MsTimeNow();
TDateTime DateTimeNow();

TDateTime MsTimeToDateTime(TMsTime ms);
TMsTime DateTimeToMsTime(TDateTime dt);

// Builds a TDateTime from its parts (no range checks beyond what a calendar needs).
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms = 0);
struct TDateTimeParts {
  int year, month, day, hour, minute, second, ms;
};
TDateTimeParts DecodeDateTime(TDateTime dt);

// Stored times are local wall-clock: once the UTC offset falls (autumn, travel), or in a file edited by hand,
// one can lie ahead of now, and what it decides (a feed's next scan, a shown link's or a listed article's
// expiry) would wait that long, or for ever. A stored time of something that has happened is therefore taken
// as now when it is later than now; an ms-time before 1970 is taken as 0, so that no difference overflows.
TMsTime PastMsTime(TMsTime stored, TMsTime now);
TDateTime PastDateTime(TDateTime stored, TDateTime now);

// The date and time in the user's locale (the short date and long time format).
std::string FormatLocalDateTime(TDateTime dt);

// Tests replace the clock; an empty function restores the real one. Not for use while other threads read the
// clock.
void SetClockForTesting(std::function<TMsTime()> clock);

}  // namespace fw
