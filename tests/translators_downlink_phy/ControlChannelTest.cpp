// PBCH, PCFICH, PDCCH and PHICH decoding results: every member of every list element at its bit range, for
// one entry, several and the 31 a five-bit count allows; the inputs that give nothing.
#include "PbchDecodingResults.h"
#include "PcfichDecodingResults.h"
#include "PdcchDecodingResult.h"
#include "PdcchReport.h"
#include "PdcchStatistics.h"
#include "PhichDecodingResults.h"
#include "PhichReport.h"
#include "translators_downlink_phy/DlPhyTestSupport.h"

namespace {

using namespace dlphy_test;

constexpr size_t kMostEntries = 31;  // w[27-31]

// PCFICH entries are four bytes wide, so the upper half of each 64-bit word never reaches the
// record. It is cleared here so that the words the checks read are the words that were sent.
std::vector<uint64_t> Low32(std::vector<uint64_t> words) {
    for (uint64_t& w : words) w &= 0xFFFFFFFFu;
    return words;
}

TEST(PcfichDecodingResult, EveryEntryMemberByMember) {
    for (size_t n : ListSizes(kMostEntries)) {
        SCOPED_TRACE(n);
        const std::vector<uint64_t> e = Low32(Words(n, n));
        auto v = ValueOf<PcfichDecodingResults_t>(kpi::pcfichDecodingResult,
                                                  IcdRecordInput(kPcfich, EntryRecord(Header(n, 27, 31, n), e, 4)));
        ASSERT_TRUE(v);
        ASSERT_EQ(static_cast<size_t>(v->list.count), n);
        for (size_t i = 0; i < n; ++i) {
            const auto& m = *v->list.array[i];
            EXPECT_EQ(m.systemFrameNumber, B(e[i], 0, 9));
            EXPECT_EQ(m.subframeNumber, B(e[i], 10, 13));
            EXPECT_EQ(m.physicalCellId, B(e[i], 14, 22));
            EXPECT_EQ(m.cfi, B(e[i], 23, 24));
            EXPECT_EQ(m.pcfichState, B(e[i], 25, 27));
        }
    }
}

TEST(PbchDecodingResults, EveryEntryMemberByMember) {
    for (size_t n : ListSizes(kMostEntries)) {
        SCOPED_TRACE(n);
        // The seed differs from test to test: with sizes up to 31, n + 40 gives at most 71, and
        // the other size loops add 0, 80, 120, 160, 200 or 240, so their seeds do not meet.
        const uint32_t w = Header(n + 40, 27, 31, n);
        const std::vector<uint64_t> e = Words(n + 40, n);
        auto v = ValueOf<PbchDecodingResults_t>(kpi::pbchDecodingResults, IcdRecordInput(kPbch, EntryRecord(w, e, 8)));
        ASSERT_TRUE(v);
        ASSERT_EQ(static_cast<size_t>(v->list.count), n);
        for (size_t i = 0; i < n; ++i) {
            const auto& m = *v->list.array[i];
            // The header word gives the same frame and subframe number to each element, and
            // mibSystemFrameNumber repeats the former. decodedSfn is the entry's own, bits 10-17,
            // and can differ.
            EXPECT_EQ(m.systemFrameNumber, B(w, 8, 17));
            EXPECT_EQ(m.subframeNumber, B(w, 18, 21));
            EXPECT_EQ(m.physicalCellId, B(e[i], 0, 8));
            EXPECT_EQ(m.payload, B(e[i], 35, 63));
            EXPECT_EQ(m.crcResult, B(e[i], 9, 9));
            EXPECT_EQ(m.decodedSfn, B(e[i], 10, 17));
            EXPECT_EQ(m.numberOfTxAntennas, B(e[i], 18, 20));
            EXPECT_EQ(m.mibSystemFrameNumber, B(w, 8, 17));
            EXPECT_EQ(m.sfnOffset, 0);
            EXPECT_EQ(m.dlBandwidth, B(e[i], 21, 23));
            EXPECT_EQ(m.txAntennaPorts, B(e[i], 18, 20));
            EXPECT_EQ(m.phichConfig, B(e[i], 32, 34));
            EXPECT_EQ(m.crcPass, B(e[i], 9, 9));
        }
    }
}

TEST(PdcchDecodingResult, EveryEntryMemberByMember) {
    for (size_t n : ListSizes(kMostEntries)) {
        SCOPED_TRACE(n);
        const uint32_t w = Header(n + 80, 27, 31, n);
        const std::vector<uint64_t> e = Words(n + 80, n);
        auto v = ValueOf<PdcchDecodingResult_t>(kpi::pdcchDecodingResult, IcdRecordInput(kPdcch, EntryRecord(w, e, 8)));
        ASSERT_TRUE(v);
        ASSERT_EQ(static_cast<size_t>(v->decodingResults.list.count), n);
        for (size_t i = 0; i < n; ++i) {
            const auto& m = *v->decodingResults.list.array[i];
            EXPECT_EQ(m.systemFrameNumber, B(e[i], 0, 9));
            EXPECT_EQ(m.subframeNumber, B(e[i], 10, 13));
            // Cell identity and antenna count come from the header word w, not from the entry, so
            // they are equal in all elements of one record.
            EXPECT_EQ(m.physicalCellId, B(w, 8, 16));
            EXPECT_EQ(m.numberOfTxAntennas, B(w, 17, 19));
            EXPECT_EQ(m.cfi, B(e[i], 14, 15));
            EXPECT_EQ(m.dciFormat, B(e[i], 16, 19));
            EXPECT_EQ(m.aggregationLevel, B(e[i], 20, 23));
            EXPECT_EQ(m.cceIndex, B(e[i], 24, 31));
            // A constant per element, not the list size: it stays 1 with 31 entries.
            EXPECT_EQ(m.numberOfDci, 1);
            EXPECT_EQ(m.searchSpace, B(e[i], 32, 32));
            EXPECT_EQ(m.rntiType, B(e[i], 33, 39));
            EXPECT_EQ(m.crcResult, B(e[i], 40, 40));
        }
    }
}

TEST(PdcchReport, EveryEntryMemberByMemberAndTheLastEntrysSearchSpace) {
    for (size_t n : ListSizes(kMostEntries)) {
        SCOPED_TRACE(n);
        const uint32_t w = Header(n + 120, 27, 31, n);
        std::vector<uint64_t> e = Words(n + 120, n);
        for (size_t i = 0; i < n; ++i) e[i] = With(e[i], 45, 46, i % 4);  // the PDCCH order, 0 and not 0
        auto v = ValueOf<PdcchReport_t>(kpi::pdcchReport, IcdRecordInput(kPdcch, EntryRecord(w, e, 8)));
        ASSERT_TRUE(v);
        EXPECT_EQ(v->phichDuration, B(w, 20, 20));
        EXPECT_EQ(v->phichResource, B(w, 21, 23));
        // These two members stand once per report, though each entry carries its own bits for
        // them; the last entry's are the ones reported. e.back() needs n to be at least 1.
        EXPECT_EQ(v->searchSpace, B(e.back(), 32, 32));
        EXPECT_EQ(v->numberOfBlindDecodes, B(e.back(), 41, 43));
        ASSERT_EQ(static_cast<size_t>(v->entries.list.count), n);
        for (size_t i = 0; i < n; ++i) {
            const auto& m = *v->entries.list.array[i];
            EXPECT_EQ(m.systemFrameNumber, B(e[i], 0, 9));
            EXPECT_EQ(m.subframeNumber, B(e[i], 10, 13));
            EXPECT_EQ(m.physicalCellId, B(w, 8, 16));
            EXPECT_EQ(m.numberOfTxAntennas, B(w, 17, 19));
            EXPECT_EQ(m.aggregationLevel, B(e[i], 20, 23));
            EXPECT_EQ(m.cceIndex, B(e[i], 24, 31));
            // The two-bit order is reduced to whether it is set: 1, 2 and 3 all give 1. With i % 4
            // written into bits 45-46, a list of four or more entries meets all four values.
            EXPECT_EQ(m.pdcchOrder, i % 4 != 0 ? 1 : 0);
        }
    }
}

TEST(PdcchReport, SearchSpaceAndBlindDecodesComeFromTheLastEntry) {
    // The first entry has 1 and 7, the last 0 and 2. The last entry's numbers are the smaller
    // ones, so taking the first entry, the maximum or an OR of the bits would give another result.
    const uint64_t first = With(With(0, 32, 32, 1), 41, 43, 7);
    const uint64_t last = With(With(0, 32, 32, 0), 41, 43, 2);
    auto v = ValueOf<PdcchReport_t>(kpi::pdcchReport,
                                    IcdRecordInput(kPdcch, EntryRecord(With(0, 27, 31, 2), {first, last}, 8)));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->searchSpace, 0);
    EXPECT_EQ(v->numberOfBlindDecodes, 2);
}

