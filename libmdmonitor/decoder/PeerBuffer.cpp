// The peer buffer of a primitive and the GPD / BD / RAW block chain of IP data inside it.
#include <algorithm>
#include <climits>

#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/decoder/FrameBytes.h"
#include "libmdmonitor/decoder/FrameDecoder.h"

namespace libmdmonitor {

using frame::BytesFrom;
using frame::Le16;

namespace {

// Finds the peer buffer of a message in a captured frame and picks blocks of IP data out of it.
// The buffer's offset comes from the message's description and its size from the frame itself.
// GetMsgPeerBufferData hands out the whole buffer, while GetIPDataWithDataTypeAndIndex walks it:
// one GPD block, then pairs of a BD and a RAW block, each block behind its own small header. Both
// give pointers into the caller's frame.
constexpr size_t kBlockHeaderSize = 4;  // u16 length, u8 type, one spare byte
// Applies to BD and RAW payloads; the GPD length has no such minimum.
constexpr uint16_t kMinPairBlockLength = 5;

}  // namespace

// An offset of 0 stands for a message without a peer buffer.
bool FrameDecoder::GetMsgPeerBufferOffset(uint64_t msgID, uint64_t& offset) const {
    const FIELD_EM* msg = FindMsg(msgID);
    if (msg == nullptr || msg->peerOffset == 0) return false;
    offset = msg->peerOffset;
    return true;
}

bool FrameDecoder::GetMsgPeerBufSize(uint64_t msgID, const uint8_t* data, size_t len, uint32_t& size) const {
    if (!m_msgPeerBufferSize.valid) {
        MDM_LOGE("m_msgPeerBufferSize was not initializaed. Don't know how to get peer buffer size.");
        return false;
    }
    // Required even for a message that has no peer header, as this is checked before the message
    // is looked up.
    if (!m_msgPeerBufferHeaderSize.loaded) {
        MDM_LOGE("m_msgPeerBufferHeaderSize was not laoded.");
        return false;
    }
    int64_t value = 0;
    if (!ReadPosition(m_msgPeerBufferSize, data, len, false, value)) {
        MDM_LOGE("Failed to get Msg peer buffer size.");
        return false;
    }
    const FIELD_EM* msg = FindMsg(msgID);
    if (msg == nullptr) return false;
    // The value read counts the peer header when there is one: 120 with a 20-byte header gives a
    // size of 100.
    const uint32_t header = msg->hasPeerHeader ? static_cast<uint32_t>(m_msgPeerBufferHeaderSize.value) : 0;
    size = static_cast<uint32_t>(value) - header;
    return true;
}

const uint8_t* FrameDecoder::GetMsgPeerBufferData(uint64_t& outLen, uint64_t msgID, const uint8_t* data,
                                                  size_t len) const {
    outLen = 0;
    if (data == nullptr || len == 0) {
        MDM_LOGE("Bad parameters. pData = [%p], len = [%zu]", static_cast<const void*>(data), len);
        return nullptr;
    }
    uint64_t offset = 0;
    if (!GetMsgPeerBufferOffset(msgID, offset)) {
        MDM_LOGE("Failed to get Msg peer buffer offset.");
        return nullptr;
    }
    uint32_t size = 0;
    if (!GetMsgPeerBufSize(msgID, data, len, size)) {
        MDM_LOGE("Failed to get Msg peer buffer size.");
        return nullptr;
    }
    // The offset is tested first so that the subtraction cannot wrap. With len 100 and offset 60,
    // a size of 40 passes and 41 gives null.
    if (offset < len && size != 0 && size <= len - offset) {
        outLen = size;
        return data + offset;
    }
    return nullptr;
}

bool FrameDecoder::GetIPDataWithDataTypeAndIndex(uint64_t msgID, R8_DATA_TYPE type, int index,
                                                 const uint8_t* data, size_t len, const uint8_t** out,
                                                 size_t& outLen) const {
    // Failures leave outLen at 0 but do not touch *out.
    outLen = 0;
    if (data == nullptr || len == 0 || out == nullptr) {
        MDM_LOGE("Bad parameters. pData = [%p], len = [%zu]", static_cast<const void*>(data), len);
        return false;
    }
    uint64_t offset = 0;
    if (!GetMsgPeerBufferOffset(msgID, offset) || offset >= len) {
        MDM_LOGE("IP packet peer buffer offset is not found in desc file.");
        return false;
    }
    uint32_t declared = 0;
    if (!GetMsgPeerBufSize(msgID, data, len, declared)) {
        MDM_LOGE("IP packet peer buffer size is not found in msg raw data.");
        return false;
    }
    // The walk stays inside both the declared peer buffer and the delivered frame.
    const uint8_t* peer = data + offset;
    const size_t size = std::min<size_t>(declared, BytesFrom(len, offset));

    const uint16_t gpdLen = size >= 2 ? Le16(peer) : 0;
    // The first test keeps the subtraction from wrapping. A size of 40 allows a GPD of up to 36
    // bytes.
    if (size <= kBlockHeaderSize || gpdLen > size - kBlockHeaderSize) {
        MDM_LOGE("GPD(%d) len is invalid.", static_cast<int>(gpdLen));
        return false;
    }
    if (peer[2] != R8_DATA_GPD) {
        MDM_LOGE("Type(%d) is not matched with GPD tpye (%d).", static_cast<int>(peer[2]),
                 static_cast<int>(R8_DATA_GPD));
        return false;
    }
    // The index plays no part for GPD, as there is just one.
    if (type == R8_DATA_GPD) {
        *out = peer + kBlockHeaderSize;
        outLen = gpdLen;
        return true;
    }

    // From here pos + remaining equals size, and every step must move both. A size of 60 with a
    // GPD of 12 gives pos 16 and remaining 44.
    size_t pos = kBlockHeaderSize + gpdLen;
    size_t remaining = size - pos;
    // Fewer than 4 bytes left over cannot hold a header and end the walk without an error of their
    // own.
    while (remaining >= kBlockHeaderSize) {
        const uint16_t bdLen = Le16(peer + pos);
        const uint8_t bdType = peer[pos + 2];
        pos += kBlockHeaderSize;
        remaining -= kBlockHeaderSize;
        // Pairs ahead of the wanted one are checked too, so a malformed block fails the call even
        // when a later pair was asked for.
        if (bdLen < kMinPairBlockLength || bdLen > remaining) {
            MDM_LOGE("BD(%d) len is invalid.", static_cast<int>(bdLen));
            return false;
        }
        if (bdType != R8_DATA_BD) {
            MDM_LOGE("Type(%d) is not matched with BD tpye (%d).", static_cast<int>(bdType),
                     static_cast<int>(R8_DATA_BD));
            return false;
        }
        if (type == R8_DATA_BD && index == 0) {
            *out = peer + pos;
            outLen = bdLen;
            return true;
        }
        pos += bdLen;
        remaining -= bdLen;

        // A BD block must be followed by its RAW block; a missing header is a RAW block of no length.
        const uint16_t rawLen = remaining >= kBlockHeaderSize ? Le16(peer + pos) : 0;
        // The short remainder is tested first, which keeps the last subtraction from wrapping.
        if (remaining < kBlockHeaderSize || rawLen < kMinPairBlockLength ||
            rawLen > remaining - kBlockHeaderSize) {
            MDM_LOGE("RAW(%d) len is invalid.", static_cast<int>(rawLen));
            return false;
        }
        const uint8_t rawType = peer[pos + 2];
        pos += kBlockHeaderSize;
        remaining -= kBlockHeaderSize;
        if (rawType != R8_DATA_RAW) {
            MDM_LOGE("Type(%d) is not matched with RAW tpye (%d).", static_cast<int>(rawType),
                     static_cast<int>(R8_DATA_RAW));
            return false;
        }
        if (type == R8_DATA_RAW && index == 0) {
            *out = peer + pos;
            outLen = rawLen;
            return true;
        }
        pos += rawLen;
        remaining -= rawLen;
        // The index counts pairs, so a BD and its RAW share one. Index 1 passes over the first
        // pair, becomes 0 here and matches in the second.
        if (index > INT_MIN) --index;  // a negative index never matches
    }
    // Reached when the chain ends before the wanted pair, or when type is none of the three block
    // types.
    MDM_LOGD("IP data is not found in trap.");
    return false;
}

}  // namespace libmdmonitor
