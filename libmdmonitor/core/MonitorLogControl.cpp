// The modem log controller: plain commands and commands with payloads, the EM and ICD filters, ICD log
// requests, the start and stop of the trap flow, and the modem's ICD ranges.
#include <unistd.h>

#include <cstring>
#include <vector>

#include "libmdmonitor/core/MonitorCore.h"
#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/decoder/FrameDecoder.h"

namespace libmdmonitor {

namespace {

constexpr ICD_CATEGORY kICDCategories[] = {ICD_CATEGORY_LTE, ICD_CATEGORY_NR, ICD_CATEGORY_IMS, ICD_CATEGORY_4};
constexpr TRAP_TYPE kICDTypes[] = {TRAP_TYPE_ICD_RECORD, TRAP_TYPE_ICD_EVENT};
// Single ICD log requests go out in bursts of this many, with a pause between bursts.
constexpr size_t kLogRequestBurst = 30;
constexpr useconds_t kLogRequestPauseUs = 50 * 1000;

static_assert(sizeof(unsigned long) == sizeof(uint64_t), "ICD IDs are handed to the modem as 64-bit values");

// Maps a controller answer onto a handler result (0, 11 or 15).
MONITOR_RETCODE ToMonitorResult(MDM_LOG_CONTROL_RETCODE answer) {
    if (answer == MDM_LOG_CTRL_RET_FAIL) return MONITOR_RET_LOG_CONTROL_FAILED;
    if (answer == MDM_LOG_CTRL_RET_CODE2) return MONITOR_RET_LOG_CONTROL_CODE2;
    return MONITOR_RET_SUCCESS;
}

}  // namespace

void MonitorCore::RegisterLogController(MDM_LOG_CONTROLLER controller, unsigned int version, void* userData) {
    m_logControllerVersion.store(version, std::memory_order_relaxed);
    m_logControllerUserData.store(userData, std::memory_order_relaxed);
    m_logController.store(controller, std::memory_order_release);
}

MDM_LOG_CONTROL_RETCODE MonitorCore::LogControl(MDM_LOG_CONTROL_CMD cmd) const {
    const MDM_LOG_CONTROLLER controller = m_logController.load(std::memory_order_acquire);
    if (controller == nullptr || m_logControllerVersion.load(std::memory_order_relaxed) != 1)
        return MDM_LOG_CTRL_RET_FAIL;
    return controller(cmd, 1, nullptr, m_logControllerUserData.load(std::memory_order_relaxed));
}

MDM_LOG_CONTROL_RETCODE MonitorCore::SendWithPayload(MDM_LOG_CONTROL_CMD cmd, const void* payload) const {
    const MDM_LOG_CONTROLLER controller = m_logController.load(std::memory_order_acquire);
    if (controller == nullptr) return MDM_LOG_CTRL_RET_FAIL;
    return controller(cmd, m_logControllerVersion.load(std::memory_order_relaxed), payload,
                      m_logControllerUserData.load(std::memory_order_relaxed));
}

void MonitorCore::UpdateCurrentEMFilterToDHL() {
    MutexLock control(m_logControlLock);
    MutexLock lock(m_lock);
    SendEMFilter();
}

void MonitorCore::SendEMFilter() {
    // Without an image there is nothing to edit or send; its absence was logged when it was looked for.
    if (!HasLogController() || !m_emFilterManager.IsLoaded()) return;
    FrameDecoder* decoder = Decoder();
    if (decoder == nullptr) return;
    // The edit is made whole or not at all: a SIM whose switches the image cannot hold (or an EM ID past the
    // layout's count) leaves the image as it was, and the modem keeps the filter it has.
    const std::vector<uint8_t> before = m_emFilterManager.SaveImage();
    for (unsigned int s = 0; s < kSimCount; ++s) {
        bool edited = m_emFilterManager.Filter_DisableAllEM(decoder, s);
        for (auto it = m_emSubscriptions[s].begin(); edited && it != m_emSubscriptions[s].end(); ++it) {
            uint64_t emId = 0;
            if (decoder->GetEMIDByMsgID(it->first, emId)) edited = m_emFilterManager.Filter_EnableEM(decoder, s, emId);
        }
        if (!edited) {
            m_emFilterManager.RestoreImage(before);
            MDM_LOGE("UpdateCurrentEMFilterToDHL: EM filter edit failed for simIdx = [%u], filter not sent.", s);
            return;
        }
    }
    m_emFilterManager.Filter_UpdateDHLDataCheckSum();
    const MDM_EM_FILTER_PAYLOAD payload = {m_emFilterManager.GetBuffer(),
                                           static_cast<uint32_t>(m_emFilterManager.GetBufferSize()), 0};
    SendWithPayload(MDM_LOG_CTRL_SET_EM_FILTER, &payload);
}

MDM_LOG_CONTROL_RETCODE MonitorCore::UpdateCurrentICDFilterToDHL(TRAP_TYPE type, ICD_CATEGORY category,
                                                                 unsigned long minId, unsigned long maxId,
                                                                 bool sendLogRequest, bool icdFilterFlag) {
    MutexLock control(m_logControlLock);
    return SendICDFilter(type, category, minId, maxId, sendLogRequest, icdFilterFlag);
}

MDM_LOG_CONTROL_RETCODE MonitorCore::SendICDFilter(TRAP_TYPE type, ICD_CATEGORY category, unsigned long minId,
                                                   unsigned long maxId, bool sendLogRequest, bool icdFilterFlag) {
    if (!HasLogController()) return MDM_LOG_CTRL_RET_OK;
    // The record carries 32-bit IDs; a range beyond them cannot be expressed.
    if (maxId < minId || minId == 0xFFFFFFFFul || maxId == 0 || maxId > 0xFFFFFFFFul) {
        MDM_LOGE("UpdateCurrentICDFilterToDHL: MSGID range error,max,min = [%lu, %lu]", maxId, minId);
        return MDM_LOG_CTRL_RET_FAIL;
    }
    const unsigned long baseId = minId & ~7ul;
    const size_t bitmaskSize = static_cast<size_t>((maxId - baseId + 8) / 8);

    // The lists are copied under m_lock and sent without it; the log-control lock, held by the caller until
    // the command is out, keeps any other change of the lists (and its own filter) behind this one.
    std::vector<unsigned long> ids;
    size_t sizes[6];
    {
        MutexLock lock(m_lock);
        for (size_t i = 0; i < 6; ++i) sizes[i] = m_icdSubscriptions[i].size();
        if (const SubscriberMap* map = ICDMap(type, category)) {
            for (const auto& entry : *map)
                if (entry.first >= baseId && entry.first <= maxId) ids.push_back(entry.first);
        }
    }
    MDM_LOGD("UpdateCurrentICDFilterToDHL: LTE record size = %lu, LTE event size = %lu, NR record size = %lu, NR "
             "event size = %lu, IMS record size = %lu, IMS event size = %lu.",
             static_cast<unsigned long>(sizes[0]), static_cast<unsigned long>(sizes[1]),
             static_cast<unsigned long>(sizes[2]), static_cast<unsigned long>(sizes[3]),
             static_cast<unsigned long>(sizes[4]), static_cast<unsigned long>(sizes[5]));
    MDM_LOGD("UpdateCurrentICDFilterToDHL: filter max,min = [%lu, %lu] , bitmask size = %d B.", maxId, baseId,
             static_cast<int>(bitmaskSize));

    std::vector<uint8_t> bitmask(bitmaskSize, 0);
    for (unsigned long id : ids) bitmask[(id - baseId) / 8] |= static_cast<uint8_t>(1u << (id & 7));

    MDM_ICD_FILTER_PAYLOAD record;
    std::memset(&record, 0, sizeof record);
    record.isRecord = type == TRAP_TYPE_ICD_RECORD ? 1 : 0;
    record.baseId = static_cast<uint32_t>(baseId);
    record.maxId = static_cast<uint32_t>(maxId);
    record.bitmask = bitmask.data();
    record.bitmaskSize = static_cast<uint32_t>(bitmaskSize);
    record.icdFilterFlag = icdFilterFlag ? 1 : 0;
    const MDM_LOG_CONTROL_RETCODE answer = SendWithPayload(MDM_LOG_CTRL_SET_ICD_FILTER, &record);

    if (sendLogRequest && !ids.empty()) {
        MDM_LOGE("UpdateCurrentICDFilterToDHL: send ICD log request batch commands for ids in filter.");
        SendLogRequests(std::move(ids));
    }
    return answer;
}

void MonitorCore::SendICDLogRequest(std::vector<unsigned long> ids) {
    MutexLock control(m_logControlLock);
    SendLogRequests(std::move(ids));
}

void MonitorCore::SendLogRequests(std::vector<unsigned long> ids) {
    if (!HasLogController()) return;
    const MDM_ICD_LOG_REQUEST_BATCH_PAYLOAD batch = {static_cast<uint32_t>(ids.size()),
                                                     static_cast<uint32_t>(2 * ids.size()),
                                                     reinterpret_cast<const uint64_t*>(ids.data())};
    if (SendWithPayload(MDM_LOG_CTRL_ICD_LOG_REQUEST_BATCH, &batch) == MDM_LOG_CTRL_RET_OK) return;
    MDM_LOGE("SendICDLogRequest: send ICD log request commands for ids in filter one by one.");
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0 && i % kLogRequestBurst == 0) {
            usleep(kLogRequestPauseUs);
            MDM_LOGE("SendICDLogRequest log request,sleep 50ms. icd counts = %d", static_cast<int>(i));
        }
        const uint16_t id = static_cast<uint16_t>(ids[i]);
        SendWithPayload(MDM_LOG_CTRL_ICD_LOG_REQUEST, &id);
    }
}

