// The cellular and Wi-Fi packet KPIs (AP-side packet messages) and the SIP and RTP translators, through
// translateKpi; the exported submit functions called directly where the result flag is the point.
#include <android/log.h>
#include <gtest/gtest.h>
#include <sys/system_properties.h>

#include <algorithm>

#include "Pkt-DirectedMessage.h"
#include "Pkt-IpPacket.h"
#include "mdmi_platform/log_capture.h"
#include "support/PluginHarness.h"
#include "translators/common/KpiTypes.h"
#include "translators_packets/PacketTestSupport.h"

using mdmi_platform::ScopedLogCapture;
using mdmi_test::PluginHarness;
using pkt_test::Octets;
using pkt_test::PacketRecord;
using pkt_test::Prefix;

namespace {

// Selects which length field of the record bounds the copy: Header goes by headerLength, Packet by
// packetLength. Tests turn this into the expected byte count.
enum class Copies { Header, Packet };
// Selects the ASN.1 type a value is decoded as. IpPacket decodes to Pkt_IpPacket_t, which carries
// an IP version; Rtp decodes to Pkt_DirectedMessage_t, which holds only a direction and the bytes
// here.
enum class Shape { IpPacket, Rtp };

// One row of expectations per KPI. Several tests loop over these rows, so a KPI added to the table
// is also run through the version, direction and message id checks.
struct PacketKpi {
    int kpi;
    const char* tag;
    // AP message ids the KPI answers. The list must not be empty and its ids must lie in 1 to 12,
    // because the first one is used both as test input and as an index into kLabels.
    std::vector<uint32_t> ids;
    Copies copies;
    Shape shape;
};

// The table is a function-local static, so each call returns the same vector. CapturedPackets
// depends on that when it takes begin() and end() from two separate calls.
const std::vector<PacketKpi>& PacketKpis() {
    static const std::vector<PacketKpi> kpis = {
        {kpi::ipOtaPacket, "ipOtaPacket", {1, 2, 3, 4, 5, 6}, Copies::Header, Shape::IpPacket},
        {kpi::ipOtaPacketWithPayload, "ipOtaPacketWithPayload", {1, 2, 3, 4, 5, 6}, Copies::Packet, Shape::IpPacket},
        {kpi::dnsOtaMessage, "dnsOtaMessage", {3, 5}, Copies::Packet, Shape::IpPacket},
        {kpi::wifiIpOtaPacket, "wifiIpOtaPacket", {7, 8, 9, 10, 11, 12}, Copies::Header, Shape::IpPacket},
        {kpi::wifiIpOtaPacketWithPayload, "wifiIpOtaPacketWithPayload", {7, 8, 9, 10, 11, 12}, Copies::Packet,
         Shape::IpPacket},
        {kpi::wifiIsakmpOtaMessage, "wifiIsakmpOtaMessage", {8}, Copies::Packet, Shape::IpPacket},
        {kpi::wifiDnsOtaMessage, "wifiDnsOtaMessage", {11}, Copies::Packet, Shape::IpPacket},
        {kpi::rtpOtaMessage, "rtpOtaMessage", {2}, Copies::Header, Shape::Rtp},
        {kpi::wifiRtpOtaMessage, "wifiRtpOtaMessage", {10}, Copies::Header, Shape::Rtp},
    };
    return kpis;
}

// Indexed by AP message id, so the order matters. The empty entry at 0 keeps the numbers aligned:
// kLabels[8] is the ISAKMP label that a message with id 8 puts in front of its warnings.
const char* const kLabels[] = {"",
                               "APM_MSG_PKM_VOLTE_SIP",
                               "APM_MSG_PKM_VOLTE_RTP",
                               "APM_MSG_PKM_VOLTE_DNS",
                               "APM_MSG_PKM_VOLTE_OTHERS",
                               "APM_MSG_PKM_NONVOLTE_DNS",
                               "APM_MSG_PKM_NONVOLTE_INTERNET",
                               "APM_MSG_PKM_WIFI_NATT_KEEP_ALIVE",
                               "APM_MSG_PKM_WIFI_ISAKMP",
                               "APM_MSG_PKM_WIFI_SIP",
                               "APM_MSG_PKM_WIFI_RTP",
                               "APM_MSG_PKM_WIFI_DNS",
                               "APM_MSG_PKM_WIFI_INTERNET"};

// The decoded members common to both value shapes; ipVersion is 0 for the RTP shape.
struct Decoded {
    // Stays false when decoding fails, so that the zero defaults below are not taken for decoded
    // members.
    bool ok = false;
    long ipVersion = 0;
    long direction = 0;
    std::vector<uint8_t> bytes;
};

// Decodes by the shape of the row and flattens both types into one struct, which lets the callers
// compare direction and bytes without knowing the type. A failed decode returns the default with
// ok false.
Decoded DecodePacket(const PacketKpi& k, const mdmi_test::Outcome& out) {
    auto& h = PluginHarness::Get();
    Decoded d;
    if (k.shape == Shape::IpPacket) {
        auto v = h.decode<Pkt_IpPacket_t>(k.kpi, out);
        if (!v) return d;
        d = {true, v->ipVersion, v->direction, Octets(v->packet)};
    } else {
        auto v = h.decode<Pkt_DirectedMessage_t>(k.kpi, out);
        if (!v) return d;
        // This shape has no IP version member, so 0 is filled in; a real member is 1 for IPv4 or 2
        // for IPv6.
        d = {true, 0, v->direction, Octets(v->message)};
    }
    return d;
}

// Sets the payload size limit of a KPI for one scope.
class PayloadLimit {
public:
    // A return value of 0 means the plugin accepted the limit; anything else fails the running
    // test at once instead of leaving a puzzling copy length later.
    PayloadLimit(int kpiType, unsigned limit) : m_kpi(kpiType) {
        EXPECT_EQ(PluginHarness::Get().setPayloadSize(kpiType, limit), 0);
    }
    // Goes back to 0, which means no limit, and not to the value set before. Two nested limits on
    // the same KPI would therefore leave the outer scope unlimited.
    ~PayloadLimit() { PluginHarness::Get().setPayloadSize(m_kpi, 0); }

private:
    int m_kpi;
};

// The build type for one scope.
class BuildType {
public:
    // The property outlives this object, so the destructor has to set it again. It writes
    // "userdebug" whatever the value was before, which makes that the build type the other tests
    // run under.
    explicit BuildType(const char* type) { __system_property_set("ro.build.type", type); }
    ~BuildType() { __system_property_set("ro.build.type", "userdebug"); }
};

}  // namespace

