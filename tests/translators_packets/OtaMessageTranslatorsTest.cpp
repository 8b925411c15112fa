// The RRC, NAS, MAC, RLC and PDCP message reports, through translateKpi with ICD records.
#include <gtest/gtest.h>

#include "MacMessageReport.h"
#include "NasMessageReport.h"
#include "Pdcp-OTA-Message.h"
#include "RlcMessageReport.h"
#include "RrcMessageReport.h"
#include "support/PluginHarness.h"
#include "translators/common/KpiTypes.h"
#include "translators_packets/PacketTestSupport.h"

using mdmi_test::Bytes;
using mdmi_test::PluginHarness;
using pkt_test::Octets;

namespace {

// Builds ICD records byte by byte, sends them through the shared harness and compares the decoded
// report with the values put in. RRC and NAS records carry a single message, while MAC, RLC and
// PDCP records share one header word followed by entries of a fixed size, which Layer2Word and
// Layer2Record put together. The entry builders fill the PDU with rising bytes, so Counting can
// state the expected PDU from its first byte and length. Tables of refused records then tell
// result 2 from result 0 and, outside the MAC test, also check the translator's m_result flag.
constexpr uint16_t kRrc = 0x7102, kNas = 0x7180, kMacUl = 0x7084, kMacDl = 0x7083, kRlc = 0x7089, kPdcp = 0x708F;

// RRC and NAS record: release at 1, major/minor nibbles at 2, descriptor bytes 3 to 5, length at 6.
std::vector<uint8_t> MessageRecord(uint8_t release, uint8_t version, uint8_t b3, uint8_t b4, uint8_t b5,
                                   const std::vector<uint8_t>& message, int lengthDelta = 0) {
    Bytes b;
    // lengthDelta makes the announced length differ from the bytes that follow: with 5 message
    // bytes and a delta of 1 the record claims 6.
    b.u8(0).u8(release).u8(version).u8(b3).u8(b4).u8(b5).u16(message.size() + lengthDelta).raw(message);
    return b;
}

// Layer-2 header word: minor 8-13, release 14-19, major 20-23, entry count 24-28.
uint32_t Layer2Word(uint32_t release, uint32_t major, uint32_t minor, uint32_t entries) {
    // The arguments are not masked, so one that is too wide would spill into its neighbour: minor
    // and release must stay below 64, major below 16 and entries below 32. Layer2Word(13, 2, 40,
    // 2) gives 0x2236800.
    return (minor << 8) | (release << 14) | (major << 20) | (entries << 24);
}

const std::vector<uint8_t> kMessage = {0x10, 0x20, 0x30, 0x40, 0x50};

}  // namespace

TEST(RrcNasOtaMessages, FillVersionsDescriptorsAndMessage) {
    auto& h = PluginHarness::Get();
    // Version byte 0x23 splits into major 2 from the high nibble and minor 3 from the low one.
    auto rrc = h.icdRecord(kpi::rrcOtaMessage, kRrc, 1, MessageRecord(15, 0x23, 4, 0, 0, kMessage));
    ASSERT_EQ(rrc.result, 1);
    auto r = h.decode<RrcMessageReport_t>(kpi::rrcOtaMessage, rrc);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->releaseVersion, 15);
    EXPECT_EQ(r->majorVersion, 2);
    EXPECT_EQ(r->minorVersion, 3);
    EXPECT_EQ(r->reserved4 + r->reserved5 + r->reserved6, 0);
    EXPECT_EQ(r->messageKind, 4);
    EXPECT_EQ(Octets(r->message), kMessage);

    // The minor nibble 0xA must come out as 10, and descriptor 0xC2 as 194 rather than as a
    // negative byte.
    auto nas = h.icdRecord(kpi::nasOtaMessage, kNas, 1, MessageRecord(9, 0x5A, 7, 0x41, 0xC2, kMessage));
    ASSERT_EQ(nas.result, 1);
    auto n = h.decode<NasMessageReport_t>(kpi::nasOtaMessage, nas);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->releaseVersion, 9);
    EXPECT_EQ(n->majorVersion, 5);
    EXPECT_EQ(n->minorVersion, 10);
    EXPECT_EQ(n->descriptor1, 7);
    EXPECT_EQ(n->descriptor2, 0x41);
    EXPECT_EQ(n->descriptor3, 0xC2);
    EXPECT_EQ(Octets(n->message), kMessage);
}

