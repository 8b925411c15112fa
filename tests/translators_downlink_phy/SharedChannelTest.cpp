// PMCH and PDSCH decoding results, the PDSCH report with the PMCH identities it carries and the PDSCH
// statistics with the rank of the last channel state feedback: every member of every element, for one
// record, several and the most the count fields allow (255 PMCH entries; 31 PDSCH records of 3 blocks).
#include "PdschDecodingResults.h"
#include "PdschReport.h"
#include "PdschStatistics.h"
#include "PmchDecodingResults.h"
#include "translators_downlink_phy/DlPhyTestSupport.h"

namespace {

using namespace dlphy_test;

// Runs PMCH, PDSCH and channel state feedback records through the translators and checks the
// decoded values against the words the records were built from. Two of the translators keep state
// between runs: the PDSCH report carries identities from an earlier PMCH record, and the PDSCH
// statistics carry a rank from an earlier feedback record. KeepPmchIdentities and FeedbackRecord
// set that state, and ReportedPmch and ReportedRank read it back through a small PDSCH record. The
// order of runs therefore matters, above all because reading the rank also uses it up.
constexpr size_t kMostPmchEntries = 255;  // w[24-31]
// With three blocks in every record the largest body is 8 + 31 * (8 + 3 * 12) = 1372 bytes.
constexpr size_t kMostPdschRecords = 31;  // h[32-36]

// Blocks per record for n records: 0 to 3 in turn; the largest case has 3 blocks in every record.
std::vector<int> BlockCounts(size_t n, bool most) {
    std::vector<int> out;
    // Counting from i + 1 gives a single record one block rather than none; three records get 1, 2
    // and 3 blocks.
    for (size_t i = 0; i < n; ++i) out.push_back(most ? 3 : static_cast<int>((i + 1) % 4));
    return out;
}

// Runs 8-byte PMCH entries under a header whose count matches them, for whichever KPI is given. It
// returns the raw outcome instead of a decoded value, because for the PDSCH report this input is
// stored and gives no value.
Outcome PmchRecord(int kpi, const std::vector<uint64_t>& entries) {
    return mdmi_test::Run(kpi, IcdRecordInput(kPmch, EntryRecord(Header(entries.size(), 24, 31, entries.size()),
                                                                 entries, 8)));
}

TEST(PmchDecodingResults, EveryEntryMemberByMemberWithItsOneTransportBlock) {
    for (size_t n : ListSizes(kMostPmchEntries)) {
        SCOPED_TRACE(n);
        const uint32_t w = Header(n + 1, 24, 31, n);
        const std::vector<uint64_t> e = Words(n + 1, n);
        auto v = ValueOf<PmchDecodingResults_t>(kpi::pmchDecodingResults, IcdRecordInput(kPmch, EntryRecord(w, e, 8)));
        ASSERT_TRUE(v);
        ASSERT_EQ(static_cast<size_t>(v->list.count), n);
        for (size_t i = 0; i < n; ++i) {
            const auto& m = *v->list.array[i];
            EXPECT_EQ(m.systemFrameNumber, B(e[i], 0, 9));
            EXPECT_EQ(m.subframeNumber, B(e[i], 10, 13));
            // The antenna count stands in the header word, so every entry repeats the same value.
            EXPECT_EQ(m.numberOfTxAntennas, B(w, 17, 19));
            EXPECT_EQ(m.pmchId, B(e[i], 32, 39));
            EXPECT_EQ(m.areaId, B(e[i], 40, 47));
            // The same seven bits fill the MCS index of the entry and that of its transport block
            // further down.
            EXPECT_EQ(m.mcsIndex, B(e[i], 14, 20));
            // An entry describes exactly one block. This count, and the HARQ id, redundancy
            // version, code block count, iterations and failed code blocks below, are constants
            // that do not depend on the record's bits, which are random here.
            EXPECT_EQ(m.numberOfTransportBlocks, 1);
            ASSERT_EQ(m.transportBlocks.list.count, 1);
            const auto& b = *m.transportBlocks.list.array[0];
            EXPECT_EQ(b.harqId, 0);
            EXPECT_EQ(b.redundancyVersion, 0);
            EXPECT_EQ(b.numberOfCodeBlocks, 1);
            EXPECT_EQ(b.crcResult, B(e[i], 21, 21));
            EXPECT_EQ(b.numberOfIterations, 8);
            EXPECT_EQ(b.codeBlocksFailed, 0);
            EXPECT_EQ(b.transportBlockSize, B(e[i], 48, 61));
            EXPECT_EQ(b.layerMap, B(e[i], 22, 26));
            EXPECT_EQ(b.mcsIndex, B(e[i], 14, 20));
        }
    }
}

TEST(PdschDecodingResults, EveryRecordAndBlockMemberByMember) {
    // Both versions share one body layout, so the same expectations hold for each.
    for (uint8_t version : {1, 2}) {
        for (size_t n : ListSizes(kMostPdschRecords)) {
            SCOPED_TRACE("version " + std::to_string(version) + ", " + std::to_string(n) + " records");
            const uint64_t h = PdschHeader(n, n);
            const std::vector<PdschEntry> records = PdschEntries(n, BlockCounts(n, n == kMostPdschRecords));
            auto v = ValueOf<PdschDecodingResults_t>(kpi::pdschDecodingResults,
                                                     IcdRecordInput(kPdsch, PdschRecord(h, records), version));
            ASSERT_TRUE(v);
            // The antenna count of the whole result is that of the last record, while each record
            // below also keeps its own.
            EXPECT_EQ(v->numberOfTxAntennas, B(records.back().r, 14, 16));
            EXPECT_EQ(v->servingCellIndex, B(h, 20, 24));
            EXPECT_EQ(v->pdschChannelType, B(h, 25, 28));
            ASSERT_EQ(static_cast<size_t>(v->records.list.count), n);
            for (size_t i = 0; i < n; ++i) {
                const uint64_t r = records[i].r;
                const auto& m = *v->records.list.array[i];
                EXPECT_EQ(m.systemFrameNumber, B(r, 0, 9));
                EXPECT_EQ(m.subframeNumber, B(r, 10, 13));
                // The cell identity comes from the header h, so it is the same in all records of
                // one log.
                EXPECT_EQ(m.physicalCellId, B(h, 11, 19));
                EXPECT_EQ(m.numberOfTxAntennas, B(r, 14, 16));
                EXPECT_EQ(m.harqId, B(r, 17, 20));
                EXPECT_EQ(m.rnti, B(r, 35, 50));
                // The count in r[62-63] decides how many blocks follow a record. A mistake there
                // would also shift the start of the next record, since nothing else marks where
                // one begins.
                ASSERT_EQ(static_cast<size_t>(m.transportBlocks.list.count), records[i].blocks.size());
                for (size_t j = 0; j < records[i].blocks.size(); ++j) {
                    // t is a 32-bit word, widened here so that both words can go through B.
                    const uint64_t s = records[i].blocks[j].s, t = records[i].blocks[j].t;
                    const auto& b = *m.transportBlocks.list.array[j];
                    EXPECT_EQ(b.crcResult, B(s, 0, 0));
                    EXPECT_EQ(b.newDataIndicator, B(t, 0, 0));
                    // The three-bit index is reported from 1: a stored 0 becomes 1 and a stored 7
                    // becomes 8.
                    EXPECT_EQ(b.transportBlockIndex, B(t, 1, 3) + 1);
                    EXPECT_EQ(b.transportBlockSize, B(s, 32, 44));
                    // Size and size in bits are both the raw value of the same 13 bits, with no
                    // conversion between them.
                    EXPECT_EQ(b.transportBlockSizeBits, B(s, 32, 44));
                    EXPECT_EQ(b.codeBlocks, B(s, 45, 48));
                    // Both code block members are filled from the same four bits.
                    EXPECT_EQ(b.codeBlocksFailed, B(s, 45, 48));
                    EXPECT_EQ(b.redundancyVersion, B(s, 1, 2));
                    // This member, llrScale and reserved are constant zeros, not read from the
                    // random words.
                    EXPECT_EQ(b.effectiveCodeRate, 0);
                    EXPECT_EQ(b.didRecombining, B(s, 63, 63));
                    EXPECT_EQ(b.discardedReTx, B(s, 49, 49));
                    EXPECT_EQ(b.llrScale, 0);
                    EXPECT_EQ(b.energyMetric, B(s, 50, 62));
                    EXPECT_EQ(b.reserved, 0);
                }
            }
        }
    }
}

// Sets the PMCH identities the PDSCH report carries (bytes 4 and 5 of the last PMCH entry).
void KeepPmchIdentities(uint8_t pmchId, uint8_t areaId) {
    // A first entry with unrelated bytes makes sure that the identities are taken from the last
    // entry, not from the first one.
    const uint64_t other = Word(1, 1);
    const uint64_t last = With(With(Word(1, 2), 32, 39, pmchId), 40, 47, areaId);
    // In these tests a result of 2 marks an input that was accepted but gave no value, against 1
    // for a value and 0 for an input left alone.
    EXPECT_EQ(PmchRecord(kpi::pdschReport, {other, last}).result, 2);  // no report of its own
}

long ModulationOf(uint64_t s) {
    const long mcs = B(s, 20, 24);
    // The last three indices name the order directly, so 28 gives 2 but 29 starts again at 0, and
    // 31 gives 2.
    return mcs <= 9 ? 0 : mcs <= 16 ? 1 : mcs <= 28 ? 2 : mcs - 29;
}

TEST(PdschReport, EveryRecordAndBlockMemberByMember) {
    // This has to run before the reports below, which take their PMCH members from it. One call
    // serves all the list sizes because a report does not clear the identities.
    KeepPmchIdentities(77, 5);
    for (size_t n : ListSizes(kMostPdschRecords)) {
        SCOPED_TRACE(std::to_string(n) + " records");
        const std::vector<PdschEntry> records = PdschEntries(n + 50, BlockCounts(n, n == kMostPdschRecords));
        auto v = ValueOf<PdschReport_t>(kpi::pdschReport, IcdRecordInput(kPdsch, PdschRecord(PdschHeader(n, n), records)));
        ASSERT_TRUE(v);
        ASSERT_EQ(static_cast<size_t>(v->list.count), n);
        for (size_t i = 0; i < n; ++i) {
            const uint64_t r = records[i].r;
            const auto& blocks = records[i].blocks;
            const auto& m = *v->list.array[i];
            EXPECT_EQ(m.systemFrameNumber, B(r, 0, 9));
            EXPECT_EQ(m.subframeNumber, B(r, 10, 13));
            EXPECT_EQ(m.numberOfTxAntennas, B(r, 14, 16));
            EXPECT_EQ(m.numberOfResourceBlocks, B(r, 21, 27));
            EXPECT_EQ(m.pmiIndex, 0);
            // A record without blocks has no MCS to go by and reports 0, the same value as QPSK.
            EXPECT_EQ(m.modulationStream0, blocks.empty() ? 0 : ModulationOf(blocks[0].s));
            if (blocks.size() <= 1) {
                EXPECT_EQ(m.modulationStream1.present, DlPhy_PdschReportEntry__modulationStream1_PR_singleStream);
            } else {
                ASSERT_EQ(m.modulationStream1.present, DlPhy_PdschReportEntry__modulationStream1_PR_modulation);
                // The second stream is that of the last block, not of the second: with three
                // blocks the middle one shows only in the block list.
                EXPECT_EQ(m.modulationStream1.choice.modulation, ModulationOf(blocks.back().s));
            }
            EXPECT_EQ(m.pmchAreaId, 77);  // byte 4, then byte 5
            EXPECT_EQ(m.pmchId, 5);
            ASSERT_EQ(static_cast<size_t>(m.transportBlocks.list.count), blocks.size());
            for (size_t j = 0; j < blocks.size(); ++j) {
                const uint64_t s = blocks[j].s, t = blocks[j].t;
                const auto& b = *m.transportBlocks.list.array[j];
                EXPECT_EQ(b.harqId, B(r, 17, 20));
                EXPECT_EQ(b.redundancyVersion, B(s, 1, 2));
                EXPECT_EQ(b.newDataIndicator, B(t, 0, 0));
                EXPECT_EQ(b.crcResult, B(s, 0, 0));
                // The report takes this member from three bits of r, while the decoding results
                // fill their rnti from r[35-50].
                EXPECT_EQ(b.rnti, B(r, 32, 34));
                EXPECT_EQ(b.codeword, B(s, 3, 3));
                // The report reads the size from s[4-19]; the decoding results use s[32-44] of the
                // same word.
                EXPECT_EQ(b.transportBlockSize, B(s, 4, 19));
                EXPECT_EQ(b.mcsIndex, B(s, 20, 24));
                EXPECT_EQ(b.spatialLayers, 0);
                EXPECT_EQ(b.didRecombining, B(s, 63, 63));
                // mcsIndex and imcs are two members for the same five bits.
                EXPECT_EQ(b.imcs, B(s, 20, 24));
                EXPECT_EQ(b.streamIndex, B(t, 1, 3) + 1);
            }
        }
    }
}

// The modulation of each MCS index: QPSK 0-9, 16QAM 10-16, 64QAM 17-28, then 29, 30, 31 for each order.
TEST(PdschReport, ModulationsOfTheFirstAndTheLastFurtherBlock) {
    // The pairs sit on both sides of each limit: 9 and 10, 16 and 17, 28 and 29. In the two cases
    // with three blocks the middle one has a modulation unlike the last, so using it by mistake
    // would show: {31, 30, 0} expects 0 for the second stream, where the middle block would give
    // 1.
    const struct {
        std::vector<int> mcs;
        long stream0;
        long stream1;  // -1: single stream
    } cases[] = {
        {{5, 18}, 0, 2},        {{30}, 1, -1},          {{}, 0, -1},
        {{9, 10}, 0, 1},        {{16, 17}, 1, 2},       {{28, 29}, 2, 0},
        {{31, 30, 0}, 2, 0},    {{0, 31, 12}, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.mcs));
        // Apart from the block count in bits 62-63 the record word is zero, and the count must
        // equal the blocks pushed below or the body would not match it.
        PdschEntry record{With(0, 62, 63, c.mcs.size()), {}};
        for (int m : c.mcs) record.blocks.push_back({With(Word(3, m), 20, 24, static_cast<uint64_t>(m)), 0});
        auto v = ValueOf<PdschReport_t>(kpi::pdschReport, IcdRecordInput(kPdsch, PdschRecord(PdschHeader(0, 1), {record})));
        ASSERT_TRUE(v);
        ASSERT_EQ(v->list.count, 1);
        const auto& m = *v->list.array[0];
        EXPECT_EQ(m.modulationStream0, c.stream0);
        if (c.stream1 < 0) {
            EXPECT_EQ(m.modulationStream1.present, DlPhy_PdschReportEntry__modulationStream1_PR_singleStream);
        } else {
            ASSERT_EQ(m.modulationStream1.present, DlPhy_PdschReportEntry__modulationStream1_PR_modulation);
            EXPECT_EQ(m.modulationStream1.choice.modulation, c.stream1);
        }
    }
}