// Sends the same record under each id to each KPI. A served id must give a value with the right
// OID, direction and number of bytes, and any other id must give result 0.
TEST(PacketKpis, EachServesItsMessagesAndCopiesItsLength) {
    auto& h = PluginHarness::Get();
    // 80 packet bytes, a 20-byte header and a 60-byte packet length: each value copies one of the two.
    const PacketRecord record = pkt_test::CountingRecord(4, 2, 60, 20, 80);
    for (const PacketKpi& k : PacketKpis()) {
        // The range goes one below and one above the ids 1 to 12 in use, so 0 and 13 must be
        // refused by every KPI.
        for (uint32_t id = 0; id <= 13; ++id) {
            auto out = h.ap(k.kpi, id, record.bytes());
            const bool mine = std::find(k.ids.begin(), k.ids.end(), id) != k.ids.end();
            // An id the KPI does not serve gives exactly 0. That differs from the 2 the SIP tests
            // expect when a translator takes a message and then skips it.
            ASSERT_EQ(out.result, mine ? 1 : 0) << k.tag << " id " << id;
            if (!mine) continue;
            EXPECT_EQ(out.trap.oidText, h.translator(k.kpi)->objId()->text);
            Decoded d = DecodePacket(k, out);
            ASSERT_TRUE(d.ok) << k.tag;
            EXPECT_EQ(d.ipVersion, k.shape == Shape::IpPacket ? 1 : 0) << k.tag;
            // The record says 2 (sent) and the value says 1. The two encodings are swapped: 1 in
            // the record becomes 2 in the value.
            EXPECT_EQ(d.direction, 1) << k.tag;
            // Packet bytes count up from 0, so a copy from a wrong offset shows as well as a wrong
            // length. Header copies must be 0 to 19 and packet copies 0 to 59.
            EXPECT_EQ(d.bytes, Prefix(record.packet, k.copies == Copies::Header ? 20 : 60)) << k.tag;
        }
    }
}

