// Every translator of the family fed random and truncated records. Each input lives in a heap buffer of
// exactly its size, so under the sanitizer build any read past the delivered bytes fails the test; a
// record cut anywhere short of its last byte must yield no value.
#include <gtest/gtest.h>

#include <random>

#include "WifiDnsQueryEvent.h"
#include "support/PluginHarness.h"
#include "translators/common/KpiTypes.h"
#include "translators_packets/PacketTestSupport.h"

using mdmi_test::Bytes;
using mdmi_test::PluginHarness;
using pkt_test::Prefix;

namespace {

constexpr int kApKpis[] = {kpi::ipOtaPacket,          kpi::ipOtaPacketWithPayload,     kpi::dnsOtaMessage,
                           kpi::wifiIpOtaPacket,      kpi::wifiIpOtaPacketWithPayload, kpi::wifiIsakmpOtaMessage,
                           kpi::wifiDnsOtaMessage,    kpi::rtpOtaMessage,              kpi::wifiRtpOtaMessage,
                           kpi::wifiDnsQueryEvent};

struct IcdKpi {
    int kpi;
    uint16_t id;
};
constexpr IcdKpi kIcdKpis[] = {{kpi::rrcOtaMessage, 0x7102},  {kpi::nasOtaMessage, 0x7180},
                               {kpi::macOtaMessages, 0x7084}, {kpi::macOtaMessages, 0x7083},
                               {kpi::rlcOtaMessages, 0x7089}, {kpi::pdcpOtaMessage, 0x708F}};

std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t n) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

