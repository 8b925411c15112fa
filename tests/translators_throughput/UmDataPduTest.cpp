// The RLC unacknowledged-mode data PDU of each direction: the first entry of the RLC PDU record that is a
// UM data PDU of the translator's direction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RlcDlUmDataPdu.h"
#include "RlcUlUmDataPdu.h"
#include "translators/common/KpiTypes.h"
#include "translators_throughput/ThroughputRecords.h"

using mdmi_test::PluginHarness;
using namespace tput_test;

namespace {

// Bit 0 set marks a downlink entry and clear an uplink one; bit 8 is set just for UM data PDUs. An
// entry must match on both bits to be picked, which is why the tests mix in AM entries of either
// direction.
constexpr uint32_t kDownlink = 1u << 0, kUmData = 1u << 8;

// Flag word of a UM data PDU entry with every member field set to a value of its own.
constexpr uint32_t UmFlags(bool downlink, uint32_t bearer, uint32_t snBit, uint32_t ext, uint32_t header,
                           uint32_t framing, uint32_t carrier) {
    // The arguments are shifted in without masking, so they must fit their fields: bearer 6 bits
    // from bit 2, header 4 from 11, framing 2 from 15. A bearer of 64 would land on bit 8 itself.
    // For example, (false, 33, 0, 1, 6, 2, 4) gives 0x93584.
    return (downlink ? kDownlink : 0) | (bearer << 2) | kUmData | (snBit << 9) | (ext << 10) | (header << 11) |
           (framing << 15) | (carrier << 17);
}

// Brace lists follow this member order, which is not that of UmFlags: carrier and ext come before
// header and framing. snLength is the decoded length, not the flag bit: bit 0 is expected as 1 and
// bit 1 as 2.
struct Expect {
    long bearer, snLength, at4, at6, carrier;
    int ext;
    long header, framing;
};

void ExpectPdu(const Tput_RlcUmDataPdu_t& v, const Expect& e, const std::string& what) {
    EXPECT_EQ(v.radioBearerId, e.bearer) << what;
    EXPECT_TRUE(v.umDataPdu) << what;  // asn1c decodes TRUE as its octet, 0xFF
    EXPECT_EQ(v.snLength, e.snLength) << what;
    EXPECT_EQ(v.sequenceNumber, e.at4) << what;
    EXPECT_EQ(v.pduLength, e.at6) << what;
    // The indicator count, the indicator list and the payload are expected empty even for entries
    // whose extension bit is set.
    EXPECT_EQ(v.lengthIndicatorCount, 0) << what;
    EXPECT_EQ(v.carrierIndex, e.carrier) << what;
    // Both sides are reduced to a truth value because a decoded TRUE is 0xFF and would not equal
    // 1.
    EXPECT_EQ(v.extension != 0, e.ext != 0) << what;
    EXPECT_EQ(v.headerFlags, e.header) << what;
    EXPECT_EQ(v.framingInfo, e.framing) << what;
    EXPECT_EQ(v.lengthIndicators.list.count, 0) << what;
    EXPECT_EQ(v.payload.size, 0) << what;
}

}  // namespace

TEST(RlcUmDataPdu, TheFirstMatchingEntryOfEachDirection) {
    auto& h = PluginHarness::Get();
    // An AM entry (bit 8 clear) of each direction, then two downlink and one uplink UM data PDU.
    const std::vector<std::vector<uint8_t>> entries = {
        RlcPduEntry(kDownlink | (5u << 2), 1, 2),
        RlcPduEntry(5u << 2, 3, 4),
        RlcPduEntry(UmFlags(true, 63, 1, 1, 15, 3, 7), 0xFFFF, 0x8001),
        RlcPduEntry(UmFlags(true, 9, 0, 0, 1, 1, 1), 77, 78),
        RlcPduEntry(UmFlags(false, 33, 0, 1, 6, 2, 4), 1000, 2000),
    };
    // The one record serves both translators, so each has to skip the other direction's entries as
    // well as the AM ones.
    const std::vector<uint8_t> record = RlcPduRecord(5, entries);

    auto dl = h.icdRecord(kpi::rlcDlUmDataPdu, kRlcPdu, 1, record);
    ASSERT_EQ(dl.result, 1);
    auto d = h.decode<RlcDlUmDataPdu_t>(kpi::rlcDlUmDataPdu, dl);
    ASSERT_TRUE(d);
    // The fourth entry also matches and carries 9, 77 and 78, so taking the last match would show.
    // 0xFFFF and 0x8001 must come out as 65535 and 32769, which a signed 16-bit read would turn
    // negative.
    ExpectPdu(*d, {63, 2, 0xFFFF, 0x8001, 7, 1, 15, 3}, "downlink, third entry");

    auto ul = h.icdRecord(kpi::rlcUlUmDataPdu, kRlcPdu, 1, record);
    ASSERT_EQ(ul.result, 1);
    auto u = h.decode<RlcUlUmDataPdu_t>(kpi::rlcUlUmDataPdu, ul);
    ASSERT_TRUE(u);
    ExpectPdu(*u, {33, 1, 1000, 2000, 4, 1, 6, 2}, "uplink, fifth entry");
}

