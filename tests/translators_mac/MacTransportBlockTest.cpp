// The downlink and uplink transport block lists from the layer-2 records 0x7083 and 0x7084.
#include <gtest/gtest.h>

#include "MacDlTransportBlock.h"
#include "MacUlTransportBlock.h"
#include "catalogue/Catalogue.h"
#include "translators_mac/MacRecords.h"

using mdmi_test::PluginHarness;
using namespace mac_test;

namespace {

// Copies the octets, so that a comparison covers both length and content and not the buffer's
// address.
std::vector<uint8_t> Octets(const OCTET_STRING_t& s) { return std::vector<uint8_t>(s.buf, s.buf + s.size); }

}  // namespace

TEST(MacDlTransportBlock, EntriesInRecordOrderWithTheirPdus) {
    auto& h = PluginHarness::Get();
    // All-ones bit fields show that each member takes exactly its bits; length 40 is capped at 32.
    const DlEntry first{1023, 15, 15, 15, 0xDEADBEEF, 0xFFFFFFFF, 0xFFFF, 40, 0x10};
    // Build fills all 32 PDU bytes, but the length 5 lets only 0xA0 to 0xA4 through. This entry
    // starts at 4 + 48 = 52 in the body.
    const DlEntry second{7, 3, 2, 1, 61, 9, 1000, 5, 0xA0};
    auto out = h.icdRecord(kpi::macDlTransportBlock, kDlTransportBlocks, 1,
                           Layer2Record(2, {Build(first), Build(second)}));
    ASSERT_EQ(out.result, 1);
    auto v = h.decode<MacDlTransportBlock_t>(kpi::macDlTransportBlock, out);
    ASSERT_TRUE(v);
    // An ASSERT, because the loop below reads array[0] and array[1].
    ASSERT_EQ(v->list.count, 2);
    struct Expect {
        // The order differs from DlEntry: the size comes before the RNTI. The rows are positional,
        // so keep both orders in mind when adding one. 0xDEADBEEF and 0xFFFFFFFF are expected as
        // positive numbers, which needs a long of 64 bits.
        long sfn, subframe, harq, rntiType, size, rnti, padding;
        std::vector<uint8_t> pdu;
    } expect[] = {
        {1023, 15, 15, 15, 0xFFFF, 0xDEADBEEF, 0xFFFFFFFF, Counting(0x10, 32)},
        {7, 3, 2, 1, 1000, 61, 9, Counting(0xA0, 5)},
    };
    for (int i = 0; i < 2; ++i) {
        const Mac_DlTransportBlockEntry_t& e = *v->list.array[i];
        EXPECT_EQ(e.systemFrameNumber, expect[i].sfn) << i;
        EXPECT_EQ(e.subframeNumber, expect[i].subframe) << i;
        EXPECT_EQ(e.harqId, expect[i].harq) << i;
        EXPECT_EQ(e.rntiType, expect[i].rntiType) << i;
        EXPECT_EQ(e.transportBlockSize, expect[i].size) << i;
        EXPECT_EQ(e.rnti, expect[i].rnti) << i;
        EXPECT_EQ(e.padding, expect[i].padding) << i;
        EXPECT_EQ(Octets(e.macPdu), expect[i].pdu) << i;
    }
}

TEST(MacUlTransportBlock, EntriesInRecordOrderWithTheirPdus) {
    auto& h = PluginHarness::Get();
    // Every field is at its widest. The length 63 fills its 6 bits and is cut to the 32 bytes an
    // entry has room for, 0x20 to 0x3F.
    const UlEntry first{1023, 15, 15, 7, 7, 3, 0xFFFF, 0xFFFF, 0xFFFF, 63, 0x20};
    // Different values in neighbouring fields reveal a swap that the all-ones entry cannot show,
    // such as BSR trigger 5 against BSR event 1.
    const UlEntry second{100, 4, 9, 2, 5, 1, 4660, 300, 77, 5, 0x90};
    auto out = h.icdRecord(kpi::macUlTransportBlock, kUlTransportBlocks, 1,
                           Layer2Record(2, {Build(first), Build(second)}));
    ASSERT_EQ(out.result, 1);
    auto v = h.decode<MacUlTransportBlock_t>(kpi::macUlTransportBlock, out);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->list.count, 2);
    struct Expect {
        // Here the RNTI precedes the grant type and the BSR event precedes the trigger, the
        // reverse of UlEntry.
        long sfn, subframe, harq, rnti, grantType, bufferStatus, size, bsrEvent, bsrTrigger;
        std::vector<uint8_t> pdu;
    } expect[] = {
        {1023, 15, 15, 0xFFFF, 7, 0xFFFF, 0xFFFF, 3, 7, Counting(0x20, 32)},
        {100, 4, 9, 4660, 2, 300, 77, 1, 5, Counting(0x90, 5)},
    };
    for (int i = 0; i < 2; ++i) {
        const Mac_UlTransportBlockEntry_t& e = *v->list.array[i];
        EXPECT_EQ(e.systemFrameNumber, expect[i].sfn) << i;
        EXPECT_EQ(e.subframeNumber, expect[i].subframe) << i;
        EXPECT_EQ(e.harqId, expect[i].harq) << i;
        EXPECT_EQ(e.rnti, expect[i].rnti) << i;
        EXPECT_EQ(e.grantType, expect[i].grantType) << i;
        EXPECT_EQ(e.bufferStatus, expect[i].bufferStatus) << i;
        EXPECT_EQ(e.transportBlockSize, expect[i].size) << i;
        EXPECT_EQ(e.bsrEvent, expect[i].bsrEvent) << i;
        EXPECT_EQ(e.bsrTrigger, expect[i].bsrTrigger) << i;
        EXPECT_EQ(Octets(e.macPdu), expect[i].pdu) << i;
    }
}

