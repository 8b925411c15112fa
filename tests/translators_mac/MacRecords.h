// Builders of the MAC records and events the MAC translators read, shared by the case tables and the
// robustness rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "IcdFrame.h"
#include "support/PluginHarness.h"

namespace mac_test {

using mdmi_test::Bytes;

constexpr uint16_t kThroughputDl = 0x7080, kThroughputUl = 0x7081, kRachTiming = 0x7082;
constexpr uint16_t kDlTransportBlocks = 0x7083, kUlTransportBlocks = 0x7084, kUlTransmission = 0x7085;
constexpr uint16_t kRachReasonRecord = 0x7006, kRachConfigRecord = 0x7018;
constexpr uint16_t kSrPeriodEvent = 0x7580, kRachAttemptEvent = 0x7581, kRachReasonEvent = 0x7582;
constexpr uint16_t kResetEvent = 0x7583, kConfigEvent = 0x7584, kRachConfigEvent = 0x7585;
constexpr uint16_t kUlConfigEvent = 0x7586, kTimerEvent = 0x7587, kBsrSrEvent = 0x7589;

// An ICD record or event (header version 2) carrying a frame number.
inline std::vector<uint8_t> Record(uint16_t id, uint8_t version, const std::vector<uint8_t>& body,
                                   uint16_t frameNumber = 0) {
    return MakeIcdFrame(true, 0, version, id, frameNumber, 0, body);
}
inline std::vector<uint8_t> Event(uint16_t id, uint8_t version, const std::vector<uint8_t>& body,
                                  uint16_t frameNumber = 0) {
    return MakeIcdFrame(false, 2, version, id, frameNumber, 0, body);
}

// The first n bytes of a body.
inline std::vector<uint8_t> Prefix(const std::vector<uint8_t>& body, size_t n) {
    return std::vector<uint8_t>(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(n));
}

// A downlink transport block entry (48 bytes): e = u32 at 0 with frame 0-9, subframe 10-13, HARQ id
// 14-17, RNTI type 18-21; RNTI at 4; padding at 8; block size in the u16 at 12, PDU length in bits 26-31
// of the u32 at 12; PDU bytes from 16 (counting up from `fill`).
struct DlEntry {
    uint32_t sfn, subframe, harq, rntiType, rnti, padding, size, pduLength;
    uint8_t fill;
};

inline std::vector<uint8_t> Build(const DlEntry& e) {
    Bytes b(48);
    b.at(0, e.sfn | (e.subframe << 10) | (e.harq << 14) | (e.rntiType << 18), 4);
    b.at(4, e.rnti, 4).at(8, e.padding, 4).at(12, e.size | (e.pduLength << 26), 4);
    for (size_t i = 16; i < 48; ++i) b.at(i, static_cast<uint8_t>(e.fill + i - 16), 1);
    return b.vec();
}

// An uplink transport block entry (44 bytes): e = u64 at 0 with frame 0-9, subframe 10-13, HARQ id 14-17,
// grant type 18-20, BSR trigger 21-23, BSR event 24-25; RNTI in the u16 at 4, buffer status at 6; block
// size in the u16 at 8, PDU length in bits 26-31 of the u32 at 8; PDU bytes from 12.
struct UlEntry {
    uint32_t sfn, subframe, harq, grantType, bsrTrigger, bsrEvent, rnti, bufferStatus, size, pduLength;
    uint8_t fill;
};

inline std::vector<uint8_t> Build(const UlEntry& e) {
    Bytes b(44);
    b.at(0, e.sfn | (e.subframe << 10) | (e.harq << 14) | (e.grantType << 18) | (e.bsrTrigger << 21) |
                (e.bsrEvent << 24), 4);
    b.at(4, e.rnti, 2).at(6, e.bufferStatus, 2).at(8, e.size | (e.pduLength << 26), 4);
    for (size_t i = 12; i < 44; ++i) b.at(i, static_cast<uint8_t>(e.fill + i - 12), 1);
    return b.vec();
}

// A layer-2 record: the header word with the entry count in bits 24-28, then the entries.
inline std::vector<uint8_t> Layer2Record(uint32_t count, const std::vector<std::vector<uint8_t>>& entries) {
    Bytes b;
    b.u32(count << 24);
    for (const auto& e : entries) b.raw(e);
    return b.vec();
}

// Uplink transmission record 0x7085: six u32 values at 4 to 24.
inline std::vector<uint8_t> UlTransmission(uint32_t v4, uint32_t v8, uint32_t v12, uint32_t v16, uint32_t v20,
                                           uint32_t v24) {
    Bytes b(4);
    b.u32(v4).u32(v8).u32(v12).u32(v16).u32(v20).u32(v24);
    return b.vec();
}

inline std::vector<uint8_t> Counting(uint8_t from, size_t n) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(from + i));
    return v;
}

}  // namespace mac_test
