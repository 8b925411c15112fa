// The receive path (live frames and replayed files), trap receivers, the IP payload format and the log
// level.
#include <atomic>
#include <cstring>

#include "base/RecordReader.h"
#include "libmdmonitor/core/FrameDigest.h"
#include "libmdmonitor/core/MonitorCore.h"
#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/decoder/FrameDecoder.h"
#include "libmdmonitor/decoder/FrameInfo.h"
#include "libmdmonitor/replay/DHLStreamPlayer.h"
#include "libmdmonitor/transport/StopFlag.h"

namespace libmdmonitor {

namespace {

// The modem time of the latest time-information frame; the receive path is its only writer.
std::atomic<uint64_t> g_rtosTime{0};

constexpr size_t kTimeInfoValueOffset = 2;
constexpr size_t kICDRecordIdOffset = 6;
constexpr size_t kICDEventV1IdOffset = 4;

// Trap type and ID of an ICD tunneling frame from its first byte; what the frame is too short for stays 0.
void ClassifyICDFrame(const uint8_t* data, size_t len, FRAME_INFO& info) {
    if (data == nullptr || len < 1) return;
    const uint8_t payloadType = data[0] & 0x0F;
    const uint8_t version = data[0] >> 4;
    RecordReader frame(data, len);
    if (payloadType == 1) {
        info.trapType = TRAP_TYPE_ICD_RECORD;
        info.msgID = frame.u16(kICDRecordIdOffset);
        MDM_LOGV("ICD record id %d.", static_cast<int>(info.msgID));
    } else if (payloadType == 0) {
        info.trapType = TRAP_TYPE_ICD_EVENT;
        if (version == 2) {
            info.msgID = frame.u16(kICDRecordIdOffset);
            MDM_LOGV("ICD event version 2, id = %d.", static_cast<int>(info.msgID));
        } else if (version == 1) {
            info.msgID = frame.u16(kICDEventV1IdOffset);
            MDM_LOGV("ICD event version 1, id = %d.", static_cast<int>(info.msgID));
        } else {
            MDM_LOGE("MonitorCore:: unknown ICD event version(%d)", version);
        }
    } else {
        MDM_LOGE("MonitorCore:: unknown ICD payload type(%d)", payloadType);
    }
}

}  // namespace

void MonitorCore::RegisterRawDataDumper(RawDataDumperVirtual* dumper) {
    MDM_LOGD("RegisterRawDataDumper:: %p", static_cast<void*>(dumper));
    m_rawDataDumper.store(dumper, std::memory_order_release);
}

void MonitorCore::ServeSessions(const FRAME_INFO& info, const uint8_t* data, size_t len, bool checkSubscription,
                                bool withPendingTime, WakeList& wakes) {
    // A frame of no trap type (an ICD frame of an unknown payload type) has no receiver.
    if (info.trapType == TRAP_TYPE_NONE) return;
    FRAME_INFO timeInfo;
    std::memset(&timeInfo, 0, sizeof timeInfo);
    timeInfo.trapType = TRAP_TYPE_PSTIME;
    for (auto& entry : m_sessions) {
        Session* session = entry.second;
        if (session == nullptr) continue;
        TrapSender& sender = session->trapSender;
        if (!sender.IsRunning() || (checkSubscription && !sender.IsSubscribed(info))) continue;
        MDM_LOGD("MonitorCore::onRecvData check in frame to session [%lu], type = %d.", entry.first, info.trapType);
        if (withPendingTime && !session->pendingTimeInfo.empty() &&
            (!checkSubscription || sender.IsSubscribed(timeInfo))) {
            sender.CheckInTrap(TRAP_TYPE_PSTIME, session->pendingTimeInfo.data(), session->pendingTimeInfo.size(),
                               wakes);
            session->pendingTimeInfo.clear();  // keeps its capacity for the next time frame
        }
        sender.CheckInTrap(info.trapType, data, len, wakes);
    }
}

bool MonitorCore::onRecvData(uint8_t dhlFrameType, const uint8_t* data, unsigned long len, bool checkSubscription) {
    if (data == nullptr) len = 0;
    if (RawDataDumperVirtual* dumper = m_rawDataDumper.load(std::memory_order_acquire))
        dumper->DumpData(data, static_cast<uint32_t>(len), m_dumpPath.c_str());
    FRAME_INFO info;
    std::memset(&info, 0, sizeof info);
    MDM_LOGV("MonitorCore::onRecvData");
    // Declared before the lock: the sender threads the frame must wake are woken after m_lock is let go, so
    // that none of them runs into the lock this thread still holds.
    WakeList wakes;

    switch (dhlFrameType) {
        case DHL_PRIMITIVE:
        case DHL_INDEX_TRACE: {
            const uint64_t rtosTime = g_rtosTime.load(std::memory_order_relaxed);
            if (MonitorLogEnabled(ANDROID_LOG_DEBUG)) {
                char digest[kFrameDigestTextSize];
                FrameDigestHex(data, len, digest);
                MDM_LOGD("(Perf)onRecvData Begin: dhlFrameType: [%d], RTOSTime: [%lu] len: [%zu], MD5: [%s]",
                         dhlFrameType, static_cast<unsigned long>(rtosTime), static_cast<size_t>(len), digest);
            }
            FrameDecoder* decoder = Decoder();
            if (decoder == nullptr || !decoder->ParseFrameInfo(dhlFrameType, rtosTime, data, len, info)) {
                MDM_LOGV("Parse frame failed.");
                return false;
            }
            MutexLock lock(m_lock);
            ServeSessions(info, data, len, checkSubscription, true, wakes);
            break;
        }
        case DHL_ICD_TUNNELING: {
            MDM_LOGD("(Perf)ICD onRecvData Begin: dhlFrameType: [%d], RTOSTime: [%lu] len: [%zu]", dhlFrameType,
                     static_cast<unsigned long>(g_rtosTime.load(std::memory_order_relaxed)),
                     static_cast<size_t>(len));
            ClassifyICDFrame(data, len, info);
            MutexLock lock(m_lock);
            ServeSessions(info, data, len, checkSubscription, false, wakes);
            break;
        }
        case DHL_TIME_INFO: {
            RecordReader frame(data, len);
            const uint32_t rtosTime = frame.u32(kTimeInfoValueOffset);
            if (frame.ok()) g_rtosTime.store(rtosTime, std::memory_order_relaxed);
            MutexLock lock(m_lock);
            for (auto& entry : m_sessions) {
                Session* session = entry.second;
                if (session == nullptr || !session->trapSender.IsRunning()) continue;
                MDM_LOGD("MonitorCore::onRecvData update time info frame to session [%lu], time len = %zu",
                         entry.first, static_cast<size_t>(len));
                session->pendingTimeInfo.assign(data, data + len);
            }
            break;
        }
        default:
            MDM_LOGV("dhlFrameType != DHL_PRIMITIVE && dhlFrameType != DHL_INDEX_TRACE && dhlFrameType != "
                     "DHL_TIME_INFO && dhlFrameType != DHL_ICD_TUNNELING. type = [%d]",
                     dhlFrameType);
            return false;
    }
    MDM_LOGV("MonitorCore::onRecvData done!");
    return true;
}

void MonitorCore::PlayDHLStream(const char* path) { PlayDHLStream(path, nullptr); }

void MonitorCore::PlayDHLStream(const char* path, const volatile bool* stop) {
    DHLStreamPlayer player;
    // The player looks at the flag too: one GetFrame may read a long way through garbage.
    player.SetStopFlag(stop);
    if (!player.OpenFile(path, -1)) return;
    uint8_t type = 0;
    size_t len = 0;
    while (!IsStopRequested(stop)) {
        const uint8_t* frame = player.GetFrame(type, len);
        if (frame == nullptr) break;
        onRecvData(type, frame, len, true);
    }
    player.CloseFile();
}

namespace {

// A server name a sender can keep whole; a longer one could only be cut, and a cut name matches differently
// depending on whether the receiver or the callback came first.
bool FitsServerName(const char* name) {
    return std::strlen(name) <= MonitorCore::kMaxServerNameLength;
}

}  // namespace

MONITOR_RETCODE MonitorCore::onSetTrapReceiver(unsigned long doerId, unsigned long sessionId,
                                               const char* serverName) {
    MDM_LOGD("MonitorCore::onSetTrapReceiver, doerId = [%lu], sessionId = [%lu], server = [%s]", doerId, sessionId,
             serverName != nullptr ? serverName : "");
    DoerCall call(*this, doerId, sessionId);
    if (call.Refused()) return call.Refusal();
    if (serverName != nullptr && !FitsServerName(serverName)) {
        MDM_LOGE("MonitorCore::onSetTrapReceiver, server name of %zu characters is longer than %zu.",
                 std::strlen(serverName), kMaxServerNameLength);
        return call.Finish(MONITOR_RET_SUCCESS);
    }
    TrapSender& sender = call.Target()->trapSender;
    // No callback is ever kept under an empty name, so a receiver without a name never finds one.
    auto it = serverName != nullptr && serverName[0] != '\0' ? m_unmappingCallBackTable.find(serverName)
                                                              : m_unmappingCallBackTable.end();
    if (it != m_unmappingCallBackTable.end()) {
        MDM_LOGD("MonitorCore::onSetTrapReceiver, SetupTx with server name and HIDL call back.");
        sender.SetupTx(TRANSMITTER_TYPE_HIDL_CALLBACK, serverName, it->second);
        m_unmappingCallBackTable.erase(it);
    } else {
        MDM_LOGD("MonitorCore::onSetTrapReceiver, SetupTx with server name only.");
        // A null name is refused by the sender, which keeps the receiver it has.
        sender.SetupTx(TRANSMITTER_TYPE_HIDL_CALLBACK, serverName, android::sp<IMDMonitorClientCallback>());
    }
    return call.Finish(MONITOR_RET_SUCCESS);
}

MONITOR_RETCODE MonitorCore::onSetHIDLTrapCallback(const char* serverName,
                                                   const android::sp<IMDMonitorClientCallback>& callback) {
    const char* key = serverName != nullptr ? serverName : "";
    MDM_LOGD("MonitorCore::onSetHIDLTrapCallback, server = [%s]", key);
    // A callback without a name belongs to no client: kept, it would go to whichever session next named an
    // empty receiver.
    if (key[0] == '\0') {
        MDM_LOGE("MonitorCore::onSetHIDLTrapCallback, no server name: call back not kept.");
        return MONITOR_RET_SUCCESS;
    }
    if (!FitsServerName(key)) {
        MDM_LOGE("MonitorCore::onSetHIDLTrapCallback, server name of %zu characters is longer than %zu.",
                 std::strlen(key), kMaxServerNameLength);
        return MONITOR_RET_SUCCESS;
    }
    MutexLock lock(m_lock);
    bool matched = false;
    for (auto& entry : m_sessions) {
        if (entry.second == nullptr) continue;
        TrapSender& sender = entry.second->trapSender;
        if (std::strcmp(sender.GetServerName(), key) != 0) continue;
        MDM_LOGD("MonitorCore::onSetHIDLTrapCallback, Find matched server name session.");
        sender.SetupTx(TRANSMITTER_TYPE_HIDL_CALLBACK, key, callback);
        matched = true;
    }
    if (!matched) {
        MDM_LOGD("MonitorCore::onSetHIDLTrapCallback. Not found, Add call back to m_unmappingCallBackTable.");
        m_unmappingCallBackTable.emplace(key, callback);  // an earlier callback for the name stays
    }
    return MONITOR_RET_SUCCESS;
}

MONITOR_RETCODE MonitorCore::onSetIPDataPayloadFormat(unsigned long doerId, unsigned long sessionId,
                                                      IP_DATA_PAYLOAD_FORMAT format) {
    MDM_LOGD("MonitorCore::onSetIPDataPayloadFormat, doerId = [%lu], sessionId = [%lu]", doerId, sessionId);
    DoerCall call(*this, doerId, sessionId);
    if (call.Refused()) return call.Refusal();
    if (format != IP_DATA_PAYLOAD_FORMAT_DECRYPTED && format != IP_DATA_PAYLOAD_FORMAT_ENCRYPTED) {
        MDM_LOGE("MonitorCore::onSetIPDataPayloadFormat, format (%d) is not support.", static_cast<int>(format));
    } else if (HasLogController()) {
        const uint8_t payload = format == IP_DATA_PAYLOAD_FORMAT_DECRYPTED ? 1 : 0;
        call.Unlock();
        SendWithPayload(MDM_LOG_CTRL_SET_IP_PAYLOAD_FORMAT, &payload);
        call.Lock();
    }
    return call.Finish(MONITOR_RET_SUCCESS);
}

MONITOR_RETCODE MonitorCore::onSetDebugLevel(unsigned long doerId, MONITOR_DEBUG_LEVEL level) {
    MDM_LOGD("MonitorCore::onSetDebugLevel, doerId = [%lu]", doerId);
    DoerCall call(*this, doerId);
    if (call.Refused()) return call.Refusal();
    MONITOR_RETCODE result = MONITOR_RET_NO_PRIVILEGE;
    if (PrivilegeManager::IsManagingUser(call.Doer()->privilegeLevel)) {
        monitorDebugLevel = level;
        if (level < 5) MDM_LOGI("Log level set to [%d]", level);
        result = MONITOR_RET_SUCCESS;
    }
    return call.Finish(result, false);
}

}  // namespace libmdmonitor