TEST(PdcchStatistics, EveryEntryMemberByMember) {
    for (size_t n : ListSizes(kMostEntries)) {
        SCOPED_TRACE(n);
        const uint32_t w = Header(n + 160, 27, 31, n);
        const std::vector<uint64_t> e = Words(n + 160, n);
        auto v = ValueOf<PdcchStatistics_t>(kpi::pdcchStatistics, IcdRecordInput(kPdcch, EntryRecord(w, e, 8)));
        ASSERT_TRUE(v);
        EXPECT_EQ(v->phichDuration, B(w, 20, 20));
        EXPECT_EQ(v->phichResource, B(w, 21, 23));
        ASSERT_EQ(static_cast<size_t>(v->entries.list.count), n);
        for (size_t i = 0; i < n; ++i) {
            const auto& m = *v->entries.list.array[i];
            EXPECT_EQ(m.systemFrameNumber, B(e[i], 0, 9));
            EXPECT_EQ(m.subframeNumber, B(e[i], 10, 13));
            // This CRC flag is bit 44, while PdcchDecodingResult takes its crcResult from bit 40
            // of the same kind of entry.
            EXPECT_EQ(m.crcResult, B(e[i], 44, 44));
        }
    }
}

// e[30-31] = 1: group 0 only; 2: both groups; 0 and 3: neither.
TEST(PhichDecodingResults, EveryEntryWithTheGroupsItsSelectorNames) {
    for (size_t n : ListSizes(kMostEntries)) {
        SCOPED_TRACE(n);
        const uint32_t w = Header(n + 200, 27, 31, n);
        std::vector<uint64_t> e = Words(n + 200, n);
        // The filler's selector is replaced by i % 4, so the expected groups follow from the index
        // alone, and a list of four or more entries goes through all four selectors.
        for (size_t i = 0; i < n; ++i) e[i] = With(e[i], 30, 31, i % 4);
        auto v = ValueOf<PhichDecodingResults_t>(kpi::phichDecodingResults, IcdRecordInput(kPhich, EntryRecord(w, e, 8)));
        ASSERT_TRUE(v);
        EXPECT_EQ(v->physicalCellId, B(w, 8, 16));
        EXPECT_EQ(v->numberOfTxAntennas, B(w, 17, 19));
        ASSERT_EQ(static_cast<size_t>(v->entries.list.count), n);
        for (size_t i = 0; i < n; ++i) {
            SCOPED_TRACE("entry " + std::to_string(i));
            const auto& m = *v->entries.list.array[i];
            // Each group is half of the upper word, and its members have the same offsets within
            // that half: phichGroup is bits 1-3 of the half, so bits 33-35 of the entry for group
            // 0 and 49-51 for group 1.
            const uint64_t g0 = B(e[i], 32, 47), g1 = B(e[i], 48, 63);
            EXPECT_EQ(m.systemFrameNumber, B(e[i], 0, 9));
            EXPECT_EQ(m.subframeNumber, B(e[i], 10, 13));
            const bool first = i % 4 == 1 || i % 4 == 2, second = i % 4 == 2;
            // present is asserted before choice is read, because choice is a union and its result
            // has meaning only when it is the selected alternative.
            ASSERT_EQ(m.phich0.present, first ? DlPhy_PhichDecodingEntry__phich0_PR_result
                                              : DlPhy_PhichDecodingEntry__phich0_PR_notPresent);
            ASSERT_EQ(m.phich1.present, second ? DlPhy_PhichDecodingEntry__phich1_PR_result
                                               : DlPhy_PhichDecodingEntry__phich1_PR_notPresent);
            if (first) {
                EXPECT_EQ(m.phich0.choice.result.hiValue, B(g0, 0, 0));
                EXPECT_EQ(m.phich0.choice.result.phichGroup, B(g0, 1, 3));
                EXPECT_EQ(m.phich0.choice.result.phichSequence, B(g0, 4, 8));
            }
            if (second) {
                EXPECT_EQ(m.phich1.choice.result.hiValue, B(g1, 0, 0));
                EXPECT_EQ(m.phich1.choice.result.phichGroup, B(g1, 1, 3));
                EXPECT_EQ(m.phich1.choice.result.phichSequence, B(g1, 4, 8));
            }
        }
    }
}