// A packet record with random bytes, its header fields mostly plausible so that the walk goes deep.
std::vector<uint8_t> RandomPacketRecord(std::mt19937& rng) {
    std::vector<uint8_t> r = RandomBytes(rng, rng() % 160);
    auto put = [&](size_t off, uint32_t v, int width) {
        for (int i = 0; i < width && off + i < r.size(); ++i) r[off + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    if (rng() % 4 != 0) {
        put(11, 1 + rng() % 2, 1);
        put(12, rng() % 2 ? 4 : 6, 1);
        put(13, rng() % 2 ? 17 : 6, 2);
        put(27, rng() % 120, 4);
        put(31, rng() % 60, 4);
    }
    return r;
}

// A layer-2 or message record with random bytes and a small plausible entry count or length.
std::vector<uint8_t> RandomIcdBody(std::mt19937& rng, uint16_t id) {
    std::vector<uint8_t> r = RandomBytes(rng, rng() % 400);
    if (rng() % 4 == 0) return r;
    if (id == 0x7102 || id == 0x7180) {
        if (r.size() >= 8) {
            const uint16_t length = static_cast<uint16_t>(rng() % 64);
            r[6] = static_cast<uint8_t>(length);
            r[7] = static_cast<uint8_t>(length >> 8);
        }
    } else if (r.size() >= 4) {
        r[3] = static_cast<uint8_t>(rng() % 12);  // entry count in bits 24-28
    }
    return r;
}

// Minimal complete records: every byte is needed, so each strict prefix must yield no value.
std::vector<uint8_t> CompleteIcdBody(uint16_t id) {
    Bytes b;
    switch (id) {
        case 0x7102:
        case 0x7180: b.u8(0).u8(1).u8(0x11).u8(4).u8(5).u8(6).u16(5).raw({1, 2, 3, 4, 5}); break;
        // Two entries with empty PDUs, the last one only as far as its fields are read.
        case 0x7084: b.u32(2u << 24).zeros(44 + 12); break;
        case 0x7083: b.u32(2u << 24).zeros(48 + 16); break;
        case 0x7089: b.u32(2u << 24).zeros(28 + 12); break;
        case 0x708F: b.u32(2u << 24).zeros(11 + 3); break;
    }
    return b;
}

// A copy in a heap block of exactly its size (a vector that grew may hold spare capacity past its end,
// which the address sanitizer would not flag).
std::vector<uint8_t> Exact(const std::vector<uint8_t>& v) { return std::vector<uint8_t>(v.begin(), v.end()); }

mdmi_test::Outcome IcdRecord(int kpiType, uint16_t id, const std::vector<uint8_t>& body) {
    return PluginHarness::Get().icdFrame(kpiType, Exact(MakeIcdFrame(true, 0, 1, id, 0, 0, body)));
}

void ExpectDecodes(int kpiType, const mdmi_test::Outcome& out) {
    if (!out.produced()) return;
    auto& h = PluginHarness::Get();
    void* value = nullptr;
    asn_TYPE_descriptor_t* d = h.descriptor(kpiType);
    asn_dec_rval_t rv = ber_decode(nullptr, d, &value, out.trap.value, out.trap.valueLength);
    EXPECT_EQ(rv.code, RC_OK) << "kpi " << kpiType;
    d->free_struct(d, value, 0);
}

}  // namespace

TEST(PacketRecordBounds, RandomPacketRecords) {
    auto& h = PluginHarness::Get();
    std::mt19937 rng(20240601);
    for (int k : kApKpis) {
        if (h.translator(k) == nullptr) continue;  // a translator of another family not built yet
        for (uint32_t id = 1; id <= 12; ++id)
            for (int i = 0; i < 150; ++i) ExpectDecodes(k, h.ap(k, id, Exact(RandomPacketRecord(rng))));
    }
}

TEST(PacketRecordBounds, TruncatedPacketRecords) {
    auto& h = PluginHarness::Get();
    // Header length and packet length both cover the whole packet, so every value needs every byte.
    std::vector<std::vector<uint8_t>> records = {pkt_test::CountingRecord(4, 1, 60, 60, 60).bytes()};
    for (const char* f : {"dns_query_ipv4", "dns_response_ipv6", "dns_response_tcp_ipv4"}) {
        pkt_test::PacketRecord r = pkt_test::RecordOf(pkt_test::LoadPacket(f), 2);
        r.headerLength = r.packetLength;
        records.push_back(r.bytes());
    }
    for (int k : kApKpis) {
        if (h.translator(k) == nullptr || k == kpi::wifiDnsQueryEvent) continue;
        for (uint32_t id = 1; id <= 12; ++id)
            for (const auto& record : records)
                for (size_t n = 0; n < record.size(); ++n)
                    EXPECT_NE(h.ap(k, id, Exact(Prefix(record, n))).result, 1) << "kpi " << k << " id " << id << " cut at " << n;
    }
}

TEST(PacketRecordBounds, DnsClassifierOnRandomAndTruncatedRecords) {
    using Classify = void (*)(KpiObj&, int, const void*, unsigned, void*, bool&);
    auto classify = pkt_test::Exported<Classify>("_Z33submitWifiDnsOtaPacketWithPayloadR6KpiObjiPKvjPvRb");
    ASSERT_NE(classify, nullptr);
    std::mt19937 rng(77);
    auto run = [&](const std::vector<uint8_t>& record) {
        pkt_test::CurrentRecord current(Exact(record));
        KpiObj obj;
        bool flag = false;
        classify(obj, 1, current.data(), static_cast<unsigned>(record.size()), &asn_DEF_WifiDnsQueryEvent, flag);
        size_t n = 0;
        return obj.GetByteArray(n) != nullptr;
    };
    for (int i = 0; i < 3000; ++i) run(RandomPacketRecord(rng));
    for (const char* f : {"dns_query_ipv4", "dns_nxdomain_ipv4", "dns_query_ipv6", "dns_response_tcp_ipv4"}) {
        const pkt_test::PacketRecord r = pkt_test::RecordOf(pkt_test::LoadPacket(f), 1);
        // The last thing read is the DNS header's flags and response code (its first 4 bytes), and for a
        // response of code 0 its answer count (the first 8): a record cut before their end yields nothing.
        const size_t dns = 47 + r.headerLength + (r.protocol == 17 ? 8 : 4 * (r.packet[r.headerLength + 12] >> 4) + 2);
        const uint8_t flags2 = r.packet[dns - 47 + 2], flags3 = r.packet[dns - 47 + 3];
        const bool goodResponse = (flags2 & 0x80) != 0 && (flags3 & 0x0F) == 0;
        const size_t dnsEnd = dns + (goodResponse ? 8 : 4);
        const auto bytes = r.bytes();
        for (size_t n = 0; n < bytes.size(); ++n) EXPECT_EQ(run(Prefix(bytes, n)), n >= dnsEnd) << f << " cut at " << n;
    }
}

TEST(PacketRecordBounds, RandomAndTruncatedIcdRecords) {
    auto& h = PluginHarness::Get();
    std::mt19937 rng(424242);
    for (const IcdKpi& k : kIcdKpis) {
        for (int i = 0; i < 1500; ++i) ExpectDecodes(k.kpi, IcdRecord(k.kpi, k.id, RandomIcdBody(rng, k.id)));
        const auto complete = CompleteIcdBody(k.id);
        ASSERT_EQ(IcdRecord(k.kpi, k.id, complete).result, 1) << std::hex << k.id;
        for (size_t n = 0; n < complete.size(); ++n)
            EXPECT_NE(IcdRecord(k.kpi, k.id, Prefix(complete, n)).result, 1) << std::hex << k.id << " cut at " << n;
        // Frames cut inside the tunneling header or the body.
        const auto frame = MakeIcdFrame(true, 0, 1, k.id, 0, 0, complete);
        for (size_t n = 0; n < frame.size(); ++n) h.icdFrame(k.kpi, Exact(Prefix(frame, n)));
    }
}

TEST(PacketRecordBounds, RandomEmMessages) {
    auto& h = PluginHarness::Get();
    std::mt19937 rng(99);
    for (int i = 0; i < 2000; ++i) {
        const std::vector<uint8_t> raw = RandomBytes(rng, rng() % 80);
        MapEmMessage sip("MSG_ID_EM_IMC_SIP_INFO_IND");
        sip.setInt("direction", static_cast<int>(rng() % 3)).setInt("rat_type", static_cast<int>(rng() % 3));
        if (rng() % 8 != 0) sip.setRaw(Exact(raw));
        ExpectDecodes(kpi::sipOtaMessage, h.em(kpi::sipOtaMessage, sip));
        ExpectDecodes(kpi::wifiSipOtaMessage, h.em(kpi::wifiSipOtaMessage, sip));

        MapEmMessage rtp("MSG_ID_EM_LTECSR_RTP_OTA_MSG_IND");
        const int64_t payloadLength = static_cast<int64_t>(rng() % 200) - 50;
        rtp.setInt("dir", static_cast<int>(rng() % 4)).setInt("payload_len", payloadLength);
        const bool hasRaw = rng() % 8 != 0 && !raw.empty();
        if (hasRaw) rtp.setRaw(Exact(raw));
        auto out = h.em(kpi::rtpOtaMessage, rtp);
        EXPECT_EQ(out.result == 1, hasRaw && payloadLength >= 0 && static_cast<size_t>(payloadLength) <= raw.size())
            << payloadLength;
        ExpectDecodes(kpi::rtpOtaMessage, out);
    }
}