TEST(PacketKpis, IpVersionAndDirection) {
    auto& h = PluginHarness::Get();
    // The expectations are written for the IpPacket shape; the loop below adjusts produced and
    // warning for the RTP rows.
    struct Case {
        uint8_t ipVersion;
        uint8_t direction;
        bool produced;
        long ipMember, directionMember;
        const char* warning;  // the warning after the label, when refused
    } cases[] = {
        {6, 2, true, 2, 1, nullptr},
        {4, 1, true, 1, 2, nullptr},
        {6, 1, true, 2, 2, nullptr},
        {5, 1, false, 0, 0, "invalid IP version 5"},
        {5, 3, false, 0, 0, "invalid IP version 5"},  // the version is looked at before the direction
        {0, 1, false, 0, 0, "invalid IP version 0"},
        {4, 3, false, 0, 0, "unexpected direction 3"},
        {4, 0, false, 0, 0, "unexpected direction 0"},
        {6, 0xFF, false, 0, 0, "unexpected direction -1"},
    };
    for (const PacketKpi& k : PacketKpis()) {
        for (const Case& c : cases) {
            const uint32_t id = k.ids.front();
            // Both length fields equal the 30 packet bytes, so neither copy can run past the
            // record and a refusal can only come from the version or the direction.
            const PacketRecord record = pkt_test::CountingRecord(c.ipVersion, c.direction, 30, 30, 30);
            // A new capture for each case, so a warning logged by an earlier case cannot satisfy
            // this one.
            ScopedLogCapture logs;
            auto out = h.ap(k.kpi, id, record.bytes());
            // The RTP values do not look at the IP version, only at the direction.
            const bool rtp = k.shape == Shape::Rtp;
            const bool directionOk = c.direction == 1 || c.direction == 2;
            // Version 5 with direction 1 is refused by the IpPacket values but produced by the RTP
            // ones, since for them a known direction is enough.
            const bool produced = c.produced || (rtp && directionOk);
            // For version 5 with direction 3 the RTP rows must complain about the direction, where
            // the others name the version. The cast to int8_t matches the signed text in the log:
            // 0xFF is printed as -1.
            const std::string warning = rtp && !directionOk
                                            ? "unexpected direction " + std::to_string(static_cast<int8_t>(c.direction))
                                            : std::string(c.warning == nullptr ? "" : c.warning);
            ASSERT_EQ(out.result == 1, produced) << k.tag << " v" << int(c.ipVersion) << " d" << int(c.direction);
            if (produced) {
                Decoded d = DecodePacket(k, out);
                ASSERT_TRUE(d.ok);
                if (k.shape == Shape::IpPacket) {
                    EXPECT_EQ(d.ipVersion, c.ipMember) << k.tag;
                }
                EXPECT_EQ(d.direction, c.direction == 1 ? 2 : 1) << k.tag;
            } else {
                // The label follows from the message id and not from the KPI, so one KPI can warn
                // under several labels. The log tag is what names the KPI.
                const std::string text = std::string(kLabels[id]) + ": " + warning;
                EXPECT_TRUE(logs.Contains(ANDROID_LOG_WARN, k.tag, text)) << k.tag << " " << text;
            }
        }
    }
}

// Calls the exported functions without a translator around them, because the flag they set cannot
// be seen in a translation result. Only an unknown direction may set it; a bad IP version also
// yields no value but leaves the flag false.
TEST(PacketKpis, SubmitFunctionsSetTheFlagOnlyForAnUnknownDirection) {
    using Submit = void (*)(const char*, KpiObj&, const void*, int, void*, bool&);
    using SubmitHeaderOnly = void (*)(const char*, KpiObj&, int, const void*, unsigned, int, void*, bool&);
    auto& h = PluginHarness::Get();
    // The symbols are mangled C++ names that encode the parameter types. If a signature changes in
    // the library, the lookup fails instead of calling through a wrong function type, and the
    // aliases above must then change with the strings.
    struct Fn {
        const char* symbol;
        int kpi;
    } fns[] = {
        {"_Z28submitIpOtaPacketWithPayloadPKcR6KpiObjPKviPvRb", kpi::ipOtaPacketWithPayload},
        {"_Z29submitDnsOtaPacketWithPayloadPKcR6KpiObjPKviPvRb", kpi::dnsOtaMessage},
        {"_Z24submitRtpOtaPacketHeaderPKcR6KpiObjPKviPvRb", kpi::rtpOtaMessage},
        {"_Z31submitWifiIpOtaPacketHeaderOnlyPKcR6KpiObjPKviPvRb", kpi::wifiIpOtaPacket},
        {"_Z32submitWifiIpOtaPacketWithPayloadPKcR6KpiObjPKviPvRb", kpi::wifiIpOtaPacketWithPayload},
        {"_Z32submitWifIsakmpPacketWithPayloadPKcR6KpiObjPKviPvRb", kpi::wifiIsakmpOtaMessage},
        {"_Z33submitWifiDnsOtaPacketWithPayloadPKcR6KpiObjPKviPvRb", kpi::wifiDnsOtaMessage},
        {"_Z28submitWifiRtpOtaPacketHeaderPKcR6KpiObjPKviPvRb", kpi::wifiRtpOtaMessage},
    };
    // This function has a longer parameter list than the others, with an extra int and an
    // unsigned, so it is looked up and called on its own.
    auto headerOnly = pkt_test::Exported<SubmitHeaderOnly>("_Z27submitIpOtaPacketHeaderOnlyPKcR6KpiObjiPKvjiPvRb");
    ASSERT_NE(headerOnly, nullptr);
    struct Case {
        uint8_t ipVersion, direction;
        bool flagAfter;
        bool produced;
    } cases[] = {{4, 3, true, false}, {5, 1, false, false}, {6, 1, false, true}};
    // Case by case: direction 3 sets the flag and gives nothing, version 5 gives nothing but
    // leaves the flag alone, and version 6 with direction 1 gives a value.
    for (const Case& c : cases) {
        // Must stay alive through all the calls of this case. The submit functions accept only a
        // pointer to the current record, and the destructor clears that record.
        pkt_test::CurrentRecord current(pkt_test::CountingRecord(c.ipVersion, c.direction, 10, 10, 10).bytes());
        for (const Fn& f : fns) {
            auto submit = pkt_test::Exported<Submit>(f.symbol);
            ASSERT_NE(submit, nullptr);
            const bool rtp = f.kpi == kpi::rtpOtaMessage || f.kpi == kpi::wifiRtpOtaMessage;
            // A fresh object per function, so bytes left by the previous call cannot pass for
            // output of this one.
            KpiObj obj;
            bool flag = false;
            submit("label", obj, current.data(), 0, h.descriptor(f.kpi), flag);
            size_t n = 0;
            obj.GetByteArray(n);
            EXPECT_EQ(flag, c.flagAfter) << f.symbol;
            // The RTP functions do not check the IP version, so the version 5 case still leaves
            // bytes for those two.
            EXPECT_EQ(n > 0, c.produced || (rtp && c.ipVersion == 5)) << f.symbol;
        }
        KpiObj obj;
        bool flag = false;
        // 57 is the size of the whole record: the 47-byte record header plus 10 packet bytes.
        headerOnly("label", obj, 1, current.data(), 57, 0, h.descriptor(kpi::ipOtaPacket), flag);
        EXPECT_EQ(flag, c.flagAfter);
    }
}

