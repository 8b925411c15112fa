/*
 * Builds trap and get-request bytes from the inside out: the OID item, the binding with the value
 * bytes behind it, then the PDU tag and length. Each construct() hands its caller a new heap
 * buffer to free, or null on failure, and releases the pieces it joined. Lists and PDU objects
 * learn their length while constructing, so their getConstructedLength() is meaningful only after
 * construct(). Value pointers are borrowed and must stay alive until then.
 */
#include "snmp/SnmpPdu.h"

#include <android/log.h>

#include <cstdlib>
#include <cstring>

#include "snmp/Alloc.h"
#include "snmp/TrapEncoding.h"

void SnmpPduValue::setValue(char tag, char length, const unsigned char* data) {
    m_tag = static_cast<uint8_t>(tag);
    m_length = static_cast<uint8_t>(length);
    m_data = data;
    m_valid = true;
}

unsigned char* SnmpPduValue::construct() const {
    auto* out = static_cast<unsigned char*>(mmalloc(static_cast<int>(getConstructedLength())));
    if (out == nullptr) return nullptr;
    out[0] = m_tag;
    out[1] = m_length;
    // The length field is one byte, so at most 255 data bytes follow. With a null pointer the data
    // area keeps the zeros from mmalloc.
    if (m_length > 0 && m_data != nullptr) std::memcpy(out + 2, m_data, m_length);
    return out;
}

void SnmpVarBindList::setObjectId(const unsigned char* bytes, unsigned count) {
    m_value.setValue(6, static_cast<char>(count & 0xFF), bytes);
}

void SnmpVarBindList::setEncodedData(char* data, unsigned length) {
    m_encodedData = data;
    m_encodedLength = length;
}

unsigned char* SnmpVarBindList::construct() {
    unsigned char* own = nullptr;
    uint32_t ownLength = 0;
    // An entry adds bytes only when it has both an OID and a value pointer. The list head has
    // neither and just passes on what its successor built.
    if (m_value.isValid() && m_encodedData != nullptr) {
        own = m_value.construct();
        if (own == nullptr) return nullptr;
        ownLength = m_value.getConstructedLength() + m_encodedLength;
    }
    unsigned char* next = nullptr;
    uint32_t nextLength = 0;
    if (m_next != nullptr) {
        next = m_next->construct();
        if (next == nullptr) {
            std::free(own);
            return nullptr;
        }
        nextLength = m_next->getConstructedLength();
    }
    // Three OID bytes and ten value bytes make a binding of 2 + 3 + 10 = 15 bytes; the head in
    // front of it is then 0 + 15 long.
    m_constructedLength = ownLength + nextLength;
    auto* out = static_cast<unsigned char*>(mmalloc(static_cast<int>(m_constructedLength)));
    if (out != nullptr) {
        unsigned char* p = out;
        if (own != nullptr) {
            std::memcpy(p, own, m_value.getConstructedLength());
            p += m_value.getConstructedLength();
            if (m_encodedLength > 0) std::memcpy(p, m_encodedData, m_encodedLength);
            p += m_encodedLength;
        }
        if (next != nullptr && nextLength > 0) std::memcpy(p, next, nextLength);
    }
    std::free(own);
    std::free(next);
    return out;
}

SnmpPduObjectBase::~SnmpPduObjectBase() { std::free(m_oidBytes); }

void SnmpPduObjectBase::setObjectIdFromComponents(const unsigned int* components, unsigned count) {
    if (components == nullptr || count < 2) return;  // fewer than two components cannot be encoded
    // The new bytes are made before the old ones are freed, so a failed allocation leaves the
    // earlier OID in use. Components 1, 3, 6, 1 become the three bytes 43, 6, 1.
    auto* bytes = static_cast<unsigned char*>(mmalloc(static_cast<int>(count - 1)));
    if (bytes == nullptr) return;
    snmp::WriteOidBytes(bytes, components, count);
    std::free(m_oidBytes);
    m_oidBytes = bytes;
    m_binding.setObjectId(bytes, count - 1);
    m_listHead.setData(&m_binding);
}

unsigned char* SnmpPduObjectBase::construct() {
    unsigned char* body = m_listHead.construct();
    if (body == nullptr) return nullptr;
    const uint32_t length = m_listHead.getConstructedLength();
    // One byte plus at most four for a 32-bit length. A body of 200 bytes gets 0x81 0xC8, so the
    // PDU takes 1 + 2 + 200 = 203 bytes.
    unsigned char lengthField[5];
    const size_t lengthSize = static_cast<size_t>(snmp::WriteLengthField(lengthField, length) - lengthField);
    m_constructedLength = static_cast<uint32_t>(1 + lengthSize + length);
    auto* out = static_cast<unsigned char*>(mmalloc(static_cast<int>(m_constructedLength)));
    if (out != nullptr) {
        out[0] = m_pduTag;
        std::memcpy(out + 1, lengthField, lengthSize);
        if (length > 0) std::memcpy(out + 1 + lengthSize, body, length);
    }
    std::free(body);
    return out;
}

void SnmpPduTrapObject::setObjectId(const unsigned char* components, unsigned count) {
    if (components == nullptr || count == 0) return;
    auto* wide = static_cast<unsigned int*>(std::calloc(count, sizeof(unsigned int)));
    if (wide == nullptr) {
        __android_log_print(ANDROID_LOG_ERROR, "SNMP-TrapObj", "setObjectId() calloc oid_int failed");
        return;
    }
    for (unsigned i = 0; i < count; ++i) wide[i] = components[i];
    setObjectIdFromComponents(wide, count);
    std::free(wide);
}

void SnmpPduGetReqestObject::setObjectId(const unsigned char* bytes, unsigned count) {
    m_binding.setObjectId(bytes, count);
    m_listHead.setData(&m_binding);
}

void SnmpPduGetReqestObject::ConvertTrapRequestToGet(void* pdu) const {
    // Both kinds share the layout behind the tag, so changing this one byte is enough.
    if (pdu != nullptr) *static_cast<unsigned char*>(pdu) = m_pduTag;
}

unsigned char* MdmiSnmpPduObject::construct() {
    if (m_data == nullptr) return nullptr;
    unsigned char* built = m_data->construct();
    if (built == nullptr) return nullptr;
    m_constructedLength = m_data->getConstructedLength();
    auto* copy = static_cast<unsigned char*>(mmalloc(static_cast<int>(m_constructedLength)));
    if (copy != nullptr) std::memcpy(copy, built, m_constructedLength);
    std::free(built);
    return copy;
}
