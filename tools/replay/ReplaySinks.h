// The outputs of a replay beside the captures' summary: the KPI printer of the format asked for (or the CSV
// printer, to standard output or one file per KPI), the pcap when asked for, and the capture offsets the
// printed KPIs show. Opened before the replay starts (a file that cannot be written is an error before
// anything is read), closed once the last KPI is in.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "TranslatorManagerBase.h"
#include "tools/replay/CsvPrinter.h"
#include "tools/replay/FrameOffsets.h"
#include "tools/replay/KpiOutput.h"
#include "tools/replay/KpiPrinter.h"
#include "tools/replay/PcapWriter.h"
#include "tools/replay/ReplayCommand.h"

class ReplaySinks {
public:
    // out: where the KPIs are printed (null when they only go to `extra`, as for the report); extra: a sink
    // of the caller's own, or null.
    bool Open(const ReplayOptions& options, KpiOutput* out, KpiSink* extra, const TranslatorManagerBase& manager,
              std::string& error);

    const std::vector<KpiSink*>& all() const { return m_all; }
    // Null when no output shows offsets (hex).
    FrameOffsets* offsets() { return m_trackOffsets ? &m_offsets : nullptr; }
    // A file of the sinks' own could not be written: the replay stops.
    bool failed() const { return (m_pcap && m_pcap->failed()) || (m_csv && m_csv->failed()); }
    // Writes out and puts in place the files; false with the first error.
    bool Close(std::string& error);
    void PrintSummary(std::FILE* err) const;

private:
    std::unique_ptr<KpiPrinter> m_printer;
    std::unique_ptr<CsvPrinter> m_csv;
    std::unique_ptr<PcapWriter> m_pcap;
    FrameOffsets m_offsets;
    bool m_trackOffsets = false;
    std::vector<KpiSink*> m_all;
};