// Reads the kept identities through the smallest report, one record without blocks. A return of -1
// for both means there was no usable report, and it cannot be mistaken for an identity because
// those are single bytes.
std::pair<long, long> ReportedPmch() {
    PdschEntry record{0, {}};
    auto v = ValueOf<PdschReport_t>(kpi::pdschReport, IcdRecordInput(kPdsch, PdschRecord(PdschHeader(0, 1), {record})));
    if (!v || v->list.count != 1) return {-1, -1};
    return {v->list.array[0]->pmchAreaId, v->list.array[0]->pmchId};  // bytes 4 and 5
}

// The identities are those of the last PMCH record with entries, kept until the next one.
TEST(PdschReport, CarriesTheLastPmchRecordsIdentities) {
    KeepPmchIdentities(1, 2);
    EXPECT_EQ(ReportedPmch(), std::make_pair(1L, 2L));
    EXPECT_EQ(ReportedPmch(), std::make_pair(1L, 2L));  // read, not consumed
    // Values above 127 show that the bytes are taken as unsigned; as signed bytes they would come
    // out as -1 and -2.
    KeepPmchIdentities(255, 254);
    EXPECT_EQ(ReportedPmch(), std::make_pair(255L, 254L));

    // PMCH inputs that leave the identities alone; each gives no report.
    std::vector<uint8_t> lastCut = EntryRecord(With(0, 24, 31, 2), {Word(4, 1), ~uint64_t{0}}, 8);
    // What is left is the header, the whole first entry and bytes 0 to 4 of the second. Byte 4
    // alone must not be stored, since the two identities belong together.
    lastCut.resize(4 + 8 + 5);  // byte 5 of the last entry is missing
    // Several of these bodies hold an entry of all ones. Taking its identities would turn the kept
    // 254 into 255, which the check after the list would notice.
    mdmi_test::ExpectRefusals({
        {"PMCH without entries", kpi::pdschReport, IcdRecordInput(kPmch, EntryRecord(0, {~uint64_t{0}}, 8)), Told::ResultFlag},
        {"PMCH count past the record", kpi::pdschReport, IcdRecordInput(kPmch, EntryRecord(With(0, 24, 31, 255), {~uint64_t{0}}, 8)), Told::ResultFlag},
        {"PMCH last entry cut", kpi::pdschReport, IcdRecordInput(kPmch, lastCut), Told::ResultFlag},
        {"PMCH without a body", kpi::pdschReport, IcdRecordInput(kPmch, {}), Told::ResultFlag},
        {"PMCH version 2", kpi::pdschReport, IcdRecordInput(kPmch, EntryRecord(With(0, 24, 31, 1), {~uint64_t{0}}, 8), 2), Told::Silent},
    });
    EXPECT_EQ(ReportedPmch(), std::make_pair(255L, 254L));

    // Only bytes 4 and 5 of the last entry are needed.
    std::vector<uint8_t> shortLast = EntryRecord(With(0, 24, 31, 1), {With(With(0, 32, 39, 9), 40, 47, 8)}, 8);
    // Ten bytes remain: the header and bytes 0 to 5 of the entry. The PMCH decoding results need
    // the full 8 bytes, so the two translators differ in how much of a record they require.
    shortLast.resize(4 + 6);
    EXPECT_EQ(mdmi_test::Run(kpi::pdschReport, IcdRecordInput(kPmch, shortLast)).result, 2);
    EXPECT_EQ(ReportedPmch(), std::make_pair(9L, 8L));
}

