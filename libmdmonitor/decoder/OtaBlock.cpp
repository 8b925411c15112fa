// The OTA block of an index trace: marker, global ID size, global ID, raw length, raw OTA message.
#include <cstring>

#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/decoder/FrameBytes.h"
#include "libmdmonitor/decoder/FrameDecoder.h"

namespace libmdmonitor {

using frame::At;
using frame::BytesFrom;

namespace {

// Finds the OTA block of a trace inside a captured frame and reads its global ID or raw message.
// FindTrace turns the trace ID into its field description, and FindOTABlock then gives the block's
// start, either from that description or by searching for the marker. From there the getters step
// field by field, since the ID's length is itself stored in the frame and decides where the raw
// length lies. They change no decoder state.
constexpr uint8_t kOTAMarker[4] = {0x8F, 0x9A, 0x9A, 0x8D};
constexpr size_t kGlobalIDSizeBytes = 2;
constexpr size_t kRawLengthBytes = 2;

}  // namespace

const FIELD_TRACE* FrameDecoder::FindTrace(uint64_t traceID) const {
    auto it = m_mapTrace.find(traceID);
    return it == m_mapTrace.end() ? nullptr : &it->second;
}

// With searchMagic off, the described offset is returned without a look at data or len, so callers
// must bound it themselves. With it on, the first marker in the frame wins. On failure offset is
// left as it was.
bool FrameDecoder::FindOTABlock(const FIELD_TRACE& trace, const uint8_t* data, size_t len, bool searchMagic,
                                uint64_t& offset) const {
    if (!searchMagic) {
        offset = trace.otaMsgOffset;
        return true;
    }
    if (data != nullptr && len >= sizeof kOTAMarker) {
        const void* hit = memmem(data, len, kOTAMarker, sizeof kOTAMarker);
        if (hit != nullptr) {
            offset = static_cast<uint64_t>(static_cast<const uint8_t*>(hit) - data);
            return true;
        }
    }
    MDM_LOGE("Failed to find OTA magic.");
    return false;
}

bool FrameDecoder::GetOTAOffset(uint64_t traceID, const uint8_t* data, size_t len, uint64_t& offset,
                                bool searchMagic) const {
    const FIELD_TRACE* trace = FindTrace(traceID);
    return trace != nullptr && FindOTABlock(*trace, data, len, searchMagic, offset);
}

bool FrameDecoder::GetOTAGlobalID(uint64_t traceID, const uint8_t* data, size_t len, uint64_t& globalID,
                                  bool searchMagic) const {
    if (data == nullptr || len == 0) {
        MDM_LOGE("Bad parameters. pData = [%p] len = [%zu]", static_cast<const void*>(data), len);
        return false;
    }
    const FIELD_TRACE* trace = FindTrace(traceID);
    uint64_t block = 0;
    if (trace == nullptr || !FindOTABlock(*trace, data, len, searchMagic, block)) return false;

    // The offsets below cannot wrap: a block start beyond the frame leaves no bytes to read.
    const uint64_t sizeAt = block < len ? block + sizeof kOTAMarker : len;
    int64_t idSize = 0;
    if (!GetValueFromBuffer(At(data, len, sizeAt), BytesFrom(len, sizeAt), kGlobalIDSizeBytes, false, idSize)) {
        MDM_LOGE("Failed to get OTA Msg Offset.");
        return false;
    }
    // A block at 100 has its ID size at 104 and its ID at 106.
    const uint64_t idAt = sizeAt + kGlobalIDSizeBytes;
    int64_t id = 0;
    if (!GetValueFromBuffer(At(data, len, idAt), BytesFrom(len, idAt), static_cast<size_t>(idSize), false, id)) {
        MDM_LOGE("Failed to get OTA GlobalID. globalID size = [%ld]", static_cast<long>(idSize));
        return false;
    }
    // Written before the lookup below, so an ID unknown to m_mapOTA returns false but still
    // reaches the caller.
    globalID = static_cast<uint64_t>(id);
    return m_mapOTA.count(globalID) != 0;
}

// The result points into data, with no copy made, so it lives only as long as the frame does.
const uint8_t* FrameDecoder::GetOTARawData(uint64_t& rawLen, uint64_t traceID, const uint8_t* data,
                                           size_t len) const {
    rawLen = 0;
    if (data == nullptr || len == 0) {
        MDM_LOGE("Bad parameters. pData = [%p], len = [%zu]", static_cast<const void*>(data), len);
        return nullptr;
    }
    const FIELD_TRACE* trace = FindTrace(traceID);
    uint64_t block = 0;
    // The trace must exist, but its described offset is not used: the marker is searched for every
    // time.
    if (trace == nullptr || !FindOTABlock(*trace, data, len, true, block)) return nullptr;

    const uint64_t sizeAt = block + sizeof kOTAMarker;  // the marker lies inside the frame
    int64_t idSize = 0;
    if (!GetValueFromBuffer(At(data, len, sizeAt), BytesFrom(len, sizeAt), kGlobalIDSizeBytes, false, idSize)) {
        MDM_LOGE("Failed to get OTA Msg Offset.");
        return nullptr;
    }
    // With the block at 100 and an 8-byte ID, the raw length lies at 114 and the message starts at
    // 116.
    const uint64_t rawLenAt = sizeAt + kGlobalIDSizeBytes + static_cast<uint64_t>(idSize);
    int64_t length = 0;
    if (!GetValueFromBuffer(At(data, len, rawLenAt), BytesFrom(len, rawLenAt), kRawLengthBytes, false, length)) {
        MDM_LOGE("Failed to get OTA raw data length.");
        return nullptr;
    }
    const uint64_t rawAt = rawLenAt + kRawLengthBytes;
    const size_t left = BytesFrom(len, rawAt);
    // A message may end exactly at the frame's end; one byte more is refused, not truncated.
    if (static_cast<uint64_t>(length) > left) {
        MDM_LOGE("data length [%zu] is smaller than value size [%zu]", left, static_cast<size_t>(length));
        return nullptr;
    }
    rawLen = static_cast<uint64_t>(length);
    return data + rawAt;
}

}  // namespace libmdmonitor
