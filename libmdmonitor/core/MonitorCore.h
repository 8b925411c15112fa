// The server object of the modem monitor: client sessions and their privileges, trap subscriptions and
// the modem's log filters that follow them, and the receive path that hands every modem frame to the
// trap sender of each running session.
//
// Locks: m_lock guards the session table, the subscriber lists, the parked callbacks, the EM filter image
// and the range cache; it is let go around most calls into the log controller. m_logControlLock is taken
// before it by every handler that changes what the modem logs (subscribe, unsubscribe, enable, disable) and
// held to its end, so that each such request's commands reach the modem whole and in the order the requests
// changed the tables: a filter built from older subscriptions never lands after a newer one, and START and
// STOP follow the running senders as they finally stand (a log controller therefore must not call those four
// handlers from inside a command). The receive path takes m_lock only.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "libmdmonitor/core/EMFilterManager.h"
#include "libmdmonitor/core/LogControlPayloads.h"
#include "libmdmonitor/core/MonitorVocabulary.h"
#include "libmdmonitor/core/Mutex.h"
#include "libmdmonitor/core/PrivilegeManager.h"
#include "libmdmonitor/core/RawDataDumperVirtual.h"
#include "libmdmonitor/core/Session.h"
#include "mdmi_platform/export.h"
#include "utils/StrongPointer.h"
#include "vendor/korvane/hardware/mdmonitor/1.0/IMDMonitorClientCallback.h"

namespace libmdmonitor {

class FrameDecoder;
struct FRAME_INFO;

using IMDMonitorClientCallback = ::vendor::korvane::hardware::mdmonitor::V1_0::IMDMonitorClientCallback;

struct MONITOR_SESSION_STATUS {
    bool enabled = false;
    std::vector<unsigned long> subscriptions[TRAP_TYPE_SLOTS];
    std::string serverName;
};

class MDMI_EXPORT MonitorCore {
public:
    // Subscriber lists: ID -> session ids in the order they subscribed.
    using SubscriberMap = std::map<unsigned long, std::vector<unsigned long>>;
    static constexpr size_t kSimCount = 4;
    static constexpr size_t kICDMapCount = 8;
    // Open sessions at most; a client is refused a new one past it.
    static constexpr size_t kMaxOpenSessions = 1024;
    // Longest server name a sender keeps; a longer one is refused rather than cut.
    static constexpr size_t kMaxServerNameLength = SOCKET_NAME_BUFFER_LEN - 1;
    // Where the dumper is told to put what the dispatcher delivered.
    static constexpr const char* kDispatcherDumpPath = "/data/vendor/md_mon/MdmDump/Dispatcher_To_Core.bin";

    MonitorCore();
    virtual ~MonitorCore();
    MonitorCore(const MonitorCore&) = delete;
    MonitorCore& operator=(const MonitorCore&) = delete;

    // ---- command handlers (slot order is the dispatcher's contract) ----
    virtual unsigned long onCreateSession(const char* name);
    virtual MONITOR_RETCODE onCloseSession(unsigned long doerId, unsigned long sessionId);
    virtual MONITOR_RETCODE onSubscribeTrap(unsigned long doerId, unsigned long sessionId, TRAP_TYPE type,
                                            unsigned long id, bool icdFilterFlag);
    virtual MONITOR_RETCODE onSubscribeMultiTrap(unsigned long doerId, unsigned long sessionId, TRAP_TYPE type,
                                                 unsigned long* ids, unsigned int count, bool icdFilterFlag);
    virtual MONITOR_RETCODE onUnsubscribeTrap(unsigned long doerId, unsigned long sessionId, TRAP_TYPE type,
                                              unsigned long id, bool icdFilterFlag);
    virtual MONITOR_RETCODE onUnsubscribeMultiTrap(unsigned long doerId, unsigned long sessionId,
                                                   TRAP_TYPE type, unsigned long* ids, unsigned int count,
                                                   bool icdFilterFlag);
    virtual MONITOR_RETCODE onEnableTrap(unsigned long doerId, unsigned long sessionId);
    virtual MONITOR_RETCODE onDisableTrap(unsigned long doerId, unsigned long sessionId);
    virtual MONITOR_RETCODE onSetTrapReceiver(unsigned long doerId, unsigned long sessionId,
                                              const char* serverName);
    virtual MONITOR_RETCODE onSetHIDLTrapCallback(const char* serverName,
                                                  const android::sp<IMDMonitorClientCallback>& callback);
    virtual MONITOR_RETCODE onSetIPDataPayloadFormat(unsigned long doerId, unsigned long sessionId,
                                                     IP_DATA_PAYLOAD_FORMAT format);
    virtual MONITOR_RETCODE onGetSession(unsigned long doerId, unsigned long sessionId,
                                         MONITOR_SESSION_STATUS& status);
    virtual MONITOR_RETCODE onListSession(unsigned long doerId, std::vector<unsigned long>& ids);
    virtual MONITOR_RETCODE onSetDebugLevel(unsigned long doerId, MONITOR_DEBUG_LEVEL level);
    virtual MONITOR_RETCODE onListICDRange(unsigned long doerId, std::vector<ICD_RANGE_INFO>& ranges);
    virtual bool isAuthorized(const char* client);

