// Decoding results of the shared and multicast channels: PMCH (0x700B) and PDSCH (0x700D: decoding
// results, statistics, and the report). The PDSCH report carries bytes 4 and 5 of the last PMCH
// entry; the statistics carry the rank of the last channel state feedback record (PUSCH 0x7016, PUCCH
// 0x7013), which reaches at most one report.
#include "DlPhy-PdschDecodingBlock.h"
#include "DlPhy-PdschDecodingRecord.h"
#include "DlPhy-PdschReportBlock.h"
#include "DlPhy-PdschReportEntry.h"
#include "DlPhy-PdschStatisticsEntry.h"
#include "DlPhy-PmchDecodingEntry.h"
#include "DlPhy-PmchTransportBlock.h"
#include "PdschDecodingResults.h"
#include "PdschReport.h"
#include "PdschStatistics.h"
#include "PmchDecodingResults.h"
#include "translators/common/EntryList.h"
#include "translators/common/TranslatorForm.h"
#include "translators/downlink_phy/DlPhyLayout.h"
#include "translators/downlink_phy/PdschRecord.h"

namespace {

using namespace mdmi::form;
using mdmi::AppendNew;
using mdmi::AsnValue;
using dlphy::E64;
using dlphy::EntryFrame;
using dlphy::EntrySubframe;
using dlphy::S;
using dlphy::T;

// ---------------------------------------------------------------------------------------------------------
// PMCH 0x700B: entry count w[24-31], u64 entries e from offset 4.

constexpr size_t kPmchFirstEntry = 4;
constexpr size_t kPmchEntrySize = 8;
uint64_t PmchEntryCount(uint32_t w) { return bits(w, 24, 31); }

// "1 e[0-9]; 2 e[10-13]; 3 w[17-19]; 4 e[32-39]; 5 e[40-47]; 6 e[14-20]; 7 the constant 1"
constexpr Row<DlPhy_PmchDecodingEntry_t> kPmchHeader[] = {
    {&DlPhy_PmchDecodingEntry_t::numberOfTxAntennas, Bits(W, 17, 19)},
};
constexpr Row<DlPhy_PmchDecodingEntry_t> kPmchEntry[] = {
    {&DlPhy_PmchDecodingEntry_t::systemFrameNumber, EntryFrame(E64)},
    {&DlPhy_PmchDecodingEntry_t::subframeNumber, EntrySubframe(E64)},
    {&DlPhy_PmchDecodingEntry_t::pmchId, Bits(E64, 32, 39)},
    {&DlPhy_PmchDecodingEntry_t::areaId, Bits(E64, 40, 47)},
    {&DlPhy_PmchDecodingEntry_t::mcsIndex, Bits(E64, 14, 20)},
    {&DlPhy_PmchDecodingEntry_t::numberOfTransportBlocks, Constant(1)},
};
// "8 a list of exactly one sub-element: 1 0; 2 0; 3 1; 4 e[21]; 5 8; 6 0; 7 e[48-61]; 8 e[22-26]; 9 e[14-20]"
constexpr Row<DlPhy_PmchTransportBlock_t> kPmchBlock[] = {
    {&DlPhy_PmchTransportBlock_t::harqId, Constant(0)},
    {&DlPhy_PmchTransportBlock_t::redundancyVersion, Constant(0)},
    {&DlPhy_PmchTransportBlock_t::numberOfCodeBlocks, Constant(1)},
    {&DlPhy_PmchTransportBlock_t::crcResult, Bit(E64, 21)},
    {&DlPhy_PmchTransportBlock_t::numberOfIterations, Constant(8)},
    {&DlPhy_PmchTransportBlock_t::codeBlocksFailed, Constant(0)},
    {&DlPhy_PmchTransportBlock_t::transportBlockSize, Bits(E64, 48, 61)},
    {&DlPhy_PmchTransportBlock_t::layerMap, Bits(E64, 22, 26)},
    {&DlPhy_PmchTransportBlock_t::mcsIndex, Bits(E64, 14, 20)},
};

// Bytes 4 and 5 of the last entry of the last PMCH record, carried by every later PDSCH report (in its
// members 8 and 9, in that order). Static storage, zero at load, overwritten by each PMCH record with
// entries, never cleared.
struct PmchBytes {
    long byte4;
    long byte5;
};
PmchBytes g_lastPmch;

constexpr Row<PmchBytes> kPmchBytes[] = {
    {&PmchBytes::byte4, U8(4)},
    {&PmchBytes::byte5, U8(5)},
};

// ---------------------------------------------------------------------------------------------------------
// PDSCH 0x700D.

// Decoding results: "1 r[14-16] of the last record; 2 h[20-24]; 3 h[25-28]"; per record "1 r[0-9];
// 2 r[10-13]; 3 h[11-19]; 4 r[14-16]; 5 r[17-20]; 6 r[35-50]"; per block "1 s[0]; 2 t[0]; 3 t[1-3] + 1;
// 4 s[32-44]; 5 s[32-44]; 6 s[45-48]; 7 s[45-48]; 8 s[1-2]; 9 0; 10 s[63]; 11 s[49]; 12 0; 13 s[50-62]; 14 0"
constexpr Row<PdschDecodingResults_t> kDecodingHeader[] = {
    {&PdschDecodingResults_t::servingCellIndex, Bits(H, 20, 24)},
    {&PdschDecodingResults_t::pdschChannelType, Bits(H, 25, 28)},
};
constexpr Row<PdschDecodingResults_t> kDecodingLastRecord[] = {
    {&PdschDecodingResults_t::numberOfTxAntennas, Bits(H, 14, 16)},
};
constexpr Row<DlPhy_PdschDecodingRecord_t> kDecodingRecordHeader[] = {
    {&DlPhy_PdschDecodingRecord_t::physicalCellId, Bits(H, 11, 19)},
};
constexpr Row<DlPhy_PdschDecodingRecord_t> kDecodingRecord[] = {
    {&DlPhy_PdschDecodingRecord_t::systemFrameNumber, EntryFrame(H)},
    {&DlPhy_PdschDecodingRecord_t::subframeNumber, EntrySubframe(H)},
    {&DlPhy_PdschDecodingRecord_t::numberOfTxAntennas, Bits(H, 14, 16)},
    {&DlPhy_PdschDecodingRecord_t::harqId, Bits(H, 17, 20)},
    {&DlPhy_PdschDecodingRecord_t::rnti, Bits(H, 35, 50)},
};
constexpr Row<DlPhy_PdschDecodingBlock_t> kDecodingBlock[] = {
    {&DlPhy_PdschDecodingBlock_t::crcResult, Bit(S, 0)},
    {&DlPhy_PdschDecodingBlock_t::newDataIndicator, Bit(T, 0)},
    {&DlPhy_PdschDecodingBlock_t::transportBlockIndex, Bits(T, 1, 3).plus(1)},
    {&DlPhy_PdschDecodingBlock_t::transportBlockSize, Bits(S, 32, 44)},
    {&DlPhy_PdschDecodingBlock_t::transportBlockSizeBits, Bits(S, 32, 44)},
    {&DlPhy_PdschDecodingBlock_t::codeBlocks, Bits(S, 45, 48)},
    {&DlPhy_PdschDecodingBlock_t::codeBlocksFailed, Bits(S, 45, 48)},
    {&DlPhy_PdschDecodingBlock_t::redundancyVersion, Bits(S, 1, 2)},
    {&DlPhy_PdschDecodingBlock_t::effectiveCodeRate, Constant(0)},
    {&DlPhy_PdschDecodingBlock_t::didRecombining, Bit(S, 63)},
    {&DlPhy_PdschDecodingBlock_t::discardedReTx, Bit(S, 49)},
    {&DlPhy_PdschDecodingBlock_t::llrScale, Constant(0)},
    {&DlPhy_PdschDecodingBlock_t::energyMetric, Bits(S, 50, 62)},
    {&DlPhy_PdschDecodingBlock_t::reserved, Constant(0)},
};

// Report: per record "1 r[0-9]; 2 r[10-13]; 3 r[14-16]; 4 r[21-27]; 5 0", the modulations and the cached PMCH
// identities in code; per block "1 r[17-20]; 2 s[1-2]; 3 t[0]; 4 s[0]; 5 r[32-34]; 6 s[3]; 7 s[4-19];
// 8 s[20-24]; 9 0; 10 s[63]; 11 s[20-24]; 12 t[1-3] + 1".
constexpr Row<DlPhy_PdschReportEntry_t> kReportRecord[] = {
    {&DlPhy_PdschReportEntry_t::systemFrameNumber, EntryFrame(H)},
    {&DlPhy_PdschReportEntry_t::subframeNumber, EntrySubframe(H)},
    {&DlPhy_PdschReportEntry_t::numberOfTxAntennas, Bits(H, 14, 16)},
    {&DlPhy_PdschReportEntry_t::numberOfResourceBlocks, Bits(H, 21, 27)},
    {&DlPhy_PdschReportEntry_t::pmiIndex, Constant(0)},
};
constexpr Row<DlPhy_PdschReportBlock_t> kReportBlockOfRecord[] = {
    {&DlPhy_PdschReportBlock_t::harqId, Bits(H, 17, 20)},
    {&DlPhy_PdschReportBlock_t::rnti, Bits(H, 32, 34)},
};
constexpr Row<DlPhy_PdschReportBlock_t> kReportBlock[] = {
    {&DlPhy_PdschReportBlock_t::redundancyVersion, Bits(S, 1, 2)},
    {&DlPhy_PdschReportBlock_t::newDataIndicator, Bit(T, 0)},
    {&DlPhy_PdschReportBlock_t::crcResult, Bit(S, 0)},
    {&DlPhy_PdschReportBlock_t::codeword, Bit(S, 3)},
    {&DlPhy_PdschReportBlock_t::transportBlockSize, Bits(S, 4, 19)},
    {&DlPhy_PdschReportBlock_t::mcsIndex, Bits(S, 20, 24)},
    {&DlPhy_PdschReportBlock_t::spatialLayers, Constant(0)},
    {&DlPhy_PdschReportBlock_t::didRecombining, Bit(S, 63)},
    {&DlPhy_PdschReportBlock_t::imcs, Bits(S, 20, 24)},
    {&DlPhy_PdschReportBlock_t::streamIndex, Bits(T, 1, 3).plus(1)},
};
// The modulation of a block's MCS index s[20-24].
constexpr Source kBlockModulation = Lookup(dlphy::kModulationOfMcs, Bits(S, 20, 24));

// Statistics: per record "1 r[0-9]; 2 r[10-13]; 3 r[14-16]; 4 r[21-27]; 6 r[62-63]"; 5 the cached rank.
constexpr Row<DlPhy_PdschStatisticsEntry_t> kStatisticsRecord[] = {
    {&DlPhy_PdschStatisticsEntry_t::systemFrameNumber, EntryFrame(H)},
    {&DlPhy_PdschStatisticsEntry_t::subframeNumber, EntrySubframe(H)},
    {&DlPhy_PdschStatisticsEntry_t::numberOfTxAntennas, Bits(H, 14, 16)},
    {&DlPhy_PdschStatisticsEntry_t::numberOfResourceBlocks, Bits(H, 21, 27)},
    {&DlPhy_PdschStatisticsEntry_t::numberOfTransportBlocks, Bits(H, 62, 63)},
};

// The rank of the last channel state feedback record: static storage, zero at load, overwritten by each
// feedback record with entries and cleared after each statistics report, so that a rank reaches at most
// one report. A rank of 0 is reported as 1.
uint64_t g_feedbackRank;

// Channel state feedback records: entry count w[8-12], entries from offset 4; the rank is read from the
// first u32 of the last entry.
struct FeedbackLayout {
    size_t entrySize;
    unsigned rankLow, rankHigh;
};
constexpr FeedbackLayout kPuschFeedback = {32, 17, 18};
constexpr FeedbackLayout kPucchFeedback = {8, 29, 30};

// Keeps the rank of the record's last entry (when the record has entries and the entry's word was
// delivered). The record yields no value of its own.
bool KeepFeedbackRank(Reader& r, const FeedbackLayout& layout) {
    const uint64_t count = bits(r.u32(0), 8, 12);
    if (count == 0) return false;
    const uint32_t word = r.u32(4 + layout.entrySize * (count - 1));
    if (r.ok()) g_feedbackRank = bits(word, layout.rankLow, layout.rankHigh);
    return false;
}

bool FillPdschDecodingResults(Reader& r, PdschDecodingResults_t& v) {
    const uint64_t count = dlphy::PdschRecordCount(r.u64(0));
    return count != 0 && FillRows(r, v, kDecodingHeader) &&
           dlphy::WalkPdschRecords(r, count, [&](dlphy::PdschEntry& record) {
               auto* e = AppendNew<DlPhy_PdschDecodingRecord_t>(v.records.list);
               if (e == nullptr) return r.fail();
               return FillRows(record.word, v, kDecodingLastRecord) && FillRows(r, *e, kDecodingRecordHeader) &&
                      FillRows(record.word, *e, kDecodingRecord) &&
                      FillList(r, e->transportBlocks.list, record.firstBlock, dlphy::kPdschBlockSize, record.blocks,
                               kDecodingBlock);
           });
}

}  // namespace

