// Times written in the tools' text files: a non-negative number with an optional unit, "us", "ms" or "s";
// a bare number counts milliseconds. "1500", "1500ms", "1.5s" and "1500000us" are the same time.
#pragma once

#include <cstdint>
#include <string>

// The time in microseconds; false for anything else (signs, unknown units, overflow, more than six
// decimals below a microsecond's resolution).
bool ParseTimeText(const std::string& text, uint64_t& micros);

// An ISO 8601 date and time with its zone, as microseconds since the epoch: "2024-05-01T10:00:00Z",
// "2024-05-01T12:00:00.25+02:00", "2024-05-01T10:00Z". False for anything else, a time before 1970 among it.
bool ParseIsoTime(const std::string& text, uint64_t& micros);

// Microseconds since the epoch as UTC "YYYY-MM-DDTHH:MM:SS.mmmmmmZ".
std::string FormatUtcMicros(uint64_t micros);