MONITOR_RETCODE MonitorCore::onEnableTrap(unsigned long doerId, unsigned long sessionId) {
    MDM_LOGD("MonitorCore::onEnableTrap, doerId = [%lu], sessionId = [%lu]", doerId, sessionId);
    if (RawDataDumperVirtual* dumper = m_rawDataDumper.load(std::memory_order_acquire)) dumper->StartDump();
    // Held to the end: the start and its commands are not overtaken by another start or stop.
    MutexLock control(m_logControlLock);
    DoerCall call(*this, doerId, sessionId);
    if (call.Refused()) return call.Refusal();
    MONITOR_RETCODE result = MONITOR_RET_SUCCESS;
    const unsigned long running = GetConnectionCount();
    if (!call.Target()->trapSender.StartTx()) {
        result = MONITOR_RET_LOG_CONTROL_FAILED;
    } else if (running == 0) {
        // The first running sender: the modem starts logging, with the filters of every subscription.
        FrameDecoder* decoder = Decoder();
        call.Unlock();
        // Without a layout decoder nothing can be read the DEF way.
        const uint8_t defFlag = decoder != nullptr && decoder->IsSupportedDEF() ? 1 : 0;
        result = ToMonitorResult(SendWithPayload(MDM_LOG_CTRL_START, &defFlag));
        size_t otaSubscriptions;
        {
            MutexLock counting(m_lock);
            otaSubscriptions = GetTypeSubscribedCount(TRAP_TYPE_OTA);
        }
        LogControl(otaSubscriptions != 0 ? MDM_LOG_CTRL_OTA_ON : MDM_LOG_CTRL_OTA_OFF);
        for (ICD_CATEGORY category : kICDCategories) {
            for (TRAP_TYPE type : kICDTypes) {
                unsigned long minId = 0, maxId = 0;
                LockedICDRange(type, category, minId, maxId);
                if (minId > maxId) continue;
                const MDM_LOG_CONTROL_RETCODE answer = SendICDFilter(type, category, minId, maxId, true, false);
                if (answer == MDM_LOG_CTRL_RET_FAIL)
                    result = MONITOR_RET_LOG_CONTROL_FAILED;
                else if (answer == MDM_LOG_CTRL_RET_CODE2 && result != MONITOR_RET_LOG_CONTROL_FAILED)
                    result = MONITOR_RET_LOG_CONTROL_CODE2;
            }
        }
        call.Lock();
    }
    return call.Finish(result);
}