MDMI_VALUE(pmchDecodingResults, PmchDecodingResults_t, Record(dlphy::kPmchRecord),
           [](Reader& r, PmchDecodingResults_t& v) {
               const uint64_t count = PmchEntryCount(r.u32(0));
               return count != 0 &&
                      FillEntries(r, v.list, kPmchFirstEntry, kPmchEntrySize, count, [&r](Reader& entry, auto& e) {
                          if (!FillRows(r, e, kPmchHeader) || !FillRows(entry, e, kPmchEntry)) return false;
                          auto* block = AppendNew<DlPhy_PmchTransportBlock_t>(e.transportBlocks.list);
                          return block == nullptr ? r.fail() : FillRows(entry, *block, kPmchBlock);
                      });
           })

// Versions 1 and 2 of the PDSCH record share one layout.
MDMI_CHAIN(pdschDecodingResults, PdschDecodingResults_t, ClearResult,
           On(Record(dlphy::kPdschRecord), FillPdschDecodingResults),
           On(Record(dlphy::kPdschRecord).ofVersion(2), FillPdschDecodingResults))

// The PMCH record only refreshes the two bytes the report carries.
MDMI_CHAIN(pdschReport, PdschReport_t, ClearResult,
           On(Record(dlphy::kPmchRecord),
              [](Reader& r, PdschReport_t&) {
                  const uint64_t count = PmchEntryCount(r.u32(0));
                  if (count == 0) return false;
                  Reader last = r.sub(kPmchFirstEntry + kPmchEntrySize * (count - 1), kPmchEntrySize);
                  PmchBytes next{};
                  if (FillRows(last, next, kPmchBytes)) g_lastPmch = next;
                  return false;
              }),
           On(Record(dlphy::kPdschRecord), [](Reader& r, PdschReport_t& v) {
               const uint64_t count = dlphy::PdschRecordCount(r.u64(0));
               return count != 0 && dlphy::WalkPdschRecords(r, count, [&](dlphy::PdschEntry& record) {
                          auto* e = AppendNew<DlPhy_PdschReportEntry_t>(v.list);
                          if (e == nullptr) return r.fail();
                          if (!FillRows(record.word, *e, kReportRecord)) return false;
                          // Stream 0 takes the modulation of the first block, stream 1 that of the last further one.
                          e->modulationStream1.present = DlPhy_PdschReportEntry__modulationStream1_PR_singleStream;
                          size_t j = 0;
                          const bool blocksRead = FillEntries(
                              r, e->transportBlocks.list, record.firstBlock, dlphy::kPdschBlockSize, record.blocks,
                              [&](Reader& blockBytes, auto& block) {
                                  const bool first = j++ == 0;
                                  if (!first)
                                      e->modulationStream1.present = DlPhy_PdschReportEntry__modulationStream1_PR_modulation;
                                  return Read(blockBytes, kBlockModulation,
                                              first ? e->modulationStream0 : e->modulationStream1.choice.modulation) &&
                                         FillRows(record.word, block, kReportBlockOfRecord) &&
                                         FillRows(blockBytes, block, kReportBlock);
                              });
                          e->pmchAreaId = g_lastPmch.byte4;
                          e->pmchId = g_lastPmch.byte5;
                          return blocksRead;
                      });
           }))

