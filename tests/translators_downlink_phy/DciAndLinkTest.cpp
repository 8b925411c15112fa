// DCI information reports, radio link monitoring and paging DRX.
#include "DciInformationReports.h"
#include "PagingDRX.h"
#include "RadioLinkMonitoring.h"
#include "translators_downlink_phy/DlPhyTestSupport.h"

namespace {

using namespace dlphy_test;

// Builds DCI, radio link and paging bodies word by word, runs each through its translator and
// compares the decoded members with the bit ranges cut out by B. DciEntries sets the validity bits
// in a cycle of four entries, and the entry test repeats that cycle as i % 4, i % 2 and (i / 2) %
// 2, so the two must change together. ExpectGrant takes the word a grant should come from and gets
// its derived block size index from ExpectedIndex. The last test lists inputs that must give no
// value.
constexpr size_t kMostDciEntries = 31;  // w[8-12]

// The transport block size index of MCS m, range by range.
long ExpectedIndex(long m, long pair) {
    // Both ends are inclusive, and the index is times * m + plus. With times at 0 the whole range
    // gives the constant plus.
    struct Range {
        long from, to, times, plus;
    };
    // Pair 3 has its own table; the other pairs share the second one. With pair 3, m = 4 gives 8,
    // m = 5 gives 10 and m = 10 gives 16. In the shared table neighbouring ranges meet on one
    // index: m = 10 and m = 11 both give 10, m = 20 and m = 21 both give 19.
    const std::vector<Range> table = pair == 3 ? std::vector<Range>{{0, 4, 2, 0}, {5, 9, 1, 5}, {10, 19, 1, 6}, {20, 24, 1, 7}, {25, 31, 0, 31}}
                                               : std::vector<Range>{{0, 10, 1, 0}, {11, 20, 1, -1}, {21, 28, 1, -2}, {29, 31, 0, 31}};
    for (const Range& r : table)
        if (m >= r.from && m <= r.to) return r.times * m + r.plus;
    return -1;
}

// Entry i: d1 and d2 valid or not in turn (both, d1 only, d2 only, neither); u and k valid on alternate entries.
std::vector<DciEntry> DciEntries(uint64_t seed, size_t n) {
    std::vector<DciEntry> out;
    for (size_t i = 0; i < n; ++i) {
        // Five consecutive generator indices per entry keep the words of different entries apart:
        // entry 0 draws 0 to 4, entry 1 draws 5 to 9.
        DciEntry e{static_cast<uint32_t>(Word(seed, 5 * i)), Word(seed, 5 * i + 1), Word(seed, 5 * i + 2),
                   static_cast<uint32_t>(Word(seed, 5 * i + 3)), static_cast<uint32_t>(Word(seed, 5 * i + 4))};
        e.d1 = With(e.d1, 0, 0, i % 4 < 2);
        e.d2 = With(e.d2, 0, 0, i % 4 == 0 || i % 4 == 2);
        e.u = static_cast<uint32_t>(With(e.u, 0, 0, i % 2));
        // k is valid on entries 2 and 3 of each four and u on the odd ones, so a full cycle covers
        // neither, u alone, k alone and both. Entry 3 has both of these but no valid d word, so
        // the parts must be handled independently.
        e.k = static_cast<uint32_t>(With(e.k, 0, 0, (i / 2) % 2));
        out.push_back(e);
    }
    return out;
}

void ExpectGrant(const DlPhy_DciGrant_t& g, uint64_t d) {
    EXPECT_EQ(g.mcsIndex, B(d, 1, 5));
    EXPECT_EQ(g.redundancyVersion, B(d, 6, 7));
    EXPECT_EQ(g.resourceBlockStart, B(d, 8, 14));
    EXPECT_EQ(g.numberOfResourceBlocks, B(d, 15, 21));
    // Derived rather than read: MCS 12 gives 12 - 1 = 11 with bits 22-23 at 1, but 12 + 6 = 18
    // with them at 3.
    EXPECT_EQ(g.transportBlockSizeIndex, ExpectedIndex(B(d, 1, 5), B(d, 22, 23)));
    EXPECT_EQ(g.modulationOrder, B(d, 22, 23));
    EXPECT_EQ(g.newDataIndicator, B(d, 50, 50));
    EXPECT_EQ(g.hoppingFlag, B(d, 24, 24));
    EXPECT_EQ(g.tpcCommand, B(d, 25, 26));
    EXPECT_EQ(g.cyclicShift, B(d, 27, 29));
    EXPECT_EQ(g.cqiRequest, B(d, 32, 34));
    EXPECT_EQ(g.harqId, B(d, 30, 31));
}

TEST(DciInformationReports, EveryEntryMemberByMember) {
    for (size_t n : ListSizes(kMostDciEntries)) {
        SCOPED_TRACE(n);
        const uint32_t w = Header(n, 8, 12, n);
        const std::vector<DciEntry> entries = DciEntries(n, n);
        auto v = ValueOf<DciInformationReports_t>(kpi::dciInformationReports, IcdRecordInput(kDci, DciRecord(w, entries)));
        ASSERT_TRUE(v);
        // One value for the whole report, taken from the last entry.
        EXPECT_EQ(v->duplexMode, B(entries.back().a, 14, 15));
        ASSERT_EQ(static_cast<size_t>(v->entries.list.count), n);
        for (size_t i = 0; i < n; ++i) {
            SCOPED_TRACE("entry " + std::to_string(i));
            const DciEntry& in = entries[i];
            const auto& m = *v->entries.list.array[i];
            EXPECT_EQ(m.systemFrameNumber, B(in.a, 0, 9));
            EXPECT_EQ(m.subframeNumber, B(in.a, 10, 13));
            EXPECT_EQ(m.dciPresent, B(in.a, 16, 16));
            // Only the longest list has such an entry, since sizes 1 and 3 end at index 2 or
            // before.
            if (i % 4 == 3) {
                EXPECT_EQ(m.dlGrant.present, DlPhy_DciEntry__dlGrant_PR_notPresent);
            } else {
                ASSERT_EQ(m.dlGrant.present, DlPhy_DciEntry__dlGrant_PR_grant);
                ExpectGrant(m.dlGrant.choice.grant, i % 4 < 2 ? in.d1 : in.d2);  // d1 first when both are valid
            }
            if (i % 2 == 1) {
                ASSERT_EQ(m.ulGrant.present, DlPhy_DciEntry__ulGrant_PR_newDataIndicator);
                EXPECT_EQ(m.ulGrant.choice.newDataIndicator, B(in.u, 1, 1));
            } else {
                EXPECT_EQ(m.ulGrant.present, DlPhy_DciEntry__ulGrant_PR_notPresent);
            }
            if ((i / 2) % 2 == 1) {
                ASSERT_EQ(m.powerControl.list.count, 1);
                const auto& p = *m.powerControl.list.array[0];
                EXPECT_EQ(p.dciFormat, B(in.a, 17, 19));
                EXPECT_EQ(p.tpcIndex, B(in.k, 1, 4));
                EXPECT_EQ(p.tpcCommand, B(in.k, 5, 6));
                EXPECT_EQ(p.tpcRntiType, B(in.k, 7, 8));
            } else {
                EXPECT_EQ(m.powerControl.list.count, 0);
            }
        }
    }
}

TEST(DciInformationReports, TransportBlockSizeIndexOfEveryMcs) {
    for (long pair : {0, 1, 2, 3}) {
        for (long m = 0; m < 32; ++m) {
            SCOPED_TRACE("m " + std::to_string(m) + ", pair " + std::to_string(pair));
            // Starting from 1 sets the valid bit of d1. For m = 5 and pair = 3 the low six bits
            // are 1 + (5 << 1) = 11, and bits 22-23 are both set.
            const uint64_t d = With(With(1, 1, 5, static_cast<uint64_t>(m)), 22, 23, static_cast<uint64_t>(pair));
            auto v = ValueOf<DciInformationReports_t>(kpi::dciInformationReports,
                                                      IcdRecordInput(kDci, DciRecord(With(0, 8, 12, 1), {{0, d, 0, 0, 0}})));
            ASSERT_TRUE(v);
            ASSERT_EQ(v->entries.list.array[0]->dlGrant.present, DlPhy_DciEntry__dlGrant_PR_grant);
            EXPECT_EQ(v->entries.list.array[0]->dlGrant.choice.grant.transportBlockSizeIndex, ExpectedIndex(m, pair));
        }
    }
    // Fixed values check the expectation table itself, which is the only measure for the
    // translator above: 24 + 7 = 31 and 24 - 2 = 22.
    EXPECT_EQ(ExpectedIndex(24, 3), 31);
    EXPECT_EQ(ExpectedIndex(24, 0), 22);
}

TEST(RadioLinkMonitoring, BothVersions) {
    for (uint64_t state = 0; state < 4; ++state) {
        const uint32_t w = static_cast<uint32_t>(With(Word(8, state), 22, 23, state));
        SCOPED_TRACE("w[22-23] = " + std::to_string(state));
        auto v1 = ValueOf<RadioLinkMonitoring_t>(kpi::radioLinkMonitoring, IcdEventInput(kRadioLinkEvent, Bytes().u32(w), 1));
        ASSERT_TRUE(v1);
        ASSERT_EQ(v1->list.count, 1);
        EXPECT_EQ(v1->list.array[0]->systemFrameNumber, B(w, 8, 17));
        EXPECT_EQ(v1->list.array[0]->subframeNumber, B(w, 18, 21));
        // Version 1 reports both counts as 0 although w[24-31] holds random bits here.
        EXPECT_EQ(v1->list.array[0]->outOfSyncCount, 0);
        EXPECT_EQ(v1->list.array[0]->inSyncCount, 0);
        EXPECT_EQ(v1->list.array[0]->syncState, static_cast<long>(state));

        auto v2 = ValueOf<RadioLinkMonitoring_t>(kpi::radioLinkMonitoring, IcdEventInput(kRadioLinkEvent, Bytes().u32(w).u8(0xA5), 2));
        ASSERT_TRUE(v2);
        ASSERT_EQ(v2->list.count, 1);
        EXPECT_EQ(v2->list.array[0]->systemFrameNumber, B(w, 8, 17));
        EXPECT_EQ(v2->list.array[0]->subframeNumber, B(w, 18, 21));
        // Version 2 takes this count from the byte after w and the in-sync count from the top byte
        // of w.
        EXPECT_EQ(v2->list.array[0]->outOfSyncCount, 0xA5);
        EXPECT_EQ(v2->list.array[0]->inSyncCount, B(w, 24, 31));
        // Version 2 reduces the state to a flag: 1 stays 1, while 2 and 3 become 0. Version 1
        // passes all four through.
        EXPECT_EQ(v2->list.array[0]->syncState, state == 1 ? 1 : 0);
    }
}

TEST(PagingDrx, MembersAndTheirRanges) {
    // An nB above 3 or an occasion above 7 is expected as 0, not cut to its low bits: 5 would
    // otherwise leave 1, and 255 would leave 7. Each member is judged separately, so {5, 1} loses
    // only nB and {1, 0x20} only the occasion.
    const struct {
        uint64_t nB, occasion;  // h[48-51], h[52-59]
        long expectedNB, expectedOccasion;
    } cases[] = {
        {0, 0, 0, 0}, {3, 7, 3, 7}, {4, 8, 0, 0}, {5, 1, 0, 1}, {15, 255, 0, 0}, {1, 0x20, 1, 0}, {2, 6, 2, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nB) + " " + std::to_string(c.occasion));
        const uint64_t h = With(With(Word(9, c.nB * 256 + c.occasion), 48, 51, c.nB), 52, 59, c.occasion);
        const uint32_t v = static_cast<uint32_t>(Word(10, c.nB));
        auto p = ValueOf<PagingDRX_t>(kpi::pagingDRXEvent, IcdEventInput(kPagingEvent, Bytes().u64(h).u32(v)));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->pagingCycle, B(h, 32, 47));
        EXPECT_EQ(p->drxCycle, B(h, 22, 30));
        EXPECT_EQ(p->nB, c.expectedNB);
        EXPECT_EQ(p->pagingOccasion, c.expectedOccasion);
        EXPECT_EQ(p->pagingFrameStart, B(v, 0, 9));
        EXPECT_EQ(p->pagingFrameOffset, B(v, 10, 19));
        EXPECT_EQ(p->ueIdIndex, B(v, 20, 23));
    }
}

