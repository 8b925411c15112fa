// Named fields of messages and traces.
#include <algorithm>

#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/decoder/FrameBytes.h"
#include "libmdmonitor/decoder/FrameDecoder.h"

namespace libmdmonitor {

using frame::BytesFrom;
using frame::SaturatingMul;

// The pointer leads into m_mapMsg and stays valid while that entry exists; std::map does not move
// its nodes when others are inserted.
const FIELD_EM* FrameDecoder::FindMsg(uint64_t msgID) const {
    auto it = m_mapMsg.find(msgID);
    return it == m_mapMsg.end() ? nullptr : &it->second;
}

const FieldMap* FrameDecoder::GetEMFields(uint64_t msgID) const {
    const FIELD_EM* msg = FindMsg(msgID);
    return msg == nullptr ? nullptr : &msg->fields;
}

// Leaves value untouched on failure. Only sizes of 1, 2, 4 or 8 bytes can be read as a number, so
// a field of, say, 6 bytes fails here even inside a long frame, while FieldBuf can still return
// it.
bool FrameDecoder::FieldVal(const FIELD_INFO& info, const uint8_t* data, size_t len, bool isSigned,
                            int64_t& value) const {
    if (ReadPosition(info, data, len, isSigned, value)) return true;
    MDM_LOGE("Failed to get value at offset = [%zu] size = [%zu]", static_cast<size_t>(info.offset),
             static_cast<size_t>(info.size));
    return false;
}

// Returns a pointer into the caller's frame, not a copy, so it lives only as long as data. The
// length is clipped to the frame: offset 10, size 4 and count 3 ask for 12 bytes, but a 20-byte
// frame has 10 left, so outLen becomes 10.
const uint8_t* FrameDecoder::FieldBuf(const FIELD_INFO& info, const uint8_t* data, size_t len, size_t count,
                                      size_t& outLen) const {
    // A field that starts at or beyond the end of the frame has no bytes to show.
    const size_t left = BytesFrom(len, info.offset);
    // This return does not write outLen; the public callers set it to 0 beforehand.
    if (data == nullptr || left == 0) return nullptr;
    // A wrapped product could come out small and cut the field short; the saturated one is simply
    // clipped to left. A count of 0 gives a valid pointer with outLen 0.
    outLen = static_cast<size_t>(std::min<uint64_t>(SaturatingMul(info.size, count), left));
    return data + info.offset;
}

// Looks up the message by ID, then the field by name, and needs no frame. Both outputs are written
// together at the end, so a failed lookup leaves them as the caller set them.
bool FrameDecoder::GetEMFieldInfoByID(uint64_t msgID, const char* field, uint64_t& offset, uint64_t& size) const {
    // The transparent map compares its keys directly with this C string, which is undefined for
    // null.
    if (field == nullptr) {
        MDM_LOGE("Bad parameters. szFieldName = [%p]", static_cast<const void*>(field));
        return false;
    }
    const FIELD_EM* msg = FindMsg(msgID);
    if (msg == nullptr) {
        MDM_LOGE("No such message. ID = [%lu]", static_cast<unsigned long>(msgID));
        return false;
    }
    auto it = msg->fields.find(field);
    if (it == msg->fields.end()) {
        MDM_LOGE("No such field [%s] in message. ID = [%lu]", field, static_cast<unsigned long>(msgID));
        return false;
    }
    offset = it->second.offset;
    size = it->second.size;
    return true;
}

// Works like GetEMFieldInfoByID but on the trace table, so a number used both as message ID and as
// trace ID does not clash.
bool FrameDecoder::GetTraceFieldInfoByID(uint64_t traceID, const char* field, uint64_t& offset,
                                         uint64_t& size) const {
    if (field == nullptr) {
        MDM_LOGE("Bad parameters. szFieldName = [%p]", static_cast<const void*>(field));
        return false;
    }
    const FIELD_TRACE* trace = FindTrace(traceID);
    if (trace == nullptr) {
        MDM_LOGE("No such trace. ID = [%lu]", static_cast<unsigned long>(traceID));
        return false;
    }
    auto it = trace->fields.find(field);
    if (it == trace->fields.end()) {
        MDM_LOGE("No such field [%s] in trace. ID = [%lu]", field, static_cast<unsigned long>(traceID));
        return false;
    }
    offset = it->second.offset;
    size = it->second.size;
    return true;
}

bool FrameDecoder::GetEMFieldVal(uint64_t msgID, const uint8_t* data, size_t len, const char* field,
                                 bool isSigned, int64_t& value) const {
    FIELD_INFO info = {true, 0, 0};
    // The order matters: the lookup fills offset and size, and && keeps FieldVal from running on
    // the zeros when the lookup fails.
    return GetEMFieldInfoByID(msgID, field, info.offset, info.size) && FieldVal(info, data, len, isSigned, value);
}

bool FrameDecoder::GetTraceFieldVal(uint64_t traceID, const uint8_t* data, size_t len, const char* field,
                                    bool isSigned, int64_t& value) const {
    FIELD_INFO info = {true, 0, 0};
    return GetTraceFieldInfoByID(traceID, field, info.offset, info.size) &&
           FieldVal(info, data, len, isSigned, value);
}

const uint8_t* FrameDecoder::GetEMFieldBuf(uint64_t msgID, const uint8_t* data, size_t len, const char* field,
                                           size_t count, size_t& outLen) const {
    // Cleared first because both failure paths, an unknown field and a field beyond the frame,
    // return null without setting it.
    outLen = 0;
    FIELD_INFO info = {true, 0, 0};
    if (!GetEMFieldInfoByID(msgID, field, info.offset, info.size)) return nullptr;
    return FieldBuf(info, data, len, count, outLen);
}

const uint8_t* FrameDecoder::GetTraceFieldBuf(uint64_t traceID, const uint8_t* data, size_t len,
                                              const char* field, size_t count, size_t& outLen) const {
    // Same contract as for messages: a null result comes with length 0.
    outLen = 0;
    FIELD_INFO info = {true, 0, 0};
    if (!GetTraceFieldInfoByID(traceID, field, info.offset, info.size)) return nullptr;
    return FieldBuf(info, data, len, count, outLen);
}

}  // namespace libmdmonitor
