#include "tools/common/AsnDecodedValue.h"

#include <cstring>

#include "asn_application.h"
#include "BIT_STRING.h"
#include "BOOLEAN.h"
#include "INTEGER.h"
#include "NULL.h"
#include "OCTET_STRING.h"
#include "constr_CHOICE.h"
#include "constr_SEQUENCE.h"
#include "constr_SET_OF.h"
#include "tools/common/AsnTypeKind.h"

namespace {

// The size of the type's top-level structure; 0 when the descriptor does not tell.
size_t StructSize(asn_TYPE_descriptor_t* type) {
    const AsnKind kind = AsnKindOf(type);  // resolves a derived type's operations and specifics first
    const void* specs = type->specifics;
    switch (kind) {
        case AsnKind::Sequence:
            return specs != nullptr ? static_cast<size_t>(static_cast<const asn_SEQUENCE_specifics_t*>(specs)->struct_size) : 0;
        case AsnKind::Choice:
            return specs != nullptr ? static_cast<size_t>(static_cast<const asn_CHOICE_specifics_t*>(specs)->struct_size) : 0;
        case AsnKind::List:
            return specs != nullptr ? static_cast<size_t>(static_cast<const asn_SET_OF_specifics_t*>(specs)->struct_size) : 0;
        case AsnKind::NativeInt: return sizeof(long);
        case AsnKind::BigInt: return sizeof(INTEGER_t);
        case AsnKind::Boolean: return sizeof(BOOLEAN_t);
        case AsnKind::Utf8:
        case AsnKind::Octets: return sizeof(OCTET_STRING_t);
        case AsnKind::Bits: return sizeof(BIT_STRING_t);
        case AsnKind::Null: return sizeof(NULL_t);
        case AsnKind::Other: return 0;
    }
    return 0;
}

}  // namespace

bool AsnDecodedValue::Decode(asn_TYPE_descriptor_t* type, const uint8_t* bytes, size_t length) {
    Release();
    if (type == nullptr) return false;
    m_type = type;
    const size_t size = StructSize(type);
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
