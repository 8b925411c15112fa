// Calendar time stamps of MDMI values, in the two forms the translators use: local calendar time of a
// millisecond clock (PLMN search scan times) and UTC of the wall clock of translation (throughput reports;
// the platform's one wall clock, which a replay sets to the input's time).
#pragma once

#include <cstdint>
#include <ctime>

#include "mdmi_platform/wall_clock.h"

namespace mdmi {

struct CalendarTime {
    long year, month, day, hour, minute, second, millisecond;
};

namespace detail {
inline CalendarTime FromTm(const std::tm& tm, long millisecond) {
    return {static_cast<long>(tm.tm_year) + 1900, tm.tm_mon + 1L, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
            millisecond};
}
}  // namespace detail

// Local calendar time of milliseconds since the epoch. False when the conversion fails.
inline bool LocalCalendarTime(uint64_t milliseconds, CalendarTime& out) {
    const time_t seconds = static_cast<time_t>(milliseconds / 1000);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return false;
    out = detail::FromTm(local, static_cast<long>(milliseconds % 1000));
    return true;
}

// UTC calendar time of microseconds since the epoch (millisecond = microseconds / 1000). False when the
// conversion fails.
inline bool UtcCalendarTime(uint64_t microseconds, CalendarTime& out) {
    const time_t seconds = static_cast<time_t>(microseconds / 1000000);
    std::tm utc{};
    if (gmtime_r(&seconds, &utc) == nullptr) return false;
    out = detail::FromTm(utc, static_cast<long>(microseconds % 1000000 / 1000));
    return true;
}

// UTC calendar time of the translation, from the one wall clock.
inline bool UtcNow(CalendarTime& out) { return UtcCalendarTime(mdmi_platform::WallClockMicros(), out); }

// Any MDMI time stamp with the members year, month, day, hour, minute, second and millisecond.
template <typename Stamp>
void SetTimeStamp(Stamp& stamp, const CalendarTime& t) {
    stamp.year = t.year;
    stamp.month = t.month;
    stamp.day = t.day;
    stamp.hour = t.hour;
    stamp.minute = t.minute;
    stamp.second = t.second;
    stamp.millisecond = t.millisecond;
}

}  // namespace mdmi
