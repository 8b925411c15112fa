#include "libmdmonitor/transport/TrapSender.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/transport/HIDLCallbackMCPTransmitter.h"
#include "libmdmonitor/transport/MCPTransmitter.h"
#include "libmdmonitor/transport/StopFlag.h"

namespace libmdmonitor {

namespace {

constexpr int kIdleWaitSeconds = 10;

bool IsSubscribableType(TRAP_TYPE type) { return type >= 1 && type <= 8; }

}  // namespace

TrapSender::TrapSender() : m_txThread(pthread_self()) {
    MDM_LOGD("TrapSender constructor!");
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&m_bufCond, &attr);
    pthread_condattr_destroy(&attr);
    MDM_LOGD("TrapSender constructor done!");
}

TrapSender::~TrapSender() {
    MDM_LOGD("TrapSender destructor!");
    StopTx();
    // A thread stopped from within its own delivery may still be in it.
    JoinThread();
    {
        MutexLock lock(m_txLock);
        m_transmitter.reset();
    }
    pthread_cond_destroy(&m_bufCond);
    {
        MutexLock lock(m_bufLock);
        m_circularBuf.Clear();
    }
    MDM_LOGD("TrapSender destructor done!");
}

void TrapSender::ZeroDiscardCounts() { std::memset(m_discardCount, 0, sizeof(m_discardCount)); }

bool TrapSender::Subscribe(TRAP_TYPE type, uint64_t id) {
    if (!IsSubscribableType(type)) {
        MDM_LOGE("TRAP_TYPE Subscribe error");
        return false;
    }
    m_subscription[type].insert(id);
    return true;
}

bool TrapSender::Unsubscribe(TRAP_TYPE type, uint64_t id) {
    if (!IsSubscribableType(type)) {
        MDM_LOGE("TRAP_TYPE error");
        return false;
    }
    m_subscription[type].erase(id);
    return true;
}

void TrapSender::GetSubscriptionList(TRAP_TYPE type, std::vector<uint64_t>& out) {
    if (!IsSubscribableType(type)) {
        MDM_LOGE("TRAP_TYPE error");
        return;
    }
    out.assign(m_subscription[type].begin(), m_subscription[type].end());
}

bool TrapSender::IsSubscribed(const FRAME_INFO& info) const {
    switch (info.trapType) {
        case TRAP_TYPE_OTA:
            return m_subscription[TRAP_TYPE_OTA].count(info.otaGlobalID) != 0;
        case TRAP_TYPE_EM:
            return m_subscription[TRAP_TYPE_EM].count(info.msgID) != 0;
        case TRAP_TYPE_PSTIME:
            return m_subscription[TRAP_TYPE_PSTIME].count(0) != 0;
        case TRAP_TYPE_ICD_RECORD:
            return m_subscription[TRAP_TYPE_ICD_RECORD].count(info.msgID) != 0;
        case TRAP_TYPE_ICD_EVENT:
            return m_subscription[TRAP_TYPE_ICD_EVENT].count(info.msgID) != 0;
        default:
            return false;
    }
}

bool TrapSender::SetupTx(TRANSMITTER_TYPE type, const char* serverName,
                         const ::android::sp<IMDMonitorClientCallback>& callback) {
    MDM_LOGD("TrapSender::SetupTx. type = [%d]", static_cast<int>(type));
    if (serverName == nullptr) {
        MDM_LOGE("Server name is NULL");
        return false;
    }
    bool result = false;
    std::shared_ptr<Transmitter> previous;  // let go of outside the lock
    if (type == TRANSMITTER_TYPE_HIDL_CALLBACK) {
        MutexLock lock(m_txLock);
        previous = std::move(m_transmitter);
        if (std::snprintf(m_serverName, sizeof(m_serverName), "%s", serverName) < 0)
            MDM_LOGE("m_serverNameh snprintf error=%d", errno);
        if (callback != nullptr) m_transmitter = std::make_shared<HIDLCallbackMCPTransmitter>(callback);
        result = callback != nullptr;
    } else if (type == TRANSMITTER_TYPE_SOCKET) {
        MutexLock lock(m_txLock);
        previous = std::move(m_transmitter);
        m_transmitter = std::make_shared<MCPTransmitter>(serverName);
        if (std::snprintf(m_serverName, sizeof(m_serverName), "%s", serverName) < 0)
            MDM_LOGE("m_serverName snprintf error=%d", errno);
        result = true;
    }
    previous.reset();
    MDM_LOGD("TrapSender::SetupTx %s!", result ? "done" : "failed");
    return result;
}

bool TrapSender::ResetRing() {
    m_circularBuf.Clear();
    ZeroDiscardCounts();
    if (!m_circularBuf.InitBuffer(TRAP_SENDER_RING_SIZE)) {
        MDM_LOGE("Failed to InitBuffer.");
        return false;
    }
    return true;
}

