/*
 * Holds a KPI value as bytes with spare room in front, so that a prefix can be added without
 * moving the payload. The value runs from m_start to the end of m_bytes, and the generation
 * counter tells callers that something was stored or reframed.
 */
#include "KpiObj.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "mdmi_platform/export.h"

MDMI_EXPORT void KpiObjVal::SetByteArray(const void* bytes, size_t length) {
    ++m_generation;
    if (bytes == nullptr || length == 0) {
        Clear();
        return;
    }
    // Bytes stored from the value itself (a translator handing back what it read) are copied out first.
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    // Resizing could free the memory p points into. The copy lies outside m_bytes, so the second
    // call goes straight through.
    if (!m_bytes.empty() && p >= m_bytes.data() && p < m_bytes.data() + m_bytes.size()) {
        std::vector<uint8_t> copy(p, p + length);
        SetByteArray(copy.data(), copy.size());
        return;
    }
    m_bytes.resize(kHeadroom + length);
    std::memcpy(m_bytes.data() + kHeadroom, p, length);
    m_start = kHeadroom;
}

MDMI_EXPORT const uint8_t* KpiObjVal::GetByteArray(size_t& length) const {
    length = m_bytes.size() - m_start;
    return length == 0 ? nullptr : m_bytes.data() + m_start;
}

MDMI_EXPORT void KpiObjVal::Clear() {
    m_bytes.clear();
    m_start = 0;
}

MDMI_EXPORT uint8_t* KpiObjVal::reframeSlow(size_t prefix, size_t keep) {
    keep = std::min(keep, m_bytes.size() - m_start);
    if (prefix <= m_start) {
        // In the room in front of the value.
        const size_t start = m_start - prefix;
        m_bytes.resize(m_start + keep);
        m_start = start;
    } else {
        // With m_start 4 and prefix 10, six zeros go in at index 4 and the payload moves to 10.
        try {
            m_bytes.insert(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_start), prefix - m_start, 0);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        m_bytes.resize(prefix + keep);
        m_start = 0;
    }
    ++m_generation;
    return m_bytes.data() + m_start;
}
