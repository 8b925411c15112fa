// The client side of a replay: every trap the monitor delivers becomes a plug-in input (an ICD trap its ICD
// frame, an EM trap an EM message view over the frame, a time trap the modem time of the EM messages after
// it), the AP-side records are merged in by time, each input goes to the KPIs whose trap tables name it, and
// every trap message made goes to each sink (the printer, and the pcap or CSV files when asked for). Runs on the monitor's sender thread; the counts may be read from any.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "libmdmonitor/decoder/FrameDecoder.h"
#include "tools/common/ApRecordFile.h"
#include "tools/common/KpiRouter.h"
#include "tools/replay/FrameOffsets.h"
#include "tools/replay/KpiPrinter.h"
#include "tools/replay/KpiSink.h"
#include "tools/replay/TrapClient.h"

struct ReplayCounts {
    uint64_t traps[libmdmonitor::TRAP_TYPE_SLOTS] = {};      // delivered, by trap type
    uint64_t discarded[libmdmonitor::TRAP_TYPE_SLOTS] = {};  // dropped by the sender, by trap type
    uint64_t malformed = 0;
    uint64_t inputs[4] = {};    // by KPI_SOURCE_TYPE: inputs handed to the plug-in
    uint64_t untaken[4] = {};   // inputs no KPI takes
    std::map<int, uint64_t> kpis;  // trap messages made, by kpiType
    uint64_t kpiTotal = 0;
    std::vector<uint64_t> taken;   // inputs handed to each KPI, by kpiType
};

class ReplayTranslator : public TrapSink {
public:
    // ap may be null (no AP records), and offsets (no capture offsets). baseMicros: microseconds since the
    // epoch of modem time 0.
    ReplayTranslator(KpiRouter& router, const libmdmonitor::FrameDecoder& decoder, std::vector<KpiSink*> sinks,
                     uint64_t baseMicros, ApRecordFile* ap, FrameOffsets* offsets = nullptr);

    void OnTrap(libmdmonitor::TRAP_TYPE type, const uint8_t* payload, size_t length) override;
    void OnDiscarded(libmdmonitor::TRAP_TYPE type, uint32_t count) override;
    void OnMalformed() override;
    void OnMark(uint64_t n) override;

    // Translates the AP records after the last modem input; call once every trap has arrived.
    void Finish();

    ReplayCounts Counts();
    uint64_t KpiTotal() const { return m_kpiTotal.load(std::memory_order_relaxed); }
    // An AP records line that did not read (the replay stops); "" while all is well.
    std::string Error();
    bool HasError() const { return m_hasError.load(std::memory_order_acquire); }

private:
    // OnTrap under the lock.
    void Take(libmdmonitor::TRAP_TYPE type, const uint8_t* payload, size_t length);
    void SetError(const std::string& error);
    // sim: the input's SIM; offset: its frame's capture offset, -1 for none.
    void Translate(const RoutedInput& input, const std::vector<int>& kpis, uint64_t modemMicros,
                   const InputLabel& label, const TranslateContext* context, int sim, int64_t offset);
    // AP records up to this modem time (all of them when last), each before the modem input of its time.
    void ApRecordsUntil(uint64_t modemMicros, bool last);
    const std::vector<int>& EmRoute(uint64_t msgId, const char* name);

    KpiRouter& m_router;
    const libmdmonitor::FrameDecoder& m_decoder;
    const std::vector<KpiSink*> m_sinks;
    const uint64_t m_baseMicros;
    ApRecordFile* m_ap;
    FrameOffsets* m_offsets;
    uint64_t m_inputs = 0;  // inputs translated, for the serial of their KPIs

    std::mutex m_lock;
    ReplayCounts m_counts;           // but its kpis, which Counts() fills from m_made
    std::vector<uint64_t> m_made;    // trap messages made, by kpiType
    std::atomic<uint64_t> m_kpiTotal{0};
    std::atomic<bool> m_hasError{false};
    uint64_t m_emMicros = 0;
    bool m_hasNextAp = false;
    bool m_apDone = false;
    TimedApRecord m_nextAp;
    std::unordered_map<uint64_t, const std::vector<int>*> m_emRoutes;
    std::string m_error;
};
