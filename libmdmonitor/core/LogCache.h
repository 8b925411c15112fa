// The last six parsed frames, written out as one error-priority line each time the cache has filled up.
#pragma once

#include <cstddef>
#include <cstdint>

namespace libmdmonitor {

class LogCache {
public:
    static constexpr size_t kCapacity = 6;

    LogCache() = default;
    virtual ~LogCache();

    // Writes out a full cache first, then records one frame (kind 0 primitive, 1 index trace).
    void PrintLogCacheinfo(uint8_t type, unsigned long time, unsigned long len, unsigned int sim,
                           unsigned long msgId, unsigned long otaGlobalId);
    // Writes and clears the cache when it holds six records; otherwise does nothing.
    void PrintLogCache();
    void ResetLogCache();
    bool IsLogCacheFull() const { return m_count == kCapacity; }
    uint64_t Count() const { return m_count; }

private:
    uint64_t m_time[kCapacity] = {};
    uint64_t m_msgId[kCapacity] = {};
    uint64_t m_otaGlobalId[kCapacity] = {};
    uint32_t m_sim[kCapacity] = {};
    uint64_t m_len[kCapacity] = {};
    uint64_t m_count = 0;
    uint8_t m_type[kCapacity] = {};
};

}  // namespace libmdmonitor
