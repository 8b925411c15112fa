// Builders of the four inputs of the PMCH report: MTCH setup and release, PMCH decoding results, MTCH
// data amounts and the report clock.
#pragma once

#include <cstdint>
#include <vector>

#include "IcdFrame.h"
#include "support/PluginHarness.h"

namespace pmch_test {

using mdmi_test::Bytes;

constexpr uint16_t kMtchEvent = 0x760F, kDecodingRecord = 0x700B, kDataEvent = 0x758A, kClockRecord = 0x7000;

// Event 0x760F: byte 1 PMCH id, byte 2 key, byte 3 0 for a release, then the identity (u32 and u16).
inline std::vector<uint8_t> MtchBody(uint8_t pmch, uint8_t key, bool setup, uint32_t id32 = 0, uint16_t id16 = 0) {
    return Bytes().u8(0).u8(pmch).u8(key).u8(setup ? 1 : 0).u32(id32).u16(id16).vec();
}
inline std::vector<uint8_t> MtchSetup(uint8_t pmch, uint8_t key, uint32_t id32 = 0, uint16_t id16 = 0) {
    return MakeIcdFrame(false, 2, 1, kMtchEvent, 0, 0, MtchBody(pmch, key, true, id32, id16));
}
inline std::vector<uint8_t> MtchRelease(uint8_t pmch, uint8_t key) {
    return MakeIcdFrame(false, 2, 1, kMtchEvent, 0, 0, MtchBody(pmch, key, false));
}

struct Decoding {
    uint32_t pmch;
    bool bit21;
};

// Record 0x700B: the entry count in byte 3, entries of 8 bytes from 4 (PMCH id in bits 32-39, bit 21).
inline std::vector<uint8_t> DecodingBody(const std::vector<Decoding>& entries, int count = -1) {
    Bytes b;
    b.u8(0).u8(0).u8(0).u8(count >= 0 ? static_cast<uint8_t>(count) : static_cast<uint8_t>(entries.size()));
    for (const Decoding& d : entries) b.u64((uint64_t{d.pmch} << 32) | (uint64_t{d.bit21} << 21) | 0x1F001Fu);
    return b.vec();
}
inline std::vector<uint8_t> DecodingRecord(const std::vector<Decoding>& entries, uint8_t version = 1) {
    return MakeIcdFrame(true, 0, version, kDecodingRecord, 0, 0, DecodingBody(entries));
}

struct Data {
    uint32_t pmch, key, amount;
};

// Event 0x758A: the entry count in w[22-27], entries u32 from 4 (PMCH id 0-3, key 4-8, amount 9-22).
inline std::vector<uint8_t> DataBody(const std::vector<Data>& entries, int count = -1) {
    Bytes b;
    b.u32(static_cast<uint32_t>(count >= 0 ? count : static_cast<int>(entries.size())) << 22);
    for (const Data& d : entries) b.u32(d.pmch | (d.key << 4) | (d.amount << 9));
    return b.vec();
}
inline std::vector<uint8_t> DataEvent(const std::vector<Data>& entries, uint8_t version = 1) {
    return MakeIcdFrame(false, 2, version, kDataEvent, 0, 0, DataBody(entries));
}

inline std::vector<uint8_t> Clock(uint16_t frameNumber = 0) {
    return MakeIcdFrame(true, 0, 1, kClockRecord, frameNumber, 0, {});
}

}  // namespace pmch_test
