// The configuration the plug-in hands to the host.
#pragma once

#include "mdmi_platform/export.h"

#include <cstdint>
#include <string>
#include <vector>

struct translator_kpi_range {
    int32_t index;
    int32_t firstKpiType;
    int32_t lastKpiType;
};

class MDMI_EXPORT TranslatorConfig {
public:
    // rows: count of int32 values, read three at a time as (index, first, last).
    TranslatorConfig(const char* version, int kpiCount, uint8_t groupCount, unsigned long baseTime,
                     const int32_t* rows, size_t rowValues, int flags);

    const std::string& version() const { return m_version; }
    int kpiCount() const { return m_kpiCount; }
    uint8_t groupCount() const { return m_groupCount; }
    unsigned long baseTime() const { return m_baseTime; }
    const std::vector<translator_kpi_range>& ranges() const { return m_ranges; }
    int flags() const { return m_flags; }

private:
    std::string m_version;
    int m_kpiCount;
    uint8_t m_groupCount;
    unsigned long m_baseTime;
    std::vector<translator_kpi_range> m_ranges;
    int m_flags;
};
