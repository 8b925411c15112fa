// Times written in the tools' text files: a non-negative number with an optional unit, "us", "ms" or "s";
// a bare number counts milliseconds. "1500", "1500ms", "1.5s" and "1500000us" are the same time.
#pragma once

#include <cstdint>
#include <string>

// The time in microseconds; false for anything else (signs, unknown units, overflow, more than six
// decimals below a microsecond's resolution).
bool ParseTimeText(const std::string& text, uint64_t& micros);

// Microseconds since the epoch as UTC "YYYY-MM-DDTHH:MM:SS.mmmmmmZ".
std::string FormatUtcMicros(uint64_t micros);
