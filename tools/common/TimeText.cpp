/*
 * Converts between text and microsecond counts in integer arithmetic, so no rounding creeps in.
 * Both parsers consume the text from left to right, refuse leftovers and set micros only on
 * success.
 */
#include "tools/common/TimeText.h"

#include <cstdio>
#include <ctime>

bool ParseTimeText(const std::string& text, uint64_t& micros) {
    size_t i = 0;
    uint64_t whole = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Keeps whole * 10 + 9 within 64 bits, whichever digit follows.
        if (whole > (UINT64_MAX - 9) / 10) return false;
        whole = whole * 10 + static_cast<uint64_t>(text[i] - '0');
        digits = true;
    }
    // "1.5s" gives fraction 5 and scale 10, hence a part of 5000000 and 5000000 / 10 = 500000
    // microseconds.
    uint64_t fraction = 0, scale = 1;  // fraction / scale
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            // Six decimals at most; a seventh is refused even when it is a zero.
            if (scale >= 1000000) return false;
            fraction = fraction * 10 + static_cast<uint64_t>(text[i] - '0');
            scale *= 10;
            digits = true;
        }
    }
    // One digit on either side of the point is enough: ".5" and "5." pass, "." does not.
    if (!digits) return false;
    const std::string unit = text.substr(i);
    uint64_t perUnit = 0;
    if (unit.empty() || unit == "ms")
        perUnit = 1000;
    else if (unit == "us")
        perUnit = 1;
    else if (unit == "s")
        perUnit = 1000000;
    else
        return false;
    if (whole > UINT64_MAX / perUnit) return false;
    const uint64_t part = fraction * perUnit;
    // "0.0005ms" gives 5 * 1000 over a scale of 10000, half a microsecond, and is refused rather
    // than rounded.
    if (part % scale != 0) return false;  // finer than a microsecond
    if (whole * perUnit > UINT64_MAX - part / scale) return false;
    micros = whole * perUnit + part / scale;
    return true;
}

std::string FormatUtcMicros(uint64_t micros) {
    const time_t seconds = static_cast<time_t>(micros / 1000000);
    struct tm utc {};
    gmtime_r(&seconds, &utc);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06uZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<unsigned>(micros % 1000000));
    return text;
}

namespace {

// Days from 1970-01-01 to the date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, which puts the leap day at its end; January and February
    // belong to the year before.
    y -= m <= 2;
    // Division truncates toward zero, so the 399 makes it round down for a negative year, as
    // January of year 0 becomes.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year era has 146097 days, and 719468 is the day number of 1970-01-01. For that date
    // era is 4 and doe 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// n decimal digits at text[at]; false when they are not there.
bool Digits(const std::string& text, size_t& at, size_t n, unsigned& value) {
    // On failure the position stays where it was, though value may already be changed.
    if (at + n > text.size()) return false;
    value = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    at += n;
    return true;
}

bool Expect(const std::string& text, size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

}  // namespace

bool ParseIsoTime(const std::string& text, uint64_t& micros) {
    size_t at = 0;
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!Digits(text, at, 4, year) || !Expect(text, at, '-') || !Digits(text, at, 2, month) || !Expect(text, at, '-') ||
        !Digits(text, at, 2, day) || !Expect(text, at, 'T') || !Digits(text, at, 2, hour) || !Expect(text, at, ':') ||
        !Digits(text, at, 2, minute))
        return false;
    // Seconds may be left out, but a colon after the minutes must be followed by two digits.
    if (at < text.size() && text[at] == ':' && (++at, !Digits(text, at, 2, second))) return false;
    uint64_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        size_t digits = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits) {
            if (digits == 6) return false;  // finer than a microsecond
            fraction = fraction * 10 + static_cast<uint64_t>(text[at] - '0');
        }
        if (digits == 0) return false;
        // Pads to six digits: ".25" is read as 25 and becomes 250000.
        for (; digits < 6; ++digits) fraction *= 10;
    }
    static const unsigned kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month is checked before it indexes kDays. The table gives February 29 days, so common
    // years need the extra test; a leap second (60) is refused.
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] || (month == 2 && day == 29 && !leap) || hour > 23 ||
        minute > 59 || second > 59)
        return false;
    int64_t offsetSeconds = 0;
    if (at < text.size() && text[at] == 'Z') {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const int sign = text[at++] == '+' ? 1 : -1;
        unsigned oh = 0, om = 0;
        if (!Digits(text, at, 2, oh)) return false;
        if (at < text.size() && text[at] == ':') ++at;
        if (!Digits(text, at, 2, om) || oh > 23 || om > 59) return false;
        offsetSeconds = sign * static_cast<int64_t>(oh * 3600 + om * 60);
    } else {
        return false;  // a time without its zone means nothing definite
    }
    if (at != text.size()) return false;
    // Local time is ahead of UTC for a positive offset, so it is subtracted: 12:00+02:00 is
    // 10:00Z.
    const int64_t seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
    if (seconds < 0) return false;
    micros = static_cast<uint64_t>(seconds) * 1000000 + fraction;
    return true;
}
