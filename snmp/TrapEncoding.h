// The pieces of a trap PDU that both the PDU objects and the one-pass trap message writer encode: the
// definite length field and the OID bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace snmp {

// Bytes of the definite length field: one below 128, else 0x80 + k and the k bytes of the length.
inline size_t LengthFieldSize(uint32_t length) {
    if (length < 128) return 1;
    size_t k = 0;
    for (uint32_t v = length; v != 0; v >>= 8) ++k;
    return 1 + k;
}

// Writes the length field (most significant byte first in the long form); returns the byte behind it.
inline unsigned char* WriteLengthField(unsigned char* out, uint32_t length) {
    if (length < 128) {
        *out++ = static_cast<unsigned char>(length);
        return out;
    }
    const size_t k = LengthFieldSize(length) - 1;
    *out++ = static_cast<unsigned char>(0x80 + k);
    for (size_t i = k; i > 0; --i) *out++ = static_cast<unsigned char>(length >> (8 * (i - 1)));
    return out;
}

// The count - 1 OID bytes of count >= 2 components: 40 x first + second, then one byte per further
// component (each its low 8 bits); returns the byte behind them.
inline unsigned char* WriteOidBytes(unsigned char* out, const unsigned int* components, unsigned count) {
    *out++ = static_cast<unsigned char>(40 * components[0] + components[1]);
    for (unsigned i = 2; i < count; ++i) *out++ = static_cast<unsigned char>(components[i]);
    return out;
}

}  // namespace snmp
