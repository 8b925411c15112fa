#include "libmdmonitor/core/LogCache.h"

#include <cinttypes>
#include <cstdio>

#include "libmdmonitor/core/MonitorLog.h"

namespace libmdmonitor {

LogCache::~LogCache() = default;

void LogCache::PrintLogCacheinfo(uint8_t type, unsigned long time, unsigned long len, unsigned int sim,
                                 unsigned long msgId, unsigned long otaGlobalId) {
    PrintLogCache();
    if (m_count >= kCapacity) return;  // keeps the writes inside the arrays
    const size_t i = static_cast<size_t>(m_count);
    m_type[i] = type;
    m_time[i] = time;
    m_len[i] = len;
    m_sim[i] = sim;
    m_msgId[i] = msgId;
    m_otaGlobalId[i] = otaGlobalId;
    ++m_count;
}

void LogCache::PrintLogCache() {
    if (m_count != kCapacity) return;
    // The text is built only when the error line will be written.
    if (MonitorLogEnabled(ANDROID_LOG_ERROR)) {
        // Each record needs at most about 130 characters.
        char text[1024];
        size_t used = 0;
        int n = std::snprintf(text, sizeof text, "LogCache ");
        used = n > 0 ? static_cast<size_t>(n) : 0;
        for (size_t i = 0; i < kCapacity && used < sizeof text; ++i) {
            n = std::snprintf(text + used, sizeof text - used,
                              "Type=[%u],Time=[%" PRIu64 "],len=[%" PRIu64 "],SIM=[%u],MsgId=[%" PRIu64
                              "],OTAGID=[%" PRIu64 "]\t",
                              static_cast<unsigned>(m_type[i]), m_time[i], m_len[i], m_sim[i], m_msgId[i],
                              m_otaGlobalId[i]);
            if (n < 0) break;
            used += static_cast<size_t>(n);
        }
        MDM_LOGE(" %s", text);
    }
    ResetLogCache();
}

void LogCache::ResetLogCache() {
    for (size_t i = 0; i < kCapacity; ++i) {
        m_time[i] = 0;
        m_msgId[i] = 0;
        m_otaGlobalId[i] = 0;
        m_sim[i] = 0;
        m_len[i] = 0;
        m_type[i] = 0;
    }
    m_count = 0;
}

}  // namespace libmdmonitor
