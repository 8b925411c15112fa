// Builders of the uplink physical-layer records and events, shared by the case tables and the robustness
// rows. Fields are placed with At(value, lowest bit), written like the record tables' x[a-b].
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "support/PluginHarness.h"
#include "support/TranslatorCases.h"

namespace uplink_test {

using mdmi_test::Bytes;
using mdmi_test::IcdEventInput;
using mdmi_test::IcdRecordInput;
using mdmi_test::TestInput;

constexpr uint16_t kRachRecord = 0x7006, kSrsRecord = 0x7009, kDciRecord = 0x700A;
constexpr uint16_t kPucchReportRecord = 0x7011, kPucchPowerRecord = 0x7012, kPucchCsfRecord = 0x7013;
constexpr uint16_t kPuschReportRecord = 0x7014, kPuschPowerRecord = 0x7015, kPuschCsfRecord = 0x7016;
constexpr uint16_t kCsfConfigRecord = 0x7018;
constexpr uint16_t kHeadroomEvent = 0x7500, kRachAttemptEvent = 0x7581, kRachConfigEvent = 0x7585;
constexpr uint16_t kTimingAdvanceEvent = 0x7588;

// A value placed at bit `lo`.
constexpr uint64_t At(uint64_t value, unsigned lo) { return value << lo; }

// The record word with the entry count in w[27-31] (most records) or w[8-12] (pucchCsf, puschCsf, DCI).
constexpr uint32_t CountHigh(uint32_t count, uint32_t more = 0) { return count << 27 | more; }
constexpr uint32_t CountLow(uint32_t count, uint32_t more = 0) { return count << 8 | more; }

// The record word, then the entries.
inline std::vector<uint8_t> WithEntries(uint32_t w, const std::vector<std::vector<uint8_t>>& entries) {
    Bytes b;
    b.u32(w);
    for (const auto& e : entries) b.raw(e);
    return b.vec();
}

// The same entry n times, each with its frame number (bits 0-9 of its first word) set to its index.
inline std::vector<std::vector<uint8_t>> Numbered(size_t n, std::vector<uint8_t> entry) {
    std::vector<std::vector<uint8_t>> out;
    for (size_t i = 0; i < n; ++i) {
        entry[0] = static_cast<uint8_t>(i);
        out.push_back(entry);
    }
    return out;
}

inline std::vector<uint8_t> Prefix(const std::vector<uint8_t>& body, size_t n) {
    return std::vector<uint8_t>(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(n));
}

// A PUCCH entry of records 0x7011/0x7012: u64 e, s8 at +8, the sub-value count at +9 (the number of
// sub-values unless `count` says otherwise), s16 at +10, sub-values (u16, s16).
struct PucchIn {
    uint64_t e;
    int8_t s8;
    int16_t s16;
    std::vector<std::pair<uint16_t, int16_t>> subs;
    int count = -1000;
};

inline std::vector<uint8_t> Build(const PucchIn& in) {
    Bytes b;
    b.u64(in.e).u8(static_cast<uint8_t>(in.s8));
    b.u8(static_cast<uint8_t>(in.count == -1000 ? static_cast<int>(in.subs.size()) : in.count));
    b.u16(static_cast<uint16_t>(in.s16));
    for (const auto& s : in.subs) b.u16(s.first).u16(static_cast<uint16_t>(s.second));
    return b.vec();
}

inline std::vector<uint8_t> PucchRecord(uint32_t w, const std::vector<PucchIn>& entries) {
    std::vector<std::vector<uint8_t>> built;
    for (const auto& e : entries) built.push_back(Build(e));
    return WithEntries(w, built);
}

// PUSCH report entry (20 bytes): u16 a, u16 at +2, u64 b at +4, u32 c at +12, s8 +16, s8 +17, s16 +18.
inline std::vector<uint8_t> PuschReportEntry(uint16_t a, uint16_t u2, uint64_t b, uint32_t c, int8_t s16,
                                             int8_t s17, int16_t s18) {
    return Bytes()
        .u16(a)
        .u16(u2)
        .u64(b)
        .u32(c)
        .u8(static_cast<uint8_t>(s16))
        .u8(static_cast<uint8_t>(s17))
        .u16(static_cast<uint16_t>(s18))
        .vec();
}

// PUSCH power control entry (12 bytes): u64 e, s8 +8, s8 +9, s16 +10.
inline std::vector<uint8_t> PuschPowerEntry(uint64_t e, int8_t s8, int8_t s9, int16_t s10) {
    return Bytes().u64(e).u8(static_cast<uint8_t>(s8)).u8(static_cast<uint8_t>(s9)).u16(static_cast<uint16_t>(s10)).vec();
}

// PUSCH CSF entry (32 bytes): u64 p, q, r, then 8 bytes never read.
inline std::vector<uint8_t> CsfEntry(uint64_t p, uint64_t q, uint64_t r) {
    return Bytes().u64(p).u64(q).u64(r).zeros(8).vec();
}

// CSF configuration record 0x7018: the value in the u32 at 24.
inline std::vector<uint8_t> CsfConfig(uint32_t u24) { return Bytes(24).u32(u24).vec(); }

// SRS entry (16 bytes): u64 e, u32 f at +8, s16 +12, s16 +14.
inline std::vector<uint8_t> SrsEntry(uint64_t e, uint32_t f, int16_t s12, int16_t s14) {
    return Bytes().u64(e).u32(f).u16(static_cast<uint16_t>(s12)).u16(static_cast<uint16_t>(s14)).vec();
}

// DCI entry (28 bytes): u32 a, grant descriptors d1 at +4 and d2 at +12 (bit 0 valid, bits 1-5 MCS).
inline std::vector<uint8_t> DciEntry(uint64_t d1, uint64_t d2) { return Bytes(4).u64(d1).u64(d2).zeros(8).vec(); }
constexpr uint64_t Grant(uint64_t mcs, uint64_t more = 0) { return 1 | mcs << 1 | more; }

// Random access record 0x7006 (32 bytes): w, m1 at 4, s16 at 8, u16 at 10, the u64 at 12 (m2 its low
// word, the u32 at 16 its high word), m3 at 20, u16 at 24, byte 26, s8 at 27, m4 at 28.
struct RachIn {
    uint32_t w, m1;
    int16_t s8;
    uint16_t u10;
    uint64_t x12;
    uint32_t m3;
    uint16_t u24;
    uint8_t b26;
    int8_t s27;
    uint32_t m4;
};

inline std::vector<uint8_t> Build(const RachIn& in) {
    return Bytes()
        .u32(in.w)
        .u32(in.m1)
        .u16(static_cast<uint16_t>(in.s8))
        .u16(in.u10)
        .u64(in.x12)
        .u32(in.m3)
        .u16(in.u24)
        .u8(in.b26)
        .u8(static_cast<uint8_t>(in.s27))
        .u32(in.m4)
        .vec();
}

// RACH configuration event 0x7585 with the configuration value in bits 60-63 and the format value in
// bits 82-85 (12 bytes, as the MAC reads it too).
inline std::vector<uint8_t> RachConfigEvent(uint32_t configuration, uint32_t format, uint8_t fill = 0) {
    Bytes b(12);
    for (size_t i = 0; i < 12; ++i) b.at(i, fill, 1);
    b.at(7, (fill & 0x0F) | configuration << 4, 1);
    b.at(10, (fill & 0xC3) | format << 2, 1);
    return b.vec();
}

// RACH attempt event 0x7581: the preamble in w[22-27].
inline std::vector<uint8_t> RachAttemptEvent(uint32_t preamble, uint32_t otherBits = 0) {
    return Bytes().u32(preamble << 22 | otherBits).vec();
}

}  // namespace uplink_test
