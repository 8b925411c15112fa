// Copying captured packet and message bytes into MDMI values: the payload size limit rule, the exact-size
// octet buffer, and the extent of a record handed on by pointer alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "BaseTranslator.h"
#include "OCTET_STRING.h"
#include "translators/common/AsnHelpers.h"
#include "base/RecordReader.h"

namespace mdmi {

// The payload size limit rule: the length from the input when it is smaller than the limit or there is
// no limit (0), else the limit. Both are compared as signed 32-bit numbers.
inline int32_t LimitedPayloadLength(int32_t length, int32_t limit) {
    return (length < limit || limit == 0) ? length : limit;
}

// The number of bytes to copy under the limit rule, when all of them lie within the available bytes.
// False for a negative result or one that runs past what was delivered: such an input yields no value.
inline bool PayloadCopyLength(int32_t length, int32_t limit, size_t available, size_t& count) {
    const int32_t limited = LimitedPayloadLength(length, limit);
    if (limited < 0 || static_cast<uint64_t>(limited) > available) return false;
    count = static_cast<size_t>(limited);
    return true;
}

// Sets an OCTET STRING to a heap copy of exactly n bytes (no terminator). An empty copy still gets a
// one-byte buffer, so that a null buffer always means out of memory. False when out of memory.
inline bool SetOctetsExact(OCTET_STRING_t& s, const uint8_t* bytes, size_t n) {
    return ReplaceOctets(s, bytes, n, n == 0 ? 1 : n);
}

// A reader over a record that was handed on by pointer alone: the bytes from the pointer to the end of
// the AP-side record the host delivered for the current translation. A pointer outside that record (or
// no current input) reads as empty, so nothing beyond the delivered bytes is ever touched.
inline RecordReader DeliveredRecord(const void* record) {
    const TranslatorInput* in = BaseTranslator::CurrentInput();
    const auto* p = static_cast<const uint8_t*>(record);
    if (in == nullptr || p == nullptr || in->source != KPI_SOURCE_AP || in->data == nullptr) return {};
    const uintptr_t begin = reinterpret_cast<uintptr_t>(in->data);
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    if (at < begin || at - begin > in->length) return {};
    return RecordReader(p, in->length - (at - begin));
}

}  // namespace mdmi