TEST(RrcNasOtaMessages, RefusalsAndBounds) {
    auto& h = PluginHarness::Get();
    // In these rows result 2 goes with a cleared flag, while 0 and 1 leave it set. The rows also
    // fix the order of the checks. A missing body gives 2 even for NAS version 3, so it is looked
    // at before the version, and kind 8 in version 2 gives 0, so the version comes before the
    // kind. An empty message is no error and still yields a value.
    struct Case {
        const char* what;
        int kpi;
        uint16_t id;
        uint8_t version;
        std::vector<uint8_t> body;
        int result;        // of translateKpi
        bool flagCleared;  // the translator's result flag after the call
    } cases[] = {
        {"RRC kind 8 is not translated", kpi::rrcOtaMessage, kRrc, 1, MessageRecord(1, 0x11, 8, 0, 0, kMessage), 2, true},
        {"RRC kind 8 of version 2: nothing at all", kpi::rrcOtaMessage, kRrc, 2, MessageRecord(1, 0x11, 8, 0, 0, kMessage), 0, false},
        {"RRC version 2", kpi::rrcOtaMessage, kRrc, 2, MessageRecord(1, 0x11, 4, 0, 0, kMessage), 0, false},
        {"RRC without body", kpi::rrcOtaMessage, kRrc, 1, {}, 2, true},
        {"RRC length past the record", kpi::rrcOtaMessage, kRrc, 1, MessageRecord(1, 0x11, 4, 0, 0, kMessage, 1), 2, true},
        {"RRC cut inside the header", kpi::rrcOtaMessage, kRrc, 1, {0, 1, 0x11, 4}, 2, true},
        {"RRC empty message", kpi::rrcOtaMessage, kRrc, 1, MessageRecord(1, 0x11, 4, 0, 0, {}), 1, false},
        {"NAS version 0", kpi::nasOtaMessage, kNas, 0, MessageRecord(1, 0x11, 7, 0, 0, kMessage), 0, false},
        {"NAS without body", kpi::nasOtaMessage, kNas, 3, {}, 2, true},
        {"NAS length past the record", kpi::nasOtaMessage, kNas, 1, MessageRecord(1, 0x11, 7, 0, 0, kMessage, 200), 2, true},
        {"NAS record of RRC", kpi::nasOtaMessage, kRrc, 1, MessageRecord(1, 0x11, 7, 0, 0, kMessage), 0, false},
    };
    for (const Case& c : cases) {
        auto out = h.icdRecord(c.kpi, c.id, c.version, c.body);
        EXPECT_EQ(out.result, c.result) << c.what;
        // The flag lives in the translator object and describes its latest call, so it is read
        // before the next row. A row that expects it set may follow one that cleared it, so each
        // call has to start it afresh.
        EXPECT_EQ(h.translator(c.kpi)->m_result, !c.flagCleared) << c.what;
    }
}

