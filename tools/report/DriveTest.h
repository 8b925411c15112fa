// What a capture says, gathered from its KPIs for the drive-test report: the signal levels of the serving
// and neighbour cells, the throughput KPIs, every event KPI with its decoded value, the cells seen and the
// count of each KPI. Series are kept at screen resolution; events and cells are kept whole.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/report/DownsampledSeries.h"

// The serving cell quantities drawn, one chart each, with the member of the measurement they come from.
struct SignalQuantity {
    const char* member;  // "rsrp"
    const char* title;   // "RSRP"
    const char* unit;    // "dBm"
};
inline constexpr SignalQuantity kServingQuantities[] = {
    {"rsrp", "RSRP", "dBm"},
    {"rsrq", "RSRQ", "dB"},
    {"sinr", "SINR", "dB"},
};
inline constexpr size_t kServingQuantityCount = sizeof kServingQuantities / sizeof kServingQuantities[0];

struct ReportEvent {
    uint64_t timeMs = 0;
    int kpiType = 0;
    std::string input;  // "icd-event 0x7601"
    std::string value;  // the decoded value, as the replay's text output writes it
};

// The serving cell of a carrier changed: another PCI or EARFCN than in its previous measurement.
struct CellChange {
    uint64_t timeMs = 0;
    long carrier = 0;
    long fromPci = 0, toPci = 0;
    long fromEarfcn = 0, toEarfcn = 0;
};

// A cell measured as serving or neighbour, by EARFCN and PCI (PCI -1: a serving cell whose identity was
// reported but that no measurement named). Band, TAC, cell id and PLMN come from the serving cell's
// identity KPIs when they name its EARFCN.
struct CellSeen {
    long earfcn = 0;
    long pci = -1;
    std::optional<long> band, tac, cellId;
    std::string plmn;  // "310-260"
    uint64_t firstMs = 0, lastMs = 0;
    uint64_t servingMeasurements = 0, neighbourMeasurements = 0;
};

struct KpiTally {
    std::string name;
    bool event = false;
    uint64_t count = 0;
    uint64_t firstMs = 0, lastMs = 0;
};

struct DriveTest {
    bool any = false;  // a KPI was made: the times below mean something
    uint64_t firstMs = 0, lastMs = 0;
    uint64_t kpis = 0;

    // serving[quantity][carrier index]
    std::map<long, std::unique_ptr<DownsampledSeries>> serving[kServingQuantityCount];
    std::vector<CellChange> cellChanges;
    // Neighbour RSRP by (EARFCN, PCI); cells beyond kNeighbourSeries are counted in the cells table only.
    static constexpr size_t kNeighbourSeries = 64;
    std::map<std::pair<long, long>, std::unique_ptr<DownsampledSeries>> neighbourRsrp;
    // The "throughput" member of each KPI that has one, by kpiType.
    std::map<int, std::unique_ptr<DownsampledSeries>> throughput;

    std::vector<ReportEvent> events;
    std::vector<CellSeen> cells;  // in the order first seen
    std::map<int, KpiTally> tallies;
};
