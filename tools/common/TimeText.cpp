#include "tools/common/TimeText.h"

#include <cstdio>
#include <ctime>

bool ParseTimeText(const std::string& text, uint64_t& micros) {
    size_t i = 0;
    uint64_t whole = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (whole > (UINT64_MAX - 9) / 10) return false;
        whole = whole * 10 + static_cast<uint64_t>(text[i] - '0');
        digits = true;
    }
    uint64_t fraction = 0, scale = 1;  // fraction / scale
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (scale >= 1000000) return false;
            fraction = fraction * 10 + static_cast<uint64_t>(text[i] - '0');
            scale *= 10;
            digits = true;
        }
    }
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
