// A fixed byte queue for framing: held bytes stay contiguous from start, free space follows them, and the
// space before start is reclaimed lazily by moving the held bytes to the front.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "mdmi_platform/export.h"

namespace libmdmonitor {

class MDMI_EXPORT DataQueue {
public:
    static constexpr size_t kCapacity = 0x40000;

    DataQueue();
    virtual ~DataQueue();

    DataQueue(const DataQueue&) = delete;
    DataQueue& operator=(const DataQueue&) = delete;

    void Clear() {
        m_size = 0;
        m_start = 0;
    }
    size_t Size() const { return m_size; }
    size_t SpaceSize() const { return m_buffer ? kCapacity - (m_start + m_size) : 0; }
    uint8_t* Front() { return m_buffer.get() + m_start; }
    const uint8_t* Front() const { return m_buffer.get() + m_start; }
    uint8_t* SpaceStart() { return m_buffer.get() + m_start + m_size; }

    bool Push(const uint8_t* p, size_t n);
    void Pop(size_t n);
    // Accounts for bytes written directly at SpaceStart().
    void IncSize(size_t n);

private:
    void MoveToFront();

    std::unique_ptr<uint8_t[]> m_buffer;
    size_t m_size = 0;
    size_t m_start = 0;
};

}  // namespace libmdmonitor