    // ---- receive path ----
    bool onRecvData(uint8_t dhlFrameType, const uint8_t* data, unsigned long len, bool checkSubscription);
    // Replays a recorded DHL file through onRecvData (subscriptions checked) on the caller's thread,
    // rewinding without end; it returns when the file can no longer be read.
    void PlayDHLStream(const char* path);
    // The same, also ending once *stop is raised (between frames and while the player reads).
    void PlayDHLStream(const char* path, const volatile bool* stop);
    void RegisterRawDataDumper(RawDataDumperVirtual* dumper);

    // ---- log controller ----
    void RegisterLogController(MDM_LOG_CONTROLLER controller, unsigned int version, void* userData);
    MDM_LOG_CONTROL_RETCODE LogControl(MDM_LOG_CONTROL_CMD cmd) const;

    // ---- session table (no lock of its own: the caller holds m_lock) ----
    Session* GetSession(unsigned long sessionId) MDM_REQUIRES(m_lock);
    void ListSession(std::vector<unsigned long>& ids) MDM_REQUIRES(m_lock);
    unsigned long GetConnectionCount() const MDM_REQUIRES(m_lock);

    // ---- subscriber lists (callers hold m_lock) ----
    void AddEMSubscribeCount(unsigned long msgId, unsigned long sessionId, unsigned int simIdx) MDM_REQUIRES(m_lock);
    void RemoveEMSubscribeCount(unsigned long msgId, unsigned long sessionId, unsigned int simIdx)
        MDM_REQUIRES(m_lock);
    size_t GetEMSubscribeCount(unsigned long msgId, unsigned int simIdx) const MDM_REQUIRES(m_lock);
    void AddICDSubscribeCount(TRAP_TYPE type, ICD_CATEGORY category, unsigned long id, unsigned long sessionId)
        MDM_REQUIRES(m_lock);
    void RemoveICDSubscribeCount(TRAP_TYPE type, ICD_CATEGORY category, unsigned long id,
                                 unsigned long sessionId) MDM_REQUIRES(m_lock);
    size_t GetICDSubscribeCount(TRAP_TYPE type, ICD_CATEGORY category, unsigned long id) const
        MDM_REQUIRES(m_lock);
    unsigned long GetICDSubscribeMinIDValue(TRAP_TYPE type, ICD_CATEGORY category) const MDM_REQUIRES(m_lock);
    unsigned long GetICDSubscribeMaxIDValue(TRAP_TYPE type, ICD_CATEGORY category) const MDM_REQUIRES(m_lock);
    size_t GetTypeSubscribedCount(TRAP_TYPE type) MDM_REQUIRES(m_lock);

    // ---- modem filters (each takes the locks it needs; the caller holds none) ----
    // Rebuilds the EM filter image from the EM subscriber lists and sends it.
    void UpdateCurrentEMFilterToDHL() MDM_EXCLUDES(m_logControlLock, m_lock);
    // Sends the ICD filter of one type and category over [minId, maxId].
    MDM_LOG_CONTROL_RETCODE UpdateCurrentICDFilterToDHL(TRAP_TYPE type, ICD_CATEGORY category,
                                                        unsigned long minId, unsigned long maxId,
                                                        bool sendLogRequest, bool icdFilterFlag)
        MDM_EXCLUDES(m_logControlLock, m_lock);
    // Asks the modem for the IDs in one batch, one by one when the batch is refused.
    void SendICDLogRequest(std::vector<unsigned long> ids) MDM_EXCLUDES(m_logControlLock);

    // The image as the core holds it; for a caller that knows no command runs (tests).
    const EMFilterManager& GetEMFilterManager() const MDM_NO_THREAD_SAFETY_ANALYSIS { return m_emFilterManager; }

    // Where a core gets its layout decoder when it first needs one; null restores
    // FrameDecoder::GetInstance(nullptr). A source may give null: the core then has no decoder.
    using DecoderSource = FrameDecoder* (*)();
    static void SetDecoderSource(DecoderSource source);

private:
    // What every handler with an acting session does first and last: it takes m_lock and runs the doer
    // checks (a doer of 0 means the target acts itself); Finish renews the doer's access time and writes the
    // "Operation is done" line. Unlock and Lock let go of m_lock around a call into the log controller.
    class MDM_SCOPED_CAPABILITY DoerCall {
    public:
        // A handler acting on a target session: doer checks 1 to 5.
        DoerCall(MonitorCore& core, unsigned long doerId, unsigned long sessionId) MDM_ACQUIRE(core.m_lock);
        // A handler without a target: doer checks 2 and 3 on doerId as it is.
        DoerCall(MonitorCore& core, unsigned long doerId) MDM_ACQUIRE(core.m_lock);
        ~DoerCall() MDM_RELEASE();
        DoerCall(const DoerCall&) = delete;
        DoerCall& operator=(const DoerCall&) = delete;

