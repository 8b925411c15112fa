#include "KpiObj.h"

#include <algorithm>
#include <new>

#include "mdmi_platform/export.h"

MDMI_EXPORT void KpiObjVal::SetByteArray(const void* bytes, size_t length) {
    ++m_generation;
    if (bytes == nullptr || length == 0) {
        m_bytes.clear();
        return;
    }
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    m_bytes.assign(p, p + length);
}

MDMI_EXPORT const uint8_t* KpiObjVal::GetByteArray(size_t& length) const {
    length = m_bytes.size();
    return m_bytes.empty() ? nullptr : m_bytes.data();
}

MDMI_EXPORT void KpiObjVal::Clear() {
    m_bytes.clear();
}

MDMI_EXPORT uint8_t* KpiObjVal::Reframe(size_t prefix, size_t keep) {
    keep = std::min(keep, m_bytes.size());
    try {
        m_bytes.insert(m_bytes.begin(), prefix, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    m_bytes.resize(prefix + keep);
    ++m_generation;
    return m_bytes.data();
}
