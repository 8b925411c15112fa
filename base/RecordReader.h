// Bounded little-endian reads of a record, frame or packet (the bottom layer: translators, plug-in,
// framework, monitor core and tools all read through it). A field that lies beyond the delivered bytes
// reads as 0 and marks the reader short: the translator then reports nothing, as for a missing body, and
// nothing outside the buffer is touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class RecordReader {
public:
    RecordReader() = default;
    RecordReader(const void* data, size_t length)
        : m_data(static_cast<const uint8_t*>(data)), m_length(data == nullptr ? 0 : length) {}

    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_length; }
    bool empty() const { return m_data == nullptr || m_length == 0; }
    // True while every read so far was inside the record.
    bool ok() const { return !m_short; }
    bool isShort() const { return m_short; }
    // True when [offset, offset + n) lies inside the record (marks nothing).
    bool has(size_t offset, size_t n) const { return offset <= m_length && n <= m_length - offset; }
    // Marks the reader short unless [offset, offset + n) lies inside the record.
    bool require(size_t offset, size_t n) {
        if (!has(offset, n)) m_short = true;
        return !m_short;
    }

    uint8_t u8(size_t off) { return static_cast<uint8_t>(read(off, 1)); }
    uint16_t u16(size_t off) { return static_cast<uint16_t>(read(off, 2)); }
    uint32_t u24(size_t off) { return static_cast<uint32_t>(read(off, 3)); }
    uint32_t u32(size_t off) { return static_cast<uint32_t>(read(off, 4)); }
    uint64_t u64(size_t off) { return read(off, 8); }
    int8_t s8(size_t off) { return static_cast<int8_t>(u8(off)); }
    int16_t s16(size_t off) { return static_cast<int16_t>(u16(off)); }
    int32_t s32(size_t off) { return static_cast<int32_t>(u32(off)); }
    int64_t s64(size_t off) { return static_cast<int64_t>(u64(off)); }
    float f32(size_t off) {
        uint32_t bits = u32(off);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    double f64(size_t off) {
        uint64_t bits = u64(off);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    // Pointer to n bytes at offset, or null (and short) when they are not all there.
    const uint8_t* bytes(size_t off, size_t n) { return require(off, n) ? m_data + off : nullptr; }
    // A reader over [offset, offset + n), cut to the record; marks this reader short when cut.
    RecordReader sub(size_t off, size_t n) {
        if (off > m_length) {
            m_short = true;
            return RecordReader(nullptr, 0);
        }
        size_t avail = m_length - off;
        if (n > avail) {
            m_short = true;
            n = avail;
        }
        return RecordReader(m_data + off, n);
    }

private:
    uint64_t read(size_t off, size_t n) {
        if (!require(off, n)) return 0;
        uint64_t v = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // The record's order is the machine's: the bytes are the low bytes of the value, one load.
        std::memcpy(&v, m_data + off, n);
#else
        for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(m_data[off + i]) << (8 * i);
#endif
        return v;
    }

    const uint8_t* m_data = nullptr;
    size_t m_length = 0;
    bool m_short = false;
};

// Bits a to b (inclusive, bit 0 least significant) of x.
constexpr uint64_t bits(uint64_t x, unsigned a, unsigned b) {
    return (b - a + 1 >= 64) ? (x >> a) : ((x >> a) & ((uint64_t{1} << (b - a + 1)) - 1));
}
