// The last six parsed frames, written out as one error-priority line each time the cache has filled up.
// The cache belongs to a decoder that the whole process shares, so frames parsed on two threads at once
// (a replay beside live reception, two cores) reach it together: its own small lock keeps the records and
// the count whole. On the single receive thread the lock is never contended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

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
    bool IsLogCacheFull() const;
    uint64_t Count() const;

private:
    // Six records of at most about 140 characters each.
    static constexpr size_t kLineSize = 1024;

    // Both expect m_lock held. TakeLineLocked clears a full cache and says whether text holds its line.
    bool TakeLineLocked(char (&text)[kLineSize]);
    void ResetLocked();

    uint64_t m_time[kCapacity] = {};
    uint64_t m_msgId[kCapacity] = {};
    uint64_t m_otaGlobalId[kCapacity] = {};
    uint32_t m_sim[kCapacity] = {};
    uint64_t m_len[kCapacity] = {};
    uint64_t m_count = 0;
    uint8_t m_type[kCapacity] = {};
    mutable std::mutex m_lock;
};

}  // namespace libmdmonitor
