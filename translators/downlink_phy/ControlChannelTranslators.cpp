// Decoding results of the broadcast and control channels: PBCH (0x700C), PCFICH (0x700E), PDCCH (0x700F:
// report, statistics, decoding result) and PHICH (0x7010: decoding results, and the report that carries the
// PHICH configuration of the last PDCCH record). Each record is a header word w with the entry count at
// w[27-31], then the entries from offset 4.
#include "DlPhy-PbchEntry.h"
#include "DlPhy-PcfichEntry.h"
#include "DlPhy-PdcchDecodingEntry.h"
#include "DlPhy-PdcchReportEntry.h"
#include "DlPhy-PdcchStatisticsEntry.h"
#include "DlPhy-PhichDecodingEntry.h"
#include "DlPhy-PhichReportEntry.h"
#include "PbchDecodingResults.h"
#include "PcfichDecodingResults.h"
#include "PdcchDecodingResult.h"
#include "PdcchReport.h"
#include "PdcchStatistics.h"
#include "PhichDecodingResults.h"
#include "PhichReport.h"
#include "translators/common/EntryList.h"
#include "translators/common/RefusedInput.h"
#include "translators/common/TranslatorForm.h"
#include "translators/downlink_phy/DlPhyLayout.h"

namespace {

using namespace mdmi::form;
using dlphy::E32;
using dlphy::E64;
using dlphy::EntryFrame;
using dlphy::EntrySubframe;

constexpr size_t kFirstEntry = 4;
uint64_t EntryCount(uint32_t w) { return bits(w, 27, 31); }

// PCFICH, one u32 e per entry: "1 e[0-9]; 2 e[10-13]; 3 e[14-22]; 4 e[23-24]; 5 e[25-27]"
constexpr Row<DlPhy_PcfichEntry_t> kPcfichEntry[] = {
    {&DlPhy_PcfichEntry_t::systemFrameNumber, EntryFrame(E32)},
    {&DlPhy_PcfichEntry_t::subframeNumber, EntrySubframe(E32)},
    {&DlPhy_PcfichEntry_t::physicalCellId, Bits(E32, 14, 22)},
    {&DlPhy_PcfichEntry_t::cfi, Bits(E32, 23, 24)},
    {&DlPhy_PcfichEntry_t::pcfichState, Bits(E32, 25, 27)},
};

// PBCH: "1 frame w[8-17]; 2 subframe w[18-21]; 8 w[8-17]" from the header, the rest from the entry's u64 e.
constexpr Row<DlPhy_PbchEntry_t> kPbchHeader[] = {
    {&DlPhy_PbchEntry_t::systemFrameNumber, dlphy::kHeaderFrame},
    {&DlPhy_PbchEntry_t::subframeNumber, dlphy::kHeaderSubframe},
    {&DlPhy_PbchEntry_t::mibSystemFrameNumber, dlphy::kHeaderFrame},
};
constexpr Row<DlPhy_PbchEntry_t> kPbchEntry[] = {
    {&DlPhy_PbchEntry_t::physicalCellId, Bits(E64, 0, 8)},
    {&DlPhy_PbchEntry_t::payload, Bits(E64, 35, 63)},
    {&DlPhy_PbchEntry_t::crcResult, Bit(E64, 9)},
    {&DlPhy_PbchEntry_t::decodedSfn, Bits(E64, 10, 17)},
    {&DlPhy_PbchEntry_t::numberOfTxAntennas, Bits(E64, 18, 20)},
    {&DlPhy_PbchEntry_t::sfnOffset, Constant(0)},
    {&DlPhy_PbchEntry_t::dlBandwidth, Bits(E64, 21, 23)},
    {&DlPhy_PbchEntry_t::txAntennaPorts, Bits(E64, 18, 20)},
    {&DlPhy_PbchEntry_t::phichConfig, Bits(E64, 32, 34)},
    {&DlPhy_PbchEntry_t::crcPass, Bit(E64, 9)},
};

// PDCCH decoding result: "3 w[8-16]; 4 w[17-19]" from the header, the rest from the entry's u64 e.
constexpr Row<DlPhy_PdcchDecodingEntry_t> kPdcchDecodingHeader[] = {
    {&DlPhy_PdcchDecodingEntry_t::physicalCellId, Bits(W, 8, 16)},
    {&DlPhy_PdcchDecodingEntry_t::numberOfTxAntennas, Bits(W, 17, 19)},
};
constexpr Row<DlPhy_PdcchDecodingEntry_t> kPdcchDecodingEntry[] = {
    {&DlPhy_PdcchDecodingEntry_t::systemFrameNumber, EntryFrame(E64)},
    {&DlPhy_PdcchDecodingEntry_t::subframeNumber, EntrySubframe(E64)},
    {&DlPhy_PdcchDecodingEntry_t::cfi, Bits(E64, 14, 15)},
    {&DlPhy_PdcchDecodingEntry_t::dciFormat, Bits(E64, 16, 19)},
    {&DlPhy_PdcchDecodingEntry_t::aggregationLevel, Bits(E64, 20, 23)},
    {&DlPhy_PdcchDecodingEntry_t::cceIndex, Bits(E64, 24, 31)},
    {&DlPhy_PdcchDecodingEntry_t::numberOfDci, Constant(1)},
    {&DlPhy_PdcchDecodingEntry_t::searchSpace, Bit(E64, 32)},
    {&DlPhy_PdcchDecodingEntry_t::rntiType, Bits(E64, 33, 39)},
    {&DlPhy_PdcchDecodingEntry_t::crcResult, Bit(E64, 40)},
};

// PDCCH report: "1 w[20]; 2 w[21-23]; 3 e[32] and 4 e[41-43] of the last entry", then per entry
// "1 e[0-9]; 2 e[10-13]; 3 w[8-16]; 4 w[17-19]; 5 e[20-23]; 6 e[24-31]; 7 1 if e[45-46] is not 0".
constexpr Row<PdcchReport_t> kPdcchReportHeader[] = {
    {&PdcchReport_t::phichDuration, Bit(W, 20)},
    {&PdcchReport_t::phichResource, Bits(W, 21, 23)},
};
constexpr Row<PdcchReport_t> kPdcchReportLastEntry[] = {
    {&PdcchReport_t::searchSpace, Bit(E64, 32)},
    {&PdcchReport_t::numberOfBlindDecodes, Bits(E64, 41, 43)},
};
constexpr Row<DlPhy_PdcchReportEntry_t> kPdcchReportEntryHeader[] = {
    {&DlPhy_PdcchReportEntry_t::physicalCellId, Bits(W, 8, 16)},
    {&DlPhy_PdcchReportEntry_t::numberOfTxAntennas, Bits(W, 17, 19)},
};
constexpr Row<DlPhy_PdcchReportEntry_t> kPdcchReportEntry[] = {
    {&DlPhy_PdcchReportEntry_t::systemFrameNumber, EntryFrame(E64)},
    {&DlPhy_PdcchReportEntry_t::subframeNumber, EntrySubframe(E64)},
    {&DlPhy_PdcchReportEntry_t::aggregationLevel, Bits(E64, 20, 23)},
    {&DlPhy_PdcchReportEntry_t::cceIndex, Bits(E64, 24, 31)},
};

// PDCCH statistics: "1 w[20]; 2 w[21-23]", then per entry "1 e[0-9]; 2 e[10-13]; 3 e[44]".
constexpr Row<PdcchStatistics_t> kPdcchStatisticsHeader[] = {
    {&PdcchStatistics_t::phichDuration, Bit(W, 20)},
    {&PdcchStatistics_t::phichResource, Bits(W, 21, 23)},
};
constexpr Row<DlPhy_PdcchStatisticsEntry_t> kPdcchStatisticsEntry[] = {
    {&DlPhy_PdcchStatisticsEntry_t::systemFrameNumber, EntryFrame(E64)},
    {&DlPhy_PdcchStatisticsEntry_t::subframeNumber, EntrySubframe(E64)},
    {&DlPhy_PdcchStatisticsEntry_t::crcResult, Bit(E64, 44)},
};

// A PHICH entry is 8 bytes: u32 e, then the two groups' u16 g0 at +4 and g1 at +6.
constexpr size_t kPhichEntrySize = 8;
constexpr Source G0 = U16(4);
constexpr Source G1 = U16(6);

// PHICH decoding results: "1 w[8-16]; 2 w[17-19]", then per entry "1 e[0-9]; 2 e[10-13]" and the group
// results "g[0], g[1-3], g[4-8]" of each group that carries values.
constexpr Row<PhichDecodingResults_t> kPhichDecodingHeader[] = {
    {&PhichDecodingResults_t::physicalCellId, Bits(W, 8, 16)},
    {&PhichDecodingResults_t::numberOfTxAntennas, Bits(W, 17, 19)},
};
constexpr Row<DlPhy_PhichDecodingEntry_t> kPhichDecodingEntry[] = {
    {&DlPhy_PhichDecodingEntry_t::systemFrameNumber, EntryFrame(E32)},
    {&DlPhy_PhichDecodingEntry_t::subframeNumber, EntrySubframe(E32)},
};
constexpr Row<DlPhy_PhichResult_t> kPhichGroup0[] = {
    {&DlPhy_PhichResult_t::hiValue, Bit(G0, 0)},
    {&DlPhy_PhichResult_t::phichGroup, Bits(G0, 1, 3)},
    {&DlPhy_PhichResult_t::phichSequence, Bits(G0, 4, 8)},
};
constexpr Row<DlPhy_PhichResult_t> kPhichGroup1[] = {
    {&DlPhy_PhichResult_t::hiValue, Bit(G1, 0)},
    {&DlPhy_PhichResult_t::phichGroup, Bits(G1, 1, 3)},
    {&DlPhy_PhichResult_t::phichSequence, Bits(G1, 4, 8)},
};
// PHICH report: per entry "1 e[0-9]; 2 e[10-13]; 3 g0[0]; 4 g1[0]", both groups always carrying their value.
constexpr Row<DlPhy_PhichReportEntry_t> kPhichReportEntry[] = {
    {&DlPhy_PhichReportEntry_t::systemFrameNumber, EntryFrame(E32)},
    {&DlPhy_PhichReportEntry_t::subframeNumber, EntrySubframe(E32)},
};

// The PHICH configuration of the last PDCCH record (w[20] and w[21-23]), carried by every later PHICH
// report. Static storage, zero at load, overwritten by each PDCCH record and never cleared.
struct PhichConfiguration {
    long duration;
    long resource;
};
PhichConfiguration g_lastPdcchPhich;

constexpr Row<PhichConfiguration> kPdcchPhich[] = {
    {&PhichConfiguration::duration, Bit(W, 20)},
    {&PhichConfiguration::resource, Bits(W, 21, 23)},
};

}  // namespace

