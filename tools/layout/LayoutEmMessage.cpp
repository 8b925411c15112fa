#include "tools/layout/LayoutEmMessage.h"

using libmdmonitor::FrameDecoder;

bool LayoutEmMessage::Bind(const FrameDecoder& decoder, const uint8_t* frame, size_t length) {
    m_decoder = &decoder;
    m_frame = frame;
    m_length = length;
    m_name = "";
    m_sim = 0;
    uint32_t sim = 0;
    if (frame == nullptr || !decoder.GetMsgID(frame, length, m_msgId) || !decoder.GetMsgSIMIdx(frame, length, sim))
        return false;
    // SIM numbers run from 1; the translators count from 0.
    m_sim = sim >= 1 && sim <= 4 ? static_cast<int>(sim) - 1 : 0;
    const char* name = decoder.GetMsgString(libmdmonitor::TRAP_TYPE_EM, m_msgId);
    m_name = name != nullptr ? name : "";
    return true;
}

bool LayoutEmMessage::getInt(const char* path, int64_t& value) const {
    if (m_decoder == nullptr || path == nullptr) return false;
    // Fields narrower than 32 bits are unsigned; 32-bit ones are taken as they stand by the 32-bit reader.
    return m_decoder->GetEMFieldVal(m_msgId, m_frame, m_length, path, false, value);
}

const uint8_t* LayoutEmMessage::getBuf(const char* path, size_t max, size_t& length) const {
    length = 0;
    if (m_decoder == nullptr || path == nullptr || max == 0) return nullptr;
    uint64_t offset = 0, size = 0;
    if (!m_decoder->GetEMFieldInfoByID(m_msgId, path, offset, size) || size == 0) return nullptr;
    // As many whole elements of the field's size as fit in max bytes; the decoder bounds them by the frame.
    const size_t count = max / size > 0 ? max / size : 1;
    size_t available = 0;
    const uint8_t* buf = m_decoder->GetEMFieldBuf(m_msgId, m_frame, m_length, path, count, available);
    if (buf == nullptr || available == 0) return nullptr;
    length = available < max ? available : max;
    return buf;
}

const uint8_t* LayoutEmMessage::raw(size_t& length) const {
    length = 0;
    if (m_decoder == nullptr || m_frame == nullptr) return nullptr;
    uint64_t peerOffset = 0;
    if (!m_decoder->GetMsgPeerBufferOffset(m_msgId, peerOffset)) {
        length = m_length;
        return m_frame;
    }
    uint64_t peerLength = 0;
    const uint8_t* peer = m_decoder->GetMsgPeerBufferData(peerLength, m_msgId, m_frame, m_length);
    if (peer == nullptr) return nullptr;
    length = static_cast<size_t>(peerLength);
    return peer;
}