MONITOR_RETCODE MonitorCore::onDisableTrap(unsigned long doerId, unsigned long sessionId) {
    MDM_LOGD("MonitorCore::onDisableTrap, doerId = [%lu], sessionId = [%lu]", doerId, sessionId);
    if (RawDataDumperVirtual* dumper = m_rawDataDumper.load(std::memory_order_acquire)) dumper->StopDump();
    // Held to the end: the stop and its commands are not overtaken by another start or stop.
    MutexLock control(m_logControlLock);
    DoerCall call(*this, doerId, sessionId);
    if (call.Refused()) return call.Refusal();
    MONITOR_RETCODE result = MONITOR_RET_SUCCESS;
    const unsigned long running = GetConnectionCount();
    TrapSender& sender = call.Target()->trapSender;
    const bool targetWasRunning = sender.IsRunning();
    sender.StopTx();
    // Only stopping the last running sender stops the modem; an idle target leaves the running one alone.
    if (targetWasRunning && running == 1) {
        call.Unlock();
        result = LogControl(MDM_LOG_CTRL_OTA_OFF) == MDM_LOG_CTRL_RET_FAIL ? MONITOR_RET_LOG_CONTROL_FAILED
                                                                             : MONITOR_RET_SUCCESS;
        if (!HasLogController() || m_logControllerVersion.load(std::memory_order_relaxed) != 1) {
            result = MONITOR_RET_LOG_CONTROL_FAILED;
        } else {
            const MDM_LOG_CONTROL_RETCODE answer = LogControl(MDM_LOG_CTRL_STOP);
            if (answer == MDM_LOG_CTRL_RET_CODE2)
                result = MONITOR_RET_LOG_CONTROL_CODE2;
            else if (answer == MDM_LOG_CTRL_RET_FAIL)
                result = MONITOR_RET_LOG_CONTROL_FAILED;
        }
        call.Lock();
    }
    return call.Finish(result);
}

