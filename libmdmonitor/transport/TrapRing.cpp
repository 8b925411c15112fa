#include "libmdmonitor/transport/TrapRing.h"

#include <cstring>
#include <new>

#include "libmdmonitor/transport/TrapPacker.h"

namespace libmdmonitor {

TrapRing::TrapRing(size_t capacity, size_t takenRoom)
    : m_data(capacity == 0 ? nullptr : new (std::nothrow) uint8_t[capacity + takenRoom]) {
    if (m_data == nullptr) return;
    m_capacity = capacity;
    m_size = capacity + takenRoom;
    m_takenRoom = takenRoom;
}

bool TrapRing::Put(const iovec* pieces, int count) {
    size_t len = 0;
    for (int i = 0; i < count; ++i) len += pieces[i].iov_len;
    size_t at = 0;
    if (!Reserve(len, at)) return false;
    Fill(at, pieces, count);
    Commit(len);
    return true;
}

bool TrapRing::Reserve(size_t len, size_t& at) {
    if (!ok() || m_reserved != 0 || len > FreeSpace()) return false;
    at = Wrap(m_head + m_taken + m_used);
    m_reserved = len;
    return true;
}

void TrapRing::Fill(size_t at, const iovec* pieces, int count) {
    for (int i = 0; i < count; ++i) {
        const uint8_t* p = static_cast<const uint8_t*>(pieces[i].iov_base);
        const size_t n = pieces[i].iov_len;
        // Up to the end of the array, the rest from its start.
        const size_t first = n < m_size - at ? n : m_size - at;
        std::memcpy(m_data.get() + at, p, first);
        if (n > first) std::memcpy(m_data.get(), p + first, n - first);
        at = Wrap(at + n);
    }
}

void TrapRing::Commit(size_t len) {
    m_reserved = 0;
    m_used += len;
}

uint32_t TrapRing::LE32At(size_t offset) const {
    return static_cast<uint32_t>(At(offset)) | (static_cast<uint32_t>(At(offset + 1)) << 8) |
           (static_cast<uint32_t>(At(offset + 2)) << 16) | (static_cast<uint32_t>(At(offset + 3)) << 24);
}

size_t TrapRing::RecordAt(size_t offset, size_t left) const {
    if (left < TRAP_PART_HEADER_LEN) return left;
    size_t len = TRAP_PART_HEADER_LEN + LE32At(offset + 1);
    if (left >= len + TRAP_PART_HEADER_LEN && At(offset + len) == TRAP_PART_DISCARD)
        len += TRAP_PART_HEADER_LEN + TRAP_DISCARD_ENTRY_LEN * static_cast<size_t>(LE32At(offset + len + 1));
    return len < left ? len : left;  // never past what was written
}

int TrapRing::Take(int maxRecords, size_t maxBytes, size_t* lengths, iovec (&spans)[2], int& spanCount) {
    spanCount = 0;
    if (m_taken != 0 || m_used == 0 || maxRecords < 1) return 0;
    // Taken records must fit the room behind the counted room, so that the producer never reaches them.
    if (maxBytes > m_takenRoom) maxBytes = m_takenRoom;
    int records = 0;
    size_t len = 0;
    while (records < maxRecords && len < m_used) {
        const size_t next = RecordAt(len, m_used - len);
        if (records > 0 && len + next > maxBytes) break;
        lengths[records++] = next;
        len += next;
    }
    const size_t first = len < m_size - m_head ? len : m_size - m_head;
    spans[0] = {m_data.get() + m_head, first};
    spanCount = 1;
    if (len > first) spans[spanCount++] = {m_data.get(), len - first};
    m_taken = len;
    m_used -= len;
    return records;
}

void TrapRing::Release() {
    m_head = Wrap(m_head + m_taken);
    m_taken = 0;
    // An empty ring starts over at the front (the next records are less likely to wrap), unless a record is
    // being filled behind the head.
    if (m_used == 0 && m_reserved == 0) m_head = 0;
}

}  // namespace libmdmonitor