MDMI_VALUE(pcfichDecodingResult, PcfichDecodingResults_t, Record(dlphy::kPcfichRecord),
           [](Reader& r, PcfichDecodingResults_t& v) {
               const uint64_t count = EntryCount(r.u32(0));
               return count != 0 && FillList(r, v.list, kFirstEntry, 4, count, kPcfichEntry);
           })

MDMI_VALUE(pbchDecodingResults, PbchDecodingResults_t, Record(dlphy::kPbchRecord),
           [](Reader& r, PbchDecodingResults_t& v) {
               const uint64_t count = EntryCount(r.u32(0));
               return count != 0 && FillEntries(r, v.list, kFirstEntry, 8, count, [&r](Reader& entry, auto& e) {
                          return FillRows(r, e, kPbchHeader) && FillRows(entry, e, kPbchEntry);
                      });
           })

MDMI_VALUE(pdcchDecodingResult, PdcchDecodingResult_t, Record(dlphy::kPdcchRecord),
           [](Reader& r, PdcchDecodingResult_t& v) {
               const uint64_t count = EntryCount(r.u32(0));
               return count != 0 &&
                      FillEntries(r, v.decodingResults.list, kFirstEntry, 8, count, [&r](Reader& entry, auto& e) {
                          return FillRows(r, e, kPdcchDecodingHeader) && FillRows(entry, e, kPdcchDecodingEntry);
                      });
           })

