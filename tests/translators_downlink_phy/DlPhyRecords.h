// Downlink physical-layer records as the modem logs them, built from their words: a header word, then
// fixed-size entries (or the variable records of the PDSCH log). Entry words are drawn from a seeded
// generator so that every bit position of every field is exercised; the tests expect each member at the
// bit range the record tables give.
#pragma once

#include <cstdint>
#include <vector>

#include "support/PluginHarness.h"

namespace dlphy_test {

constexpr uint16_t kPss = 0x7004;
constexpr uint16_t kSss = 0x7005;
constexpr uint16_t kDci = 0x700A;
constexpr uint16_t kPmch = 0x700B;
constexpr uint16_t kPbch = 0x700C;
constexpr uint16_t kPdsch = 0x700D;
constexpr uint16_t kPcfich = 0x700E;
constexpr uint16_t kPdcch = 0x700F;
constexpr uint16_t kPhich = 0x7010;
constexpr uint16_t kPucchCsf = 0x7013;
constexpr uint16_t kPuschCsf = 0x7016;
constexpr uint16_t kPagingEvent = 0x7501;
constexpr uint16_t kRadioLinkEvent = 0x7502;
constexpr const char* kNeighbourCells = "MSG_ID_EM_ERRC_MOB_MEAS_INTRARAT_INFO_IND";

// x[a-b], unsigned.
constexpr long B(uint64_t x, unsigned a, unsigned b) {
    return static_cast<long>(b - a + 1 >= 64 ? x >> a : (x >> a) & ((uint64_t{1} << (b - a + 1)) - 1));
}

// x with bits a to b replaced by v.
constexpr uint64_t With(uint64_t x, unsigned a, unsigned b, uint64_t v) {
    const uint64_t mask = (b - a + 1 >= 64 ? ~uint64_t{0} : (uint64_t{1} << (b - a + 1)) - 1) << a;
    return (x & ~mask) | ((v << a) & mask);
}

// A well-mixed 64-bit word for (seed, index).
inline uint64_t Word(uint64_t seed, uint64_t index) {
    uint64_t z = seed * 0x9E3779B97F4A7C15ull + index * 0xBF58476D1CE4E5B9ull + 0x94D049BB133111EBull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// n words for a record's entries.
inline std::vector<uint64_t> Words(uint64_t seed, size_t n) {
    std::vector<uint64_t> out;
    for (size_t i = 0; i < n; ++i) out.push_back(Word(seed, i));
    return out;
}

// A header word with the entry count at bits a to b and everything else drawn from the seed.
inline uint32_t Header(uint64_t seed, unsigned a, unsigned b, uint64_t count) {
    return static_cast<uint32_t>(With(Word(seed, 1000), a, b, count));
}

// w, then each entry as `width` bytes (4 or 8).
inline std::vector<uint8_t> EntryRecord(uint32_t w, const std::vector<uint64_t>& entries, int width) {
    mdmi_test::Bytes b;
    b.u32(w);
    for (uint64_t e : entries) width == 4 ? b.u32(e) : b.u64(e);
    return b.vec();
}

// One entry of the DCI record 0x700A (28 bytes).
struct DciEntry {
    uint32_t a;
    uint64_t d1, d2;
    uint32_t u, k;
};

inline std::vector<uint8_t> DciRecord(uint32_t w, const std::vector<DciEntry>& entries) {
    mdmi_test::Bytes b;
    b.u32(w);
    for (const DciEntry& e : entries) b.u32(e.a).u64(e.d1).u64(e.d2).u32(e.u).u32(e.k);
    return b.vec();
}

// One transport block of a PDSCH record: u64 s, then u32 t.
struct PdschBlock {
    uint64_t s;
    uint32_t t;
};
// One PDSCH record: u64 r whose bits 62-63 count its blocks, then the blocks.
struct PdschEntry {
    uint64_t r;
    std::vector<PdschBlock> blocks;
};

// The PDSCH log 0x700D: h (record count at h[32-36]), then the records. The count is taken from h as
// given, so that a test can claim more records than follow.
inline std::vector<uint8_t> PdschRecord(uint64_t h, const std::vector<PdschEntry>& records) {
    mdmi_test::Bytes b;
    b.u64(h);
    for (const PdschEntry& r : records) {
        b.u64(r.r);
        for (const PdschBlock& s : r.blocks) b.u64(s.s).u32(s.t);
    }
    return b.vec();
}

// Records drawn from the seed: record i has blocks[i] transport blocks (0 to 3), r[62-63] set to match.
inline std::vector<PdschEntry> PdschEntries(uint64_t seed, const std::vector<int>& blocks) {
    std::vector<PdschEntry> out;
    for (size_t i = 0; i < blocks.size(); ++i) {
        PdschEntry e{With(Word(seed, 100 * i), 62, 63, static_cast<uint64_t>(blocks[i])), {}};
        for (int j = 0; j < blocks[i]; ++j)
            e.blocks.push_back({Word(seed, 100 * i + 1 + j), static_cast<uint32_t>(Word(seed, 100 * i + 50 + j))});
        out.push_back(e);
    }
    return out;
}

inline uint64_t PdschHeader(uint64_t seed, size_t count) { return With(Word(seed, 999), 32, 36, count); }

}  // namespace dlphy_test
