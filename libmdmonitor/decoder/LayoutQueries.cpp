// Name and ID lookups and the modem facts the layout declares.
#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/decoder/FrameDecoder.h"

namespace libmdmonitor {

namespace {

// Returns 0 when the value was stored and 1 when the layout never gave it, leaving the output
// untouched. It goes by the flag, so a declared 0 still counts as loaded.
int StoreIfLoaded(const LOADED_VALUE& item, uint64_t& value) {
    if (!item.loaded) return 1;
    value = item.value;
    return 0;
}

}  // namespace

// EM and OTA IDs are separate number spaces, so the same ID can name two messages and type picks
// the table. The text returned belongs to the map entry: it must not be freed or used after the
// decoder is gone.
const char* FrameDecoder::GetMsgString(TRAP_TYPE type, uint64_t id) const {
    if (type == TRAP_TYPE_EM) {
        auto it = m_mapMsg.find(id);
        if (it != m_mapMsg.end()) return it->second.name.c_str();
    } else if (type == TRAP_TYPE_OTA) {
        auto it = m_mapOTA.find(id);
        if (it != m_mapOTA.end()) return it->second.name.c_str();
    } else {
        MDM_LOGD("Bad type: [%lu]", static_cast<unsigned long>(type));
        return nullptr;
    }
    MDM_LOGD("No such message. Type: [%lu], MsgId: [%lu].", static_cast<unsigned long>(type),
             static_cast<unsigned long>(id));
    return nullptr;
}

// OTA names are searched first, so a name present in both tables is reported as OTA. Neither
// output is written when the name is not found.
bool FrameDecoder::GetMsgByString(const char* name, TRAP_TYPE& type, uint64_t& id) const {
    if (name == nullptr) {
        MDM_LOGE("szMsgName is NULL");
        return false;
    }
    auto ota = m_mapOTAName.find(name);
    if (ota != m_mapOTAName.end()) {
        type = TRAP_TYPE_OTA;
        id = ota->second;
        return true;
    }
    auto msg = m_mapMsgName.find(name);
    if (msg != m_mapMsgName.end()) {
        type = TRAP_TYPE_EM;
        id = msg->second;
        return true;
    }
    MDM_LOGD("Message name [%s] is not found!", name);
    return false;
}

bool FrameDecoder::GetTraceIDByString(const char* name, uint64_t& id) const {
    if (name == nullptr) {
        MDM_LOGE("szTraceName is NULL");
        return false;
    }
    // OTA traces come before IP traces. For a name in both tables, the OTA trace ID is returned.
    for (const NameMap<uint64_t>* names : {&m_mapTraceName, &m_mapIPTraceName}) {
        auto it = names->find(name);
        if (it != names->end()) {
            id = it->second;
            return true;
        }
    }
    MDM_LOGD("Trace name [%s] is not found!", name);
    return false;
}

bool FrameDecoder::GetEMIDByMsgID(uint64_t msgID, uint64_t& emID) const {
    auto it = m_mapEMID.find(msgID);
    if (it == m_mapEMID.end()) {
        MDM_LOGE("GetEMIDByMsgID(): Layout file no recode EM ID for msg id(%lu).", static_cast<unsigned long>(msgID));
        return false;
    }
    emID = it->second;
    return true;
}

bool FrameDecoder::MDInfo_GetProtocolVersion(PROTOCOL_STACK_VERSION_TYPE type, int& version) const {
    // The type indexes a fixed array, so both ends are checked before the access.
    if (type < 0 || static_cast<size_t>(type) >= PROTOCOL_STACK_VERSION_COUNT) return false;
    const LOADED_VALUE& item = m_modemProtocolVersionInfo[type];
    if (!item.loaded) return false;
    // Keeps the low 32 bits of the stored number: 4294967297 comes out as 1.
    version = static_cast<int>(static_cast<uint32_t>(item.value));
    return true;
}

int FrameDecoder::MDInfo_GetTimePrecision(uint64_t& value) const {
    return StoreIfLoaded(m_modemTimeInfo.timeStampPrecision, value);
}

int FrameDecoder::MDInfo_GetEMFilterFeildLength(uint64_t& value) const {
    return StoreIfLoaded(m_modemEMFilterInfo.emFilterFieldLength, value);
}

int FrameDecoder::MDInfo_GetEMFilterTotalEMNumber(uint64_t& value) const {
    return StoreIfLoaded(m_modemEMFilterInfo.emFilterTotalEMNumber, value);
}

// The index counts from 0, so 0 reads what EM_UPDATE_INFO_REQ_OFFSET_1 declared. Returns 0 on
// success, 1 for an index out of range and 2 for an offset that was not loaded.
int FrameDecoder::MDInfo_GetEMFilterOffset(uint32_t simIndex, uint64_t& value) const {
    if (simIndex >= EM_FILTER_SIM_COUNT) {
        MDM_LOGE("Failed to get em filter offset, because simIndex(%d) is over %d.", static_cast<int>(simIndex),
                 static_cast<int>(EM_FILTER_SIM_COUNT - 1));
        return 1;
    }
    // StoreIfLoaded reports a missing value as 1, which already means a bad index here, so it is
    // turned into 2.
    return StoreIfLoaded(m_modemEMFilterInfo.emFilterOffset[simIndex], value) == 0 ? 0 : 2;
}

// Needs at least one EM mapping, the two filter sizes and the offset of the first SIM; offsets of
// the other SIMs are not required. The tests look at the loaded flags, so "= 0" in a message means
// not declared. Only the first gap is logged.
bool FrameDecoder::IsSupportedDEF() const {
    const char* missing = nullptr;
    if (m_mapEMID.empty())
        missing = "IsSupportedDEF, m_mapEMID = 0.";
    else if (!m_modemEMFilterInfo.emFilterFieldLength.loaded)
        missing = "IsSupportedDEF, emFilterFieldLength = 0.";
    else if (!m_modemEMFilterInfo.emFilterTotalEMNumber.loaded)
        missing = "IsSupportedDEF, emFilterTotalEMNumber = 0.";
    else if (!m_modemEMFilterInfo.emFilterOffset[0].loaded)
        missing = "IsSupportedDEF, emFilterOffset = 0.";
    if (missing == nullptr) return true;
    MDM_LOGD("%s", missing);
    return false;
}

}  // namespace libmdmonitor