// Members 3 and 4 are those of the last entry.
MDMI_VALUE(pdcchReport, PdcchReport_t, Record(dlphy::kPdcchRecord), [](Reader& r, PdcchReport_t& v) {
    const uint64_t count = EntryCount(r.u32(0));
    return count != 0 && FillRows(r, v, kPdcchReportHeader) &&
           FillEntries(r, v.entries.list, kFirstEntry, 8, count, [&r, &v](Reader& entry, auto& e) {
               e.pdcchOrder = bits(entry.u64(0), 45, 46) != 0 ? 1 : 0;
               return FillRows(entry, v, kPdcchReportLastEntry) && FillRows(r, e, kPdcchReportEntryHeader) &&
                      FillRows(entry, e, kPdcchReportEntry);
           });
})

// An empty PDCCH record gives no statistics and, unlike the other PDCCH translators, tells the base
// nothing.
MDMI_VALUE(pdcchStatistics, PdcchStatistics_t, Record(dlphy::kPdcchRecord), [](Reader& r, PdcchStatistics_t& v) {
    const uint64_t count = EntryCount(r.u32(0));
    if (r.ok() && count == 0) return Refuse(r);
    return FillRows(r, v, kPdcchStatisticsHeader) &&
           FillList(r, v.entries.list, kFirstEntry, 8, count, kPdcchStatisticsEntry);
})

