// The host's container for one KPI value: a byte array, copied in and handed back.
#pragma once

#include "mdmi_platform/export.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class MDMI_EXPORT KpiObjVal {
public:
    KpiObjVal() = default;
    virtual ~KpiObjVal() = default;
    // Copies length bytes (a null pointer or a zero length leaves an empty value).
    void SetByteArray(const void* bytes, size_t length);
    // The stored bytes (null when empty) and their count.
    const uint8_t* GetByteArray(size_t& length) const;
    size_t ByteCount() const { return m_bytes.size() - m_start; }
    void Clear();
    // Puts `prefix` bytes in front of the first `keep` stored bytes, dropping the rest, and returns the start
    // for the caller to fill: every one of the prefix bytes is the caller's to write. Null (value unchanged)
    // when out of memory. Lets a value be wrapped in place instead of copied out and back.
    uint8_t* Reframe(size_t prefix, size_t keep) {
        if (prefix > m_start || keep < ByteCount()) return reframeSlow(prefix, keep);
        // The whole value stays, the prefix goes into the room in front of it.
        m_start -= prefix;
        ++m_generation;
        return m_bytes.data() + m_start;
    }
    // Counts every SetByteArray, so the framework can tell whether a translator stored a value.
    uint64_t Generation() const { return m_generation; }

private:
    uint8_t* reframeSlow(size_t prefix, size_t keep);

    // A stored value keeps this much room in front of it, enough for the trap message's header and
    // PDU prefix, so that Reframe wraps it where it lies: no second allocation, no move of the value.
    static constexpr size_t kHeadroom = 32;

    std::vector<uint8_t> m_bytes;
    size_t m_start = 0;  // the value is m_bytes[m_start..]
    uint64_t m_generation = 0;
};

class MDMI_EXPORT KpiObj : public KpiObjVal {
public:
    KpiObj() = default;
};