// A last entry whose groups carry nothing needs only its first word.
TEST(PhichDecodingResults, GroupBytesAreReadOnlyWhenTheyCarryValues) {
    std::vector<uint8_t> body = EntryRecord(With(0, 27, 31, 1), {With(0x1234, 30, 31, 0)}, 8);
    // The whole record has 4 + 8 = 12 bytes. Eight leave the header word and the entry's first
    // half, in which the selector is 0, so the absent group bytes are not asked for.
    body.resize(8);
    auto v = ValueOf<PhichDecodingResults_t>(kpi::phichDecodingResults, IcdRecordInput(kPhich, body));
    ASSERT_TRUE(v);
    ASSERT_EQ(v->entries.list.count, 1);
    EXPECT_EQ(v->entries.list.array[0]->phich0.present, DlPhy_PhichDecodingEntry__phich0_PR_notPresent);

    // Group 0 is 0x1F, binary 11111: bit 0 is hiValue, bits 1-3 give group 7, and bit 4 alone
    // gives sequence 1. With selector 1 the record must reach 4 + 4 + 2 = 10 bytes.
    body = EntryRecord(With(0, 27, 31, 1), {With(0x1234, 30, 31, 1) | uint64_t{0x1F} << 32}, 8);
    body.resize(10);  // group 0 is there, group 1 is not needed
    auto group0 = ValueOf<PhichDecodingResults_t>(kpi::phichDecodingResults, IcdRecordInput(kPhich, body));
    ASSERT_TRUE(group0);
    EXPECT_EQ(group0->entries.list.array[0]->phich0.choice.result.phichGroup, 7);
    EXPECT_EQ(group0->entries.list.array[0]->phich0.choice.result.phichSequence, 1);
}

