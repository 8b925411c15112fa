// The DNS query classifier and the hex dumps, called through their exported symbols with the record
// made current the way a translation does.
#include <android/log.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "WifiDnsQueryEvent.h"
#include "mdmi_platform/log_capture.h"
#include "translators_packets/PacketTestSupport.h"

using mdmi_platform::ScopedLogCapture;
using pkt_test::PacketRecord;

namespace {

using ClassifyFn = void (*)(KpiObj&, int, const void*, unsigned, void*, bool&);

// Checks how a packet record is told apart as DNS query or response, when a response counts as
// failed, and the exact text of the hex dumps. Classify runs one record and gathers the decoded
// fields and the result flag in an Outcome. The records come from captured packets or from UdpDns,
// which puts the DNS header at the very end so that a test can cut into it by length. Refusals
// differ in the flag: an unexpected protocol sets it, while a null record or a DNS header out of
// reach leaves it false.
ClassifyFn Classifier() {
    return pkt_test::Exported<ClassifyFn>("_Z33submitWifiDnsOtaPacketWithPayloadR6KpiObjiPKvjPvRb");
}

// The defaults stand for "no value": messageType 0 is neither query (1) nor response (2), and
// responseFailed -1 is neither outcome. The flag is meaningful even when nothing was produced.
struct Outcome {
    bool produced = false;
    long messageType = 0;
    int responseFailed = -1;
    bool flag = false;
};

// Classifies one record (as the current AP-side input), starting with the result flag cleared.
Outcome Classify(const std::vector<uint8_t>& record, bool nullRecord = false) {
    Outcome o;
    pkt_test::CurrentRecord current(record);
    KpiObj obj;
    // With nullRecord only the pointer is missing; the size passed is still that of the real
    // record. The flag goes in by reference, so it is filled in before the early returns below.
    Classifier()(obj, 1, nullRecord ? nullptr : current.data(), static_cast<unsigned>(record.size()),
                 &asn_DEF_WifiDnsQueryEvent, o.flag);
    size_t n = 0;
    // No byte array in the object means that the classifier refused the record.
    if (obj.GetByteArray(n) == nullptr) return o;
    auto v = pkt_test::DecodeValue<WifiDnsQueryEvent_t>(&asn_DEF_WifiDnsQueryEvent, obj);
    EXPECT_TRUE(v) << "the value does not decode";
    if (!v) return o;
    o.produced = true;
    o.messageType = v->messageType;
    o.responseFailed = v->responseFailed ? 1 : 0;  // a decoded TRUE may be any non-zero value
    return o;
}

// A UDP packet record whose DNS header holds the given flags and answer count.
PacketRecord UdpDns(uint8_t flags2, uint8_t flags3, uint16_t answers, uint8_t ipVersion = 4) {
    // The DNS header starts 8 bytes of UDP header after the IP header, at offset 28 for IPv4 and
    // 48 for IPv6.
    const size_t ipHeader = ipVersion == 6 ? 40 : 20;
    PacketRecord r = pkt_test::CountingRecord(ipVersion, 1, 0, static_cast<uint32_t>(ipHeader), ipHeader + 8);
    r.protocol = 17;
    // One question is announced, and the answer count sits at bytes 6 and 7 with the high byte
    // first.
    const uint8_t dns[12] = {0xAB, 0xCD, flags2, flags3, 0, 1, static_cast<uint8_t>(answers >> 8),
                             static_cast<uint8_t>(answers), 0, 0, 0, 0};
    r.packet.insert(r.packet.end(), dns, dns + sizeof dns);
    // The packet has just grown by the 12 DNS bytes, so its recorded length has to follow.
    r.packetLength = static_cast<uint32_t>(r.packet.size());
    return r;
}

}  // namespace

TEST(DnsClassifier, CapturedQueriesAndResponses) {
    struct Case {
        const char* fixture;
        long messageType;
        int failed;
    } cases[] = {
        {"dns_query_ipv4", 1, 0},    {"dns_response_ipv4", 2, 0},  {"dns_nxdomain_ipv4", 2, 1},
        {"dns_query_ipv6", 1, 0},    {"dns_response_ipv6", 2, 0},  {"dns_query_tcp_ipv4", 1, 0},
        {"dns_response_tcp_ipv4", 2, 0},  // the two-byte length before the message is skipped
    };
    for (const Case& c : cases) {
        const Outcome o = Classify(pkt_test::RecordOf(pkt_test::LoadPacket(c.fixture), 1).bytes());
        ASSERT_TRUE(o.produced) << c.fixture;
        EXPECT_EQ(o.messageType, c.messageType) << c.fixture;
        EXPECT_EQ(o.responseFailed, c.failed) << c.fixture;
        EXPECT_FALSE(o.flag) << c.fixture;
    }
}

