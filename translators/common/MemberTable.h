// A translator's member table: one row per member of the MDMI type, each naming where its value comes from
// in the record (written like the record tables: U8(1), U16(8), Bits(H, 8, 21), Lookup(kRrcState, U8(2))).
// Rows are constexpr data; a row that cannot be read (a field past the delivered bytes, a lookup without an
// entry, a guard that holds) makes the whole input yield nothing. See translators/README.md.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "BOOLEAN.h"
#include "BaseTranslator.h"
#include "OCTET_STRING.h"
#include "base/RecordReader.h"
#include "translators/common/AsnHelpers.h"
#include "translators/common/EmFieldReader.h"

namespace mdmi::form {

// ---------------------------------------------------------------------------------------------------------
// Readers handed to member tables and value forms: the bounded reader over the body, plus the translator
// (frame number, version, KPI name for log lines) and a flag for a failed heap allocation, which ends the
// translation without a value and without telling the base.

class Reader : public RecordReader {
public:
    Reader(const BaseTranslator& t, const void* data, size_t length, bool* failed, int version = 0)
        : RecordReader(data, length), m_t(&t), m_failed(failed), m_version(version) {}

    const BaseTranslator& translator() const { return *m_t; }
    // The ICD record or event version, or the AP record's data version.
    int version() const { return m_version; }
    uint16_t frameNumber() const { return m_t->GetICDFrameNumber(); }

    // A view of n bytes at offset (an entry), sharing the failure flag; cut views mark this reader short.
    Reader sub(size_t offset, size_t n) {
        RecordReader part = RecordReader::sub(offset, n);
        return Reader(*m_t, part.data(), part.size(), m_failed, m_version);
    }
    // A heap allocation failed: the translation ends without a value and tells the base nothing.
    bool fail() {
        *m_failed = true;
        return false;
    }
    bool failed() const { return *m_failed; }
    // Rows reading EM fields have nothing to read in a record.
    void markShort() { require(size() + 1, 0); }

private:
    const BaseTranslator* m_t;
    bool* m_failed;
    int m_version;
};

class EmReader : public EmFieldReader {
public:
    EmReader(const BaseTranslator& t, bool* failed) : EmFieldReader(t), m_t(&t), m_failed(failed) {}
    const BaseTranslator& translator() const { return *m_t; }
    bool fail() {
        *m_failed = true;
        return false;
    }
    bool failed() const { return *m_failed; }
    // Rows reading record bytes have nothing to read in an EM message.
    void markShort() { (void)i32(nullptr); }

private:
    const BaseTranslator* m_t;
    bool* m_failed;
};

// ---------------------------------------------------------------------------------------------------------
// Sources: where a member's value comes from.

// A lookup table entry that does not exist: the input yields nothing.
constexpr int kNoEntry = INT32_MIN;

struct Source {
    enum Kind : uint8_t { Bytes, FrameNumber, Constant, EmField };
    Kind kind = Bytes;
    uint8_t width = 0;  // bytes, for Bytes
    bool isSigned = false;
    bool ranged = false;
    uint8_t lo = 0, hi = 0;  // bit range, when ranged
    size_t offset = 0;
    long add = 0;
    const int* table = nullptr;  // lookup table indexed by the value read, when not null
    size_t tableSize = 0;
    const char* path = nullptr;  // EM field path