// "3 choice (1 or 2: g0[0], g0[1-3], g0[4-8]); 4 the same of g1": e[30-31] = 1 gives group 0 only, 2 both
// groups, any other value neither.
MDMI_VALUE(phichDecodingResults, PhichDecodingResults_t, Record(dlphy::kPhichRecord),
           [](Reader& r, PhichDecodingResults_t& v) {
               const uint64_t count = EntryCount(r.u32(0));
               return count != 0 && FillRows(r, v, kPhichDecodingHeader) &&
                      FillEntries(r, v.entries.list, kFirstEntry, kPhichEntrySize, count, [](Reader& entry, auto& e) {
                          const uint64_t groups = bits(entry.u32(0), 30, 31);
                          e.phich0.present = groups == 1 || groups == 2 ? DlPhy_PhichDecodingEntry__phich0_PR_result
                                                                        : DlPhy_PhichDecodingEntry__phich0_PR_notPresent;
                          e.phich1.present = groups == 2 ? DlPhy_PhichDecodingEntry__phich1_PR_result
                                                         : DlPhy_PhichDecodingEntry__phich1_PR_notPresent;
                          // A group's bytes are read only when it carries values.
                          return FillRows(entry, e, kPhichDecodingEntry) &&
                                 (e.phich0.present != DlPhy_PhichDecodingEntry__phich0_PR_result ||
                                  FillRows(entry, e.phich0.choice.result, kPhichGroup0)) &&
                                 (e.phich1.present != DlPhy_PhichDecodingEntry__phich1_PR_result ||
                                  FillRows(entry, e.phich1.choice.result, kPhichGroup1));
                      });
           })

// The PHICH record gives the report; the PDCCH record only refreshes the configuration it carries.
MDMI_CHAIN(phichReport, PhichReport_t, ClearResult,
           On(Record(dlphy::kPhichRecord),
              [](Reader& r, PhichReport_t& v) {
                  const uint64_t count = EntryCount(r.u32(0));
                  v.phichDuration = g_lastPdcchPhich.duration;
                  v.phichResource = g_lastPdcchPhich.resource;
                  return count != 0 &&
                         FillEntries(r, v.entries.list, kFirstEntry, kPhichEntrySize, count, [](Reader& entry, auto& e) {
                             e.phich0.present = DlPhy_PhichReportEntry__phich0_PR_hiValue;
                             e.phich1.present = DlPhy_PhichReportEntry__phich1_PR_hiValue;
                             return FillRows(entry, e, kPhichReportEntry) &&
                                    Read(entry, Bit(G0, 0), e.phich0.choice.hiValue) &&
                                    Read(entry, Bit(G1, 0), e.phich1.choice.hiValue);
                         });
              }),
           On(Record(dlphy::kPdcchRecord), [](Reader& r, PhichReport_t&) {
               PhichConfiguration next{};
               if (FillRows(r, next, kPdcchPhich)) g_lastPdcchPhich = next;
               return false;
           }))