// A response fails when the low four bits of the second flag byte are not zero or when it has no
// answers. 0xF2 therefore counts as code 2 whatever its high bits are, and 0x100 answers must be
// read as 16 bits, since the low byte alone is 0. A query is never failed, even with a code and
// answers set.
TEST(DnsClassifier, ResponseCodeAndAnswerCount) {
    struct Case {
        const char* what;
        uint8_t flags2, flags3;
        uint16_t answers;
        long messageType;
        int failed;
    } cases[] = {
        {"good response", 0x81, 0x80, 1, 2, 0},
        {"response with 256 answers", 0x81, 0x80, 0x100, 2, 0},
        {"response without answer", 0x81, 0x80, 0, 2, 1},
        {"name error", 0x81, 0x83, 1, 2, 1},
        {"server failure, high flag bits set", 0x85, 0xF2, 3, 2, 1},
        {"query", 0x01, 0x00, 0, 1, 0},
        {"query with a response code and answers", 0x01, 0x05, 7, 1, 0},
    };
    for (const Case& c : cases) {
        // The IP header is 20 or 40 bytes long, so the same DNS bytes are found at two different
        // offsets.
        for (uint8_t ipVersion : {4, 6}) {
            const Outcome o = Classify(UdpDns(c.flags2, c.flags3, c.answers, ipVersion).bytes());
            ASSERT_TRUE(o.produced) << c.what;
            EXPECT_EQ(o.messageType, c.messageType) << c.what;
            EXPECT_EQ(o.responseFailed, c.failed) << c.what;
        }
    }
}

TEST(DnsClassifier, RefusalsAndLogs) {
    {
        ScopedLogCapture logs;
        const Outcome o = Classify(UdpDns(0x81, 0x80, 1).bytes(), true);
        EXPECT_FALSE(o.produced);
        EXPECT_FALSE(o.flag);
        EXPECT_TRUE(logs.Contains(ANDROID_LOG_ERROR, "wifiDnsQueryEvent", "Empty DNS packet!"));
    }
    // 0x0111 has the low byte 0x11, which is UDP's 17, so the protocol must be compared in its
    // full width to be refused.
    for (uint16_t protocol : {1, 58, 0x0111}) {
        PacketRecord r = UdpDns(0x81, 0x80, 1);
        r.protocol = protocol;
        ScopedLogCapture logs;
        const Outcome o = Classify(r.bytes());
        EXPECT_FALSE(o.produced) << protocol;
        EXPECT_TRUE(o.flag) << protocol;
        // The text is matched letter for letter, spelling included; for 0x0111 it ends in 273.
        EXPECT_TRUE(logs.Contains(ANDROID_LOG_ERROR, "wifiDnsQueryEvent",
                                  "Unexpected IP protocl = " + std::to_string(protocol)));
    }
}

TEST(DnsClassifier, DnsHeaderOutsideThePacketYieldsNothing) {
    const PacketRecord good = UdpDns(0x81, 0x80, 1);
    const PacketRecord tcp = pkt_test::RecordOf(pkt_test::LoadPacket("dns_response_tcp_ipv4"), 1);
    // Each row spoils one thing in a good record. The header length 0xFFFFFC18 is -1000 when taken
    // as signed, and 0x7FFFFFFF leaves no room to add an offset in 32 signed bits. Cutting 5 bytes
    // leaves 7 of the DNS header, one short of the full answer count.
    struct Case {
        const char* what;
        std::vector<uint8_t> record;
    } cases[] = {
        {"header length past the packet", [&] { PacketRecord r = good; r.headerLength = 1000; return r.bytes(); }()},
        {"header length 0x7FFFFFFF", [&] { PacketRecord r = good; r.headerLength = 0x7FFFFFFF; return r.bytes(); }()},
        {"header length pointing before the record", [&] { PacketRecord r = good; r.headerLength = 0xFFFFFC18u; return r.bytes(); }()},
        {"DNS header cut before its answer count", pkt_test::Prefix(good.bytes(), good.bytes().size() - 5)},
        {"UDP header only", pkt_test::Prefix(good.bytes(), 47 + 28)},
        {"record cut inside its header", pkt_test::Prefix(good.bytes(), 30)},
        {"TCP header cut before its data offset", pkt_test::Prefix(tcp.bytes(), 47 + 20 + 12)},
        {"TCP data offset past the packet", [&] {
             PacketRecord r = tcp;
             r.packet[20 + 12] = 0xF0;  // 60-byte TCP header, longer than what follows
             // 20 bytes of IP header and 60 of TCP header fill the packet, so nothing is left for
             // the DNS message.
             r.packet.resize(20 + 60);
             return r.bytes();
         }()},
    };
    for (const Case& c : cases) {
        ScopedLogCapture logs;
        const Outcome o = Classify(c.record);
        EXPECT_FALSE(o.produced) << c.what;
        EXPECT_FALSE(o.flag) << c.what;
        // Any log text will do here; the wording is not pinned down.
        EXPECT_FALSE(logs.Peek().empty()) << c.what << ": the refusal is not logged";
    }
}