// The number of bytes copied is the smaller of the limit and the record's length field, with a
// limit of 0 meaning none. Limit 100 with length 1500 copies 100, and with length 60 it copies 60.
TEST(PacketKpis, PayloadSizeLimit) {
    auto& h = PluginHarness::Get();
    // The last two rows rest on signed 32-bit arithmetic: 0xFFFFFFFF reads as -1, which is less
    // than 60, so the limit wins and a copy of -1 bytes is refused.
    struct Case {
        unsigned limit;
        uint32_t length;
        bool produced;
        size_t copied;
    } cases[] = {
        {0, 1500, true, 1500},  {100, 60, true, 60},  {100, 1500, true, 100}, {60, 60, true, 60},
        {1, 1500, true, 1},     {0, 0, true, 0},      // an empty copy is still a value
        {0xFFFFFFFFu, 60, false, 0},                  // a limit past 2^31 compares as negative
        {0, 0x80000000u, false, 0},                   // so does such a length
    };
    // One KPI for each length field, to show that the limit applies to header copies too. Both
    // serve id 6, so the same input fits both.
    for (int kpiType : {kpi::ipOtaPacketWithPayload, kpi::ipOtaPacket}) {
        for (const Case& c : cases) {
            PayloadLimit limit(kpiType, c.limit);
            // The header-only value copies the header length; both fields hold the same length here.
            const PacketRecord record = pkt_test::CountingRecord(6, 1, c.length, c.length, 1500);
            auto out = h.ap(kpiType, 6, record.bytes());
            ASSERT_EQ(out.result == 1, c.produced) << kpiType << " limit " << c.limit << " length " << c.length;
            if (!c.produced) continue;
            auto v = h.decode<Pkt_IpPacket_t>(kpiType, out);
            ASSERT_TRUE(v);
            // The record holds 1500 packet bytes, the largest valid length in the table, so a
            // shorter result comes from the limit or the length field and not from a lack of data.
            EXPECT_EQ(Octets(v->packet), Prefix(record.packet, c.copied)) << kpiType << " limit " << c.limit;
        }
    }
}