bool TrapSender::StartTx() {
    MDM_LOGD("TrapSender::StartTx");
    if (m_txRunning) return true;
    {
        MutexLock lock(m_bufLock);
        if (m_threadJoinable && !m_threadExited) {
            // The thread was stopped from within a delivery that is not over yet (by itself, or by another
            // thread while it delivered): it carries on with a fresh ring, and no second thread shares it.
            if (!ResetRing()) return false;
            SetStopFlag(&m_stopFlag, false);
            m_txRunning = true;
            MDM_LOGD("TrapSender::StartTx done!");
            return true;
        }
    }
    // A thread that ended must be gone before a new one starts.
    ReclaimEndedThread();
    {
        MutexLock lock(m_bufLock);
        if (!ResetRing()) return false;
    }
    SetStopFlag(&m_stopFlag, false);
    // Raised before the thread exists, so that a thread ending at once leaves it lowered.
    m_txRunning = true;
    if (!CreateThread()) {
        MDM_LOGE("Failed to CreateThread.");
        m_txRunning = false;
        MutexLock lock(m_bufLock);
        m_circularBuf.Clear();
        return false;
    }
    MDM_LOGD("TrapSender::StartTx done!");
    return true;
}

void TrapSender::StopTx() {
    MDM_LOGD("TrapSender::StopTx");
    if (!m_txRunning) {
        ReclaimEndedThread();
        return;
    }
    m_txRunning = false;
    {
        MutexLock lock(m_bufLock);
        m_circularBuf.Clear();
    }
    WaitThreadExit();
    {
        MutexLock lock(m_bufLock);
        ZeroDiscardCounts();
    }
    MDM_LOGD("TrapSender::StopTx done!");
}

void TrapSender::CheckInTrap(TRAP_TYPE type, const uint8_t* data, size_t len) {
    if (!IsSubscribableType(type)) {
        MDM_LOGE("TRAP_TYPE error");
        return;
    }
    if (data == nullptr || len == 0) {
        MDM_LOGE("data is NULL or len = 0");
        return;
    }
    // Packed outside the ring's lock: the consumer only waits for the counters and the copy into the ring.
    MutexLock packLock(m_packLock);
    TrapPacker packer(type, data, len, m_packBuffer, sizeof(m_packBuffer));

    MutexLock lock(m_bufLock);
    bool carriesDiscards = false;
    for (size_t t = 0; t < TRAP_TYPE_SLOTS; ++t) {
        if (m_discardCount[t] == 0) continue;
        packer.SetDiscardInfo(static_cast<TRAP_TYPE>(t), m_discardCount[t]);
        carriesDiscards = true;
    }
    const size_t recordLen = packer.initialized ? packer.rawLen : 0;
    const int space = m_circularBuf.GetEmptySpace();
    // No ring (stopped) gives a negative space: the check-in below fails and counts the drop.
    if (space >= 0 && recordLen > static_cast<size_t>(space)) {
        MDM_LOGD("One trap is discarded. type = [%d]", static_cast<int>(type));
        ++m_discardCount[type];
        return;
    }
    // The sender thread waits only on an empty ring: a wake-up is needed only for the first record in.
    const bool wasEmpty = m_circularBuf.IsEmpty();
    if (m_circularBuf.CheckIn(packer.rawData, static_cast<int>(recordLen))) {
        if (wasEmpty) pthread_cond_signal(&m_bufCond);
        if (carriesDiscards && packer.discardInfo != nullptr) {
            MDM_LOGD("Reset discard info.");
            ZeroDiscardCounts();
        }
        MDM_LOGD("TrapSender::CheckInTrap done! raw_data [%zu] bytes. (trap len = %zu)", recordLen, len);
    } else {
        MDM_LOGE("Failed to CheckIn trap into buffer. [%zu] bytes.", recordLen);
        ++m_discardCount[type];
        MDM_LOGD("TrapSender::CheckInTrap failed.");
    }
}

bool TrapSender::CreateThread() {
    MDM_LOGD("TrapSender::CreateThread");
    {
        MutexLock lock(m_bufLock);
        m_threadExited = false;
    }
    pthread_t thread;
    const int rc = pthread_create(&thread, nullptr, &TrapSender::ThrTxWrapper, this);
    if (rc != 0) {
        MDM_LOGE("Fail to create trap sender thread, error=%s", strerror(rc));
        MutexLock lock(m_bufLock);
        m_threadExited = true;
        return false;
    }
    m_txThread = thread;
    m_threadJoinable = true;
    const int nameRc = pthread_setname_np(thread, "mdm_trap_sender");
    if (nameRc != 0) MDM_LOGE("Fail to set name for trap sender thread, error=%s", strerror(nameRc));
    MDM_LOGD("TrapSender::CreateThread done!");
    return true;
}

