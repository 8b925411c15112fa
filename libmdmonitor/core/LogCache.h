// The last six parsed frames, written out as one error-priority line each time the cache has filled up.
// The cache belongs to a decoder that the whole process shares, so frames parsed on two threads at once
// (a replay beside live reception, two cores) reach it together: its own small lock keeps the records and
// the count whole. On the single receive thread the lock is never contended.
#pragma once

#include <cstddef>
#include <cstdint>

#include "libmdmonitor/core/Mutex.h"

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

    // TakeLineLocked clears a full cache and says whether text holds its line.
    bool TakeLineLocked(char (&text)[kLineSize]) MDM_REQUIRES(m_lock);
    void ResetLocked() MDM_REQUIRES(m_lock);

    mutable Mutex m_lock;
    uint64_t m_time[kCapacity] MDM_GUARDED_BY(m_lock) = {};
    uint64_t m_msgId[kCapacity] MDM_GUARDED_BY(m_lock) = {};
    uint64_t m_otaGlobalId[kCapacity] MDM_GUARDED_BY(m_lock) = {};
    uint32_t m_sim[kCapacity] MDM_GUARDED_BY(m_lock) = {};
    uint64_t m_len[kCapacity] MDM_GUARDED_BY(m_lock) = {};
    uint64_t m_count MDM_GUARDED_BY(m_lock) = 0;
    uint8_t m_type[kCapacity] MDM_GUARDED_BY(m_lock) = {};
};

}  // namespace libmdmonitor
