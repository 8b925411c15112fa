// The monitor's mutex and its scoped lock, annotated for clang's thread-safety analysis. A plain POSIX
// mutex (default attributes, not recursive), so that a condition variable on the monotonic clock can wait
// on it.
#pragma once

#include <pthread.h>

#include "libmdmonitor/core/ThreadAnnotations.h"

namespace libmdmonitor {

class MDM_CAPABILITY("mutex") Mutex {
public:
    Mutex() { pthread_mutex_init(&m_mutex, nullptr); }
    ~Mutex() { pthread_mutex_destroy(&m_mutex); }
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock() MDM_ACQUIRE() { pthread_mutex_lock(&m_mutex); }
    void Unlock() MDM_RELEASE() { pthread_mutex_unlock(&m_mutex); }
    // For pthread_cond_(timed)wait, with the mutex held.
    pthread_mutex_t* Native() { return &m_mutex; }

private:
    pthread_mutex_t m_mutex;
};

// Holds a mutex for its scope; Unlock and Lock let go of it around a call and take it again.
class MDM_SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& mutex) MDM_ACQUIRE(mutex) : m_mutex(mutex) { m_mutex.Lock(); }
    ~MutexLock() MDM_RELEASE() {
        if (m_held) m_mutex.Unlock();
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    void Unlock() MDM_RELEASE() {
        m_mutex.Unlock();
        m_held = false;
    }
    void Lock() MDM_ACQUIRE() {
        m_mutex.Lock();
        m_held = true;
    }

private:
    Mutex& m_mutex;
    bool m_held = true;
};

}  // namespace libmdmonitor
