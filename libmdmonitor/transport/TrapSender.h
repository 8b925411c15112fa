// One session's trap delivery: the reception path checks traps in (packed as raw records into a 2 MiB ring,
// dropped and counted when it is full), and a thread named "mdm_trap_sender" sends each record as one MCP
// trap message through the session's transmitter. Drop counts travel in the next record that gets through.
//
// Records are written straight into the ring and sent straight from it. The thread sleeps when the ring is
// empty; a record waits at most TRAP_SENDER_WAKE_BOUND_US before the thread takes it: right after a delivery
// the thread first naps for half that bound, so that a stream of records costs no wake-up per record, and
// only then sleeps until a producer wakes it (at once, but never under the producer's locks: see WakeList).
// An idle sender costs nothing.
//
// Locks: m_putLock lets one producer in at a time, m_bufLock guards the ring, the drop counters, the sleep
// state and the thread's end, m_txLock the transmitter; they are taken in that order (annotated below), and
// none is held while a record is delivered. The subscription sets, the server name and the thread's start and stop are
// the owner's: the monitor core calls them under its session lock, a delivery that acts on its own session
// included.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "libmdmonitor/core/MonitorVocabulary.h"
#include "libmdmonitor/core/Mutex.h"
#include "libmdmonitor/decoder/FrameInfo.h"
#include "libmdmonitor/transport/MCPInfo.h"
#include "libmdmonitor/transport/SenderWake.h"
#include "libmdmonitor/transport/SocketConnection.h"
#include "libmdmonitor/transport/Transmitter.h"
#include "libmdmonitor/transport/TrapRing.h"
#include "libmdmonitor/transport/TrapPacker.h"
#include "mdmi_platform/export.h"
#include "utils/StrongPointer.h"
#include "vendor/korvane/hardware/mdmonitor/1.0/IMDMonitorClientCallback.h"

namespace libmdmonitor {

constexpr int TRAP_SENDER_RING_SIZE = 0x200000;
// The longest a record checked in waits before its sender thread takes it up (scheduling aside).
constexpr long TRAP_SENDER_WAKE_BOUND_US = 1000;

class MDMI_EXPORT TrapSender {
public:
    TrapSender();
    // Must not run on the sender thread (from within a delivery): the thread would outlive the sender.
    virtual ~TrapSender();

    TrapSender(const TrapSender&) = delete;
    TrapSender& operator=(const TrapSender&) = delete;

    bool Subscribe(TRAP_TYPE type, uint64_t id);
    bool Unsubscribe(TRAP_TYPE type, uint64_t id);
    void GetSubscriptionList(TRAP_TYPE type, std::vector<uint64_t>& out);
    bool IsSubscribed(const FRAME_INFO& info) const;

    // Replaces the transmitter at once; one in the middle of a delivery lives until that delivery returns.
    bool SetupTx(TRANSMITTER_TYPE type, const char* serverName,
                 const ::android::sp<::vendor::korvane::hardware::mdmonitor::V1_0::IMDMonitorClientCallback>& callback)
        MDM_EXCLUDES(m_txLock);
    // While the thread of an earlier StartTx still lives (stopped from within its own delivery, and that
    // delivery not yet over) no second thread starts: the stop is undone and the thread carries on.
    bool StartTx();
    // On the sender thread itself (from within a delivery) it only tells the thread to end after the
    // delivery; the thread is joined once it has ended, by the next StartTx or StopTx, or by the destructor.
    void StopTx();
    // Never waits for the transport: a trap that does not fit is dropped and counted.
    void CheckInTrap(TRAP_TYPE type, const uint8_t* data, size_t len) MDM_EXCLUDES(m_putLock, m_bufLock);
    // The same for a caller holding locks of its own: a sleeping sender thread that must be woken is added
    // to `wakes`, which the caller raises once its locks are let go.
    void CheckInTrap(TRAP_TYPE type, const uint8_t* data, size_t len, WakeList& wakes)
        MDM_EXCLUDES(m_putLock, m_bufLock);