MONITOR_RETCODE MonitorCore::onListICDRange(unsigned long doerId, std::vector<ICD_RANGE_INFO>& ranges) {
    MDM_LOGD("MonitorCore::onListICDRange, doerId = [%lu]", doerId);
    DoerCall call(*this, doerId);
    if (call.Refused()) return call.Refusal();
    ranges.clear();
    MONITOR_RETCODE result = MONITOR_RET_SUCCESS;
    if (m_icdRangeCache.empty()) {
        MDM_ICD_RANGE_PAYLOAD response;
        std::memset(&response, 0, sizeof response);
        call.Unlock();
        const MDM_LOG_CONTROL_RETCODE answer = SendWithPayload(MDM_LOG_CTRL_GET_ICD_RANGE, &response);
        call.Lock();
        result = ToMonitorResult(answer);
        // Another caller may have filled the cache while the modem was asked; keep its copy then.
        if (m_icdRangeCache.empty()) {
            const size_t count = response.count < kMaxICDRanges ? response.count : kMaxICDRanges;
            for (size_t i = 0; i < count; ++i) {
                MDM_LOGE("MonitorCore::onListICDRange  ICD Range Type = %d startId = [%u], endId = [%u]",
                         response.type[i], response.firstId[i], response.lastId[i]);
                m_icdRangeCache.push_back(
                    {static_cast<TRAP_TYPE>(response.type[i]), response.firstId[i], response.lastId[i]});
            }
        }
    }
    ranges = m_icdRangeCache;
    return call.Finish(result, false);
}

}  // namespace libmdmonitor
