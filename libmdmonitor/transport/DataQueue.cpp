/*
 * Push appends behind the held bytes and Pop advances the start offset; both may compact through
 * MoveToFront, after which pointers taken earlier from Front or SpaceStart are stale.
 */
#include "libmdmonitor/transport/DataQueue.h"

#include <cstring>
#include <new>

#include "libmdmonitor/core/MonitorLog.h"

namespace libmdmonitor {

namespace {
// Held bytes that end beyond this offset are moved to the front after a pop.
constexpr size_t kCompactThreshold = DataQueue::kCapacity / 2;
}  // namespace

DataQueue::DataQueue() : m_buffer(new (std::nothrow) uint8_t[kCapacity]) {
    if (!m_buffer) MDM_LOGE("DataQueue: no memory for the queue buffer.");
}

DataQueue::~DataQueue() = default;

void DataQueue::MoveToFront() {
    if (m_start == 0) return;
    if (m_size > 0) std::memmove(m_buffer.get(), m_buffer.get() + m_start, m_size);
    m_start = 0;
}

bool DataQueue::Push(const uint8_t* p, size_t n) {
    if (p == nullptr) return false;
    if (n == 0) return true;
    // Subtracting cannot wrap because m_size never exceeds kCapacity; m_size + n could for a huge
    // n.
    if (!m_buffer || n > kCapacity - m_size) return false;
    if (m_start + m_size + n > kCapacity) MoveToFront();
    std::memcpy(m_buffer.get() + m_start + m_size, p, n);
    m_size += n;
    return true;
}

void DataQueue::Pop(size_t n) {
    if (n >= m_size) {
        m_size = 0;
        m_start = 0;
        return;
    }
    const size_t oldEnd = m_start + m_size;
    m_start += n;
    m_size -= n;
    // Pop(0) forces the move, so SpaceStart() gets all free space. Otherwise the old end decides:
    // 0x30000 bytes from offset 0, Pop(0x100), moves 0x2FF00.
    if (m_start != 0 && (n == 0 || oldEnd > kCompactThreshold)) MoveToFront();
}

void DataQueue::IncSize(size_t n) {
    const size_t space = SpaceSize();
    // Clamped so start plus size stays within the buffer.
    m_size += n < space ? n : space;
}

}  // namespace libmdmonitor
