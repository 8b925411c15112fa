// The PDSCH log 0x700D, read by the PDSCH report, statistics and decoding results: h at 0 (cell identity
// h[11-19], record count h[32-36]), then records of variable length from offset 8, each a u64 r followed by
// r[62-63] transport blocks of 12 bytes (u64 s, then u32 t at +8).
#pragma once

#include <cstddef>
#include <cstdint>

#include "translators/common/MemberTable.h"
#include "translators/downlink_phy/DlPhyLayout.h"

namespace dlphy {

constexpr size_t kPdschFirstRecord = 8;
constexpr size_t kPdschBlockSize = 12;

// s and t of a transport block, read from the block's own bytes.
constexpr Source S = mdmi::form::U64(0);
constexpr Source T = mdmi::form::U32(8);

inline uint64_t PdschRecordCount(uint64_t h) { return bits(h, 32, 36); }

// One record of the walk: its word r, and where its r[62-63] transport blocks begin in the body.
struct PdschEntry {
    mdmi::form::Reader word;  // the 8 bytes of r
    uint64_t r;
    size_t blocks;
    size_t firstBlock;
};

// Calls visit(entry) for each of the `count` records in order, as long as it says true. Only each record's
// word is required here: the blocks are the visitor's to read (a record's blocks lying past the delivered
// bytes matter only to a visitor that reads them). False: a record's word lies past the delivered bytes,
// or the visitor said false.
template <typename Visit>
bool WalkPdschRecords(mdmi::form::Reader& body, uint64_t count, Visit&& visit) {
    size_t at = kPdschFirstRecord;
    for (uint64_t i = 0; i < count; ++i) {
        mdmi::form::Reader word = body.sub(at, 8);
        if (!body.ok()) return false;
        const uint64_t r = word.u64(0);
        const size_t blocks = static_cast<size_t>(bits(r, 62, 63));
        PdschEntry entry{word, r, blocks, at + 8};
        if (!visit(entry)) return false;
        at += 8 + kPdschBlockSize * blocks;
    }
    return true;
}

}  // namespace dlphy