// A length field in the record is not taken at its word: a copy may not go past the bytes
// delivered. Both the refusal and the exact warning are checked, as the text tells which check
// stopped the record.
TEST(PacketKpis, CopiesStayInsideTheDeliveredRecord) {
    auto& h = PluginHarness::Get();
    // The cut records show the order of the checks. 12 bytes end just before the IP version at
    // offset 12, so only the size can be reported; 20 bytes include version and direction but not
    // the lengths, so a bad version or direction is reported first. A length of 0xFFFFFFF0 is
    // printed as a signed number, hence -16.
    struct Case {
        const char* what;
        std::vector<uint8_t> record;
        const char* warning;
    } cases[] = {
        {"packet length one past the packet", pkt_test::CountingRecord(4, 1, 41, 20, 40).bytes(),
         "APM_MSG_PKM_VOLTE_SIP: copy of 41 bytes runs past the 40 captured bytes"},
        {"packet length 0xFFFFFFF0", pkt_test::CountingRecord(4, 1, 0xFFFFFFF0u, 20, 40).bytes(),
         "APM_MSG_PKM_VOLTE_SIP: copy of -16 bytes runs past the 40 captured bytes"},
        {"record without packet bytes", pkt_test::CountingRecord(4, 1, 1, 1, 0).bytes(),
         "APM_MSG_PKM_VOLTE_SIP: copy of 1 bytes runs past the 0 captured bytes"},
        {"record cut inside its header", Prefix(pkt_test::CountingRecord(4, 1, 1, 1, 10).bytes(), 46),
         "APM_MSG_PKM_VOLTE_SIP: packet record of 46 bytes is too short"},
        {"empty record", {}, "APM_MSG_PKM_VOLTE_SIP: packet record of 0 bytes is too short"},
        {"record ending before the IP version", Prefix(pkt_test::CountingRecord(4, 1, 1, 1, 10).bytes(), 12),
         "APM_MSG_PKM_VOLTE_SIP: packet record of 12 bytes is too short"},
        // The fields that are there are still checked in order: a short record with a bad version says so.
        {"short record with IP version 5", Prefix(pkt_test::CountingRecord(5, 1, 1, 1, 10).bytes(), 20),
         "APM_MSG_PKM_VOLTE_SIP: invalid IP version 5"},
        {"short record with direction 3", Prefix(pkt_test::CountingRecord(4, 3, 1, 1, 10).bytes(), 20),
         "APM_MSG_PKM_VOLTE_SIP: unexpected direction 3"},
    };
    for (const Case& c : cases) {
        ScopedLogCapture logs;
        auto out = h.ap(kpi::ipOtaPacketWithPayload, 1, c.record);
        EXPECT_NE(out.result, 1) << c.what;
        EXPECT_TRUE(logs.Contains(ANDROID_LOG_WARN, "ipOtaPacketWithPayload", c.warning)) << c.what;
    }
    // Called with a pointer the host did not deliver, a submit function reads nothing.
    {
        using Submit = void (*)(const char*, KpiObj&, const void*, int, void*, bool&);
        auto submit = pkt_test::Exported<Submit>("_Z28submitIpOtaPacketWithPayloadPKcR6KpiObjPKviPvRb");
        ASSERT_NE(submit, nullptr);
        // Has the same contents as the current record but lies in another buffer. Equal bytes are
        // not enough: the pointer has to be the delivered one, otherwise the record counts as 0
        // bytes long.
        const std::vector<uint8_t> elsewhere = pkt_test::CountingRecord(4, 1, 10, 10, 10).bytes();
        pkt_test::CurrentRecord current(pkt_test::CountingRecord(4, 1, 10, 10, 10).bytes());
        ScopedLogCapture logs;
        KpiObj obj;
        bool flag = false;
        submit("label", obj, elsewhere.data(), 0, h.descriptor(kpi::ipOtaPacketWithPayload), flag);
        size_t n = 0;
        EXPECT_EQ(obj.GetByteArray(n), nullptr);
        EXPECT_TRUE(logs.Contains(ANDROID_LOG_WARN, "ipOtaPacketWithPayload", "label: packet record of 0 bytes is too short"));
        // The current record itself is read up to its end.
        submit("label", obj, current.data(), 0, h.descriptor(kpi::ipOtaPacketWithPayload), flag);
        // The same object and arguments now give a value; only the pointer differs from the
        // refused call.
        EXPECT_NE(obj.GetByteArray(n), nullptr);
    }
    // The header length bounds the header-only copy the same way.
    EXPECT_NE(h.ap(kpi::ipOtaPacket, 1, pkt_test::CountingRecord(4, 1, 10, 41, 40).bytes()).result, 1);
    // Header length 41 against 40 captured bytes is refused, although the packet length of 10
    // would fit, because header copies go by the header length.
    EXPECT_NE(h.ap(kpi::wifiRtpOtaMessage, 10, pkt_test::CountingRecord(4, 1, 10, 41, 40).bytes()).result, 1);
}

// On a "user" build the two payload KPIs are refused with a debug message that names their OID,
// while their header-only counterparts keep working.
TEST(PacketKpis, PayloadsAreRefusedOnUserBuilds) {
    auto& h = PluginHarness::Get();
    const PacketRecord record = pkt_test::CountingRecord(4, 1, 30, 20, 30);
    struct Case {
        int kpi;
        uint32_t id;
        const char* tag;
        const char* text;
    } cases[] = {
        {kpi::ipOtaPacketWithPayload, 1, "ipOtaPacketWithPayload", "Not support 1.2.8.4.4 on user load!"},
        {kpi::wifiIpOtaPacketWithPayload, 12, "wifiIpOtaPacketWithPayload", "Not support 1.5.2.4.4 on user load!"},
    };
    {
        BuildType user("user");
        for (const Case& c : cases) {
            // The second call uses the next id: 2, which the cellular KPI serves on other builds,
            // and 13, which the Wi-Fi KPI does not serve. The same message for both shows that the
            // build type is checked before the input.
            for (int call = 0; call < 3; ++call) {
                ScopedLogCapture logs;
                // Refused whatever the input: its own message, another one, or an ICD record.
                auto out = call == 2 ? h.icdRecord(c.kpi, 0x7102, 1, {1, 2, 3}) : h.ap(c.kpi, c.id + call, record.bytes());
                EXPECT_NE(out.result, 1) << c.tag;
                // The refusal also clears m_result, unlike the missing raw data in the SIP test,
                // where it stays true.
                EXPECT_FALSE(h.translator(c.kpi)->m_result) << c.tag;
                EXPECT_TRUE(logs.Contains(ANDROID_LOG_DEBUG, c.tag, c.text)) << c.tag << " call " << call;
            }
        }
        // The header-only values are not refused.
        EXPECT_EQ(h.ap(kpi::ipOtaPacket, 1, record.bytes()).result, 1);
        EXPECT_EQ(h.ap(kpi::wifiIpOtaPacket, 12, record.bytes()).result, 1);
    }
    // The inner scope has ended, so its destructor no longer interferes with this value. The same
    // translators must now produce again, which shows that an earlier refusal does not stick.
    BuildType eng("eng");
    for (const Case& c : cases) EXPECT_EQ(h.ap(c.kpi, c.id, record.bytes()).result, 1) << c.tag;
}

