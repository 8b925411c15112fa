/*
 * A flag with a condition variable for one sleeping thread, and a list that keeps such signals
 * until they may be raised. The flag remembers a Raise that comes before Wait, and several raises
 * before one Wait merge into a single wake-up.
 */
#include "libmdmonitor/transport/SenderWake.h"

#include <utility>

namespace libmdmonitor {

SenderSignal::SenderSignal() {
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // Wait's deadlines come from the monotonic clock; against the default realtime clock they
    // would be meaningless.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&m_cond, &attr);
    pthread_condattr_destroy(&attr);
}

SenderSignal::~SenderSignal() { pthread_cond_destroy(&m_cond); }

void SenderSignal::Raise() {
    MutexLock lock(m_lock);
    m_raised = true;
    pthread_cond_signal(&m_cond);
}

int SenderSignal::Wait(const timespec& deadline) {
    MutexLock lock(m_lock);
    int result = 0;
    while (!m_raised && result == 0) result = pthread_cond_timedwait(&m_cond, m_lock.Native(), &deadline);
    // A raise that coincides with the timeout still counts as a raise.
    if (m_raised) result = 0;
    m_raised = false;
    return result;
}

void WakeList::Add(std::shared_ptr<SenderSignal> signal) {
    if (m_count < kInline)
        m_inline[m_count++] = std::move(signal);
    else
        m_more.push_back(std::move(signal));
}

void WakeList::Raise() {
    for (size_t i = 0; i < m_count; ++i) {
        m_inline[i]->Raise();
        // Dropping the references makes a second Raise, such as the destructor's, harmless.
        m_inline[i].reset();
    }
    m_count = 0;
    for (auto& signal : m_more) signal->Raise();
    m_more.clear();
}

timespec MonotonicAfter(long micros) {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_sec += micros / 1000000;
    t.tv_nsec += (micros % 1000000) * 1000;
    // 1500000 micros after 10.7 s gives 11 s and 1200000000 ns, carried to 12.2 s.
    if (t.tv_nsec >= 1000000000) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000;
    }
    return t;
}

}  // namespace libmdmonitor
