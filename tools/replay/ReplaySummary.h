// The account of a replay, printed at its end: each capture and what of it was not read, the frames by
// type and those the layout does not know, the traps, the inputs, and the KPIs made per KPI together with
// the KPIs that took inputs and made nothing of them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "TranslatorManagerBase.h"
#include "tools/replay/MonitorReplay.h"
#include "tools/replay/ReplayTranslator.h"

struct ReplayReport {
    std::vector<CaptureReport> captures;
    FeedCounts feed;
    ReplayCounts traps;
    uint64_t apRecords = 0;
    int interruptedBy = 0;  // the signal that stopped the replay, 0 when none did
};

void PrintReplaySummary(std::FILE* to, const ReplayReport& report, const TranslatorManagerBase& manager);

// The lines that say what of a capture was not read (none for a sound one).
std::vector<std::string> CaptureDamageLines(const CaptureReport& capture);
// What a capture is: "c.dhl: 27 frames, 1686 bytes, read whole" (or "damaged:", "not read to its end").
std::string CaptureLine(const CaptureReport& capture);
// The name of a monitor trap type as the summary writes it ("ICD record").
const char* TrapTypeName(size_t type);