    bool IsRunning() const { return m_txRunning.load(); }
    const char* GetServerName() const { return m_serverName; }

    // The sender thread is running (it clears this itself when it ends on its own).
    std::atomic<bool> m_txRunning{false};
    char m_serverName[SOCKET_NAME_BUFFER_LEN] = {};

protected:
    bool CreateThread();
    static void* ThrTxWrapper(void* self);
    void Send() MDM_EXCLUDES(m_bufLock, m_txLock);
    // Hands the records taken to a transmitter of one message at a time, each to the transmitter set up
    // when its turn comes; false when one could not be sent.
    bool SendOneByOne(std::shared_ptr<Transmitter> transmitter, uint64_t generation, const iovec* spans, int count,
                      const size_t* lengths, int records) MDM_EXCLUDES(m_bufLock, m_txLock);
    bool WaitThreadExit() MDM_EXCLUDES(m_bufLock);

private:
    // Under m_bufLock: a ring of full size, counters at zero. False (with the message) when it cannot be had.
    bool ResetRing() MDM_REQUIRES(m_bufLock);
    // Every change of the ring goes through here, so that the thread knows a ring it took records from was
    // let go of.
    void ReplaceRing(std::shared_ptr<TrapRing> ring) MDM_REQUIRES(m_bufLock);
    // True while a thread was started and has not passed its end (it may be stopping).
    bool ThreadAlive() MDM_EXCLUDES(m_bufLock);
    // Joins the thread once it has ended; a thread still alive is left alone.
    void ReclaimEndedThread() MDM_EXCLUDES(m_bufLock);
    // Tells a living thread to end and joins it (not from the thread itself).
    void JoinThread() MDM_EXCLUDES(m_bufLock);
    void ZeroDiscardCounts() MDM_REQUIRES(m_bufLock);

    // Producers one at a time: a large trap is copied into the ring with m_bufLock let go (the ring's one
    // reservation is this producer's).
    Mutex m_putLock MDM_ACQUIRED_BEFORE(m_bufLock);
    Mutex m_bufLock MDM_ACQUIRED_BEFORE(m_txLock);
    // Shared with the thread while it delivers a record read from it: a ring let go of meanwhile (stop,
    // restart) lives until that delivery returns.
    std::shared_ptr<TrapRing> m_ring MDM_GUARDED_BY(m_bufLock);
    // Counts the changes of m_ring (written under m_bufLock), for a thread between records without the lock.
    std::atomic<uint64_t> m_ringGeneration{0};
    uint32_t m_discardCount[TRAP_TYPE_SLOTS] MDM_GUARDED_BY(m_bufLock) = {};
    // Set by the thread as it ends; from then on it touches nothing of the sender.
    bool m_threadExited MDM_GUARDED_BY(m_bufLock) = true;
    // The thread sleeps until woken (the next record in wakes it) or naps (only a filling ring wakes it).
    bool m_sleeping MDM_GUARDED_BY(m_bufLock) = false;
    bool m_napping MDM_GUARDED_BY(m_bufLock) = false;
    const std::shared_ptr<SenderSignal> m_signal;
    Mutex m_txLock;
    // Shared with the delivery in progress, which runs without the lock: a client's code inside it may call
    // back into the monitor core (and so into SetupTx, StartTx or StopTx of this sender) without deadlock.
    std::shared_ptr<Transmitter> m_transmitter MDM_GUARDED_BY(m_txLock);
    // The owner's (see the top of this file).
    pthread_t m_txThread;
    bool m_threadJoinable = false;
    std::set<uint64_t> m_subscription[TRAP_TYPE_SLOTS];
    // Raised to end the thread; lowered again under m_bufLock when a StartTx finds the thread still alive.
    volatile bool m_stopFlag = false;
};

}  // namespace libmdmonitor