Outcome FeedbackRecord(uint16_t id, const std::vector<uint32_t>& firstWords) {
    // A PUSCH feedback entry takes 32 bytes and a PUCCH one 8. Only the first word of each is
    // given, and zeros fill the remaining 28 or 4 bytes so that the next entry starts where the
    // count implies.
    const size_t size = id == kPuschCsf ? 32 : 8;
    Bytes b;
    b.u32(With(Word(5, id), 8, 12, firstWords.size()));
    for (uint32_t w : firstWords) b.u32(w).zeros(size - 4);
    return mdmi_test::Run(kpi::pdschStatistics, IcdRecordInput(id, b));
}

// The two channels hold the rank at different places, bits 29-30 here and 17-18 for PUSCH. Two
// bits limit it to 0 to 3, and the bits around it are random.
uint32_t PucchRank(uint64_t rank) { return static_cast<uint32_t>(With(Word(6, rank), 29, 30, rank)); }
uint32_t PuschRank(uint64_t rank) { return static_cast<uint32_t>(With(Word(7, rank), 17, 18, rank)); }

// The rank of every statistics element (-1 when there is no value).
long ReportedRank() {
    // Two records, one with a block and one without, make sure that the rank goes into every
    // element of a report and not just the first. Each call uses up the kept rank, so a second
    // call in a row sees the default.
    const std::vector<PdschEntry> records = PdschEntries(11, {1, 0});
    auto v = ValueOf<PdschStatistics_t>(kpi::pdschStatistics, IcdRecordInput(kPdsch, PdschRecord(PdschHeader(11, 2), records)));
    if (!v || v->list.count != 2 || v->list.array[0]->rank != v->list.array[1]->rank) return -1;
    return v->list.array[0]->rank;
}

