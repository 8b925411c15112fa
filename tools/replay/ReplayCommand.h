// `mdmi replay`: a recorded modem log through the monitor core and the translator plug-in, to KPI trap
// messages printed one by one, and a summary at the end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/replay/KpiPrinter.h"
#include "tools/replay/MonitorReplay.h"
#include "tools/replay/ReplayTranslator.h"

struct ReplayOptions {
    std::string capture;
    std::string layout;     // "" : the layout the monitor finds as on a device
    std::string apRecords;  // "" : none
    std::string library;    // the plug-in, loaded with dlopen: the linked libmdmi.so ("": found by itself)
    KpiFormat format = KpiFormat::Text;
    std::vector<std::string> kpis;  // "" : every KPI
    uint64_t baseMicros = 1420070400000000ull;  // modem time 0: 2015-01-01T00:00:00Z
    bool progress = false;  // a progress line on err
    int monitorLogLevel = -1;  // the monitor's log level during the replay; -1 keeps it quiet
};

struct ReplayReport {
    FeedCounts feed;
    ReplayCounts traps;
    uint64_t apRecords = 0;
};

// Runs the replay: KPI lines to out; errors, notes and progress to err; the summary to out in the text
// format, to err in the others. Returns the exit status: 0 done, 1 failed. One layout per process: the
// monitor's decoder, once loaded, stays.
int RunReplay(const ReplayOptions& options, std::FILE* out, std::FILE* err, ReplayReport* report = nullptr);

// Writes the summary of a replay.
void PrintReplaySummary(std::FILE* to, const ReplayReport& report, const TranslatorManagerBase& manager);
