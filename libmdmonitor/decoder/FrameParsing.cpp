// Classifying DHL frames and reading their layout positions.
#include <cinttypes>
#include <cstring>

#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/decoder/FrameBytes.h"
#include "libmdmonitor/decoder/FrameDecoder.h"

namespace libmdmonitor {

using frame::At;
using frame::BytesFrom;

// Checks the pointer, the bytes available and the width, in that order, before touching the
// buffer. value is written only on success, so callers may keep a default in it.
bool FrameDecoder::GetValueFromBuffer(const uint8_t* p, size_t avail, size_t nBytes, bool isSigned,
                                      int64_t& value) const {
    if (p == nullptr) {
        MDM_LOGE("pData is NULL.");
        return false;
    }
    // This bound keeps the loop below inside the frame. A width of 0 passes it and is rejected by
    // the 1/2/4/8 test, which is how a layout position that was never filled in (size 0) fails.
    if (avail < nBytes) {
        MDM_LOGE("data length [%zu] is smaller than value size [%zu]", avail, nBytes);
        return false;
    }
    if (nBytes > 8) {
        MDM_LOGE("GetValueFromBuffer failed. nBytes (%zu) is larger than 8.", nBytes);
        return false;
    }
    if (nBytes != 1 && nBytes != 2 && nBytes != 4 && nBytes != 8) {
        MDM_LOGE("GetValueFromBuffer failed. nBytes (%zu) is not one of 1/2/4/8.", nBytes);
        return false;
    }
    // Building the number byte by byte works at any alignment and on any host byte order: 34 12
    // gives 0x1234. The cast comes before the shift because a promoted int cannot be shifted by 32
    // or more.
    uint64_t raw = 0;
    for (size_t i = 0; i < nBytes; ++i) raw |= static_cast<uint64_t>(p[i]) << (8 * i);
    // The narrowing cast extends the sign: the single byte 0xFF becomes -1 when signed and 255
    // when not.
    switch (nBytes) {
        case 1: value = isSigned ? static_cast<int8_t>(raw) : static_cast<int64_t>(raw); break;
        case 2: value = isSigned ? static_cast<int16_t>(raw) : static_cast<int64_t>(raw); break;
        case 4: value = isSigned ? static_cast<int32_t>(raw) : static_cast<int64_t>(raw); break;
        // With eight bytes isSigned makes no difference. An unsigned value above INT64_MAX comes
        // out negative, and callers get it back by casting to uint64_t.
        default: value = static_cast<int64_t>(raw); break;
    }
    return true;
}

// Turns a layout position into a pointer and the bytes left from there, and leaves the checks to
// GetValueFromBuffer. Offset 8 with size 4 in a 10-byte frame leaves 2 bytes, so the read fails.
// Null data is passed on as null, so no offset is added to it.
bool FrameDecoder::ReadPosition(const FIELD_INFO& pos, const uint8_t* data, size_t len, bool isSigned,
                                int64_t& value) const {
    // A position beyond the frame reads as a short frame: zero bytes available.
    return GetValueFromBuffer(data == nullptr ? nullptr : At(data, len, pos.offset), BytesFrom(len, pos.offset),
                              static_cast<size_t>(pos.size), isSigned, value);
}

// The index in m_simInfo is the SIM number, and each set holds the raw values that stand for it.
// The search starts at 2 because 1 is the answer for everything unmatched, including an empty
// table. A raw value listed in several sets from 2 up gets the lowest number.
uint32_t FrameDecoder::MapSIM(uint64_t raw) const {
    for (size_t sim = 2; sim < m_simInfo.size(); ++sim)
        if (m_simInfo[sim].count(raw) != 0) return static_cast<uint32_t>(sim);
    return 1;
}

bool FrameDecoder::GetMsgID(const uint8_t* data, size_t len, uint64_t& msgID) const {
    int64_t value = 0;
    if (!ReadPosition(m_msgID, data, len, false, value)) {
        MDM_LOGE("Failed to get Msg ID for data (len = %zu) at offset = [%zu] num of bytes = [%zu]", len,
                 static_cast<size_t>(m_msgID.offset), static_cast<size_t>(m_msgID.size));
        return false;
    }
    msgID = static_cast<uint64_t>(value);
    return true;
}

// Fails only when the field cannot be read; a raw value the layout does not list still succeeds,
// as SIM 1.
bool FrameDecoder::GetMsgSIMIdx(const uint8_t* data, size_t len, uint32_t& sim) const {
    int64_t value = 0;
    if (!ReadPosition(m_msgSIMIdx, data, len, false, value)) {
        MDM_LOGE("Failed to get Msg SIM index.");
        return false;
    }
    sim = MapSIM(static_cast<uint64_t>(value));
    return true;
}

bool FrameDecoder::GetOTATraceID(const uint8_t* data, size_t len, uint64_t& traceID) const {
    int64_t value = 0;
    // No message of its own here: GetValueFromBuffer has already logged the cause.
    if (!ReadPosition(m_otaTraceID, data, len, false, value)) return false;
    traceID = static_cast<uint64_t>(value);
    return true;
}

// The SIM field of a trace has its own position, but its raw values go through the same sets as
// those of messages.
bool FrameDecoder::GetOTASIMIdx(const uint8_t* data, size_t len, uint32_t& sim) const {
    int64_t value = 0;
    if (!ReadPosition(m_otaSIMIdx, data, len, false, value)) {
        MDM_LOGE("Failed to get OTA SIM index.");
        return false;
    }
    sim = MapSIM(static_cast<uint64_t>(value));
    return true;
}

// Fills info step by step, so after a failure it holds whatever was read up to then. For
// primitives and index traces trapType is set only once all reads have succeeded; until then it
// keeps the caller's value.
bool FrameDecoder::ParseFrameInfo(uint8_t dhlFrameType, uint64_t timestamp, const uint8_t* data, size_t len,
                                  FRAME_INFO& info) {
    if (data == nullptr || len == 0) {
        MDM_LOGE("Bad parameters. pData = [%p] len = [%zu]", static_cast<const void*>(data), len);
        return false;
    }
    switch (dhlFrameType) {
        // The type alone classifies a time frame: its bytes are not read, simIdx and the IDs stay
        // as they were, and nothing goes to the log cache.
        case DHL_TIME_INFO:
            info.dhlFrameType = DHL_TIME_INFO;
            info.trapType = TRAP_TYPE_PSTIME;
            MDM_LOGD("DHL Frame was successfully parsed.");
            MDM_LOGD("\tDHL frame type = [%d].", static_cast<int>(dhlFrameType));
            return true;

        case DHL_PRIMITIVE:
            info.dhlFrameType = DHL_PRIMITIVE;
            if (!GetMsgSIMIdx(data, len, info.simIdx)) {
                MDM_LOGE("[DHL_PRIMITIVE] GetMsgSIMIdx failed len = [%zu].", len);
                return false;
            }
            if (!GetMsgID(data, len, info.msgID)) {
                MDM_LOGE("[DHL_PRIMITIVE] GetMsgID failed len = [%zu].", len);
                return false;
            }
            info.trapType = TRAP_TYPE_EM;
            MDM_LOGD("Trap type = [%d], SIM index = [%u], Message ID = [%lu]", static_cast<int>(info.trapType),
                     info.simIdx, static_cast<unsigned long>(info.msgID));
            // Reached only after both reads succeeded, so rejected frames leave no entry. The
            // leading 0 marks a primitive, against 1 for an index trace; the last 0 fills the
            // global ID a primitive does not have.
            m_logCache.PrintLogCacheinfo(0, timestamp, len, info.simIdx, info.msgID, 0);
            return true;

        case DHL_INDEX_TRACE:
            info.dhlFrameType = DHL_INDEX_TRACE;
            if (!GetOTASIMIdx(data, len, info.simIdx)) {
                MDM_LOGE("[DHL_INDEX_TRACE] GetOTASIMIdx failed len = [%zu]. FrameData:", len);
                return false;
            }
            if (!GetOTATraceID(data, len, info.traceID)) {
                MDM_LOGE("[DHL_INDEX_TRACE] GetOTATraceID failed len = [%zu]. FrameData:", len);
                return false;
            }
            // A trace the layout does not list is logged at debug level, not as an error, and
            // rejected. info already carries its SIM and trace ID.
            if (FindTrace(info.traceID) == nullptr) {
                MDM_LOGD("No such traceID [%lu]. FrameData:", static_cast<unsigned long>(info.traceID));
                return false;
            }
            // Has to follow the trace ID read, since that ID is passed in to find the OTA block.
            if (!GetOTAGlobalID(info.traceID, data, len, info.otaGlobalID, true)) {
                MDM_LOGE("[DHL_INDEX_TRACE] GetOTAGlobalID failed len = [%zu].", len);
                return false;
            }
            info.trapType = TRAP_TYPE_OTA;
            MDM_LOGD("Trap type = [%d], SIM index = [%u], Trace ID = [%lu], OTA Global ID = [%lu]",
                     static_cast<int>(info.trapType), info.simIdx, static_cast<unsigned long>(info.traceID),
                     static_cast<unsigned long>(info.otaGlobalID));
            m_logCache.PrintLogCacheinfo(1, timestamp, len, info.simIdx, info.traceID, info.otaGlobalID);
            return true;

        // ICD frames (224) end here too, as this switch has no case for them.
        default:
            MDM_LOGE("Unhandled DHL frame type = [%d]", static_cast<int>(dhlFrameType));
            return false;
    }
}

// Goes the other way round, from trap type to frame type: EM parses as DHL_PRIMITIVE and OTA as
// DHL_INDEX_TRACE, with the same partial filling on failure. Other trap types return false without
// a log line and leave info untouched.
bool FrameDecoder::ParseTrapInfo(TRAP_TYPE type, uint64_t timestamp, const uint8_t* data, size_t len,
                                 FRAME_INFO& info) {
    switch (type) {
        case TRAP_TYPE_PSTIME:
            if (data == nullptr || len == 0) {
                MDM_LOGE("Bad parameters. pData = [%p] len = [%zu]", static_cast<const void*>(data), len);
                return false;
            }
            info.dhlFrameType = DHL_TIME_INFO;
            info.trapType = TRAP_TYPE_PSTIME;
            MDM_LOGD("DHL Frame was successfully parsed.");
            MDM_LOGD("\tDHL frame type = [%d].", static_cast<int>(DHL_TIME_INFO));
            return true;
        case TRAP_TYPE_EM: return ParseFrameInfo(DHL_PRIMITIVE, timestamp, data, len, info);
        case TRAP_TYPE_OTA: return ParseFrameInfo(DHL_INDEX_TRACE, timestamp, data, len, info);
        default: return false;
    }
}

}  // namespace libmdmonitor