TEST(PdschStatistics, EveryRecordMemberByMember) {
    for (size_t n : ListSizes(kMostPdschRecords)) {
        SCOPED_TRACE(std::to_string(n) + " records");
        // Set again for each list size, because the report of the previous size has used the rank
        // up and the next would show 1 instead of 3.
        ASSERT_EQ(FeedbackRecord(kPucchCsf, {PucchRank(3)}).result, 2);
        const std::vector<PdschEntry> records = PdschEntries(n + 90, BlockCounts(n, n == kMostPdschRecords));
        auto v = ValueOf<PdschStatistics_t>(kpi::pdschStatistics, IcdRecordInput(kPdsch, PdschRecord(PdschHeader(n, n), records)));
        ASSERT_TRUE(v);
        ASSERT_EQ(static_cast<size_t>(v->list.count), n);
        for (size_t i = 0; i < n; ++i) {
            const uint64_t r = records[i].r;
            const auto& m = *v->list.array[i];
            EXPECT_EQ(m.systemFrameNumber, B(r, 0, 9));
            EXPECT_EQ(m.subframeNumber, B(r, 10, 13));
            EXPECT_EQ(m.numberOfTxAntennas, B(r, 14, 16));
            EXPECT_EQ(m.numberOfResourceBlocks, B(r, 21, 27));
            EXPECT_EQ(m.rank, 3);
            EXPECT_EQ(m.numberOfTransportBlocks, static_cast<long>(records[i].blocks.size()));
        }
    }
}