namespace {

// A MAC entry: word 0 with frame, subframe and the 3-bit code; the count word; PDU bytes.
std::vector<uint8_t> MacEntry(bool uplink, uint32_t sfn, uint32_t subframe, uint32_t code, uint32_t count,
                              uint8_t fill) {
    // Both directions hold 32 PDU bytes. The downlink entry has one more 4-byte word before the
    // count, which moves its count word and PDU by 4.
    const size_t size = uplink ? 44 : 48, countWord = uplink ? 8 : 12, pdu = uplink ? 12 : 16;
    Bytes b(size);
    // The frame number takes bits 0 to 9 and the subframe starts at bit 10; the code starts at bit
    // 26 for uplink and at bit 22 for downlink. Uplink frame 1023, subframe 9 and code 7 give
    // 0x1C0027FF.
    b.at(0, sfn | (subframe << 10) | (code << (uplink ? 26 : 22)), 4);
    // The count takes the top six bits of its word, so 63 is the largest that can be announced.
    b.at(countWord, count << 26, 4);
    // Every PDU byte of the entry is filled whatever the count says, so a copy that is too long
    // shows up as extra bytes.
    for (size_t i = pdu; i < size; ++i) b.at(i, static_cast<uint8_t>(fill + i - pdu), 1);
    return b;
}

// The count in the word is not checked against the entries given, which lets a test announce more
// than it delivers.
std::vector<uint8_t> Layer2Record(uint32_t word, const std::vector<std::vector<uint8_t>>& entries) {
    Bytes b;
    b.u32(word);
    for (const auto& e : entries) b.raw(e);
    return b;
}

// The values wrap after 255, just as the fill bytes in the entry builders do.
std::vector<uint8_t> Counting(uint8_t from, size_t n) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(from + i));
    return v;
}

}  // namespace

TEST(MacOtaMessages, UplinkAndDownlinkEntries) {
    auto& h = PluginHarness::Get();
    // The two directions use different codes, so a code read from the wrong bit position does not
    // match.
    struct Case {
        bool uplink;
        uint16_t id;
        long direction;
        unsigned codeBits;
    } cases[] = {{true, kMacUl, 1, 7}, {false, kMacDl, 2, 5}};
    for (const Case& c : cases) {
        // Count 63 is capped at the 32 PDU bytes of the entry; the second entry copies 3.
        auto body = Layer2Record(Layer2Word(13, 2, 40, 2), {MacEntry(c.uplink, 1023, 9, c.codeBits, 63, 0x40),
                                                            MacEntry(c.uplink, 5, 0, 0, 3, 0x80)});
        auto out = h.icdRecord(kpi::macOtaMessages, c.id, 1, body);
        ASSERT_EQ(out.result, 1) << c.uplink;
        auto v = h.decode<MacMessageReport_t>(kpi::macOtaMessages, out);
        ASSERT_TRUE(v);
        ASSERT_EQ(v->list.count, 2);
        // The versions stand once in the header word of the record but are repeated in each
        // reported entry.
        const Pkt_MacMessage_t& e = *v->list.array[0];
        EXPECT_EQ(e.systemFrameNumber, 1023);
        EXPECT_EQ(e.subframeNumber, 9);
        EXPECT_EQ(e.releaseVersion, 13);
        EXPECT_EQ(e.majorVersion, 2);
        EXPECT_EQ(e.minorVersion, 40);
        EXPECT_EQ(e.reserved6 + e.reserved7 + e.reserved8, 0);
        EXPECT_EQ(e.direction, c.direction);
        EXPECT_EQ(e.threeBitCode, static_cast<long>(c.codeBits));
        EXPECT_EQ(Octets(e.pdu), Counting(0x40, 32));
        // The second entry is found at the fixed entry size, whatever the first one's count was.
        EXPECT_EQ(v->list.array[1]->systemFrameNumber, 5);
        EXPECT_EQ(Octets(v->list.array[1]->pdu), Counting(0x80, 3));
    }
}

