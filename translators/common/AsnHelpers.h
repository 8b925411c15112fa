// Filling MDMI structures: heap list elements, strings and optional members, and the encode-store-release
// step every translator ends with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "AsnEncoder.h"
#include "KpiObj.h"
#include "OCTET_STRING.h"
#include "asn_SEQUENCE_OF.h"

namespace mdmi {

// A zero-filled MDMI structure on the stack, released with FreeAsnBuf when it goes out of scope (which
// also frees its lists, strings, optional members and the last encoding).
template <typename T>
class AsnValue {
public:
    explicit AsnValue(const asn_TYPE_descriptor_t* descriptor) : m_descriptor(descriptor) {
        std::memset(&m_value, 0, sizeof m_value);
    }
    ~AsnValue() {
        // A native INTEGER, ENUMERATED, BOOLEAN or REAL holds nothing on the heap: there is nothing to release.
        if constexpr (!std::is_scalar_v<T>) {
            if (m_descriptor != nullptr) AsnEncoder::FreeAsnBuf(m_descriptor, &m_value);
        }
    }
    AsnValue(const AsnValue&) = delete;
    AsnValue& operator=(const AsnValue&) = delete;

    T& operator*() { return m_value; }
    T* operator->() { return &m_value; }
    T* get() { return &m_value; }

    // Encodes and stores the encoding in the KpiObj; false (KpiObj untouched) when encoding fails.
    bool encodeInto(KpiObj& kpiObj) {
        if (m_descriptor == nullptr) return false;
        size_t length = 0;
        const unsigned char* bytes = AsnEncoder::Encode(m_descriptor, &m_value, length);
        if (bytes == nullptr) return false;
        kpiObj.SetByteArray(bytes, length);
        return true;
    }

private:
    const asn_TYPE_descriptor_t* m_descriptor;
    T m_value;
};

// Appends a heap copy of value to a SEQUENCE OF (any asn1c list whose elements are E). False when out of
// memory (nothing appended).
template <typename List, typename E>
bool AppendCopy(List& list, const E& value) {
    E* element = static_cast<E*>(std::calloc(1, sizeof(E)));
    if (element == nullptr) return false;
    std::memcpy(element, &value, sizeof(E));
    if (asn_set_add(&list, element) != 0) {
        std::free(element);
        return false;
    }
    return true;
}

// Appends a heap integer to a SEQUENCE OF INTEGER (elements are long).
template <typename List>
bool AppendInt(List& list, long value) {
    return AppendCopy(list, value);
}

// Appends a zero-filled heap element and returns it (null when out of memory). The list owns it.
template <typename E, typename List>
E* AppendNew(List& list) {
    E* element = static_cast<E*>(std::calloc(1, sizeof(E)));
    if (element == nullptr) return nullptr;
    if (asn_set_add(&list, element) != 0) {
        std::free(element);
        return nullptr;
    }
    return element;
}

// Replaces the buffer of an OCTET STRING (or any character string) with a zero-filled heap buffer of
// `capacity` bytes holding a copy of the n bytes (capacity >= n). False when out of memory.
inline bool ReplaceOctets(OCTET_STRING_t& s, const void* bytes, size_t n, size_t capacity) {
    uint8_t* buf = static_cast<uint8_t*>(std::calloc(capacity, 1));
    if (buf == nullptr) return false;
    if (n > 0 && bytes != nullptr) std::memcpy(buf, bytes, n);
    std::free(s.buf);
    s.buf = buf;
    s.size = static_cast<int>(n);
    return true;
}

// Sets an OCTET STRING (or any character string) to a heap copy of n bytes, NUL-terminated. False when
// out of memory.
inline bool SetOctets(OCTET_STRING_t& s, const void* bytes, size_t n) { return ReplaceOctets(s, bytes, n, n + 1); }

inline bool SetText(OCTET_STRING_t& s, const char* text) { return SetOctets(s, text, std::strlen(text)); }

// Allocates a zero-filled OPTIONAL member (a pointer field) and returns it; null when out of memory.
template <typename T>
T* NewOptional(T*& member) {
    if (member == nullptr) member = static_cast<T*>(std::calloc(1, sizeof(T)));
    return member;
}

}  // namespace mdmi
