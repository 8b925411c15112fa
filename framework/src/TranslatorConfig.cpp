/*
 * Keeps a translator's settings, with its ranges unpacked from a flat array.
 */
#include "TranslatorConfig.h"

#include "mdmi_platform/export.h"

MDMI_EXPORT TranslatorConfig::TranslatorConfig(const char* version, int kpiCount, uint8_t groupCount,
                                               unsigned long baseTime, const int32_t* rows, size_t rowValues,
                                               int flags)
    : m_version(version == nullptr ? "" : version),
      m_kpiCount(kpiCount),
      m_groupCount(groupCount),
      m_baseTime(baseTime),
      m_flags(flags) {
    // Three values make one range and an incomplete tail is dropped: 7 values give two ranges.
    // Null rows give none.
    for (size_t i = 0; rows != nullptr && i + 2 < rowValues; i += 3) m_ranges.push_back({rows[i], rows[i + 1], rows[i + 2]});
}