TEST(MacOtaMessages, EmptyListRefusalsAndBounds) {
    auto& h = PluginHarness::Get();
    // No entries: an empty list is still reported.
    auto empty = h.icdRecord(kpi::macOtaMessages, kMacUl, 1, Layer2Record(Layer2Word(1, 1, 1, 0), {}));
    // This is where MAC differs from RLC and PDCP, for which a record without entries gives 2.
    ASSERT_EQ(empty.result, 1);
    auto v = h.decode<MacMessageReport_t>(kpi::macOtaMessages, empty);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->list.count, 0);

    // One missing entry refuses the whole record instead of shortening the list. The downlink row
    // without a body carries version 4 and still gives 2, so the body is looked at before the
    // version.
    struct Case {
        const char* what;
        uint16_t id;
        uint8_t version;
        std::vector<uint8_t> body;
        int result;
    } cases[] = {
        {"uplink without body", kMacUl, 1, {}, 2},
        {"downlink without body", kMacDl, 4, {}, 2},
        {"version 2", kMacDl, 2, Layer2Record(Layer2Word(1, 1, 1, 1), {MacEntry(false, 1, 1, 1, 1, 0)}), 0},
        {"two entries announced, one delivered", kMacUl, 1,
         Layer2Record(Layer2Word(1, 1, 1, 2), {MacEntry(true, 1, 1, 1, 1, 0)}), 2},
        // The downlink entry's PDU byte count ends at 16: the entry is cut before it.
        {"entry cut inside its fields", kMacDl, 1,
         pkt_test::Prefix(Layer2Record(Layer2Word(1, 1, 1, 1), {MacEntry(false, 1, 1, 1, 1, 0)}), 4 + 15), 2},
        {"header cut short", kMacUl, 1, {0, 0, 0}, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(h.icdRecord(kpi::macOtaMessages, c.id, c.version, c.body).result, c.result) << c.what;
}

namespace {

// The flag word is at 0, the 16-bit PDU length at 10 and the 16 PDU bytes from 12 to the end;
// bytes 4 to 9 stay zero.
std::vector<uint8_t> RlcEntry(uint32_t word, uint16_t count, uint8_t fill) {
    Bytes b(28);
    b.at(0, word, 4).at(10, count, 2);
    for (size_t i = 12; i < 28; ++i) b.at(i, static_cast<uint8_t>(fill + i - 12), 1);
    return b;
}

// Flags and length share the first three bytes, with the length in bits 20 to 23, and 8 PDU bytes
// follow. The value 0x100000 therefore announces one PDU byte.
std::vector<uint8_t> PdcpEntry(uint32_t v, uint8_t fill) {
    Bytes b(11);
    b.at(0, v, 3);
    for (size_t i = 3; i < 11; ++i) b.at(i, static_cast<uint8_t>(fill + i - 3), 1);
    return b;
}

}  // namespace

TEST(RlcOtaMessages, EntryBitsAndPdu) {
    auto& h = PluginHarness::Get();
    // Each middle row sets one bit, so a field read from the wrong position shows at once, and the
    // last row sets them all to show that neighbouring bits do not leak in. bit1, bit8 and bit9
    // are reported as 1 when clear and 2 when set, but bit10 as 0 and 1.
    struct Case {
        uint32_t word;
        long direction, bit1, bit8, bit9, bit10;
    } cases[] = {
        {0x0, 1, 1, 1, 1, 0},
        {0x1, 2, 1, 1, 1, 0},  // bit 0 set: a downlink PDU
        {0x2, 1, 2, 1, 1, 0},
        {0x100, 1, 1, 2, 1, 0},
        {0x200, 1, 1, 1, 2, 0},
        {0x400, 1, 1, 1, 1, 1},
        {0xFFFFFFFF, 2, 2, 2, 2, 1},
    };
    for (const Case& c : cases) {
        auto out = h.icdRecord(kpi::rlcOtaMessages, kRlc, 1,
                               Layer2Record(Layer2Word(3, 4, 5, 1), {RlcEntry(c.word, 16, 0x21)}));
        ASSERT_EQ(out.result, 1) << std::hex << c.word;
        auto v = h.decode<RlcMessageReport_t>(kpi::rlcOtaMessages, out);
        ASSERT_TRUE(v);
        ASSERT_EQ(v->list.count, 1);
        const Pkt_RlcMessage_t& e = *v->list.array[0];
        EXPECT_EQ(e.releaseVersion, 3);
        EXPECT_EQ(e.majorVersion, 4);
        EXPECT_EQ(e.minorVersion, 5);
        EXPECT_EQ(e.direction, c.direction) << std::hex << c.word;
        EXPECT_EQ(e.bit1, c.bit1) << std::hex << c.word;
        EXPECT_EQ(e.bit8, c.bit8) << std::hex << c.word;
        EXPECT_EQ(e.bit9, c.bit9) << std::hex << c.word;
        EXPECT_EQ(e.bit10, c.bit10) << std::hex << c.word;
        // A count of 16 takes the PDU space of the entry exactly.
        EXPECT_EQ(Octets(e.pdu), Counting(0x21, 16));
    }
}

TEST(RlcOtaMessages, ReportIsEmptiedBetweenCalls) {
    auto& h = PluginHarness::Get();
    // Both calls go to the same translator, so entries kept from this record would make the second
    // report four long instead of one.
    auto three = Layer2Record(Layer2Word(1, 1, 1, 3), {RlcEntry(0, 1, 1), RlcEntry(0, 2, 2), RlcEntry(0, 3, 3)});
    ASSERT_EQ(h.icdRecord(kpi::rlcOtaMessages, kRlc, 1, three).result, 1);
    auto out = h.icdRecord(kpi::rlcOtaMessages, kRlc, 1, Layer2Record(Layer2Word(1, 1, 1, 1), {RlcEntry(0, 4, 9)}));
    ASSERT_EQ(out.result, 1);
    auto v = h.decode<RlcMessageReport_t>(kpi::rlcOtaMessages, out);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->list.count, 1);
    EXPECT_EQ(Octets(v->list.array[0]->pdu), Counting(9, 4));
}