// A query is told by the flags at bytes 2 and 3 alone: a DNS header cut to 4 to 7 bytes still classifies a
// query, and a failed response code; only a response with code 0 needs the answer count at 6 and 7.
TEST(DnsClassifier, OnlyTheHeaderBytesAClassificationNeedsMustBeThere) {
    struct Case {
        const char* what;
        uint8_t flags2, flags3;
        size_t dnsBytes;
        bool produced;
        long messageType;
        int responseFailed;
    } cases[] = {
        {"query, 4 bytes", 0x01, 0x00, 4, true, WifiDnsQueryEvent__messageType_query, 0},
        {"query, 7 bytes", 0x01, 0x00, 7, true, WifiDnsQueryEvent__messageType_query, 0},
        {"query, 3 bytes", 0x01, 0x00, 3, false, 0, -1},
        {"NXDOMAIN response, 4 bytes", 0x81, 0x83, 4, true, WifiDnsQueryEvent__messageType_response, 1},
        {"good response, 7 bytes", 0x81, 0x80, 7, false, 0, -1},
        {"good response, 8 bytes", 0x81, 0x80, 8, true, WifiDnsQueryEvent__messageType_response, 0},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> whole = UdpDns(c.flags2, c.flags3, 1).bytes();
        // The DNS header is the last 12 bytes of the record, so taking those off and adding
        // dnsBytes back keeps exactly that many of them.
        const Outcome o = Classify(pkt_test::Prefix(whole, whole.size() - 12 + c.dnsBytes));
        EXPECT_EQ(o.produced, c.produced) << c.what;
        // Without a value the remaining fields hold only the defaults of Outcome.
        if (!c.produced || !o.produced) continue;
        EXPECT_EQ(o.messageType, c.messageType) << c.what;
        EXPECT_EQ(o.responseFailed, c.responseFailed) << c.what;
    }
}

namespace {

using PrintBufHex = unsigned char* (*)(unsigned char*, unsigned, unsigned char**);
using PrintPayload = void (*)(unsigned char*, unsigned);

}  // namespace

TEST(HexDump, UpperCaseDigitsHighNibbleFirst) {
    auto printBufHex = pkt_test::Exported<PrintBufHex>("_Z11printBufHexPhjPS_");
    auto printPayload = pkt_test::Exported<PrintPayload>("_Z12printPayloadPhj");
    ASSERT_NE(printBufHex, nullptr);
    ASSERT_NE(printPayload, nullptr);
    // The rows cover leading zeros, which must be kept, and an empty input, which must still give
    // a string.
    struct Case {
        std::vector<uint8_t> bytes;
        const char* text;
    } cases[] = {{{0x0A, 0xFF}, "0AFF"}, {{}, ""}, {{0x00, 0x12, 0xab, 0xC0}, "0012ABC0"}};
    for (const Case& c : cases) {
        std::vector<uint8_t> data = c.bytes;
        unsigned char* out = nullptr;
        // The buffer comes back both as the result and through the last argument. It belongs to
        // the caller, who releases it with free.
        unsigned char* text = printBufHex(data.data(), static_cast<unsigned>(data.size()), &out);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(out, text);
        EXPECT_STREQ(reinterpret_cast<char*>(text), c.text);
        std::free(text);

        // printPayload returns nothing, so its text can only be seen in the log.
        ScopedLogCapture logs;
        printPayload(data.data(), static_cast<unsigned>(data.size()));
        EXPECT_TRUE(logs.Contains(ANDROID_LOG_DEBUG, "fooBar", std::string("Payload: ") + c.text)) << c.text;
    }
}
