// The inputs a translator selects, recorded during its first run; hosts route each input only to the
// KPIs whose table names it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "KpiSource.h"

struct TrapTableEntry {
    KPI_SOURCE_TYPE source;  // PLUGIN, AP, ICD or EM
    TRAP_TYPE trapType;      // ICD: record (7) or event (8); otherwise TRAP_TYPE_NONE
    uint32_t id;             // ICD id, AP message id or plug-in value id; 0 for EM
    std::string emName;      // EM message name; empty otherwise

    bool operator==(const TrapTableEntry& o) const {
        return source == o.source && trapType == o.trapType && id == o.id && emName == o.emName;
    }
};

using TrapTable = std::vector<TrapTableEntry>;
