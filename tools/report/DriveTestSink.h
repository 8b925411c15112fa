// The drive-test report's end of the replay: each KPI trap message the replay makes is counted, and the ones
// the page draws are decoded (the same decoding and value walk as the replay's output) into a DriveTest.
// Runs on the monitor's sender thread; read the result once the replay is over.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "constr_TYPE.h"
#include "tools/common/AsnDecodedValue.h"
#include "tools/replay/KpiPrinter.h"
#include "tools/replay/KpiSink.h"
#include "tools/report/DriveTest.h"

// Event KPIs are the catalogue's names ending in "Event" (ratEvent, handoverEvent, radioLinkFailureEvent...),
// so that the event KPIs translators add later appear on the page as they are.
bool IsEventKpi(const std::string& name);

class DriveTestSink : public KpiSink {
public:
    // The longest decoded value an event row carries; a longer one is cut and says how much was left out.
    static constexpr size_t kEventValueLimit = 1000;

    void Begin(const TranslatorManagerBase& manager) override;
    void Take(const ProducedTrap& trap, const KpiOrigin& origin) override;

    // Once the replay is over: a serving cell identity that no measurement named becomes a cell of its own.
    DriveTest& Finish();

private:
    enum class Role { Count, Event, Serving, Neighbours, Identity, Throughput };
    struct KpiKind {
        std::string name;
        Role role = Role::Count;
        asn_TYPE_descriptor_t* type = nullptr;
        const char* identityMember = nullptr;  // Role::Identity: which part of the identity the KPI gives
    };
    // The serving cell's identity as its KPIs report it (one record makes them all, at one time), until a
    // measurement names its cell.
    struct Identity {
        std::optional<long> earfcn, band, tac, cellId;
        std::string plmn;
        bool attached = false;
        uint64_t timeMs = 0;
        bool Any() const { return earfcn || band || tac || cellId || !plmn.empty(); }
    };

    const KpiKind& KindOf(int kpiType);
    void Serving(uint64_t timeMs, const asn_TYPE_descriptor_t* type, const void* value);
    void Neighbours(uint64_t timeMs, const asn_TYPE_descriptor_t* type, const void* value);
    void IdentityPart(uint64_t timeMs, const char* member, const asn_TYPE_descriptor_t* type, const void* value);
    void Event(uint64_t timeMs, int kpiType, const InputLabel& input, asn_TYPE_descriptor_t* type,
               const void* value, const char* problem);
    CellSeen& Cell(long earfcn, long pci, uint64_t timeMs);
    void Attach(CellSeen& cell);
    // The identity being reported becomes the serving cell's; the one before it, given to no cell, becomes a
    // cell of its own.
    void SettleIdentity();
    DownsampledSeries& NewSeries(std::unique_ptr<DownsampledSeries>& slot);

    const TranslatorManagerBase* m_manager = nullptr;
    DriveTest m_test;
    std::unordered_map<int, KpiKind> m_kinds;
    AsnDecodedValue m_decoded;  // the value of the KPI taken last
    std::map<std::pair<long, long>, size_t> m_cellIndex;  // (EARFCN, PCI) -> m_test.cells
    std::map<long, std::pair<long, long>> m_servingOf;      // carrier -> (PCI, EARFCN) last measured
    std::optional<size_t> m_primaryCell;                     // the cell last measured on carrier 0
    Identity m_identity;   // the serving cell's, last reported
    Identity m_reporting;  // the parts of the report being made
};
