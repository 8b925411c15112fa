// The server object of the modem monitor: client sessions and their privileges, trap subscriptions and
// the modem's log filters that follow them, and the receive path that hands every modem frame to the
// trap sender of each running session. One mutex guards the session table and the subscriber lists.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "libmdmonitor/core/EMFilterManager.h"
#include "libmdmonitor/core/LogControlPayloads.h"
#include "libmdmonitor/core/MonitorVocabulary.h"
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

    // ---- session table (no lock: the caller holds m_lock or accepts a racy answer) ----
    Session* GetSession(unsigned long sessionId);
    void ListSession(std::vector<unsigned long>& ids);
    unsigned long GetConnectionCount() const;

    // ---- subscriber lists (callers hold m_lock) ----
    void AddEMSubscribeCount(unsigned long msgId, unsigned long sessionId, unsigned int simIdx);
    void RemoveEMSubscribeCount(unsigned long msgId, unsigned long sessionId, unsigned int simIdx);
    size_t GetEMSubscribeCount(unsigned long msgId, unsigned int simIdx) const;
    void AddICDSubscribeCount(TRAP_TYPE type, ICD_CATEGORY category, unsigned long id, unsigned long sessionId);
    void RemoveICDSubscribeCount(TRAP_TYPE type, ICD_CATEGORY category, unsigned long id,
                                 unsigned long sessionId);
    size_t GetICDSubscribeCount(TRAP_TYPE type, ICD_CATEGORY category, unsigned long id) const;
    unsigned long GetICDSubscribeMinIDValue(TRAP_TYPE type, ICD_CATEGORY category) const;
    unsigned long GetICDSubscribeMaxIDValue(TRAP_TYPE type, ICD_CATEGORY category) const;
    size_t GetTypeSubscribedCount(TRAP_TYPE type);

    // ---- modem filters ----
    // Rebuilds the EM filter image from the EM subscriber lists and sends it; caller holds m_lock.
    void UpdateCurrentEMFilterToDHL();
    // Sends the ICD filter of one type and category over [minId, maxId]; caller does not hold m_lock.
    MDM_LOG_CONTROL_RETCODE UpdateCurrentICDFilterToDHL(TRAP_TYPE type, ICD_CATEGORY category,
                                                        unsigned long minId, unsigned long maxId,
                                                        bool sendLogRequest, bool icdFilterFlag);
    // Asks the modem for the IDs in one batch, one by one when the batch is refused; caller does not hold m_lock.
    void SendICDLogRequest(std::vector<unsigned long> ids);

    const EMFilterManager& GetEMFilterManager() const { return m_emFilterManager; }

    // Where a core gets its layout decoder when it first needs one; null restores
    // FrameDecoder::GetInstance(nullptr). A source may give null: the core then has no decoder.
    using DecoderSource = FrameDecoder* (*)();
    static void SetDecoderSource(DecoderSource source);

private:
    using Lock = std::unique_lock<std::mutex>;

    // Doer checks, with m_lock held. MONITOR_RET_SUCCESS lets the handler go on; anything else is returned
    // at once. target is null for handlers without a target session.
    MONITOR_RETCODE CheckDoer(unsigned long doer, const unsigned long* target);
    // Renews the doer's access time (if it is still there) and logs the end of the operation.
    MONITOR_RETCODE FinishDoer(unsigned long doer, MONITOR_RETCODE result, bool logAccessTime);
    void DestroySession(std::map<unsigned long, Session*>::iterator it);

    SubscriberMap* ICDMap(TRAP_TYPE type, ICD_CATEGORY category);
    const SubscriberMap* ICDMap(TRAP_TYPE type, ICD_CATEGORY category) const;
    // The pair's current range, taken under m_lock by callers that do not hold it.
    void LockedICDRange(TRAP_TYPE type, ICD_CATEGORY category, unsigned long& minId, unsigned long& maxId);

    MDM_LOG_CONTROL_RETCODE SendWithPayload(MDM_LOG_CONTROL_CMD cmd, const void* payload) const;
    bool HasLogController() const { return m_logController.load(std::memory_order_acquire) != nullptr; }
    // The default layout decoder, or null when it cannot be made; every user copes with null.
    FrameDecoder* Decoder();
    // Hands one parsed frame to every session that should get it; m_lock held.
    void ServeSessions(const FRAME_INFO& info, const uint8_t* data, size_t len, bool checkSubscription,
                       bool withPendingTime);

    std::mutex m_lock;
    std::map<unsigned long, Session*> m_sessions;
    SubscriberMap m_emSubscriptions[kSimCount];
    SubscriberMap m_icdSubscriptions[kICDMapCount];
    std::map<std::string, android::sp<IMDMonitorClientCallback>> m_unmappingCallBackTable;
    EMFilterManager m_emFilterManager;
    PrivilegeManager m_privilegeManager;
    std::atomic<MDM_LOG_CONTROLLER> m_logController{nullptr};
    std::atomic<unsigned int> m_logControllerVersion{0};
    std::atomic<void*> m_logControllerUserData{nullptr};
    std::atomic<RawDataDumperVirtual*> m_rawDataDumper{nullptr};
    std::string m_dumpPath;
    std::vector<ICD_RANGE_INFO> m_icdRangeCache;
    std::atomic<FrameDecoder*> m_decoder{nullptr};
};

}  // namespace libmdmonitor