TEST(RlcOtaMessages, CountPastTheEntryRunsOnInsideTheRecord) {
    auto& h = PluginHarness::Get();
    // The first entry's count of 17 takes its 16 PDU bytes and the first byte of the next entry.
    auto two = Layer2Record(Layer2Word(1, 1, 1, 2), {RlcEntry(0, 17, 0x30), RlcEntry(0x5A, 1, 0x60)});
    // MAC caps its count at the entry's PDU space, while RLC takes it as given as long as the
    // bytes lie inside the record.
    auto out = h.icdRecord(kpi::rlcOtaMessages, kRlc, 1, two);
    ASSERT_EQ(out.result, 1);
    auto v = h.decode<RlcMessageReport_t>(kpi::rlcOtaMessages, out);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->list.count, 2);
    std::vector<uint8_t> expected = Counting(0x30, 16);
    expected.push_back(0x5A);  // the low byte of the next entry's flag word
    EXPECT_EQ(Octets(v->list.array[0]->pdu), expected);
    // The overrun only copies bytes. The second entry is still read from its own start, 28 bytes
    // after the first.
    EXPECT_EQ(Octets(v->list.array[1]->pdu), Counting(0x60, 1));
}

TEST(PdcpOtaMessages, EntryBitsAndPdu) {
    auto& h = PluginHarness::Get();
    // The length is the top four bits of the 24-bit value: 0x500000 asks for 5 bytes and 0xF00000
    // for 15, of which only 8 exist. The single bits are reported as 1 when clear and 2 when set,
    // while bits17to19 and bits0to5 come out as plain numbers.
    struct Case {
        uint32_t v;
        long bit7, bit15, bit6, bit8, bits17to19, bits0to5;
        size_t pdu;
    } cases[] = {
        {0x000000, 1, 1, 1, 1, 0, 0, 0},
        {0x00003F, 1, 1, 1, 1, 0, 63, 0},
        {0x000040, 1, 1, 2, 1, 0, 0, 0},
        {0x000080, 2, 1, 1, 1, 0, 0, 0},
        {0x000100, 1, 1, 1, 2, 0, 0, 0},
        {0x008000, 1, 2, 1, 1, 0, 0, 0},
        {0x0E0000, 1, 1, 1, 1, 7, 0, 0},
        {0x500000, 1, 1, 1, 1, 0, 0, 5},
        {0xF00000, 1, 1, 1, 1, 0, 0, 8},  // length 15 copies the 8 PDU bytes of the entry
        {0xFFFFFF, 2, 2, 2, 2, 7, 63, 8},
    };
    for (const Case& c : cases) {
        // The second entry always announces one byte, 0x51, which shows that the first entry's
        // length does not shift where the next one is read.
        auto out = h.icdRecord(kpi::pdcpOtaMessage, kPdcp, 1,
                               Layer2Record(Layer2Word(6, 7, 8, 2), {PdcpEntry(c.v, 0x31), PdcpEntry(0x100000, 0x51)}));
        ASSERT_EQ(out.result, 1) << std::hex << c.v;
        auto v = h.decode<Pdcp_OTA_Message_t>(kpi::pdcpOtaMessage, out);
        ASSERT_TRUE(v);
        ASSERT_EQ(v->list.count, 2);
        const Pkt_PdcpMessage_t& e = *v->list.array[0];
        EXPECT_EQ(e.releaseVersion, 6);
        EXPECT_EQ(e.majorVersion, 7);
        EXPECT_EQ(e.minorVersion, 8);
        EXPECT_EQ(e.bit7, c.bit7) << std::hex << c.v;
        EXPECT_EQ(e.bit15, c.bit15) << std::hex << c.v;
        EXPECT_EQ(e.bit6, c.bit6) << std::hex << c.v;
        EXPECT_EQ(e.bit8, c.bit8) << std::hex << c.v;
        EXPECT_EQ(e.bits17to19, c.bits17to19) << std::hex << c.v;
        EXPECT_EQ(e.bits0to5, c.bits0to5) << std::hex << c.v;
        EXPECT_EQ(Octets(e.pdu), Counting(0x31, c.pdu)) << std::hex << c.v;
        EXPECT_EQ(Octets(v->list.array[1]->pdu), Counting(0x51, 1));
    }
}