// The PDSCH record gives the statistics and clears the rank; the feedback records only keep their rank.
MDMI_CHAIN(pdschStatistics, PdschStatistics_t, ClearResult,
           On(Record(dlphy::kPdschRecord),
              [](Reader& r, PdschStatistics_t& v) {
                  const long rank = g_feedbackRank == 0 ? 1 : static_cast<long>(g_feedbackRank);
                  const uint64_t count = dlphy::PdschRecordCount(r.u64(0));
                  const bool filled = count != 0 && dlphy::WalkPdschRecords(r, count, [&](dlphy::PdschEntry& record) {
                                          auto* e = AppendNew<DlPhy_PdschStatisticsEntry_t>(v.list);
                                          if (e == nullptr) return r.fail();
                                          e->rank = rank;
                                          return FillRows(record.word, *e, kStatisticsRecord);
                                      });
                  if (!r.failed()) g_feedbackRank = 0;
                  return filled;
              }),
           On(Record(dlphy::kPuschCsfRecord), [](Reader& r, PdschStatistics_t&) { return KeepFeedbackRank(r, kPuschFeedback); }),
           On(Record(dlphy::kPucchCsfRecord), [](Reader& r, PdschStatistics_t&) { return KeepFeedbackRank(r, kPucchFeedback); }))
