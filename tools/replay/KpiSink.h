// Where the KPI trap messages of a replay go, one by one in the order the plug-in made them: printed to
// standard output (KpiPrinter) or gathered for the drive-test report. Called on the monitor's sender thread.
#pragma once

#include "TranslatorManagerBase.h"
#include "tools/common/KpiRouter.h"

struct InputLabel;

class KpiSink {
public:
    virtual ~KpiSink() = default;
    // Once the plug-in is loaded, before the first trap: the manager knows each KPI's name and ASN.1 type. It
    // lives until the replay ends, not beyond.
    virtual void Begin(const TranslatorManagerBase& manager) { (void)manager; }
    virtual void Take(const ProducedTrap& trap, const InputLabel& input) = 0;
};
