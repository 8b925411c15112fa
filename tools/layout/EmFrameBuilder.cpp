/*
 * Builds an EM frame from named values, taking each position from the decoder's layout. Build
 * first checks the fixed positions, then writes the message ID and SIM, the fields and finally the
 * peer buffer, growing the zero-filled frame as needed. The decoder then reads the ID, SIM and
 * numeric fields back, so a frame it would interpret differently is refused. When Build returns
 * false, frame may hold a partly built message.
 */
#include "tools/layout/EmFrameBuilder.h"

#include <algorithm>
#include <cstdint>

#include "tools/common/DhlWriter.h"

using libmdmonitor::FrameDecoder;

namespace {

// Eight bytes hold any value, and shifting a 64-bit one by 64 would be undefined, so that size is
// answered first.
bool FitsUnsigned(uint64_t value, uint64_t size) { return size >= 8 || value < (uint64_t{1} << (8 * size)); }

bool Fits(int64_t value, uint64_t size) {
    if (size >= 8) return true;
    // One byte accepts -128 to 255 and two bytes -32768 to 65535.
    const int64_t limit = int64_t{1} << (8 * size);
    // Either signed or unsigned reading of the field may be meant.
    return value >= -(limit / 2) && value < limit;
}

void PutLE(std::vector<uint8_t>& frame, uint64_t offset, uint64_t size, uint64_t value) {
    // Lowest byte first, so 0x1234 in two bytes becomes 34 12. The frame must already reach the
    // end of the field, because nothing is grown here.
    for (uint64_t i = 0; i < size && i < 8; ++i) frame[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Grows the frame to end, which lies inside the largest frame (checked with Inside first).
void Grow(std::vector<uint8_t>& frame, uint64_t end) {
    if (frame.size() < end) frame.resize(static_cast<size_t>(end), 0);
}

// Saturates instead of wrapping, so that a huge offset cannot turn into a small end and pass
// Inside.
uint64_t End(uint64_t offset, uint64_t size) { return size > UINT64_MAX - offset ? UINT64_MAX : offset + size; }

// A layout may place a field anywhere; nothing is allocated for one beyond the largest DHL frame. False
// with the field named.
bool Inside(const std::string& what, uint64_t end, std::string& error) {
    if (end <= DhlWriter::kMaxPayload) return true;
    error = what + " ends at byte " + std::to_string(end) + ", beyond the " + std::to_string(DhlWriter::kMaxPayload) +
            " bytes of a DHL frame";
    return false;
}

}  // namespace

EmFrameBuilder::EmFrameBuilder(const FrameDecoder& decoder)
    : m_decoder(decoder), m_positions(LayoutPositionsOf(decoder)) {}

// The raw SIM field value the decoder maps to this SIM, found by asking the decoder.
bool EmFrameBuilder::SimValue(int sim, uint64_t& raw, std::string& error) {
    if (sim < 0 || sim > 3) {
        error = "the SIM index runs from 0 to 3";
        return false;
    }
    // A negative entry means the value is not known yet; a found one is kept, so each SIM is
    // searched for successfully once.
    if (m_simValue[sim] >= 0) {
        raw = static_cast<uint64_t>(m_simValue[sim]);
        return true;
    }
    const LayoutPosition& p = m_positions.simIndex;
    // Sized from the layout alone, so Build checks the SIM position with Inside before calling
    // this.
    std::vector<uint8_t> probe(static_cast<size_t>(p.offset + p.size), 0);
    // One byte is tried in full (256 values); a wider field is tried only up to 65535, to bound
    // the search.
    const uint64_t tries = p.size >= 2 ? 0x10000 : 0x100;
    for (uint64_t candidate = 0; candidate < tries; ++candidate) {
        PutLE(probe, p.offset, p.size, candidate);
        uint32_t number = 0;
        // The decoder numbers SIMs from 1 and the caller from 0, so SIM 0 is the first candidate
        // read as 1.
        if (m_decoder.GetMsgSIMIdx(probe.data(), probe.size(), number) && number == static_cast<uint32_t>(sim) + 1) {
            m_simValue[sim] = static_cast<int64_t>(candidate);
            raw = candidate;
            return true;
        }
    }
    error = "the layout names no SIM field value for SIM " + std::to_string(sim);
    return false;
}

bool EmFrameBuilder::Build(const EmMessageValues& msg, std::vector<uint8_t>& frame, std::string& error) {
    const LayoutPosition& idPos = m_positions.msgId;
    const LayoutPosition& simPos = m_positions.simIndex;
    if (!idPos.valid || !simPos.valid) {
        error = "the layout gives no MSG_ID_OFFSET or SIM_IDX_OFFSET";
        return false;
    }
    libmdmonitor::TRAP_TYPE type = libmdmonitor::TRAP_TYPE_NONE;
    uint64_t msgId = 0;
    if (!m_decoder.GetMsgByString(msg.name.c_str(), type, msgId) || type != libmdmonitor::TRAP_TYPE_EM) {
        error = "the layout has no EM message " + msg.name;
        return false;
    }
    if (!FitsUnsigned(msgId, idPos.size)) {
        error = "message ID " + std::to_string(msgId) + " does not fit the layout's message ID field";
        return false;
    }
    // These checks come before SimValue and the first Grow, both of which allocate by these
    // offsets.
    if (!Inside("MSG_ID_OFFSET", End(idPos.offset, idPos.size), error) ||
        !Inside("SIM_IDX_OFFSET", End(simPos.offset, simPos.size), error))
        return false;
    const LayoutReach reach = FieldsReach(m_decoder, msgId);
    if (!reach.field.empty() && !Inside(msg.name + " field " + reach.field, reach.end, error)) return false;
    uint64_t simRaw = 0;
    if (!SimValue(msg.sim, simRaw, error)) return false;

    frame.assign(msg.minLength, 0);
    Grow(frame, idPos.offset + idPos.size);
    Grow(frame, simPos.offset + simPos.size);
    // The frame covers this reach even when the message sets none of its fields; unset bytes stay
    // zero.
    if (!reach.field.empty()) Grow(frame, reach.end);
    PutLE(frame, idPos.offset, idPos.size, msgId);
    PutLE(frame, simPos.offset, simPos.size, simRaw);

    for (const EmFieldValue& f : msg.fields) {
        uint64_t offset = 0, size = 0;
        if (!m_decoder.GetEMFieldInfoByID(msgId, f.path.c_str(), offset, size)) {
            error = msg.name + " has no field " + f.path + " in the layout";
            return false;
        }
        const std::string what = msg.name + " field " + f.path;
        // Raw bytes are copied as they are and extend the frame by their own length; numbers must
        // fit the layout's size.
        if (f.isBytes) {
            if (!Inside(what, End(offset, f.bytes.size()), error)) return false;
            Grow(frame, offset + f.bytes.size());
            std::copy(f.bytes.begin(), f.bytes.end(), frame.begin() + static_cast<std::ptrdiff_t>(offset));
            continue;
        }
        if (size == 0 || size > 8 || !Fits(f.value, size)) {
            error = std::to_string(f.value) + " does not fit the " + std::to_string(size) + "-byte field " + f.path;
            return false;
        }
        if (!Inside(what, End(offset, size), error)) return false;
        Grow(frame, offset + size);
        // The cast keeps two's complement, so -1 in a one-byte field is written as FF.
        PutLE(frame, offset, size, static_cast<uint64_t>(f.value));
    }

    if (msg.hasPeer) {
        uint64_t peerOffset = 0;
        const LayoutPosition& sizePos = m_positions.peerSize;
        if (!m_decoder.GetMsgPeerBufferOffset(msgId, peerOffset) || !sizePos.valid) {
            error = msg.name + " has no peer buffer in the layout";
            return false;
        }
        if (msg.peer.empty()) {
            error = "an empty peer buffer cannot be written";
            return false;
        }
        if (!Inside("MSG_PEERSIZE_OFFSET", End(sizePos.offset, sizePos.size), error) ||
            !Inside("the peer buffer of " + msg.name, End(peerOffset, msg.peer.size()), error))
            return false;
        Grow(frame, sizePos.offset + sizePos.size);
        Grow(frame, peerOffset + msg.peer.size());
        std::copy(msg.peer.begin(), msg.peer.end(), frame.begin() + static_cast<std::ptrdiff_t>(peerOffset));
        // The size field counts the peer header for messages that have one; the decoder tells which.
        const uint64_t header = m_positions.hasPeerHeaderSize ? m_positions.peerHeaderSize : 0;
        bool written = false;
        // The size including the header is tried first, then the bare one, and the decoder's
        // answer picks. For 100 peer bytes and a 4-byte header, 104 is written and kept if the
        // decoder reports 100; otherwise 100 is tried.
        for (uint64_t withHeader : {msg.peer.size() + header, static_cast<uint64_t>(msg.peer.size())}) {
            // A size too large for the field is skipped, since PutLE would cut off its high bytes.
            if (!FitsUnsigned(withHeader, sizePos.size)) continue;
            PutLE(frame, sizePos.offset, sizePos.size, withHeader);
            uint32_t size = 0;
            if (m_decoder.GetMsgPeerBufSize(msgId, frame.data(), frame.size(), size) && size == msg.peer.size()) {
                written = true;
                break;
            }
        }
        if (!written) {
            error = "the peer buffer of " + msg.name + " does not fit its size field";
            return false;
        }
    }
    // Inside checked single parts; this measures the whole frame, including a length that came
    // from minLength.
    if (frame.size() > 0xFFFF) {
        error = msg.name + " would need a frame of " + std::to_string(frame.size()) + " bytes (65535 at most)";
        return false;
    }

    // Read the frame back as the monitor will.
    uint64_t readId = 0;
    uint32_t readSim = 0;
    // Fields are written after the ID and SIM, so one that overlaps them shows up here as a
    // changed value.
    bool same = m_decoder.GetMsgID(frame.data(), frame.size(), readId) && readId == msgId &&
                m_decoder.GetMsgSIMIdx(frame.data(), frame.size(), readSim) &&
                readSim == static_cast<uint32_t>(msg.sim) + 1;
    for (const EmFieldValue& f : msg.fields) {
        if (!same || f.isBytes) continue;
        int64_t value = 0;
        // A negative value asks for a signed read, others for an unsigned one, so 255 in one byte
        // does not come back as -1.
        same = m_decoder.GetEMFieldVal(msgId, frame.data(), frame.size(), f.path.c_str(), f.value < 0, value) &&
               (value == f.value || (f.value >= 0 && static_cast<uint64_t>(value) == static_cast<uint64_t>(f.value)));
    }
    if (!same) {
        error = "the frame of " + msg.name + " does not read back as written (fields overlap the ID or SIM field?)";
        return false;
    }
    return true;
}