// A rank reaches at most one report; a rank of 0 (or none) is reported as 1.
TEST(PdschStatistics, RankOfTheLastFeedbackReachesOneReport) {
    // The return value is dropped on purpose: earlier runs may have left any rank behind, and this
    // brings the state to a known start.
    ReportedRank();  // whatever came before is used up
    EXPECT_EQ(ReportedRank(), 1);
    EXPECT_EQ(FeedbackRecord(kPucchCsf, {PucchRank(1)}).result, 2);
    EXPECT_EQ(ReportedRank(), 1);
    EXPECT_EQ(ReportedRank(), 1);
    EXPECT_EQ(FeedbackRecord(kPucchCsf, {PucchRank(2)}).result, 2);
    EXPECT_EQ(ReportedRank(), 2);
    EXPECT_EQ(ReportedRank(), 1);
    // The last entry of the record decides, on either channel; a later record overwrites an earlier one.
    EXPECT_EQ(FeedbackRecord(kPuschCsf, {PuschRank(1), PuschRank(3)}).result, 2);
    // The first entry held rank 1, so 3 can only come from the last one.
    EXPECT_EQ(ReportedRank(), 3);
    EXPECT_EQ(FeedbackRecord(kPuschCsf, {PuschRank(2)}).result, 2);
    EXPECT_EQ(FeedbackRecord(kPucchCsf, {PucchRank(3), PucchRank(0), PucchRank(3)}).result, 2);
    EXPECT_EQ(ReportedRank(), 3);
    EXPECT_EQ(FeedbackRecord(kPucchCsf, {PucchRank(3)}).result, 2);
    EXPECT_EQ(FeedbackRecord(kPucchCsf, {PucchRank(0)}).result, 2);
    // The later rank of 0 replaces the 3 and is then reported as 1. Ignoring a zero rank would
    // leave the 3 in place.
    EXPECT_EQ(ReportedRank(), 1);

    // A PDSCH record without records still uses the rank up.
    EXPECT_EQ(FeedbackRecord(kPuschCsf, {PuschRank(2)}).result, 2);
    // A result of 2 means that no statistics came out, yet the rank of 2 set just before is gone
    // afterwards and the next report shows 1.
    EXPECT_EQ(mdmi_test::Run(kpi::pdschStatistics, IcdRecordInput(kPdsch, PdschRecord(PdschHeader(1, 0), {}))).result, 2);
    EXPECT_EQ(ReportedRank(), 1);
    // A PDSCH record of another version neither reports nor uses the rank up.
    EXPECT_EQ(FeedbackRecord(kPuschCsf, {PuschRank(2)}).result, 2);
    // Here the result is 0, and the rank of 2 survives for the next report.
    EXPECT_EQ(mdmi_test::Run(kpi::pdschStatistics, IcdRecordInput(kPdsch, PdschRecord(PdschHeader(1, 1), PdschEntries(1, {0})), 2)).result, 0);
    EXPECT_EQ(ReportedRank(), 2);

    // Feedback records that keep no rank: no entries, the last entry past the record, no body, another version.
    EXPECT_EQ(FeedbackRecord(kPucchCsf, {PucchRank(2)}).result, 2);
    // The count sits in bits 8-12, so 2 << 8 claims two entries, but the 12 bytes end after the
    // first.
    const std::vector<uint8_t> pucchCut = Bytes().u32(2 << 8).u32(PucchRank(3)).u32(0);  // no word of entry 2
    // After the header and one full entry only two bytes of the second rank word follow. The PUSCH
    // rank is in bits 17-18, beyond those 16 bits, so it cannot be read.
    const std::vector<uint8_t> puschCut = Bytes().u32(2 << 8).u32(PuschRank(3)).zeros(28).u16(PuschRank(3));
    // Every entry supplied here carries rank 3 while the kept rank is 2, so a refused record that
    // was stored after all would change the next report.
    mdmi_test::ExpectRefusals({
        {"PUCCH feedback without entries", kpi::pdschStatistics, IcdRecordInput(kPucchCsf, Bytes().u32(0).u32(PucchRank(3))), Told::ResultFlag},
        {"PUSCH feedback without entries", kpi::pdschStatistics, IcdRecordInput(kPuschCsf, Bytes().u32(0).u32(PuschRank(3))), Told::ResultFlag},
        {"PUCCH feedback count past the record", kpi::pdschStatistics, IcdRecordInput(kPucchCsf, pucchCut), Told::ResultFlag},
        {"PUSCH feedback count past the record", kpi::pdschStatistics, IcdRecordInput(kPuschCsf, puschCut), Told::ResultFlag},
        {"PUCCH feedback without a body", kpi::pdschStatistics, IcdRecordInput(kPucchCsf, {}), Told::ResultFlag},
        {"PUSCH feedback without a body", kpi::pdschStatistics, IcdRecordInput(kPuschCsf, {}), Told::ResultFlag},
        {"PUCCH feedback version 2", kpi::pdschStatistics, IcdRecordInput(kPucchCsf, Bytes().u32(1 << 8).u32(PucchRank(3)), 2), Told::Silent},
        {"PUSCH feedback version 2", kpi::pdschStatistics, IcdRecordInput(kPuschCsf, Bytes().u32(1 << 8).u32(PuschRank(3)).zeros(28), 2), Told::Silent},
    });
    EXPECT_EQ(ReportedRank(), 2);

    // Only the rank word of the last entry is needed.
    EXPECT_EQ(mdmi_test::Run(kpi::pdschStatistics, IcdRecordInput(kPuschCsf, Bytes().u32(2 << 8).u32(0).zeros(28).u32(PuschRank(3)))).result, 2);
    EXPECT_EQ(ReportedRank(), 3);
}