// Besides giving a value, these KPIs log the label of the message at debug level. The labels are
// spelled out here, so a wrong entry in kLabels would not hide a wrong log.
TEST(PacketKpis, AnnounceTheirMessageBeforeSubmitting) {
    auto& h = PluginHarness::Get();
    const PacketRecord record = pkt_test::CountingRecord(4, 1, 30, 20, 30);
    struct Case {
        int kpi;
        uint32_t id;
        const char* tag;
        const char* label;
    } cases[] = {
        {kpi::wifiIsakmpOtaMessage, 8, "wifiIsakmpOtaMessage", "APM_MSG_PKM_WIFI_ISAKMP"},
        {kpi::wifiDnsOtaMessage, 11, "wifiDnsOtaMessage", "APM_MSG_PKM_WIFI_DNS"},
        {kpi::rtpOtaMessage, 2, "rtpOtaMessage", "APM_MSG_PKM_VOLTE_RTP"},
    };
    for (const Case& c : cases) {
        ScopedLogCapture logs;
        EXPECT_EQ(h.ap(c.kpi, c.id, record.bytes()).result, 1) << c.tag;
        EXPECT_TRUE(logs.Contains(ANDROID_LOG_DEBUG, c.tag, c.label)) << c.tag;
    }
}

// Real packets built with scapy, through the packet values of both bearers.
TEST(PacketKpis, CapturedPackets) {
    // The record fields come from the packets themselves here, so the header length is the real
    // one, such as 40 for IPv6. The AP id is chosen by the case: the same RTP packet is sent as
    // cellular message 2 and as Wi-Fi message 10.
    auto& h = PluginHarness::Get();
    struct Case {
        const char* fixture;
        int kpi;
        uint32_t id;
        uint8_t direction;
    } cases[] = {
        {"dns_query_ipv4", kpi::dnsOtaMessage, 3, 2},
        {"dns_response_ipv4", kpi::dnsOtaMessage, 5, 1},
        {"dns_query_ipv6", kpi::dnsOtaMessage, 5, 2},
        {"dns_response_ipv6", kpi::wifiDnsOtaMessage, 11, 1},
        {"dns_query_tcp_ipv4", kpi::wifiDnsOtaMessage, 11, 2},
        {"sip_invite_ipv4", kpi::ipOtaPacketWithPayload, 1, 2},
        {"sip_invite_ipv4", kpi::ipOtaPacket, 1, 2},
        {"sip_invite_ipv4", kpi::wifiIpOtaPacketWithPayload, 9, 2},
        {"isakmp_ipv4", kpi::wifiIsakmpOtaMessage, 8, 2},
        {"rtp_ipv6", kpi::rtpOtaMessage, 2, 1},
        {"rtp_ipv6", kpi::wifiRtpOtaMessage, 10, 2},
        {"rtp_ipv6", kpi::wifiIpOtaPacket, 10, 1},
    };
    for (const Case& c : cases) {
        const auto ip = pkt_test::LoadPacket(c.fixture);
        const PacketRecord record = pkt_test::RecordOf(ip, c.direction);
        // The result is dereferenced without a check for end(), so each KPI used in the cases
        // above must have a row in PacketKpis().
        const PacketKpi& k = *std::find_if(PacketKpis().begin(), PacketKpis().end(),
                                           [&](const PacketKpi& p) { return p.kpi == c.kpi; });
        auto out = h.ap(c.kpi, c.id, record.bytes());
        ASSERT_EQ(out.result, 1) << c.fixture << " " << k.tag;
        Decoded d = DecodePacket(k, out);
        ASSERT_TRUE(d.ok);
        if (k.shape == Shape::IpPacket) {
            EXPECT_EQ(d.ipVersion, (ip[0] >> 4) == 6 ? 2 : 1) << c.fixture;
        }
        EXPECT_EQ(d.direction, c.direction == 1 ? 2 : 1) << c.fixture;
        // Packet copies must equal the whole fixture from the first IP byte. Header copies stop
        // where the transport header begins.
        EXPECT_EQ(d.bytes, k.copies == Copies::Packet ? ip : Prefix(ip, record.headerLength)) << c.fixture << " " << k.tag;
    }
}