        // The checks failed: the handler returns Refusal() at once.
        bool Refused() const { return m_check != MONITOR_RET_SUCCESS; }
        MONITOR_RETCODE Refusal() const { return m_check; }
        // The doer's and the target's sessions as they are now: null while the lock is let go, or once gone.
        // (These hold m_lock through the call object, which the analysis cannot see through.)
        Session* Doer() MDM_NO_THREAD_SAFETY_ANALYSIS;
        Session* Target() MDM_NO_THREAD_SAFETY_ANALYSIS;
        MONITOR_RETCODE Finish(MONITOR_RETCODE result, bool logAccessTime = true) MDM_NO_THREAD_SAFETY_ANALYSIS;
        void Unlock() MDM_RELEASE();
        void Lock() MDM_ACQUIRE();

    private:
        MonitorCore& m_core;
        unsigned long m_doer;
        unsigned long m_target;
        MONITOR_RETCODE m_check;
        bool m_held = true;
    };

    // Doer checks, with m_lock held. MONITOR_RET_SUCCESS lets the handler go on; anything else is returned
    // at once. target is null for handlers without a target session.
    MONITOR_RETCODE CheckDoer(unsigned long doer, const unsigned long* target) MDM_REQUIRES(m_lock);
    // Renews the doer's access time (if it is still there) and logs the end of the operation.
    MONITOR_RETCODE FinishDoer(unsigned long doer, MONITOR_RETCODE result, bool logAccessTime) MDM_REQUIRES(m_lock);
    void DestroySession(std::map<unsigned long, Session*>::iterator it) MDM_REQUIRES(m_lock);
    // Lets go of the sessions idle past the expiry, which could not act again; for a full table.
    void RemoveExpiredSessions() MDM_REQUIRES(m_lock);

    SubscriberMap* ICDMap(TRAP_TYPE type, ICD_CATEGORY category) MDM_REQUIRES(m_lock);
    const SubscriberMap* ICDMap(TRAP_TYPE type, ICD_CATEGORY category) const MDM_REQUIRES(m_lock);
    // The pair's current range, taken under m_lock by callers that do not hold it.
    void LockedICDRange(TRAP_TYPE type, ICD_CATEGORY category, unsigned long& minId, unsigned long& maxId)
        MDM_EXCLUDES(m_lock);

    // The filter senders proper, for handlers that hold the log-control lock already.
    void SendEMFilter() MDM_REQUIRES(m_logControlLock, m_lock);
    MDM_LOG_CONTROL_RETCODE SendICDFilter(TRAP_TYPE type, ICD_CATEGORY category, unsigned long minId,
                                          unsigned long maxId, bool sendLogRequest, bool icdFilterFlag)
        MDM_REQUIRES(m_logControlLock) MDM_EXCLUDES(m_lock);
    void SendLogRequests(std::vector<unsigned long> ids) MDM_REQUIRES(m_logControlLock);

    MDM_LOG_CONTROL_RETCODE SendWithPayload(MDM_LOG_CONTROL_CMD cmd, const void* payload) const;
    bool HasLogController() const { return m_logController.load(std::memory_order_acquire) != nullptr; }
    // The default layout decoder, or null when it cannot be made; every user copes with null.
    FrameDecoder* Decoder();
    // Hands one parsed frame to every session that should get it; the sender threads to wake go to `wakes`,
    // raised by the caller once m_lock is let go.
    void ServeSessions(const FRAME_INFO& info, const uint8_t* data, size_t len, bool checkSubscription,
                       bool withPendingTime, WakeList& wakes) MDM_REQUIRES(m_lock);

    Mutex m_lock;
    std::map<unsigned long, Session*> m_sessions MDM_GUARDED_BY(m_lock);
    SubscriberMap m_emSubscriptions[kSimCount] MDM_GUARDED_BY(m_lock);
    SubscriberMap m_icdSubscriptions[kICDMapCount] MDM_GUARDED_BY(m_lock);
    std::map<std::string, android::sp<IMDMonitorClientCallback>> m_unmappingCallBackTable MDM_GUARDED_BY(m_lock);
    EMFilterManager m_emFilterManager MDM_GUARDED_BY(m_lock);
    PrivilegeManager m_privilegeManager;
    std::atomic<MDM_LOG_CONTROLLER> m_logController{nullptr};
    std::atomic<unsigned int> m_logControllerVersion{0};
    std::atomic<void*> m_logControllerUserData{nullptr};
    std::atomic<RawDataDumperVirtual*> m_rawDataDumper{nullptr};
    std::string m_dumpPath;
    std::vector<ICD_RANGE_INFO> m_icdRangeCache MDM_GUARDED_BY(m_lock);
    std::atomic<FrameDecoder*> m_decoder{nullptr};
    Mutex m_logControlLock MDM_ACQUIRED_BEFORE(m_lock);
};

}  // namespace libmdmonitor