TEST(RlcPdcpOtaMessages, RefusalsAndBounds) {
    auto& h = PluginHarness::Get();
    // As with RRC and NAS, result 2 goes with a cleared flag and 0 leaves it set. A single RLC
    // entry with a count of 17 needs 4 + 12 + 17 = 33 bytes and the record has 32, so one byte is
    // enough to refuse it. 31 is the largest entry count the header word can hold. PDCP without a
    // body gives 2 even as version 9, so the body is looked at before the version.
    struct Case {
        const char* what;
        int kpi;
        uint16_t id;
        uint8_t version;
        std::vector<uint8_t> body;
        int result;
        bool flagCleared;
    } cases[] = {
        {"RLC no entries", kpi::rlcOtaMessages, kRlc, 1, Layer2Record(Layer2Word(1, 1, 1, 0), {}), 2, true},
        {"PDCP no entries", kpi::pdcpOtaMessage, kPdcp, 1, Layer2Record(Layer2Word(1, 1, 1, 0), {}), 2, true},
        {"RLC without body", kpi::rlcOtaMessages, kRlc, 1, {}, 2, true},
        {"PDCP without body", kpi::pdcpOtaMessage, kPdcp, 9, {}, 2, true},
        {"RLC version 2", kpi::rlcOtaMessages, kRlc, 2, Layer2Record(Layer2Word(1, 1, 1, 1), {RlcEntry(0, 1, 0)}), 0, false},
        {"PDCP version 2", kpi::pdcpOtaMessage, kPdcp, 2, Layer2Record(Layer2Word(1, 1, 1, 1), {PdcpEntry(0, 0)}), 0, false},
        // The count is taken as given: past the entry it runs on into the record, past the record it is refused.
        {"RLC count past the record", kpi::rlcOtaMessages, kRlc, 1,
         Layer2Record(Layer2Word(1, 1, 1, 1), {RlcEntry(0, 17, 0)}), 2, true},
        {"RLC count 0xFFFF", kpi::rlcOtaMessages, kRlc, 1, Layer2Record(Layer2Word(1, 1, 1, 1), {RlcEntry(0, 0xFFFF, 0)}), 2, true},
        {"RLC entries announced, not delivered", kpi::rlcOtaMessages, kRlc, 1,
         Layer2Record(Layer2Word(1, 1, 1, 31), {RlcEntry(0, 1, 0)}), 2, true},
        {"PDCP entry cut inside its 3-byte fields", kpi::pdcpOtaMessage, kPdcp, 1,
         pkt_test::Prefix(Layer2Record(Layer2Word(1, 1, 1, 1), {PdcpEntry(0, 0)}), 4 + 2), 2, true},
    };
    for (const Case& c : cases) {
        auto out = h.icdRecord(c.kpi, c.id, c.version, c.body);
        EXPECT_EQ(out.result, c.result) << c.what;
        // The flag is read right after the call, because a later row for the same translator
        // overwrites it.
        EXPECT_EQ(h.translator(c.kpi)->m_result, !c.flagCleared) << c.what;
    }
}

