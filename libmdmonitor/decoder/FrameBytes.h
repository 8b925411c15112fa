// Small helpers for bounded frame access inside the decoder.
#pragma once

#include <cstddef>
#include <cstdint>

namespace libmdmonitor {
namespace frame {

// Bytes of a len-byte frame from offset on; 0 when the offset lies at or beyond the end.
inline size_t BytesFrom(size_t len, uint64_t offset) {
    return offset < len ? len - static_cast<size_t>(offset) : 0;
}

// The start of a position inside the frame, or the frame start when the position lies beyond it (then
// BytesFrom is 0, so nothing is read through it).
inline const uint8_t* At(const uint8_t* data, size_t len, uint64_t offset) {
    return offset < len ? data + offset : data;
}

inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// a x b, saturated instead of wrapping.
inline uint64_t SaturatingMul(uint64_t a, uint64_t b) {
    return (a != 0 && b > UINT64_MAX / a) ? UINT64_MAX : a * b;
}

}  // namespace frame
}  // namespace libmdmonitor