namespace {

// Builds the modem message that both SIP KPIs listen to. A null raw leaves the raw data unset,
// which is the input for the "Empty RAW DATA!" case.
MapEmMessage SipInfo(int64_t direction, int64_t rat, const std::vector<uint8_t>* raw) {
    MapEmMessage m("MSG_ID_EM_IMC_SIP_INFO_IND");
    m.setInt("direction", direction).setInt("rat_type", rat);
    if (raw != nullptr) m.setRaw(*raw);
    return m;
}

}  // namespace

// Both KPIs register for the same modem message, so rat_type alone decides which of them produces
// a value: 0 for the cellular one, 1 for the Wi-Fi one.
TEST(SipOtaMessages, EachBearerTakesItsOwnRatType) {
    auto& h = PluginHarness::Get();
    const auto sip = pkt_test::UdpPayload(pkt_test::LoadPacket("sip_invite_ipv4"));
    // Confirms that the IP and UDP headers are gone and the SIP text starts at once. The limit of
    // 6 further down relies on this to leave exactly "INVITE".
    ASSERT_EQ(std::string(sip.begin(), sip.begin() + 6), "INVITE");
    struct Case {
        int kpi;
        const char* tag;
        int64_t ownRat, otherRat;
    } cases[] = {{kpi::sipOtaMessage, "sipOtaMessage", 0, 1}, {kpi::wifiSipOtaMessage, "wifiSipOtaMessage", 1, 0}};
    for (const Case& c : cases) {
        for (int64_t dir : {0, 1}) {
            auto out = h.em(c.kpi, SipInfo(dir, c.ownRat, &sip));
            ASSERT_EQ(out.result, 1) << c.tag;
            auto v = h.decode<Pkt_DirectedMessage_t>(c.kpi, out);
            ASSERT_TRUE(v);
            // The modem counts directions from 0, so 0 becomes 1 and 1 becomes 2. AP records use
            // another encoding, where 1 and 2 are swapped.
            EXPECT_EQ(v->direction, dir == 1 ? 2 : 1) << c.tag;
            EXPECT_EQ(Octets(v->message), sip) << c.tag;
        }
        // The other bearer's message and an unknown direction are skipped.
        auto other = h.em(c.kpi, SipInfo(1, c.otherRat, &sip));
        // Result 2 marks a message that was recognised but deliberately skipped, and skipped()
        // must agree with it.
        EXPECT_EQ(other.result, 2) << c.tag;
        EXPECT_TRUE(h.translator(c.kpi)->skipped());
        {
            ScopedLogCapture logs;
            EXPECT_EQ(h.em(c.kpi, SipInfo(2, c.ownRat, &sip)).result, 2) << c.tag;
            EXPECT_TRUE(h.translator(c.kpi)->skipped());
            EXPECT_TRUE(logs.Contains(ANDROID_LOG_WARN, c.tag, "Unexpected direction 2")) << c.tag;
        }
        {
            ScopedLogCapture logs;
            auto none = h.em(c.kpi, SipInfo(1, c.ownRat, nullptr));
            EXPECT_NE(none.result, 1) << c.tag;
            // Missing raw data is an error and not a skip: no value results, skipped() stays false
            // and the log entry is at error level.
            EXPECT_FALSE(h.translator(c.kpi)->skipped());
            EXPECT_TRUE(h.translator(c.kpi)->m_result);
            EXPECT_TRUE(logs.Contains(ANDROID_LOG_ERROR, c.tag, "Empty RAW DATA!")) << c.tag;
        }
        {
            PayloadLimit limit(c.kpi, 6);
            auto cut = h.em(c.kpi, SipInfo(0, c.ownRat, &sip));
            ASSERT_EQ(cut.result, 1);
            auto v = h.decode<Pkt_DirectedMessage_t>(c.kpi, cut);
            ASSERT_TRUE(v);
            EXPECT_EQ(mdmi_test::Text(v->message), "INVITE");
        }
    }
}

namespace {

// payload_len is set apart from the raw data, so a case can claim more bytes than the message
// holds.
MapEmMessage RtpOta(int64_t dir, int64_t payloadLength, const std::vector<uint8_t>* raw) {
    MapEmMessage m("MSG_ID_EM_LTECSR_RTP_OTA_MSG_IND");
    m.setInt("dir", dir).setInt("payload_len", payloadLength);
    if (raw != nullptr) m.setRaw(*raw);
    return m;
}

}  // namespace