void* TrapSender::ThrTxWrapper(void* self) {
    static_cast<TrapSender*>(self)->Send();
    return nullptr;
}

void TrapSender::Send() {
    MDM_LOGD("TrapSender::Send");
    // A failed delivery, or a transmitter found invalid, ends the thread whatever the stop flag says.
    bool ended = false;
    for (;;) {
        MutexLock lock(m_bufLock);
        // The end is decided under the lock: a StartTx that finds the thread alive lowers the flag under it,
        // and the thread then carries on.
        if (ended || IsStopRequested(&m_stopFlag)) {
            m_txRunning = false;
            m_circularBuf.Clear();
            ZeroDiscardCounts();
            m_threadExited = true;
            return;
        }
        int waitResult = 0;
        if (m_circularBuf.IsEmpty()) {
            timespec deadline;
            clock_gettime(CLOCK_MONOTONIC, &deadline);
            deadline.tv_sec += kIdleWaitSeconds;
            waitResult = pthread_cond_timedwait(&m_bufCond, m_bufLock.Native(), &deadline);
        }
        if (waitResult != 0) {
            MDM_LOGW("TrapSender::Send. timedwait_ret = %d!", waitResult);
            bool invalid = false;
            {
                MutexLock txLock(m_txLock);
                invalid = m_transmitter != nullptr && !m_transmitter->CheckValid();
            }
            if (invalid) {
                ended = true;
                continue;
            }
        }
        const int taken = m_circularBuf.CheckOut(m_txBuffer, static_cast<int>(TRAP_SENDER_STAGING_LEN));
        m_txLen = taken > 0 ? static_cast<size_t>(taken) : 0;
        lock.Unlock();
        MDM_LOGD("CheckOut buffer [%zu] bytes.", m_txLen);

        // A record taken just as a stop came is dropped with the rest of the ring.
        if (m_txLen == 0 || IsStopRequested(&m_stopFlag)) continue;
        MCPInfo info;
        info.SetData(MCP_TYPE_TRAP, m_txLen, m_txBuffer, false);
        bool sent = true;
        std::shared_ptr<Transmitter> transmitter;
        {
            MutexLock txLock(m_txLock);
            transmitter = m_transmitter;
        }
        // Without any lock of the sender: the client's code runs inside this call.
        if (transmitter != nullptr) {
            MDM_LOGD("TrapSender pass data to transmitter [%zu] bytes.", m_txLen);
            sent = transmitter->Send(info, nullptr, &m_stopFlag);
        }
        transmitter.reset();
        if (!sent) {
            MDM_LOGE("Lost connection. Terminated!");
            ended = true;
        }
    }
}

bool TrapSender::WaitThreadExit() {
    MDM_LOGD("TrapSender::WaitThreadExit");
    if (pthread_equal(m_txThread, pthread_self())) {
        // Called from the sender thread itself (a delivery that stops its own session): it cannot join
        // itself, but it ends once the current delivery returns, unless a StartTx comes first. It stays
        // joinable for the next StartTx, StopTx or the destructor to reclaim.
        MDM_LOGD("Thread is cancelled.");
        SetStopFlag(&m_stopFlag, true);
        return true;
    }
    SetStopFlag(&m_stopFlag, true);
    {
        MutexLock lock(m_bufLock);
        pthread_cond_signal(&m_bufCond);
    }
    MDM_LOGD("Stopping TX thread ....");
    if (m_threadJoinable) {
        const int rc = pthread_join(m_txThread, nullptr);
        if (rc != 0) MDM_LOGE("pthread_join failed. %s", strerror(rc));
        m_threadJoinable = false;
    }
    m_txThread = pthread_self();
    MDM_LOGD("TrapSender::WaitThreadExit done!");
    return true;
}

bool TrapSender::ThreadAlive() {
    MutexLock lock(m_bufLock);
    return m_threadJoinable && !m_threadExited;
}

void TrapSender::ReclaimEndedThread() {
    if (!m_threadJoinable || pthread_equal(m_txThread, pthread_self()) || ThreadAlive()) return;
    pthread_join(m_txThread, nullptr);
    m_threadJoinable = false;
    m_txThread = pthread_self();
}

void TrapSender::JoinThread() {
    if (!m_threadJoinable || pthread_equal(m_txThread, pthread_self())) return;
    SetStopFlag(&m_stopFlag, true);
    {
        MutexLock lock(m_bufLock);
        pthread_cond_signal(&m_bufCond);
    }
    pthread_join(m_txThread, nullptr);
    m_threadJoinable = false;
    m_txThread = pthread_self();
}

}  // namespace libmdmonitor
