// A readable description of a DHL capture, turned into the capture itself. One item a line; '#' starts a
// comment; HEX is bytes in hexadecimal with optional blanks; TIME as ParseTimeText reads it (bare numbers
// are milliseconds).
//
//   layout FILE                          the layout that lays out the em lines (relative to this file)
//   time TIME | time +TIME               sets or advances the modem clock and writes a time-information frame
//   icd-record ID VERSION [HEX...]       an ICD record, stamped with the clock
//   icd-event ID VERSION [HEX...]        an ICD event (header version 2), stamped with the clock
//   icd-event-v1 ID VERSION [HEX...]     an ICD event with a version 1 header
//   em NAME SIM [FIELD=INT...] [FIELD=bytes:HEX...] [peer=HEX] [length=N]
//                                        an EM message laid out by the layout; peer= is its peer buffer
//   frame TYPE [HEX...]                  any DHL frame, as it stands
//   garbage HEX...                       bytes between frames, which a reader skips (behind an empty frame
//                                        header that sends it back to looking for a sync word)
//   repeat N ... end                     the lines in between, N times (blocks nest)
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/common/DhlWriter.h"

struct CaptureCommand;

class CaptureDescription {
public:
    // Repeat blocks nest at most this deep (reading, writing and freeing them recurse once per level).
    static constexpr size_t kMaxRepeatDepth = 64;
    // A description writes at most this many frames (garbage runs counted as frames), repeats included:
    // over a gigabyte of capture at the smallest frames.
    static constexpr uint64_t kMaxWrites = 100000000;

    CaptureDescription();
    ~CaptureDescription();
    CaptureDescription(const CaptureDescription&) = delete;
    CaptureDescription& operator=(const CaptureDescription&) = delete;

    // Reads and checks the whole description (every em line is laid out here, once). layoutOverride, when not
    // empty, replaces the description's layout line. False with error() naming the file and line.
    bool Load(const std::string& path, const std::string& layoutOverride);
    // Writes the capture; false with error() when a frame cannot be written.
    bool Write(DhlWriter& out);

    const std::string& error() const { return m_error; }
    // Frames (and garbage runs) Write will write, repeats included; 0 before a successful Load.
    uint64_t writes() const { return m_writes; }
    // The layout the em lines were laid out with ("" when none was needed).
    const std::string& layout() const { return m_layout; }

private:
    bool Run(const std::vector<std::unique_ptr<CaptureCommand>>& commands, DhlWriter& out);

    std::vector<std::unique_ptr<CaptureCommand>> m_commands;
    std::string m_error;
    std::string m_layout;
    uint64_t m_clockMicros = 0;
    uint16_t m_frameNumber = 0;
    uint64_t m_writes = 0;
};
