#include "KpiObj.h"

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
