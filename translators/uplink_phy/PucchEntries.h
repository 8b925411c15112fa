// The PUCCH entry walk of records 0x7011 and 0x7012: entries from offset 4, each a u64 e, the s8 at +8,
// the signed sub-value count n at +9, the s16 at +10, then n sub-values of 4 bytes (u16 at +0, s16 at
// +2); the next entry starts 12 + 4n bytes on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "translators/common/TranslatorForm.h"
#include "translators/uplink_phy/UplinkRecords.h"

namespace uplink_phy {

constexpr size_t kPucchEntryHeader = 12, kPucchSubValue = 4;

// Where one entry lies in the record.
struct PucchEntry {
    size_t offset;
    size_t subValues;
    size_t size() const { return kPucchEntryHeader + kPucchSubValue * subValues; }
    size_t subValue(size_t j) const { return offset + kPucchEntryHeader + kPucchSubValue * j; }
};

// Visits `count` entries in order with visit(const PucchEntry&) -> bool. False when an entry's count lies
// past the delivered bytes (the reader is then short), when visit says false, or when a count is
// negative: such a record is malformed and yields nothing, rather than walking back over its own entries.
template <typename Visit>
bool WalkPucchEntries(mdmi::form::Reader& r, size_t count, Visit&& visit) {
    size_t offset = kFirstEntry;
    for (size_t i = 0; i < count; ++i) {
        const int8_t n = r.s8(offset + 9);
        if (!r.ok() || n < 0) return false;
        const PucchEntry entry{offset, static_cast<size_t>(n)};
        if (!visit(entry)) return false;
        offset += entry.size();
    }
    return true;
}

// S: the 32-bit sum of the s16 at +2 of the entry's sub-values (0 without any).
inline int32_t SubValueSum(mdmi::form::Reader& r, const PucchEntry& e) {
    int32_t sum = 0;
    for (size_t j = 0; j < e.subValues; ++j) sum += r.s16(e.subValue(j) + 2);
    return sum;
}

// The low 4 bits of the first sub-value's u16, or `none` for an entry without sub-values.
inline long FirstSubValue(mdmi::form::Reader& r, const PucchEntry& e, long none) {
    return e.subValues == 0 ? none : static_cast<long>(bits(r.u16(e.subValue(0)), 0, 3));
}

}  // namespace uplink_phy
