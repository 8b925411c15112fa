// The AP-side records of a replay, read one at a time: each line is a time followed by an "ap" or "plugin"
// input of the host format (InputFile.h), optionally with "sim=N" after the time:
//
//   TIME [sim=N] ap ID VERSION [HEX...]
//   TIME plugin ID
//
// TIME is modem time as ParseTimeText reads it (bare numbers are milliseconds); times never go back.
// '#' starts a comment; blank lines are skipped.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/common/InputFile.h"

struct TimedApRecord {
    uint64_t timeMicros = 0;
    uint8_t sim = 0;
    HostInput input;
};

class ApRecordFile {
public:
    ApRecordFile() = default;
    ~ApRecordFile();
    ApRecordFile(const ApRecordFile&) = delete;
    ApRecordFile& operator=(const ApRecordFile&) = delete;

    // False with error() naming the file when it cannot be opened.
    bool Open(const std::string& path);
    // The next record. False at the end of the file, or on a malformed line with error() naming the file and
    // line; failed() tells the two apart.
    bool Next(TimedApRecord& record);

    bool failed() const { return !m_error.empty(); }
    const std::string& error() const { return m_error; }

private:
    bool Fail(const std::string& why);

    std::FILE* m_file = nullptr;
    std::string m_path;
    std::string m_error;
    int m_line = 0;
    uint64_t m_lastTime = 0;
};