// The last entry of a layer-2 record needs only the fields read from it and its PDU bytes, not its whole
// fixed size; one byte less than that yields nothing.
TEST(Layer2OtaMessages, LastEntryNeedsOnlyItsFieldsAndPdu) {
    auto& h = PluginHarness::Get();
    const std::vector<uint8_t> pdu = {0xA1, 0xB2, 0xC3};
    // The bodies are written out by hand because the entry builders pad to the full size. The MAC
    // uplink body is 4 + 12 + 3 = 19 bytes long where a padded one would have 48. For PDCP the
    // third byte 2 << 4 puts the length 2 into bits 20 to 23.
    struct Case {
        const char* what;
        int kpiType;
        uint16_t id;
        std::vector<uint8_t> body;  // exactly the bytes read
        size_t pduBytes;
    } cases[] = {
        {"MAC uplink, 3-byte PDU", kpi::macOtaMessages, kMacUl,
         Bytes().u32(Layer2Word(1, 2, 3, 1)).u32(5).u32(0).u32(3u << 26).raw(pdu), 3},
        {"MAC downlink, 3-byte PDU", kpi::macOtaMessages, kMacDl,
         Bytes().u32(Layer2Word(1, 2, 3, 1)).u32(5).u32(0).u32(0).u32(3u << 26).raw(pdu), 3},
        {"RLC, 2-byte PDU", kpi::rlcOtaMessages, kRlc,
         Bytes().u32(Layer2Word(1, 2, 3, 1)).u32(1).u32(0).u16(0).u16(2).raw({0xA1, 0xB2}), 2},
        {"PDCP, 2-byte PDU", kpi::pdcpOtaMessage, kPdcp,
         Bytes().u32(Layer2Word(1, 2, 3, 1)).u8(0).u8(0).u8(2 << 4).raw({0xA1, 0xB2}), 2},
    };
    for (const Case& c : cases) {
        auto out = h.icdRecord(c.kpiType, c.id, 1, c.body);
        ASSERT_EQ(out.result, 1) << c.what;
        std::vector<uint8_t> got;
        // The three reports decode to different types, so each needs its own branch even though
        // the checks are the same.
        if (c.kpiType == kpi::macOtaMessages) {
            auto v = h.decode<MacMessageReport_t>(c.kpiType, out);
            ASSERT_TRUE(v && v->list.count == 1) << c.what;
            got = Octets(v->list.array[0]->pdu);
        } else if (c.kpiType == kpi::rlcOtaMessages) {
            auto v = h.decode<RlcMessageReport_t>(c.kpiType, out);
            // The count must be checked before the first element is touched, since an empty list
            // has none.
            ASSERT_TRUE(v && v->list.count == 1) << c.what;
            got = Octets(v->list.array[0]->pdu);
        } else {
            auto v = h.decode<Pdcp_OTA_Message_t>(c.kpiType, out);
            ASSERT_TRUE(v && v->list.count == 1) << c.what;
            got = Octets(v->list.array[0]->pdu);
        }
        // The shorter PDUs are the first bytes of the three-byte one, so one array serves all
        // rows.
        EXPECT_EQ(got, std::vector<uint8_t>(pdu.begin(), pdu.begin() + c.pduBytes)) << c.what;
        // The last byte of the body is the last PDU byte, so the entry's fields are all present
        // and only its PDU is incomplete.
        const std::vector<uint8_t> cut(c.body.begin(), c.body.end() - 1);
        EXPECT_EQ(h.icdRecord(c.kpiType, c.id, 1, cut).result, 2) << c.what << ": one byte short";
    }
}
