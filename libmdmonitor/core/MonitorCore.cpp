// Construction of the core, the session handlers and the checks on the acting session.
#include "libmdmonitor/core/MonitorCore.h"

#include <sys/random.h>

#include <cerrno>
#include <iterator>

#include "libmdmonitor/core/MonitorClock.h"
#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/decoder/FrameDecoder.h"
#include "mdmi_platform/device_path.h"

namespace libmdmonitor {

namespace {

// A session id has 63 bits: 3 from the top part and 15 from each of the four others, so bit 63
// stays clear.
constexpr unsigned long kTopPartMask = 7;
constexpr unsigned long kPartMask = 0x7FFF;

std::atomic<MonitorCore::DecoderSource> g_decoderSource{nullptr};

// Five random parts for a session id, from the kernel's secure source.
bool DrawSessionIdParts(uint32_t (&parts)[5]) {
    uint8_t* out = reinterpret_cast<uint8_t*>(parts);
    size_t got = 0;
    while (got < sizeof parts) {
        // getrandom may return fewer bytes than asked for or be interrupted by a signal, so the
        // loop goes on from what it already has until all 20 bytes are filled.
        const ssize_t n = getrandom(out + got, sizeof parts - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            MDM_LOGE("Failed to draw a session id. errno = [%d]", errno);
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

MonitorCore::MonitorCore() : m_dumpPath(mdmi_platform::DevicePath(kDispatcherDumpPath)) {
    MDM_LOGD("MonitorCore constructor");
    MDM_LOGD("MonitorCore constructor done!");
}

// m_lock is not taken here, so no handler or receive call may still be running on this core.
MonitorCore::~MonitorCore() {
    MDM_LOGD("MonitorCore destructor");
    // Sessions still open end with the core, so that no sender thread outlives it.
    for (auto& entry : m_sessions) delete entry.second;
    m_sessions.clear();
    MDM_LOGD("MonitorCore destructor done!");
}

// Runs without a lock: two threads that both find no decoder may both ask the source, and the
// later store is the one kept. Once kept, a decoder stays for the life of the core, so
// SetDecoderSource affects only cores that have none yet.
FrameDecoder* MonitorCore::Decoder() {
    FrameDecoder* decoder = m_decoder.load(std::memory_order_acquire);
    if (decoder == nullptr) {
        const DecoderSource source = g_decoderSource.load(std::memory_order_acquire);
        decoder = source != nullptr ? source() : FrameDecoder::GetInstance(nullptr);
        // Null (the decoder could not be made) is not kept: the next use asks again.
        if (decoder != nullptr) m_decoder.store(decoder, std::memory_order_release);
    }
    return decoder;
}

void MonitorCore::SetDecoderSource(DecoderSource source) {
    g_decoderSource.store(source, std::memory_order_release);
}

// The pointer is good only while m_lock stays held, since another handler may destroy the session
// afterwards.
Session* MonitorCore::GetSession(unsigned long sessionId) {
    auto it = m_sessions.find(sessionId);
    return it == m_sessions.end() ? nullptr : it->second;
}

void MonitorCore::ListSession(std::vector<unsigned long>& ids) {
    ids.clear();
    for (const auto& entry : m_sessions) ids.push_back(entry.first);
}

unsigned long MonitorCore::GetConnectionCount() const {
    unsigned long count = 0;
    for (const auto& entry : m_sessions) {
        if (entry.second == nullptr) break;
        if (entry.second->trapSender.IsRunning()) ++count;
    }
    return count;
}

// Frees the session before dropping its entry; m_lock keeps others from seeing the dangling
// pointer in between. The iterator is invalid on return.
void MonitorCore::DestroySession(std::map<unsigned long, Session*>::iterator it) {
    delete it->second;
    m_sessions.erase(it);
}

void MonitorCore::RemoveExpiredSessions() {
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        // The successor is taken first because DestroySession invalidates only the iterator it is
        // given.
        auto next = std::next(it);
        if (it->second != nullptr && m_privilegeManager.IsExpired(static_cast<long>(it->second->accessTime))) {
            MDM_LOGD("Session [%lu] is expired and removed to make room.", it->first);
            DestroySession(it);
        }
        it = next;
    }
}

// The order of the checks decides the answer. An expired doer is destroyed here, so its next call
// gets MONITOR_RET_DOER_NOT_EXIST. Privilege comes before the target lookup: a doer without
// managing privilege gets MONITOR_RET_NO_PRIVILEGE for another id whether or not that session
// exists.
MONITOR_RETCODE MonitorCore::CheckDoer(unsigned long doer, const unsigned long* target) {
    auto it = m_sessions.find(doer);
    if (it == m_sessions.end() || it->second == nullptr) {
        MDM_LOGE("Doer's session [%lu] doesn't exist", doer);
        return MONITOR_RET_DOER_NOT_EXIST;
    }
    if (m_privilegeManager.IsExpired(static_cast<long>(it->second->accessTime))) {
        MDM_LOGE("Doer's session [%lu] is expired.", doer);
        DestroySession(it);
        return MONITOR_RET_DOER_EXPIRED;
    }
    if (target == nullptr) return MONITOR_RET_SUCCESS;
    if (doer != *target && !PrivilegeManager::IsManagingUser(it->second->privilegeLevel)) {
        MDM_LOGE("Doer's session [%lu] don't have managing privilege to control other session [%lu].", doer,
                 *target);
        return MONITOR_RET_NO_PRIVILEGE;
    }
    auto targetIt = m_sessions.find(*target);
    if (targetIt == m_sessions.end() || targetIt->second == nullptr) {
        MDM_LOGE("Session [%lu] doesn't exist.", *target);
        return MONITOR_RET_SESSION_NOT_EXIST;
    }
    return MONITOR_RET_SUCCESS;
}

MONITOR_RETCODE MonitorCore::FinishDoer(unsigned long doer, MONITOR_RETCODE result, bool logAccessTime) {
    // Looked up again because the doer may be gone by now, as when a session closes itself. A
    // clock reading below 1, such as the -1 of a failed read, leaves the old access time in place.
    if (Session* session = GetSession(doer)) {
        const int64_t now = MonitorNow();
        if (now >= 1) session->accessTime = now;
        if (logAccessTime)
            MDM_LOGD("Update doer's accessTime to [%u].", static_cast<unsigned int>(session->accessTime));
    }
    MDM_LOGD("Operation is done. ret = [%d]", static_cast<int>(result));
    return result;
}

// ---- the handlers' prologue and epilogue ----

MonitorCore::DoerCall::DoerCall(MonitorCore& core, unsigned long doerId, unsigned long sessionId)
    : m_core(core), m_doer(doerId != 0 ? doerId : sessionId), m_target(sessionId) {
    // The lock is taken before the check and kept even on refusal; the destructor lets it go. With
    // doerId 0 and sessionId 7, doer and target are both 7, so the session acts on itself and
    // needs no managing privilege.
    core.m_lock.Lock();
    m_check = core.CheckDoer(m_doer, &m_target);
}

MonitorCore::DoerCall::DoerCall(MonitorCore& core, unsigned long doerId)
    : m_core(core), m_doer(doerId), m_target(0) {
    // The target stays 0, an id onCreateSession never hands out, so Target() gives null for these
    // calls.
    core.m_lock.Lock();
    m_check = core.CheckDoer(m_doer, nullptr);
}

MonitorCore::DoerCall::~DoerCall() {
    if (m_held) m_core.m_lock.Unlock();
}

// Other handlers may change the table from here on, so session pointers fetched earlier must be
// fetched again after Lock().
void MonitorCore::DoerCall::Unlock() {
    m_core.m_lock.Unlock();
    m_held = false;
}

void MonitorCore::DoerCall::Lock() {
    m_core.m_lock.Lock();
    m_held = true;
}

Session* MonitorCore::DoerCall::Doer() {
    return m_held ? m_core.GetSession(m_doer) : nullptr;
}

Session* MonitorCore::DoerCall::Target() {
    return m_held && m_target != 0 ? m_core.GetSession(m_target) : nullptr;
}

MONITOR_RETCODE MonitorCore::DoerCall::Finish(MONITOR_RETCODE result, bool logAccessTime) {
    // FinishDoer needs m_lock, so a handler may finish while it has let go of it; the destructor
    // then releases it.
    if (!m_held) Lock();
    return m_core.FinishDoer(m_doer, result, logAccessTime);
}

unsigned long MonitorCore::onCreateSession(const char* name) {
    MDM_LOGD("MonitorCore::onCreateSession");
    const PRIVILEGE_LEVEL level = m_privilegeManager.ToPrivilegeLevel(name);
    MutexLock lock(m_lock);
    // A bounded table: a client that keeps creating sessions is refused instead of growing the daemon.
    if (m_sessions.size() >= kMaxOpenSessions) RemoveExpiredSessions();
    // Tested again because the sweep may have found nothing expired. 0 is the failure result here
    // and when no random parts can be drawn.
    if (m_sessions.size() >= kMaxOpenSessions) {
        MDM_LOGE("Out of empty slot for new session.");
        return 0;
    }
    MDM_LOGD("mask0 = [%lu], mask = [%lu]", kTopPartMask, kPartMask);
    unsigned long sessionId = 0;
    // Draws again when the id comes out as 0, which means failure to callers and "no doer" to
    // DoerCall, or is already in the table.
    do {
        uint32_t r[5];
        if (!DrawSessionIdParts(r)) return 0;
        // The parts fill bits 60-62, 45-59, 30-44, 15-29 and 0-14, so they never overlap and can
        // be joined with OR. The unsigned long masks widen each draw before the shift. For
        // example, r[1] = 0x18001 is cut to 1 and sets only bit 45.
        const unsigned long p1 = (r[0] & kTopPartMask) << 60;
        const unsigned long p2 = (r[1] & kPartMask) << 45;
        const unsigned long p3 = (r[2] & kPartMask) << 30;
        const unsigned long p4 = (r[3] & kPartMask) << 15;
        const unsigned long p5 = r[4] & kPartMask;
        MDM_LOGD("P1 = [%lu]", p1);
        MDM_LOGD("P2 = [%lu]", p2);
        MDM_LOGD("P3 = [%lu]", p3);
        MDM_LOGD("P4 = [%lu]", p4);
        MDM_LOGD("P5 = [%lu]", p5);
        sessionId = p1 | p2 | p3 | p4 | p5;
        MDM_LOGD("sessionId = [%lu]", sessionId);
    } while (sessionId == 0 || m_sessions.count(sessionId) != 0);

    Session* session = new Session();
    session->privilegeLevel = level;
    const int64_t now = MonitorNow();
    if (now > 0) session->accessTime = now;
    m_sessions.emplace(sessionId, session);
    lock.Unlock();
    MDM_LOGD("MonitorCore::onCreateSession done! sessionId = [%lu]", sessionId);
    return sessionId;
}

MONITOR_RETCODE MonitorCore::onCloseSession(unsigned long doerId, unsigned long sessionId) {
    MDM_LOGD("MonitorCore::onCloseSession, doerId = [%lu], sessionId = [%lu]", doerId, sessionId);
    DoerCall call(*this, doerId, sessionId);
    if (call.Refused()) return call.Refusal();
    // The lookup cannot miss: CheckDoer found the target and m_lock has been held since. When a
    // session closes itself, Finish then finds no doer and only logs the result.
    DestroySession(m_sessions.find(sessionId));
    return call.Finish(MONITOR_RET_SUCCESS);
}

MONITOR_RETCODE MonitorCore::onGetSession(unsigned long doerId, unsigned long sessionId,
                                          MONITOR_SESSION_STATUS& status) {
    MDM_LOGD("MonitorCore::onGetSession, doerId = [%lu], sessionId = [%lu]", doerId, sessionId);
    DoerCall call(*this, doerId, sessionId);
    if (call.Refused()) return call.Refusal();
    // Target() is not null here, because the check passed and the lock was not let go in between.
    TrapSender& sender = call.Target()->trapSender;
    status.enabled = sender.IsRunning();
    // Every slot is overwritten, so nothing from an earlier use of status remains in the lists.
    for (size_t t = 0; t < TRAP_TYPE_SLOTS; ++t) {
        std::vector<uint64_t> ids;
        sender.GetSubscriptionList(static_cast<TRAP_TYPE>(t), ids);
        status.subscriptions[t].assign(ids.begin(), ids.end());
    }
    status.serverName = sender.GetServerName();
    return call.Finish(MONITOR_RET_SUCCESS);
}

MONITOR_RETCODE MonitorCore::onListSession(unsigned long doerId, std::vector<unsigned long>& ids) {
    MDM_LOGD("MonitorCore::onListSession, doerId = [%lu]", doerId);
    DoerCall call(*this, doerId);
    if (call.Refused()) return call.Refusal();
    // A managing user sees the whole table; others get just their own id, which CheckDoer has
    // shown to be open.
    if (PrivilegeManager::IsManagingUser(call.Doer()->privilegeLevel)) {
        ListSession(ids);
    } else {
        ids.clear();
        ids.push_back(doerId);
    }
    // The false only drops the access time log line; the time itself is still renewed.
    return call.Finish(MONITOR_RET_SUCCESS, false);
}

bool MonitorCore::isAuthorized(const char* client) { return m_privilegeManager.isAuthorized(client); }

}  // namespace libmdmonitor
