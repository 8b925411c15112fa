// `mdmi replay`: recorded modem logs through the monitor core and the translator plug-in, to KPI trap
// messages printed one by one, and a summary at the end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/replay/KpiOutput.h"
#include "tools/replay/KpiPrinter.h"
#include "tools/replay/KpiSink.h"
#include "tools/replay/ReplaySummary.h"

struct ReplayOptions {
    std::vector<std::string> captures;  // in the order played; "-" is standard input
    std::string layout;     // "" : the layout the monitor finds as on a device
    std::string apRecords;  // "" : none
    std::string library;    // the plug-in, loaded with dlopen: the linked libmdmi.so ("": found by itself)
    KpiFormat format = KpiFormat::Text;
    std::vector<std::string> kpis;  // --kpi arguments; none: every KPI
    uint64_t baseMicros = 1420070400000000ull;  // modem time 0: 2015-01-01T00:00:00Z
    bool progress = false;  // a progress line on err
    int monitorLogLevel = -1;  // the monitor's log level during the replay; -1 keeps it quiet
    bool strict = false;       // a damaged capture fails the replay
    std::string pcap;          // "": no pcap of the OTA messages and packets
    std::string csvDir;        // with KpiFormat::Csv: one file per KPI in this folder ("": standard output)
};

// Exit statuses besides 0 (done) and 128 + a signal (stopped by it).
constexpr int kReplayFailed = 1;
constexpr int kReplayUsage = 2;

// Runs the replay: KPI lines to out; errors, notes, progress and the summary to err. Returns the exit
// status. One layout per process: the monitor's decoder, once loaded, stays.
int RunReplay(const ReplayOptions& options, KpiOutput& out, std::FILE* err, ReplayReport* report = nullptr);
// The same replay with each KPI trap message handed to sink instead of being printed (options.format is not
// used). report is filled when the replay ran to its summary.
int RunReplay(const ReplayOptions& options, KpiSink& sink, std::FILE* err, ReplayReport* report = nullptr);