    // The value plus n ("w[8-9] + 1", "b3 - 1").
    constexpr Source plus(long n) const {
        Source s = *this;
        s.add += n;
        return s;
    }
};

constexpr Source Field(size_t offset, uint8_t width, bool isSigned) {
    Source s;
    s.kind = Source::Bytes;
    s.offset = offset;
    s.width = width;
    s.isSigned = isSigned;
    return s;
}
constexpr Source U8(size_t offset) { return Field(offset, 1, false); }
constexpr Source U16(size_t offset) { return Field(offset, 2, false); }
constexpr Source U24(size_t offset) { return Field(offset, 3, false); }
constexpr Source U32(size_t offset) { return Field(offset, 4, false); }
constexpr Source U64(size_t offset) { return Field(offset, 8, false); }
constexpr Source S8(size_t offset) { return Field(offset, 1, true); }
constexpr Source S16(size_t offset) { return Field(offset, 2, true); }
constexpr Source S32(size_t offset) { return Field(offset, 4, true); }
// The 32-bit and 64-bit words at offset 0 of the body.
constexpr Source W = U32(0);
constexpr Source H = U64(0);

// Bits a to b (inclusive, bit 0 least significant) of a field, unsigned: Bits(H, 8, 21) is h[8-21].
constexpr Source Bits(Source field, unsigned a, unsigned b) {
    field.ranged = true;
    field.lo = static_cast<uint8_t>(a);
    field.hi = static_cast<uint8_t>(b);
    return field;
}
constexpr Source Bit(Source field, unsigned k) { return Bits(field, k, k); }

// GetICDFrameNumber(), as 16 bits.
constexpr Source FrameNumber() {
    Source s;
    s.kind = Source::FrameNumber;
    return s;
}
constexpr Source Constant(long value) {
    Source s;
    s.kind = Source::Constant;
    s.add = value;
    return s;
}
// An EM field by path, the 32-bit field sign-extended (GET_INT_).
constexpr Source EmInt(const char* path) {
    Source s;
    s.kind = Source::EmField;
    s.path = path;
    return s;
}

// The entry of a constexpr index table for the value of `index`; kNoEntry and indexes past the table mean
// nothing: Lookup(kRrcState, U8(2)).
template <size_t N>
constexpr Source Lookup(const int (&table)[N], Source index) {
    index.table = table;
    index.tableSize = N;
    return index;
}

// The same for code that reads the index itself. False (out untouched) when the table has no entry.
template <size_t N, typename Out>
bool Lookup(const int (&table)[N], uint64_t index, Out& out) {
    if (index >= N || table[index] == kNoEntry) return false;
    out = table[index];
    return true;
}

namespace detail {

inline bool Finish(const Source& s, uint64_t raw, long& out) {
    long value;
    if (s.ranged)
        value = static_cast<long>(bits(raw, s.lo, s.hi));
    else if (s.isSigned)
        value = s.width == 1 ? static_cast<int8_t>(raw) : s.width == 2 ? static_cast<int16_t>(raw)
                                                                        : static_cast<int32_t>(raw);
    else
        value = static_cast<long>(raw);
    value += s.add;
    if (s.table != nullptr) {
        if (value < 0 || static_cast<size_t>(value) >= s.tableSize || s.table[value] == kNoEntry) return false;
        value = s.table[value];
    }
    out = value;
    return true;
}

}  // namespace detail

// Reads a source. False means nothing (no table entry, or a field outside the delivered bytes, which also
// marks the reader short).
inline bool Read(Reader& r, const Source& s, long& out) {
    uint64_t raw = 0;
    switch (s.kind) {
        case Source::Bytes:
            switch (s.width) {
                case 1: raw = r.u8(s.offset); break;
                case 2: raw = r.u16(s.offset); break;
                case 3: raw = r.u24(s.offset); break;
                case 4: raw = r.u32(s.offset); break;
                default: raw = r.u64(s.offset); break;
            }
            if (!r.ok()) return false;
            break;
        case Source::FrameNumber: raw = r.frameNumber(); break;
        case Source::Constant: break;
        case Source::EmField: r.markShort(); return false;  // no EM fields in a record
    }
    return detail::Finish(s, raw, out);
}

inline bool Read(EmReader& r, const Source& s, long& out) {
    uint64_t raw = 0;
    switch (s.kind) {
        case Source::EmField: {
            const int32_t v = r.i32(s.path);
            if (!r.ok()) return false;
            Source signedField = s;
            signedField.isSigned = true;
            signedField.width = 4;
            return detail::Finish(signedField, static_cast<uint32_t>(v), out);
        }
        case Source::Constant: break;
        default: r.markShort(); return false;  // no record bytes in an EM message
    }
    return detail::Finish(s, raw, out);
}

// ---------------------------------------------------------------------------------------------------------
// Octet strings copied from the body: n = min(length, cap) bytes from `from` (cap 0: no cap), in a heap
// buffer one byte longer (the extra byte 0), or of exactly n bytes.

struct OctetsSource {
    size_t from = 0;
    Source length;
    size_t cap = 0;
    bool exact = false;
};

constexpr OctetsSource Octets(size_t from, Source length, size_t cap = 0) { return {from, length, cap, false}; }
constexpr OctetsSource OctetsExact(size_t from, Source length, size_t cap = 0) { return {from, length, cap, true}; }

// ---------------------------------------------------------------------------------------------------------
// Rows.

// A row that sets no member: the input yields nothing when the value read equals (When) or differs from
// (Unless) the given value. NothingUnless(U8(1), 0): "byte 1 must be 0".
struct Guard {
    Source source;
    long value;
    bool when;
};
constexpr Guard NothingWhen(Source s, long value) { return {s, value, true}; }
constexpr Guard NothingUnless(Source s, long value) { return {s, value, false}; }

// The whole value of an INTEGER or ENUMERATED type (a translator whose MDMI type is a single integer).
struct Whole {
    Source source;
};
constexpr Whole Value(Source s) { return {s}; }

namespace detail {
struct NoClass {};
template <typename T>
using ClassOf = std::conditional_t<std::is_class_v<T>, T, NoClass>;
}  // namespace detail

template <typename T>
struct Row {
    using C = detail::ClassOf<T>;
    enum Kind : uint8_t { Integer, Boolean, OptionalInteger, OctetString, WholeValue, GuardRow };

