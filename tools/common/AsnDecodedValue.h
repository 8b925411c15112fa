// An MDMI value decoded from its encoding by asn1c. The top-level structure is decoded into storage the
// object keeps from one value to the next, so that a printer decoding a value per KPI allocates only what
// the structure points to (list elements, strings, optional members); a kind whose structure size the
// descriptor does not tell is decoded the ordinary way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "asn_application.h"

class AsnDecodedValue {
public:
    AsnDecodedValue() = default;
    ~AsnDecodedValue() { Release(); }
    AsnDecodedValue(const AsnDecodedValue&) = delete;
    AsnDecodedValue& operator=(const AsnDecodedValue&) = delete;

    // Decodes the whole encoding as type (the value before is released first); false when it does not
    // decode, or not to its end.
    bool Decode(asn_TYPE_descriptor_t* type, const uint8_t* bytes, size_t length);
    // The value of the last Decode that succeeded; null before, after a failure and after Release.
    const void* value() const { return m_ok ? m_value : nullptr; }
    // Frees what the value holds.
    void Release();

private:
    asn_TYPE_descriptor_t* m_type = nullptr;
    void* m_value = nullptr;
    size_t m_inPlace = 0;  // bytes of the storage the value takes; 0 when asn1c allocated it
    bool m_ok = false;
    std::vector<uint64_t> m_storage;  // zero wherever no value lies (asn1c structures need no wider alignment)
};
