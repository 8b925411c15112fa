/*
 * Supplies the fallbacks for a transmitter without a gathered write. SendMessages cuts the run
 * into messages with PayloadSlices and hands each to SendPieces, which joins the pieces and passes
 * them to Send, so a subclass may override at whichever level suits it.
 */
#include "libmdmonitor/transport/Transmitter.h"

#include <vector>

namespace libmdmonitor {

Transmitter::~Transmitter() = default;

bool Transmitter::SendPieces(MCP_TYPE type, const iovec* payload, int count, volatile bool* stop) {
    std::vector<uint8_t> joined;
    for (int i = 0; i < count; ++i) {
        const uint8_t* p = static_cast<const uint8_t*>(payload[i].iov_base);
        joined.insert(joined.end(), p, p + payload[i].iov_len);
    }
    MCPInfo info;
    // Borrowed, not copied: joined outlives info and the Send call.
    info.SetData(type, joined.size(), joined.empty() ? nullptr : joined.data(), false);
    return Send(info, nullptr, stop);
}

// The position carries over between calls. With pieces of 10 and 20 bytes and two lengths of 15,
// the first call returns 10 + 5 bytes, the second the remaining 15.
int PayloadSlices::Next(size_t length, iovec (&out)[kMaxSlices]) {
    int n = 0;
    while (length > 0 && m_index < m_count && n < kMaxSlices) {
        const iovec& piece = m_pieces[m_index];
        const size_t left = piece.iov_len - m_offset;
        const size_t take = length < left ? length : left;
        out[n++] = {static_cast<uint8_t*>(piece.iov_base) + m_offset, take};
        length -= take;
        m_offset += take;
        if (m_offset == piece.iov_len) {
            ++m_index;
            m_offset = 0;
        }
    }
    return n;
}

bool Transmitter::SendMessages(MCP_TYPE type, const iovec* payload, int count, const size_t* lengths, int messages,
                               volatile bool* stop) {
    PayloadSlices slices(payload, count);
    for (int i = 0; i < messages; ++i) {
        iovec piece[PayloadSlices::kMaxSlices];
        const int n = slices.Next(lengths[i], piece);
        // Messages before the failed one stay sent; those after it are not tried.
        if (!SendPieces(type, piece, n, stop)) return false;
    }
    return true;
}

}  // namespace libmdmonitor
