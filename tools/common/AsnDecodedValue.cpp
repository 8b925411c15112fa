/*
 * Decodes one BER value at a time through asn1c, into storage kept between calls when the
 * structure size is known and into memory asn1c allocates otherwise.
 */
#include "tools/common/AsnDecodedValue.h"

#include <cstring>

#include "asn_application.h"
#include "tools/common/AsnTypeKind.h"

bool AsnDecodedValue::Decode(asn_TYPE_descriptor_t* type, const uint8_t* bytes, size_t length) {
    Release();
    if (type == nullptr) return false;
    m_type = type;
    const size_t size = AsnStructSize(type);
    if (size > 0) {
        const size_t cells = (size + sizeof(uint64_t) - 1) / sizeof(uint64_t);
        if (m_storage.size() < cells) m_storage.resize(cells);  // the new cells are zero
        m_value = m_storage.data();
        m_inPlace = size;
    }
    const asn_dec_rval_t rv = ber_decode(nullptr, type, &m_value, bytes, length);
    m_ok = rv.code == RC_OK && rv.consumed == length;
    return m_ok;
}

void AsnDecodedValue::Release() {
    if (m_type != nullptr && m_value != nullptr) {
        if (m_inPlace > 0) {
            m_type->free_struct(m_type, m_value, 1);
            // ber_decode takes a non-null pointer inside the structure for a member already
            // allocated, so the storage must be zero again before the next value.
            std::memset(m_value, 0, m_inPlace);
        } else {
            m_type->free_struct(m_type, m_value, 0);
        }
    }
    m_type = nullptr;
    m_value = nullptr;
    m_inPlace = 0;
    m_ok = false;
}
