// Where the KPI trap messages of a replay go: the printer of the chosen format, the pcap of the OTA
// messages, the CSV files, the drive-test report. Each sink takes every KPI with what it was made from, on
// the monitor's sender thread, one at a time. A sink that writes files of its own is closed by the replay
// once the last KPI is in.
#pragma once

#include <cstdint>

#include "TranslatorManagerBase.h"
#include "tools/common/KpiRouter.h"

struct InputLabel;

// What one KPI came from.
struct KpiOrigin {
    const InputLabel& input;
    uint64_t timeMicros;  // the input's time, microseconds since 1970 (what the plug-in was given)
    int sim;              // the SIM index of the input
    int64_t offset;       // the capture offset of the frame the input was; -1 for AP records and plug-in values
    uint64_t serial;      // counts the inputs: KPIs of one input share it
};

class KpiSink {
public:
    virtual ~KpiSink() = default;
    // Once the plug-in is loaded, before the first trap: the manager knows each KPI's name and ASN.1 type. It
    // lives until the replay ends, not beyond.
    virtual void Begin(const TranslatorManagerBase& manager) { (void)manager; }
    virtual void Take(const ProducedTrap& trap, const KpiOrigin& origin) = 0;
};
