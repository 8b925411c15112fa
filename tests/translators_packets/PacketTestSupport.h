// Inputs of the packet and OTA message translator tests: AP-side packet records around captured IP
// packets, the checked-in packet fixtures, and the library's exported packet functions.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "BaseTranslator.h"
#include "KpiObj.h"
#include "support/PluginHarness.h"

namespace pkt_test {

using mdmi_test::Bytes;

// One captured IP packet as the host delivers it: the 47-byte record header, then the packet.
struct PacketRecord {
    uint8_t direction = 2;       // 1 received, 2 sent
    uint8_t ipVersion = 4;
    uint16_t protocol = 17;
    uint64_t timeMillis = 0;
    uint32_t packetLength = 0;   // bytes the payload-carrying values copy
    uint32_t headerLength = 0;   // bytes the header-only values copy; offset of the transport header
    std::vector<uint8_t> packet;

    std::vector<uint8_t> bytes() const {
        Bytes b;
        b.at(0, 1, 4);  // record version
        b.at(11, direction, 1).at(12, ipVersion, 1).at(13, protocol, 2).at(15, timeMillis, 8);
        b.at(27, packetLength, 4).at(31, headerLength, 4).at(46, 0, 1);
        std::vector<uint8_t> out = b.vec();
        out.insert(out.end(), packet.begin(), packet.end());
        return out;
    }
};

// The record of a real IP packet: version, protocol and IP header length read from the packet itself.
inline PacketRecord RecordOf(const std::vector<uint8_t>& ip, uint8_t direction) {
    PacketRecord r;
    r.direction = direction;
    r.packet = ip;
    r.packetLength = static_cast<uint32_t>(ip.size());
    r.ipVersion = ip.empty() ? 0 : ip[0] >> 4;
    if (r.ipVersion == 4 && ip.size() >= 20) {
        r.headerLength = 4u * (ip[0] & 0x0F);
        r.protocol = ip[9];
    } else if (r.ipVersion == 6 && ip.size() >= 40) {
        r.headerLength = 40;
        r.protocol = ip[6];
    }
    return r;
}

// A hand-made packet of n bytes 0, 1, 2, ... in a record with the given header fields.
inline PacketRecord CountingRecord(uint8_t ipVersion, uint8_t direction, uint32_t packetLength, uint32_t headerLength,
                                   size_t n) {
    PacketRecord r;
    r.ipVersion = ipVersion;
    r.direction = direction;
    r.packetLength = packetLength;
    r.headerLength = headerLength;
    for (size_t i = 0; i < n; ++i) r.packet.push_back(static_cast<uint8_t>(i));
    return r;
}

// A fixture of tests/fixtures/packets: one IP packet as hex.
inline std::vector<uint8_t> LoadPacket(const std::string& name) {
    std::ifstream in(std::string(MDMI_SOURCE_DIR) + "/tests/fixtures/packets/" + name + ".hex");
    std::string hex;
    in >> hex;
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    EXPECT_FALSE(out.empty()) << "fixture " << name << " is missing";
    return out;
}

// The UDP payload of an IP packet (IPv4 or IPv6 without extension headers).
inline std::vector<uint8_t> UdpPayload(const std::vector<uint8_t>& ip) {
    const PacketRecord r = RecordOf(ip, 1);
    const size_t start = r.headerLength + 8;
    return start <= ip.size() ? std::vector<uint8_t>(ip.begin() + start, ip.end()) : std::vector<uint8_t>();
}

inline std::vector<uint8_t> Prefix(const std::vector<uint8_t>& v, size_t n) {
    return std::vector<uint8_t>(v.begin(), v.begin() + std::min(n, v.size()));
}

inline std::vector<uint8_t> Octets(const OCTET_STRING_t& s) {
    return s.buf == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t>(s.buf, s.buf + s.size);
}

// An exported function of the loaded libmdmi.so, by its symbol.
template <typename Fn>
Fn Exported(const char* symbol) {
    mdmi_test::PluginHarness::Get();  // loads the library
    void* handle = dlopen(MDMI_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(handle, nullptr);
    void* f = handle == nullptr ? nullptr : dlsym(handle, symbol);
    EXPECT_NE(f, nullptr) << symbol << " is not exported";
    if (handle != nullptr) dlclose(handle);
    return reinterpret_cast<Fn>(f);
}

// Makes an AP-side record the current input while the exported packet functions are called directly,
// the way a translator calls them during a translation.
class CurrentRecord {
public:
    explicit CurrentRecord(const std::vector<uint8_t>& record, uint32_t id = 11) : m_record(record) {
        m_input.source = KPI_SOURCE_AP;
        m_input.id = id;
        m_input.data = m_record.empty() ? nullptr : m_record.data();
        m_input.length = m_record.size();
        BaseTranslator::SetCurrentInput(&m_input);
    }
    ~CurrentRecord() { BaseTranslator::SetCurrentInput(nullptr); }
    CurrentRecord(const CurrentRecord&) = delete;
    CurrentRecord& operator=(const CurrentRecord&) = delete;
    const uint8_t* data() const { return m_input.data; }

private:
    std::vector<uint8_t> m_record;
    TranslatorInput m_input;
};

// Decodes a value left in a KpiObj by an exported function (no trap message around it).
template <typename T>
mdmi_test::Decoded<T> DecodeValue(asn_TYPE_descriptor_t* d, const KpiObj& obj) {
    size_t n = 0;
    const uint8_t* bytes = obj.GetByteArray(n);
    void* value = nullptr;
    if (bytes != nullptr) {
        asn_dec_rval_t rv = ber_decode(nullptr, d, &value, bytes, n);
        if (rv.code != RC_OK || rv.consumed != n) {
            d->free_struct(d, value, 0);
            value = nullptr;
        }
    }
    return mdmi_test::Decoded<T>(d, static_cast<T*>(value));
}

}  // namespace pkt_test
