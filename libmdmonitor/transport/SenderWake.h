// Waking a trap sender thread. The thread sleeps on its SenderSignal; a producer that finds it asleep raises
// the signal only once its own locks are let go (WakeList), so that the woken thread never runs into a lock
// its waker still holds. The signal is shared: it outlives a sender destroyed before its wake-up is sent.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <ctime>
#include <memory>
#include <vector>

#include "libmdmonitor/core/Mutex.h"
#include "mdmi_platform/export.h"

namespace libmdmonitor {

class MDMI_EXPORT SenderSignal {
public:
    SenderSignal();
    ~SenderSignal();
    SenderSignal(const SenderSignal&) = delete;
    SenderSignal& operator=(const SenderSignal&) = delete;

    void Raise() MDM_EXCLUDES(m_lock);
    // Until raised (lowering it again) or until the monotonic deadline: 0 when raised, else the wait's error.
    int Wait(const timespec& deadline) MDM_EXCLUDES(m_lock);

private:
    Mutex m_lock;
    pthread_cond_t m_cond;
    bool m_raised MDM_GUARDED_BY(m_lock) = false;
};

// The signals of senders found asleep while the caller held its locks; raised by Raise() (or at the end of
// the list's life), after those locks are let go.
class MDMI_EXPORT WakeList {
public:
    WakeList() = default;
    ~WakeList() { Raise(); }
    WakeList(const WakeList&) = delete;
    WakeList& operator=(const WakeList&) = delete;

    void Add(std::shared_ptr<SenderSignal> signal);
    void Raise();

private:
    // Room for the usual number of sessions without touching the heap.
    static constexpr size_t kInline = 16;
    std::shared_ptr<SenderSignal> m_inline[kInline];
    size_t m_count = 0;
    std::vector<std::shared_ptr<SenderSignal>> m_more;
};

// The monotonic clock `micros` microseconds from now.
timespec MonotonicAfter(long micros);

}  // namespace libmdmonitor