// The statistics read only each record's word: the blocks of the last record need not be delivered.
TEST(PdschStatistics, ReadsOnlyTheRecordWords) {
    const std::vector<PdschEntry> records = PdschEntries(12, {2, 3});
    std::vector<uint8_t> body = PdschRecord(PdschHeader(12, 2), records);
    // The sum is the header, the first record's word, its two blocks of 12 bytes and the second
    // record's word, 48 of 84 bytes. The first record's blocks must stay, as they are stepped over
    // to reach the second word.
    body.resize(8 + 8 + 24 + 8);  // the second record's blocks are missing
    auto v = ValueOf<PdschStatistics_t>(kpi::pdschStatistics, IcdRecordInput(kPdsch, body));
    ASSERT_TRUE(v);
    ASSERT_EQ(v->list.count, 2);
    // The number comes from r[62-63] and stays 3 although none of those blocks is in the body.
    EXPECT_EQ(v->list.array[1]->numberOfTransportBlocks, 3);
    EXPECT_EQ(v->list.array[1]->systemFrameNumber, B(records[1].r, 0, 9));
}

TEST(SharedChannels, InputsThatGiveNothing) {
    const std::vector<PdschEntry> three = PdschEntries(13, {1, 2, 3});
    const std::vector<uint8_t> whole = PdschRecord(PdschHeader(13, 3), three);
    std::vector<uint8_t> lastBlockCut = whole;
    lastBlockCut.pop_back();
    // The 67 bytes run through the first two records and stop one byte short of the third record's
    // word, so even a reader that skips the blocks has to refuse it.
    std::vector<uint8_t> lastWordCut(whole.begin(), whole.begin() + 8 + 8 + 12 + 8 + 24 + 7);
    const std::vector<uint8_t> countPast = PdschRecord(PdschHeader(13, 31), three);
    // Three complete records follow the zero count, so the refusal must come from the count and
    // not from a lack of data.
    const std::vector<uint8_t> none = PdschRecord(PdschHeader(13, 0), three);

    std::vector<Refusal> cases;
    // The three KPIs read the same PDSCH log and share these refusals; what differs between them
    // is added separately.
    for (int k : {kpi::pdschReport, kpi::pdschStatistics, kpi::pdschDecodingResults}) {
        cases.push_back({"PDSCH without a body", k, IcdRecordInput(kPdsch, {}), Told::ResultFlag});
        cases.push_back({"PDSCH record count 0", k, IcdRecordInput(kPdsch, none), Told::ResultFlag});
        cases.push_back({"PDSCH count 31 with three records", k, IcdRecordInput(kPdsch, countPast), Told::ResultFlag});
        cases.push_back({"PDSCH last record word cut", k, IcdRecordInput(kPdsch, lastWordCut), Told::ResultFlag});
        cases.push_back({"PDSCH header cut", k, IcdRecordInput(kPdsch, {1, 2, 3, 4, 5, 6, 7}), Told::ResultFlag});
        cases.push_back({"PDSCH version 3", k, IcdRecordInput(kPdsch, whole, 3), Told::Silent});
        if (k != kpi::pdschStatistics)  // the statistics do not read the blocks
            cases.push_back({"PDSCH last block cut", k, IcdRecordInput(kPdsch, lastBlockCut), Told::ResultFlag});
    }
    // Version 2 is refused only for these two KPIs, since the decoding results accept it.
    cases.push_back({"PDSCH version 2 (report)", kpi::pdschReport, IcdRecordInput(kPdsch, whole, 2), Told::Silent});
    cases.push_back({"PDSCH version 2 (statistics)", kpi::pdschStatistics, IcdRecordInput(kPdsch, whole, 2), Told::Silent});

    // Two entries make 20 bytes, and dropping the last one leaves the second entry incomplete
    // while the count still claims it.
    std::vector<uint8_t> pmchCut = EntryRecord(With(0, 24, 31, 2), Words(14, 2), 8);
    pmchCut.pop_back();
    cases.push_back({"PMCH without a body", kpi::pmchDecodingResults, IcdRecordInput(kPmch, {}), Told::ResultFlag});
    cases.push_back({"PMCH entry count 0", kpi::pmchDecodingResults, IcdRecordInput(kPmch, EntryRecord(0, Words(14, 2), 8)), Told::ResultFlag});
    cases.push_back({"PMCH count 255 with two entries", kpi::pmchDecodingResults, IcdRecordInput(kPmch, EntryRecord(With(0, 24, 31, 255), Words(14, 2), 8)), Told::ResultFlag});
    cases.push_back({"PMCH last entry cut", kpi::pmchDecodingResults, IcdRecordInput(kPmch, pmchCut), Told::ResultFlag});
    cases.push_back({"PMCH version 2", kpi::pmchDecodingResults, IcdRecordInput(kPmch, EntryRecord(With(0, 24, 31, 1), Words(14, 1), 8), 2), Told::Silent});
    mdmi_test::ExpectRefusals(cases);
}

}  // namespace