TEST(RlcUmDataPdu, ThreeEntriesOfWhichTheLastTwoAreDownlinkUmData) {
    auto& h = PluginHarness::Get();
    // Flag word 0 is an uplink AM entry, so it suits neither direction.
    const std::vector<uint8_t> record = RlcPduRecord(3, {RlcPduEntry(0, 1, 1), RlcPduEntry(UmFlags(true, 2, 0, 0, 0, 0, 0), 20, 21),
                                                         RlcPduEntry(UmFlags(true, 3, 0, 0, 0, 0, 0), 30, 31)});
    auto out = h.icdRecord(kpi::rlcDlUmDataPdu, kRlcPdu, 1, record);
    ASSERT_EQ(out.result, 1);
    auto d = h.decode<RlcDlUmDataPdu_t>(kpi::rlcDlUmDataPdu, out);
    ASSERT_TRUE(d);
    ExpectPdu(*d, {2, 1, 20, 21, 0, 0, 0, 0}, "second entry");
    // No uplink UM data PDU among them.
    EXPECT_EQ(h.icdRecord(kpi::rlcUlUmDataPdu, kRlcPdu, 1, record).result, 2);
    // Result 2 goes together with a cleared m_result, unlike result 0, which leaves the flag set.
    EXPECT_FALSE(h.translator(kpi::rlcUlUmDataPdu)->m_result);
}

TEST(RlcUmDataPdu, RefusalsAndEntriesBeyondTheRecord) {
    auto& h = PluginHarness::Get();
    const auto um = RlcPduEntry(UmFlags(true, 1, 0, 0, 0, 0, 0), 10, 11);
    const auto am = RlcPduEntry(kDownlink, 10, 11);
    // The vector is taken by value, so shortening it leaves the caller's record whole. Cut lengths
    // are written as 4 for the count word, 28 for the first entry, then the bytes kept of the
    // second: 8 reach the end of the u16 at 6, while 7 split it.
    auto cut = [](std::vector<uint8_t> v, size_t n) { v.resize(n); return v; };
    struct Case {
        const char* what;
        uint8_t version;
        std::vector<uint8_t> body;
        int result;
        bool flagCleared;
    } cases[] = {
        {"no body", 1, {}, 2, true},
        {"no body, version 3", 3, {}, 2, true},
        {"version 2", 2, RlcPduRecord(1, {um}), 0, false},
        {"no entries", 1, RlcPduRecord(0, {um}), 2, true},
        {"no UM data entry", 1, RlcPduRecord(2, {am, am}), 2, true},
        {"header cut short", 1, {0x00, 0xC2, 0x43}, 2, true},
        {"a match in the delivered entries, more announced", 1, RlcPduRecord(31, {am, um}), 1, false},
        {"announced entries not delivered before a match", 1, RlcPduRecord(3, {am}), 2, true},
        {"the match cut after its last field", 1, cut(RlcPduRecord(2, {am, um}), 4 + 28 + 8), 1, false},
        {"the match cut inside its last field", 1, cut(RlcPduRecord(2, {am, um}), 4 + 28 + 7), 2, true},
        {"a flag word cut short", 1, cut(RlcPduRecord(2, {am, um}), 4 + 28 + 3), 2, true},
    };
    // The version 2 case expects the flag set right after two cases that clear it, so the flag
    // must be true again for each call.
    for (const Case& c : cases) {
        auto out = h.icdRecord(kpi::rlcDlUmDataPdu, kRlcPdu, c.version, c.body);
        EXPECT_EQ(out.result, c.result) << c.what;
        EXPECT_EQ(h.translator(kpi::rlcDlUmDataPdu)->m_result, !c.flagCleared) << c.what;
    }
    // The body holds a match, so the record id alone causes this refusal.
    EXPECT_EQ(h.icdRecord(kpi::rlcDlUmDataPdu, 0x708F, 1, RlcPduRecord(1, {um})).result, 0);
}
