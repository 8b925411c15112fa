#include "libmdmonitor/transport/TrapRing.h"

#include <cstring>
#include <new>

#include "libmdmonitor/transport/TrapPacker.h"

namespace libmdmonitor {

TrapRing::TrapRing(size_t capacity, size_t largestRecord)
    : m_data(capacity == 0 ? nullptr : new (std::nothrow) uint8_t[capacity + largestRecord]) {
    if (m_data == nullptr) return;
    m_capacity = capacity;
    m_size = capacity + largestRecord;
}

bool TrapRing::Put(const iovec* pieces, int count) {
    size_t len = 0;
    for (int i = 0; i < count; ++i) len += pieces[i].iov_len;
    if (!ok() || len > FreeSpace()) return false;
    size_t write = Wrap(m_head + m_taken + m_used);
    for (int i = 0; i < count; ++i) {
        const uint8_t* p = static_cast<const uint8_t*>(pieces[i].iov_base);
        const size_t n = pieces[i].iov_len;
        // Up to the end of the array, the rest from its start.
        const size_t first = n < m_size - write ? n : m_size - write;
        std::memcpy(m_data.get() + write, p, first);
        if (n > first) std::memcpy(m_data.get(), p + first, n - first);
        write = Wrap(write + n);
    }
    m_used += len;
    return true;
}

uint32_t TrapRing::LE32At(size_t offset) const {
    return static_cast<uint32_t>(At(offset)) | (static_cast<uint32_t>(At(offset + 1)) << 8) |
           (static_cast<uint32_t>(At(offset + 2)) << 16) | (static_cast<uint32_t>(At(offset + 3)) << 24);
}

size_t TrapRing::Take(iovec (&spans)[2], int& count) {
    count = 0;
    if (m_taken != 0 || m_used < TRAP_PART_HEADER_LEN) return 0;
    size_t len = TRAP_PART_HEADER_LEN + LE32At(1);
    if (m_used >= len + TRAP_PART_HEADER_LEN && At(len) == TRAP_PART_DISCARD)
        len += TRAP_PART_HEADER_LEN + TRAP_DISCARD_ENTRY_LEN * static_cast<size_t>(LE32At(len + 1));
    if (len > m_used) len = m_used;  // never past what was written
    const size_t first = len < m_size - m_head ? len : m_size - m_head;
    spans[0] = {m_data.get() + m_head, first};
    count = 1;
    if (len > first) spans[count++] = {m_data.get(), len - first};
    m_taken = len;
    m_used -= len;
    return len;
}

void TrapRing::Release() {
    m_head = Wrap(m_head + m_taken);
    m_taken = 0;
    // An empty ring starts over at the front: the next records are less likely to wrap.
    if (m_used == 0) m_head = 0;
}

}  // namespace libmdmonitor
