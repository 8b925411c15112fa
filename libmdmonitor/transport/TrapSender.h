// One session's trap delivery: the reception path checks traps in (packed as raw records into a 2 MiB ring,
// dropped and counted when it is full), and a thread named "mdm_trap_sender" sends each record as one MCP
// trap message through the session's transmitter. Drop counts travel in the next record that gets through.
//
// Locks: m_packLock guards the producer's packing buffer, m_bufLock the ring and the drop counters, m_txLock
// the transmitter; they are taken in that order. The subscription sets are guarded by the caller (the monitor core's session lock).
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "libmdmonitor/core/MonitorVocabulary.h"
#include "libmdmonitor/decoder/FrameInfo.h"
#include "libmdmonitor/transport/CircularBufEx.h"
#include "libmdmonitor/transport/MCPInfo.h"
#include "libmdmonitor/transport/SocketConnection.h"
#include "libmdmonitor/transport/Transmitter.h"
#include "libmdmonitor/transport/TrapPacker.h"
#include "mdmi_platform/export.h"
#include "utils/StrongPointer.h"
#include "vendor/korvane/hardware/mdmonitor/1.0/IMDMonitorClientCallback.h"

namespace libmdmonitor {

constexpr int TRAP_SENDER_RING_SIZE = 0x200000;
constexpr size_t TRAP_SENDER_STAGING_LEN = 0x20000;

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

    bool SetupTx(TRANSMITTER_TYPE type, const char* serverName,
                 const ::android::sp<::vendor::korvane::hardware::mdmonitor::V1_0::IMDMonitorClientCallback>& callback);
    bool StartTx();
    // On the sender thread itself (from within a delivery) it only tells the thread to end after the
    // delivery; the thread is joined by the next StartTx, StopTx or the destructor on another thread.
    void StopTx();
    // Never waits for the transport: a trap that does not fit is dropped and counted.
    void CheckInTrap(TRAP_TYPE type, const uint8_t* data, size_t len);

    bool IsRunning() const { return m_txRunning.load(); }
    const char* GetServerName() const { return m_serverName; }

    // The sender thread is running (it clears this itself when it ends on its own).
    std::atomic<bool> m_txRunning{false};
    char m_serverName[SOCKET_NAME_BUFFER_LEN] = {};

protected:
    bool CreateThread();
    static void* ThrTxWrapper(void* self);
    void Send();
    bool WaitThreadExit();

private:
    // Joins a sender thread that ended on its own, before a new one starts or the sender goes away.
    void ReclaimEndedThread();
    void ZeroDiscardCounts();

    uint8_t m_txBuffer[TRAP_SENDER_STAGING_LEN];
    // Where the producer packs each trap, so that no record-sized buffer is allocated per trap.
    pthread_mutex_t m_packLock;
    uint8_t m_packBuffer[TRAP_MAX_RECORD_LEN];
    size_t m_txLen = 0;
    CircularBufEx m_circularBuf;
    pthread_t m_txThread;
    bool m_threadJoinable = false;
    pthread_mutex_t m_bufLock;
    pthread_cond_t m_bufCond;
    pthread_mutex_t m_txLock;
    std::set<uint64_t> m_subscription[TRAP_TYPE_SLOTS];
    Transmitter* m_transmitter = nullptr;
    volatile bool m_stopFlag = false;
    uint32_t m_discardCount[TRAP_TYPE_SLOTS] = {};
};

}  // namespace libmdmonitor