TEST(DciAndLink, InputsThatGiveNothing) {
    std::vector<uint8_t> dciCut = DciRecord(With(0, 8, 12, 2), DciEntries(3, 2));
    dciCut.pop_back();
    // Missing or short bodies are told by the result flag, while an unsupported version or carrier
    // is silent. An empty body counts before the version: version 3 of the radio link event is
    // flagged when empty but silent with five bytes.
    mdmi_test::ExpectRefusals({
        {"DCI without a body", kpi::dciInformationReports, IcdRecordInput(kDci, {}), Told::ResultFlag},
        {"DCI entry count 0", kpi::dciInformationReports, IcdRecordInput(kDci, DciRecord(0, DciEntries(3, 1))), Told::ResultFlag},
        {"DCI count 31 with two entries", kpi::dciInformationReports, IcdRecordInput(kDci, DciRecord(With(0, 8, 12, 31), DciEntries(3, 2))), Told::ResultFlag},
        {"DCI last entry cut", kpi::dciInformationReports, IcdRecordInput(kDci, dciCut), Told::ResultFlag},
        {"DCI version 2", kpi::dciInformationReports, IcdRecordInput(kDci, DciRecord(With(0, 8, 12, 1), DciEntries(3, 1)), 2), Told::Silent},
        {"RLM without a body", kpi::radioLinkMonitoring, IcdEventInput(kRadioLinkEvent, {}, 1), Told::ResultFlag},
        {"RLM without a body, version 3", kpi::radioLinkMonitoring, IcdEventInput(kRadioLinkEvent, {}, 3), Told::ResultFlag},
        {"RLM version 1 cut", kpi::radioLinkMonitoring, IcdEventInput(kRadioLinkEvent, {1, 2, 3}, 1), Told::ResultFlag},
        {"RLM version 2 without byte 4", kpi::radioLinkMonitoring, IcdEventInput(kRadioLinkEvent, {1, 2, 3, 4}, 2), Told::ResultFlag},
        {"RLM version 3", kpi::radioLinkMonitoring, IcdEventInput(kRadioLinkEvent, {1, 2, 3, 4, 5}, 3), Told::Silent},
        {"RLM as an ICD record", kpi::radioLinkMonitoring, IcdRecordInput(kRadioLinkEvent, {1, 2, 3, 4, 5}), Told::Silent},
        {"paging without a body", kpi::pagingDRXEvent, IcdEventInput(kPagingEvent, {}), Told::ResultFlag},
        {"paging without v", kpi::pagingDRXEvent, IcdEventInput(kPagingEvent, Bytes().u64(1).u16(2)), Told::ResultFlag},
        {"paging version 2", kpi::pagingDRXEvent, IcdEventInput(kPagingEvent, Bytes().u64(1).u32(2), 2), Told::Silent},
    });
}

}  // namespace
