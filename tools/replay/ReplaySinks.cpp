/*
 * Turns the options into the list of sinks that take the KPIs: one printer at most, then the
 * caller's sink, then the pcap writer. Open() stops at the first output that fails, and Close()
 * gathers the results of the two file writers.
 */
#include "tools/replay/ReplaySinks.h"

bool ReplaySinks::Open(const ReplayOptions& o, KpiOutput* out, KpiSink* extra, const TranslatorManagerBase& manager,
                       std::string& error) {
    std::vector<NamedInput> inputs;
    // Standard input has no path, so it is not among the named inputs given to the file writers.
    for (const std::string& c : o.captures)
        if (c != "-") inputs.emplace_back(c, "the capture " + c);
    if (!o.layout.empty()) inputs.emplace_back(o.layout, "the layout " + o.layout);
    if (!o.apRecords.empty()) inputs.emplace_back(o.apRecords, "the AP records file " + o.apRecords);
    if (out != nullptr && o.format == KpiFormat::Csv) {
        m_csv = std::make_unique<CsvPrinter>(*out, o.csvDir, manager, inputs);
        if (!m_csv->Open(error)) return false;
        // m_all holds plain pointers: the printers and the pcap writer belong to the members,
        // extra stays the caller's.
        m_all.push_back(m_csv.get());
    } else if (out != nullptr) {
        m_printer = std::make_unique<KpiPrinter>(*out, o.format, manager);
        m_all.push_back(m_printer.get());
    }
    if (extra != nullptr) {
        extra->Begin(manager);
        m_all.push_back(extra);
    }
    if (!o.pcap.empty()) {
        m_pcap = std::make_unique<PcapWriter>(manager);
        if (!m_pcap->Open(o.pcap, inputs, error)) return false;
        m_all.push_back(m_pcap.get());
    }
    m_trackOffsets = out != nullptr && o.format != KpiFormat::Hex;
    return true;
}

bool ReplaySinks::Close(std::string& error) {
    std::string csvError, pcapError;
    // Both writers are closed before the results are joined, so a CSV error does not keep the pcap
    // from being closed. If both fail, the CSV error is the one returned.
    const bool csv = m_csv == nullptr || m_csv->Close(csvError);
    const bool pcap = m_pcap == nullptr || m_pcap->Close(pcapError);
    error = !csv ? csvError : pcapError;
    return csv && pcap;
}

void ReplaySinks::PrintSummary(std::FILE* err) const {
    if (m_pcap != nullptr) m_pcap->PrintSummary(err);
}