    constexpr Row(long C::*m, Source s) : kind(Integer), integer(m), source(s) {}
    constexpr Row(BOOLEAN_t C::*m, Source s) : kind(Boolean), boolean(m), source(s) {}
    // An OPTIONAL INTEGER member: allocated and set.
    constexpr Row(long* C::*m, Source s) : kind(OptionalInteger), optional(m), source(s) {}
    constexpr Row(OCTET_STRING_t C::*m, OctetsSource o) : kind(OctetString), octets(m), octetsSource(o) {}
    constexpr Row(Guard g) : kind(GuardRow), source(g.source), guardValue(g.value), guardWhen(g.when) {}
    constexpr Row(Whole w) : kind(WholeValue), source(w.source) {}

    Kind kind;
    long C::*integer = nullptr;
    BOOLEAN_t C::*boolean = nullptr;
    long* C::*optional = nullptr;
    OCTET_STRING_t C::*octets = nullptr;
    Source source{};
    OctetsSource octetsSource{};
    long guardValue = 0;
    bool guardWhen = false;
};

namespace detail {

template <typename T, typename R>
bool ApplyOctets(R& r, T& v, const Row<T>& row) {
    if constexpr (std::is_same_v<R, Reader> && std::is_class_v<T>) {
        long length = 0;
        if (!Read(r, row.octetsSource.length, length)) return false;
        size_t n = length < 0 ? 0 : static_cast<size_t>(length);
        if (row.octetsSource.cap != 0 && n > row.octetsSource.cap) n = row.octetsSource.cap;
        const uint8_t* bytes = r.bytes(row.octetsSource.from, n);
        if (bytes == nullptr && n > 0) return false;
        OCTET_STRING_t& s = v.*row.octets;
        const bool copied = ReplaceOctets(s, bytes, n, row.octetsSource.exact ? (n == 0 ? 1 : n) : n + 1);
        return copied || r.fail();
    } else {
        r.markShort();
        return false;
    }
}

}  // namespace detail

// Fills v from the rows in order. False: the input yields nothing (or an allocation failed: r.failed()).
template <typename T, typename R, size_t N>
bool FillRows(R& r, T& v, const Row<T> (&rows)[N]) {
    // Unrolled, a constant table's rows fold into the reads they name: no walk over the table at run time.
#pragma GCC unroll 16
    for (const Row<T>& row : rows) {
        if (row.kind == Row<T>::OctetString) {
            if (!detail::ApplyOctets(r, v, row)) return false;
            continue;
        }
        long value = 0;
        if (!Read(r, row.source, value)) return false;
        if constexpr (std::is_class_v<T>) {
            switch (row.kind) {
                case Row<T>::Integer: v.*row.integer = value; break;
                case Row<T>::Boolean: v.*row.boolean = value != 0; break;
                case Row<T>::OptionalInteger: {
                    long* p = NewOptional(v.*row.optional);
                    if (p == nullptr) return r.fail();
                    *p = value;
                    break;
                }
                case Row<T>::GuardRow:
                    if ((value == row.guardValue) == row.guardWhen) return false;
                    break;
                default: break;
            }
        } else {
            if (row.kind == Row<T>::WholeValue) v = static_cast<T>(value);
            if (row.kind == Row<T>::GuardRow && (value == row.guardValue) == row.guardWhen) return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Entries and lists (SEQUENCE OF). An entry of a record is read through a reader cut to the delivered
// bytes: it counts as delivered when the fields its rows read are, so the last entry of a record may end
// after its last field read. Only a row reading past the delivered bytes makes the input yield nothing.

// Fills v from the rows over the entry of `size` bytes at `offset` (offsets in the rows relative to the
// entry). False: a field the rows read lies past the delivered bytes (the record reader is then short), a
// row says nothing, or an allocation failed (r.failed()).
template <typename T, size_t N>
bool FillEntryRows(Reader& r, size_t offset, size_t size, T& v, const Row<T> (&rows)[N]) {
    if (!r.require(offset, 1)) return false;
    bool failed = false;
    Reader entry(r.translator(), r.data() + offset, std::min(size, r.size() - offset), &failed);
    const bool filled = FillRows(entry, v, rows);
    if (failed) return r.fail();
    if (!entry.ok()) r.require(offset, size);  // a field past the delivered bytes: the record is short
    return filled && entry.ok();
}

// `count` entries of `size` bytes from `first` (size must not be 0), one zeroed element each, filled from
// the entry's member table. The walk stops at the first entry whose fields are not all delivered
// (nothing), so a count beyond the record allocates no more elements than the record holds entries.
template <typename E, typename List, size_t N>
bool FillList(Reader& r, List& list, size_t first, size_t size, size_t count, const Row<E> (&rows)[N]) {
    for (size_t i = 0; i < count; ++i) {
        const size_t offset = first + i * size;
        if (!r.require(offset, 1)) return false;
        E* e = AppendNew<E>(list);
        if (e == nullptr) return r.fail();
        if (!FillEntryRows(r, offset, size, *e, rows)) return false;
    }
    return true;
}

}  // namespace mdmi::form