// rtpOtaMessage has a second source next to AP message 2: this modem message, whose raw data is
// the RTP packet without IP or UDP headers.
TEST(RtpOtaMessages, ModemRtpPackets) {
    auto& h = PluginHarness::Get();
    const auto rtp = pkt_test::UdpPayload(pkt_test::LoadPacket("rtp_ipv6"));
    // A 12-byte fixed RTP header and 32 bytes of payload, 44 in all. The lengths in the cases
    // below are chosen around this sum.
    ASSERT_EQ(rtp.size(), 12u + 32u);
    ASSERT_EQ(rtp[0] >> 6, 2);  // RTP version 2
    // The copy is payload_len cut to the limit, and it must fit the raw data: 44 with limit 20
    // copies 20, while 45 is one too many. A limit does not rescue a negative length, as -1 is
    // already smaller than 10.
    struct Case {
        int64_t dir;
        int64_t payloadLength;
        unsigned limit;
        bool produced;
        size_t copied;
    } cases[] = {
        {1, 44, 0, true, 44},  {2, 12, 0, true, 12},   {7, 44, 20, true, 20},  // "dir" is copied as it is
        {0, 0, 0, true, 0},    {1, 45, 0, false, 0},   // past the raw message
        {1, -1, 0, false, 0},  {1, -1, 10, false, 0},
    };
    for (const Case& c : cases) {
        PayloadLimit limit(kpi::rtpOtaMessage, c.limit);
        auto out = h.em(kpi::rtpOtaMessage, RtpOta(c.dir, c.payloadLength, &rtp));
        ASSERT_EQ(out.result == 1, c.produced) << c.payloadLength;
        if (!c.produced) continue;
        auto v = h.decode<Pkt_DirectedMessage_t>(kpi::rtpOtaMessage, out);
        ASSERT_TRUE(v);
        // No mapping takes place here, unlike for AP records: even 7, which is no known direction,
        // arrives unchanged.
        EXPECT_EQ(v->direction, c.dir);
        EXPECT_EQ(Octets(v->message), Prefix(rtp, c.copied)) << c.payloadLength;
    }
    ScopedLogCapture logs;
    EXPECT_NE(h.em(kpi::rtpOtaMessage, RtpOta(1, 10, nullptr)).result, 1);
    EXPECT_TRUE(logs.Contains(ANDROID_LOG_ERROR, "rtpOtaMessage", "Empty RAW DATA!"));
}

// The first run, with no input, records every check each translator makes, in its order.
TEST(PacketKpis, TrapTablesNameEveryInput) {
    auto& h = PluginHarness::Get();
    auto ap = [](std::vector<uint32_t> ids) {
        TrapTable t;
        for (uint32_t id : ids) t.push_back({KPI_SOURCE_AP, TRAP_TYPE_NONE, id, ""});
        return t;
    };
    auto icd = [](std::vector<uint32_t> ids) {
        TrapTable t;
        for (uint32_t id : ids) t.push_back({KPI_SOURCE_ICD, TRAP_TYPE_ICD_RECORD, id, ""});
        return t;
    };
    // Modem messages are identified by name and leave the id at 0. AP and ICD entries do the
    // reverse, with an id and an empty name.
    auto em = [](const char* name) { return TrapTableEntry{KPI_SOURCE_EM, TRAP_TYPE_NONE, 0, name}; };
    // The order of entries belongs to the expectation. The Wi-Fi header-only KPI checks 9 before
    // 8, its payload counterpart checks 8 before 9, and rtpOtaMessage looks for the modem message
    // before the AP one.
    struct Case {
        int kpi;
        TrapTable table;
    } cases[] = {
        {kpi::rrcOtaMessage, icd({0x7102})},
        {kpi::nasOtaMessage, icd({0x7180})},
        {kpi::macOtaMessages, icd({0x7084, 0x7083})},
        {kpi::rlcOtaMessages, icd({0x7089})},
        {kpi::pdcpOtaMessage, icd({0x708F})},
        {kpi::ipOtaPacket, ap({1, 2, 3, 4, 5, 6})},
        {kpi::ipOtaPacketWithPayload, ap({1, 2, 3, 4, 5, 6})},
        {kpi::dnsOtaMessage, ap({3, 5})},
        {kpi::wifiIpOtaPacket, ap({7, 9, 8, 10, 11, 12})},
        {kpi::wifiIpOtaPacketWithPayload, ap({7, 8, 9, 10, 11, 12})},
        {kpi::wifiIsakmpOtaMessage, ap({8})},
        {kpi::wifiDnsOtaMessage, ap({11})},
        {kpi::wifiRtpOtaMessage, ap({10})},
        {kpi::rtpOtaMessage, {em("MSG_ID_EM_LTECSR_RTP_OTA_MSG_IND"), {KPI_SOURCE_AP, TRAP_TYPE_NONE, 2, ""}}},
        {kpi::sipOtaMessage, {em("MSG_ID_EM_IMC_SIP_INFO_IND")}},
        {kpi::wifiSipOtaMessage, {em("MSG_ID_EM_IMC_SIP_INFO_IND")}},
    };
    for (const Case& c : cases) {
        const TrapTable* t = h.plugin().getTrapTableByKpi(c.kpi);
        ASSERT_NE(t, nullptr) << c.kpi;
        EXPECT_EQ(*t, c.table) << c.kpi;
    }
}