TEST(MacTransportBlocks, EmptyListsRefusalsAndBounds) {
    auto& h = PluginHarness::Get();
    // No entries: the downlink list is reported empty, the uplink list is nothing.
    auto dl = h.icdRecord(kpi::macDlTransportBlock, kDlTransportBlocks, 1, Layer2Record(0, {}));
    ASSERT_EQ(dl.result, 1);
    auto v = h.decode<MacDlTransportBlock_t>(kpi::macDlTransportBlock, dl);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->list.count, 0);

    // A whole record of 4 + 48 = 52 bytes whose PDU takes 3 of the 32 bytes reserved for it. The
    // cases below cut into the unused 29 bytes and then into the PDU itself.
    const auto dlOne = Layer2Record(1, {Build(DlEntry{1, 1, 1, 1, 1, 1, 1, 3, 0})});
    // The uplink counterpart has 4 + 44 = 48 bytes, with the PDU starting at 4 + 12 = 16.
    const auto ulOne = Layer2Record(1, {Build(UlEntry{1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 0})});
    struct Case {
        const char* what;
        int kpi;
        uint16_t id;
        uint8_t version;
        // Entries are taken whole or not at all: when the header announces two and the body ends
        // after the first, no list of one is reported. An empty body gives 2 even with version 3,
        // while a filled body of another version gives 0.
        std::vector<uint8_t> body;
        // 1 means a value was produced. 2 means the record was the right one but gave nothing to
        // report, and 0 that its id or version is not the translator's.
        int result;
        // In this table the translator's m_result is cleared exactly where the result is 2; with 0
        // and 1 it stays set.
        bool flagCleared;
    } cases[] = {
        {"uplink without entries", kpi::macUlTransportBlock, kUlTransportBlocks, 1, Layer2Record(0, {}), 2, true},
        {"downlink without body", kpi::macDlTransportBlock, kDlTransportBlocks, 1, {}, 2, true},
        {"uplink without body, any version", kpi::macUlTransportBlock, kUlTransportBlocks, 3, {}, 2, true},
        {"downlink version 2", kpi::macDlTransportBlock, kDlTransportBlocks, 2, dlOne, 0, false},
        {"uplink version 0", kpi::macUlTransportBlock, kUlTransportBlocks, 0, ulOne, 0, false},
        {"downlink record of the uplink", kpi::macDlTransportBlock, kUlTransportBlocks, 1, ulOne, 0, false},
        // The last entry needs only its fields and its PDU bytes: 4 + 16 + 3 and 4 + 12 + 3.
        {"downlink last entry ends with its PDU", kpi::macDlTransportBlock, kDlTransportBlocks, 1, Prefix(dlOne, 23), 1, false},
        {"uplink last entry ends with its PDU", kpi::macUlTransportBlock, kUlTransportBlocks, 1, Prefix(ulOne, 19), 1, false},
        {"downlink PDU cut short", kpi::macDlTransportBlock, kDlTransportBlocks, 1, Prefix(dlOne, 22), 2, true},
        {"uplink PDU cut short", kpi::macUlTransportBlock, kUlTransportBlocks, 1, Prefix(ulOne, 18), 2, true},
        {"two downlink entries announced, one delivered", kpi::macDlTransportBlock, kDlTransportBlocks, 1,
         Layer2Record(2, {Build(DlEntry{1, 1, 1, 1, 1, 1, 1, 3, 0})}), 2, true},
        {"uplink header cut short", kpi::macUlTransportBlock, kUlTransportBlocks, 1, {0, 0, 0}, 2, true},
    };
    // EXPECT and not ASSERT, so that one failing case does not hide those after it.
    for (const Case& c : cases) {
        auto out = h.icdRecord(c.kpi, c.id, c.version, c.body);
        EXPECT_EQ(out.result, c.result) << c.what;
        EXPECT_EQ(h.translator(c.kpi)->m_result, !c.flagCleared) << c.what;
    }
}