// Entries whose every byte is read: PHICH entries carry both groups (e[30-31] = 2).
// Both groups always carry their value; the PHICH configuration is the last PDCCH record's.
TEST(PhichReport, EveryEntryMemberByMember) {
    const uint32_t pdcch = static_cast<uint32_t>(With(With(With(0, 20, 20, 1), 21, 23, 6), 27, 31, 1));
    // The configuration lives in static storage and can outlast a test, so it is set here first
    // and whatever earlier tests left is replaced. Result 2 means the record was taken in without
    // a report.
    ASSERT_EQ(mdmi_test::Run(kpi::phichReport, IcdRecordInput(kPdcch, EntryRecord(pdcch, {Word(1, 1)}, 8))).result, 2);
    for (size_t n : ListSizes(kMostEntries)) {
        SCOPED_TRACE(n);
        std::vector<uint64_t> e = Words(n + 240, n);
        for (size_t i = 0; i < n; ++i) e[i] = With(e[i], 30, 31, i % 4);  // the selector does not matter here
        auto v = ValueOf<PhichReport_t>(kpi::phichReport, IcdRecordInput(kPhich, EntryRecord(Header(n + 240, 27, 31, n), e, 8)));
        ASSERT_TRUE(v);
        EXPECT_EQ(v->phichDuration, 1);
        EXPECT_EQ(v->phichResource, 6);
        ASSERT_EQ(static_cast<size_t>(v->entries.list.count), n);
        for (size_t i = 0; i < n; ++i) {
            const auto& m = *v->entries.list.array[i];
            EXPECT_EQ(m.systemFrameNumber, B(e[i], 0, 9));
            EXPECT_EQ(m.subframeNumber, B(e[i], 10, 13));
            // Unlike the decoding results, the report fills both groups for all four selector
            // values; hiValue is the lowest bit of each half, entry bits 32 and 48.
            ASSERT_EQ(m.phich0.present, DlPhy_PhichReportEntry__phich0_PR_hiValue);
            ASSERT_EQ(m.phich1.present, DlPhy_PhichReportEntry__phich1_PR_hiValue);
            EXPECT_EQ(m.phich0.choice.hiValue, B(e[i], 32, 32));
            EXPECT_EQ(m.phich1.choice.hiValue, B(e[i], 48, 48));
        }
    }
}

std::pair<long, long> ReportedConfiguration() {
    auto v = ValueOf<PhichReport_t>(kpi::phichReport, IcdRecordInput(kPhich, EntryRecord(With(0, 27, 31, 1), {0}, 8)));
    return v ? std::make_pair(v->phichDuration, v->phichResource) : std::make_pair(-1L, -1L);
}

