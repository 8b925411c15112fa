#include "libmdmonitor/transport/TrapSender.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/transport/HIDLCallbackMCPTransmitter.h"
#include "libmdmonitor/transport/MCPTransmitter.h"
#include "libmdmonitor/transport/StopFlag.h"

namespace libmdmonitor {

namespace {

constexpr long kIdleWaitMicros = 10L * 1000 * 1000;
// After a delivery the thread naps this long before it sleeps until woken: a producer checking records in
// meanwhile wakes nobody.
constexpr long kNapMicros = TRAP_SENDER_WAKE_BOUND_US / 2;
// A napping thread is woken early once this much is queued: a burst of large traps is sent as it comes, and
// the ring never fills during a nap.
constexpr size_t kNapWakeFill = 0x10000;
// Records handed to a transmitter at once, and the room they may take in all (they stay in the ring, in
// room of their own behind the counted room, until delivered).
constexpr int kMaxBatch = 64;
constexpr size_t kTakenRoom = 0x40000;
// Traps from this size on are copied into the ring without its lock.
constexpr size_t kFillWithoutLock = 0x2000;
static_assert(kTakenRoom >= TRAP_MAX_RECORD_LEN, "the largest record can be taken");

bool IsSubscribableType(TRAP_TYPE type) { return type >= 1 && type <= 8; }

}  // namespace

TrapSender::TrapSender() : m_signal(std::make_shared<SenderSignal>()), m_txThread(pthread_self()) {
    MDM_LOGD("TrapSender constructor!");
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
    {
        MutexLock lock(m_bufLock);
        ReplaceRing(nullptr);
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

void TrapSender::ReplaceRing(std::shared_ptr<TrapRing> ring) {
    m_ring = std::move(ring);
    m_ringGeneration.fetch_add(1, std::memory_order_release);
}

bool TrapSender::ResetRing() {
    ReplaceRing(nullptr);
    ZeroDiscardCounts();
    std::shared_ptr<TrapRing> ring(new (std::nothrow) TrapRing(TRAP_SENDER_RING_SIZE, kTakenRoom));
    if (ring == nullptr || !ring->ok()) {
        MDM_LOGE("Failed to InitBuffer.");
        return false;
    }
    ReplaceRing(std::move(ring));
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
        ReplaceRing(nullptr);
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
        ReplaceRing(nullptr);
    }
    WaitThreadExit();
    {
        MutexLock lock(m_bufLock);
        ZeroDiscardCounts();
    }
    MDM_LOGD("TrapSender::StopTx done!");
}

void TrapSender::CheckInTrap(TRAP_TYPE type, const uint8_t* data, size_t len) {
    WakeList wakes;  // raised as it goes, after the ring's lock
    CheckInTrap(type, data, len, wakes);
}

void TrapSender::CheckInTrap(TRAP_TYPE type, const uint8_t* data, size_t len, WakeList& wakes) {
    if (!IsSubscribableType(type)) {
        MDM_LOGE("TRAP_TYPE error");
        return;
    }
    if (data == nullptr || len == 0) {
        MDM_LOGE("data is NULL or len = 0");
        return;
    }
    // The record is written into the ring in its pieces: the trap part header, the caller's bytes, and the
    // discard part of the counts so far.
    uint8_t header[TRAP_PART_HEADER_LEN];
    const bool packed = TrapPacker::ValidTrapPart(type, data, len);
    if (packed) TrapPacker::WritePartHeader(type, len, header);

    MutexLock putLock(m_putLock);
    MutexLock lock(m_bufLock);
    uint8_t discards[TRAP_MAX_DISCARD_PART_LEN];
    size_t discardLen = 0;
    if (packed) {
        discardLen = TrapPacker::WriteDiscardPart(m_discardCount, discards);
    } else {
        for (size_t t = 0; t < TRAP_TYPE_SLOTS; ++t)
            if (m_discardCount[t] != 0) MDM_LOGE("TrapPacker was not initialized.");
    }
    const size_t recordLen = packed ? TRAP_PART_HEADER_LEN + len + discardLen : 0;
    TrapRing* ring = m_ring.get();
    // No ring (stopped): the check-in below fails and counts the drop.
    if (ring != nullptr && recordLen > ring->FreeSpace()) {
        MDM_LOGD("One trap is discarded. type = [%d]", static_cast<int>(type));
        ++m_discardCount[type];
        return;
    }
    const iovec pieces[3] = {{header, TRAP_PART_HEADER_LEN}, {const_cast<uint8_t*>(data), len}, {discards, discardLen}};
    size_t at = 0;
    // Keeps the ring alive while a large trap is copied into it, should a stop let go of it meanwhile.
    std::shared_ptr<TrapRing> keep;
    if (packed && ring != nullptr && ring->Reserve(recordLen, at)) {
        if (len >= kFillWithoutLock) {
            // A large trap is copied without the ring's lock, so that the thread can take and release records
            // meanwhile.
            keep = m_ring;
            lock.Unlock();
            keep->Fill(at, pieces, discardLen != 0 ? 3 : 2);
            lock.Lock();
        } else {
            ring->Fill(at, pieces, discardLen != 0 ? 3 : 2);
        }
        ring->Commit(recordLen);
        // A sleeping thread is woken by the first record; a napping one only once kNapWakeFill is queued.
        if (m_sleeping || (m_napping && ring->Used() >= kNapWakeFill)) {
            m_sleeping = false;
            m_napping = false;
            wakes.Add(m_signal);
        }
        if (discardLen != 0) {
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
    // A record was delivered since the thread last slept: an empty ring is first napped on.
    bool delivered = false;
    for (;;) {
        MutexLock lock(m_bufLock);
        // The end is decided under the lock: a StartTx that finds the thread alive lowers the flag under it,
        // and the thread then carries on.
        if (ended || IsStopRequested(&m_stopFlag)) {
            m_txRunning = false;
            ReplaceRing(nullptr);
            ZeroDiscardCounts();
            m_threadExited = true;
            return;
        }
        if (m_ring == nullptr || m_ring->Empty()) {
            if (delivered) {
                delivered = false;
                m_napping = true;
                lock.Unlock();
                m_signal->Wait(MonotonicAfter(kNapMicros));
                lock.Lock();
                m_napping = false;
                continue;
            }
            {
                m_sleeping = true;
                lock.Unlock();
                const int waitResult = m_signal->Wait(MonotonicAfter(kIdleWaitMicros));
                lock.Lock();
                m_sleeping = false;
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
            }
        }
        std::shared_ptr<Transmitter> transmitter;
        {
            MutexLock txLock(m_txLock);
            transmitter = m_transmitter;
        }
        // The records stay where they are, in a ring that lives as long as this delivery needs it. A
        // transmitter that writes several messages at once gets all that are queued, up to its limit; one
        // that takes a message at a time gets them one by one from a batch taken at once, so that the ring's
        // lock is not taken twice per record.
        std::shared_ptr<TrapRing> ring = m_ring;
        const uint64_t generation = m_ringGeneration.load(std::memory_order_relaxed);
        const int perSend = transmitter != nullptr ? transmitter->MaxMessagesPerSend() : 1;
        const bool oneByOne = perSend <= 1;
        const int most = oneByOne ? kMaxBatch : std::min(perSend, kMaxBatch);
        size_t lengths[kMaxBatch];
        iovec spans[2];
        int count = 0;
        const int records = ring != nullptr ? ring->Take(most, kTakenRoom, lengths, spans, count) : 0;
        lock.Unlock();
        if (records == 0) {
            MDM_LOGD("CheckOut buffer [%zu] bytes.", static_cast<size_t>(0));
            continue;
        }

        bool sent = true;
        if (oneByOne) {
            sent = SendOneByOne(std::move(transmitter), generation, spans, count, lengths, records);
        } else {
            for (int i = 0; i < records; ++i) MDM_LOGD("CheckOut buffer [%zu] bytes.", lengths[i]);
            // Records taken just as a stop came are dropped with the rest of the ring.
            // Without any lock of the sender: the client's code runs inside this call.
            if (!IsStopRequested(&m_stopFlag)) {
                for (int i = 0; i < records; ++i) MDM_LOGD("TrapSender pass data to transmitter [%zu] bytes.", lengths[i]);
                sent = records == 1 ? transmitter->SendPieces(MCP_TYPE_TRAP, spans, count, &m_stopFlag)
                                    : transmitter->SendMessages(MCP_TYPE_TRAP, spans, count, lengths, records, &m_stopFlag);
            }
        }
        transmitter.reset();
        lock.Lock();
        ring->Release();
        lock.Unlock();
        ring.reset();
        delivered = true;
        if (!sent) {
            MDM_LOGE("Lost connection. Terminated!");
            ended = true;
        }
    }
}

bool TrapSender::SendOneByOne(std::shared_ptr<Transmitter> transmitter, uint64_t generation, const iovec* spans,
                              int count, const size_t* lengths, int records) {
    PayloadSlices slices(spans, count);
    for (int i = 0; i < records; ++i) {
        if (i > 0) {
            // What a delivery did to the sender holds for the records after it, as if each had been taken
            // alone: a stop ends the thread, a ring let go of (a restart) drops them with it, and a
            // transmitter set up meanwhile takes them.
            if (IsStopRequested(&m_stopFlag) || m_ringGeneration.load(std::memory_order_acquire) != generation)
                return true;
            MutexLock txLock(m_txLock);
            transmitter = m_transmitter;
        }
        MDM_LOGD("CheckOut buffer [%zu] bytes.", lengths[i]);
        iovec pieces[PayloadSlices::kMaxSlices];
        const int n = slices.Next(lengths[i], pieces);
        // A record taken just as a stop came is dropped with the rest of the ring.
        if (IsStopRequested(&m_stopFlag) || transmitter == nullptr) continue;
        MDM_LOGD("TrapSender pass data to transmitter [%zu] bytes.", lengths[i]);
        // Without any lock of the sender: the client's code runs inside this call.
        if (!transmitter->SendPieces(MCP_TYPE_TRAP, pieces, n, &m_stopFlag)) return false;
    }
    return true;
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
    m_signal->Raise();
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
    m_signal->Raise();
    pthread_join(m_txThread, nullptr);
    m_threadJoinable = false;
    m_txThread = pthread_self();
}

}  // namespace libmdmonitor
