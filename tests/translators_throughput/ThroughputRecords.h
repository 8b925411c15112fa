// Records of the throughput family as the modem and the AP side deliver them, for the tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "OCTET_STRING.h"
#include "support/PluginHarness.h"

namespace tput_test {

using mdmi_test::Bytes;

constexpr uint16_t kIpDl = 0x7090, kIpUl = 0x7091, kRlcDl = 0x7086, kRlcUl = 0x7087, kPdcpDl = 0x708B,
                   kPdcpUl = 0x708C;
constexpr uint16_t kRlcDlStats = 0x7088, kRlcUlStats = 0x708A, kPdcpDlStats = 0x708D, kPdcpUlStats = 0x708E;
constexpr uint16_t kRlcPdu = 0x7089;
constexpr uint16_t kUlPhy = 0x7003, kMimo0 = 0x7007, kMimo1 = 0x7008;
constexpr uint32_t kLocationMessage = 15;

// A throughput record: 4 bytes ahead of the samples (one, or three for 0x7086).
inline std::vector<uint8_t> SampleRecord(std::initializer_list<uint32_t> samples) {
    Bytes b;
    b.u32(0);
    for (uint32_t s : samples) b.u32(s);
    return b;
}

// The AP-side location message: data version at 0, latitude, longitude and altitude as doubles in the
// host's byte order at 16, 24 and 32.
inline std::vector<uint8_t> LocationMessage(uint32_t version, double latitude, double longitude, double altitude) {
    Bytes b;
    b.u32(version).zeros(12);
    for (double d : {latitude, longitude, altitude}) {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        b.u64(bits);
    }
    return b;
}

// The 8 octets of a double, most significant first.
inline std::vector<uint8_t> BigEndian(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    std::vector<uint8_t> out;
    for (int i = 7; i >= 0; --i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return out;
}

inline std::vector<uint8_t> Octets(const OCTET_STRING_t& s) {
    return s.buf == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t>(s.buf, s.buf + s.size);
}

// A physical-layer throughput record: frame 8-17, subframe 18-21, carrier index 22-24 and carrier total
// 25-28 of the word at 0, the carrier's sample at 4.
inline std::vector<uint8_t> CarrierRecord(uint32_t sfn, uint32_t subframe, uint32_t index, uint32_t total,
                                          uint32_t sample) {
    Bytes b;
    b.u32((sfn << 8) | (subframe << 18) | (index << 22) | (total << 25) | 0x5A).u32(sample);
    return b;
}

// The value of every statistics field in these records: the entry number and the offset, high bit set
// so that a sign extension would show.
constexpr uint32_t StatValue(size_t entry, size_t offset) {
    return 0x80000000u | static_cast<uint32_t>(entry << 16) | static_cast<uint32_t>(offset);
}
constexpr uint8_t StatByte(size_t entry, size_t offset) { return static_cast<uint8_t>(0x10 * offset + entry); }

// A statistics entry of `size` bytes: a u32 StatValue at every 4-byte offset; with byteFields (the RLC
// entries) bytes 0, 1 and 5, read alone, are StatByte instead.
inline std::vector<uint8_t> StatEntry(size_t entry, size_t size, bool byteFields) {
    Bytes b(size);
    for (size_t o = 0; o + 4 <= size; o += 4) b.at(o, StatValue(entry, o), 4);
    if (byteFields)
        for (size_t o : {0, 1, 5}) b.at(o, StatByte(entry, o), 1);
    return b;
}

// A statistics record: `head` bytes holding the count word at `countAt`, then `count` entries (or
// `delivered` of them).
inline std::vector<uint8_t> StatRecord(size_t head, size_t countAt, uint32_t countWord, size_t entrySize,
                                       size_t delivered, bool byteFields) {
    Bytes b(head);
    b.at(countAt, countWord, 4);
    for (size_t i = 0; i < delivered; ++i) b.raw(StatEntry(i, entrySize, byteFields));
    return b;
}

// Layer-2 header word with the entry count in bits 24-28.
constexpr uint32_t Layer2Word(uint32_t entries) { return 0x00C24300u | (entries << 24); }

// An RLC PDU entry of 28 bytes: the flag word, the u16 at 4 and 6, the PDU byte count at 10.
inline std::vector<uint8_t> RlcPduEntry(uint32_t flags, uint16_t at4, uint16_t at6) {
    Bytes b(28);
    b.at(0, flags, 4).at(4, at4, 2).at(6, at6, 2).at(10, 4, 2);
    return b;
}

inline std::vector<uint8_t> RlcPduRecord(uint32_t count, const std::vector<std::vector<uint8_t>>& entries) {
    Bytes b;
    b.u32(Layer2Word(count));
    for (const auto& e : entries) b.raw(e);
    return b;
}

}  // namespace tput_test