// Any version 1 PDCCH record whose header word was delivered keeps its configuration, entries or not.
TEST(PhichReport, PdcchRecordsKeepTheirConfiguration) {
    // The record is a header word with no entries behind it, whatever count it announces. An
    // announced count that is not delivered makes the PDCCH results fail, but for the PHICH
    // configuration the header word is enough.
    const auto pdcch = [](uint64_t duration, uint64_t resource, uint64_t count) {
        return EntryRecord(static_cast<uint32_t>(With(With(With(0, 20, 20, duration), 21, 23, resource), 27, 31, count)), {}, 8);
    };
    ASSERT_EQ(mdmi_test::Run(kpi::phichReport, IcdRecordInput(kPdcch, pdcch(0, 3, 0))).result, 2);
    EXPECT_EQ(ReportedConfiguration(), std::make_pair(0L, 3L));
    ASSERT_EQ(mdmi_test::Run(kpi::phichReport, IcdRecordInput(kPdcch, pdcch(1, 7, 31))).result, 2);  // entries not read
    EXPECT_EQ(ReportedConfiguration(), std::make_pair(1L, 7L));
    // The refused records carry other settings than (1, 7), so a cached one would be noticed
    // below: the third byte 0x10 has bit 20 set, duration 1 with resource 0, and version 2 carries
    // (0, 2).
    mdmi_test::ExpectRefusals({
        {"PDCCH without a body", kpi::phichReport, IcdRecordInput(kPdcch, {}), Told::ResultFlag},
        {"PDCCH header word cut", kpi::phichReport, IcdRecordInput(kPdcch, {0, 0, 0x10}), Told::ResultFlag},
        {"PDCCH version 2", kpi::phichReport, IcdRecordInput(kPdcch, pdcch(0, 2, 1), 2), Told::Silent},
    });
    EXPECT_EQ(ReportedConfiguration(), std::make_pair(1L, 7L));
}

// count is what the header announces and entries what really follows, so the two can disagree.
// Selector 2 in bits 30-31 makes a PHICH entry need both groups; for the decoding results a 0
// there would let a cut at the end pass.
std::vector<uint8_t> WithCount(uint64_t count, size_t entries, int width) {
    std::vector<uint64_t> words = Words(9, entries);
    for (uint64_t& w : words) w = With(w, 30, 31, 2);
    return EntryRecord(static_cast<uint32_t>(With(0, 27, 31, count)), words, width);
}

TEST(ControlChannels, InputsThatGiveNothing) {
    struct Translator {
        int kpi;
        uint16_t record;
        int width;
        Told empty;  // how an entry count of 0 is told
    };
    const Translator translators[] = {
        {kpi::pcfichDecodingResult, kPcfich, 4, Told::ResultFlag},
        {kpi::pbchDecodingResults, kPbch, 8, Told::ResultFlag},
        {kpi::pdcchDecodingResult, kPdcch, 8, Told::ResultFlag},
        {kpi::pdcchReport, kPdcch, 8, Told::ResultFlag},
        {kpi::pdcchStatistics, kPdcch, 8, Told::Silent},  // only releases the structure
        {kpi::phichDecodingResults, kPhich, 8, Told::ResultFlag},
        {kpi::phichReport, kPhich, 8, Told::ResultFlag},
    };
    std::vector<Refusal> cases;
    for (const Translator& t : translators) {
        std::vector<uint8_t> lastCut = WithCount(3, 3, t.width);
        // One byte short of 4 + 3 * 8 = 28 bytes, or of 4 + 3 * 4 = 16 for PCFICH. Two complete
        // entries do not save the value: no partial list is given.
        lastCut.pop_back();
        cases.push_back({"no body", t.kpi, IcdRecordInput(t.record, {}), Told::ResultFlag});
        // A missing body is told by the result flag in version 2 too, while version 2 with a body
        // is passed over silently, as below. The body is therefore judged ahead of the version.
        cases.push_back({"no body, version 2", t.kpi, IcdRecordInput(t.record, {}, 2), Told::ResultFlag});
        // Two entries follow, so it is the count and not the length that makes the list empty.
        cases.push_back({"entry count 0", t.kpi, IcdRecordInput(t.record, WithCount(0, 2, t.width)), t.empty});
        cases.push_back({"count 3, two entries", t.kpi, IcdRecordInput(t.record, WithCount(3, 2, t.width)), Told::ResultFlag});
        cases.push_back({"count 31, one entry", t.kpi, IcdRecordInput(t.record, WithCount(31, 1, t.width)), Told::ResultFlag});
        cases.push_back({"last entry cut by a byte", t.kpi, IcdRecordInput(t.record, lastCut), Told::ResultFlag});
        cases.push_back({"header word cut", t.kpi, IcdRecordInput(t.record, {1, 2, 3}), Told::ResultFlag});
        cases.push_back({"version 2", t.kpi, IcdRecordInput(t.record, WithCount(1, 1, t.width), 2), Told::Silent});
        cases.push_back({"version 0", t.kpi, IcdRecordInput(t.record, WithCount(1, 1, t.width), 0), Told::Silent});
        // The id alone does not select the input: the same number and body sent as an event is
        // passed over.
        cases.push_back({"an ICD event of the same id", t.kpi, IcdEventInput(t.record, WithCount(1, 1, t.width)), Told::Silent});
    }
    mdmi_test::ExpectRefusals(cases);
}

}  // namespace
