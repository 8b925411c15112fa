// PUSCH records: the transmission report (0x7014), power control (0x7015) and the channel state feedback
// (0x7016), whose CSF configuration value comes from the last record 0x7018. Version 1; a null body or no
// entries clears the result flag. Entry counts are w[27-31], for the CSF w[8-12].
#include "PuschCsf.h"
#include "PuschPowerControl.h"
#include "PuschReport.h"
#include "translators/uplink_phy/UplinkRecords.h"

namespace {
using namespace mdmi::form;
using namespace uplink_phy;

// 20-byte entries: u16 a at +0, u16 at +2, u64 b at +4, u32 c at +12, s8 at +16, s8 at +17, s16 at +18.
// "1 a[0-9]; 2 a[10-13]; 5 s8 at +16; 6 s8 at +17; 7 s16 at +18; 8 u16 at +2; 9 b[0-7]; later: b[11],
// b[12], b[13]; b[14-15]; b[16-22]; b[23-29]; b[32-36]; b[37-41]; b[42-48]; u16 at +2 again; b[49-51];
// b[52-53]; b[54-61]; a[14-15] + 1; c[0-4]; later: b[8-10]"; member 3 is the record's cell identity w[8-16],
// members 4, 10 and 26 stay 0. An entry with a[14-15] = 3 ends the translation with nothing.
constexpr size_t kReportEntrySize = 20;
using ReportEntry = UlPhy_PuschReportEntry_t;
constexpr Source B = U64(4);
constexpr Row<ReportEntry> kReportEntry[] = {
    NothingWhen(Bits(U16(0), 14, 15), 3),
    {&ReportEntry::systemFrameNumber, Bits(U16(0), 0, 9)},
    {&ReportEntry::subframeNumber, Bits(U16(0), 10, 13)},
    {&ReportEntry::field5, S8(16)},
    {&ReportEntry::field6, S8(17)},
    {&ReportEntry::field7, S16(18)},
    {&ReportEntry::field8, U16(2)},
    {&ReportEntry::field9, Bits(B, 0, 7)},
    {&ReportEntry::field11, Bit(B, 11)},
    {&ReportEntry::field12, Bit(B, 12)},
    {&ReportEntry::field13, Bit(B, 13)},
    {&ReportEntry::field14, Bits(B, 14, 15)},
    {&ReportEntry::field15, Bits(B, 16, 22)},
    {&ReportEntry::field16, Bits(B, 23, 29)},
    {&ReportEntry::field17, Bits(B, 32, 36)},
    {&ReportEntry::field18, Bits(B, 37, 41)},
    {&ReportEntry::field19, Bits(B, 42, 48)},
    {&ReportEntry::field20, U16(2)},
    {&ReportEntry::field21, Bits(B, 49, 51)},
    {&ReportEntry::field22, Bits(B, 52, 53)},
    {&ReportEntry::field23, Bits(B, 54, 61)},
    {&ReportEntry::field24, Bits(U16(0), 14, 15).plus(1)},
    {&ReportEntry::field25, Bits(U32(12), 0, 4)},
    {&ReportEntry::field27, Bits(B, 8, 10)},
};

// 12-byte entries: u64 e, s8 at +8, s8 at +9, s16 at +10. "1 e[0-9]; 2 e[10-13]; 3 s8 at +8; 4 0;
// 5 e[22-23]; 6 e[24-30]; 7 e[32-45]; 8 e[14-21]; 9 s8 at +9; 10 s16 at +10".
constexpr size_t kPowerEntrySize = 12;
using PowerEntry = UlPhy_PuschPowerControlEntry_t;
constexpr Row<PowerEntry> kPowerEntry[] = {
    {&PowerEntry::systemFrameNumber, Bits(H, 0, 9)},
    {&PowerEntry::subframeNumber, Bits(H, 10, 13)},
    {&PowerEntry::field3, S8(8)},
    {&PowerEntry::field5, Bits(H, 22, 23)},
    {&PowerEntry::field6, Bits(H, 24, 30)},
    {&PowerEntry::field7, Bits(H, 32, 45)},
    {&PowerEntry::field8, Bits(H, 14, 21)},
    {&PowerEntry::field9, S8(9)},
    {&PowerEntry::field10, S16(10)},
};

// 32-byte entries: u64 p at +0, u64 q at +8, u64 r at +16. "1 p[0-9]; 2 p[10-13]; 4 p[14-16]; 5 p[36-39]
// (the subband count N); 6 p[17-18]; 7 p[19-22]; 8 p[23-26]; 9 p[27-29]; 10 p[44-47]; 11 p[48-51];
// 13 q[0-3]; 15 r[0-3]; 16 p[32-35]; 17 p[52-54]"; member 3 is the cached configuration value, 12 and 14
// the subband lists of q and r.
constexpr size_t kCsfEntrySize = 32;
constexpr size_t kCsfP = 0, kCsfQ = 8, kCsfR = 16;
using CsfEntry = UlPhy_PuschCsfEntry_t;
constexpr Source P = U64(kCsfP);
constexpr Row<CsfEntry> kCsfEntry[] = {
    {&CsfEntry::systemFrameNumber, Bits(P, 0, 9)},
    {&CsfEntry::subframeNumber, Bits(P, 10, 13)},
    {&CsfEntry::field4, Bits(P, 14, 16)},
    {&CsfEntry::numSubbands, Bits(P, 36, 39)},
    {&CsfEntry::field6, Bits(P, 17, 18)},
    {&CsfEntry::field7, Bits(P, 19, 22)},
    {&CsfEntry::field8, Bits(P, 23, 26)},
    {&CsfEntry::field9, Bits(P, 27, 29)},
    {&CsfEntry::field10, Bits(P, 44, 47)},
    {&CsfEntry::field11, Bits(P, 48, 51)},
    {&CsfEntry::field13, Bits(U64(kCsfQ), 0, 3)},
    {&CsfEntry::field15, Bits(U64(kCsfR), 0, 3)},
    {&CsfEntry::field16, Bits(P, 32, 35)},
    {&CsfEntry::field17, Bits(P, 52, 54)},
};

// Subbands 0 to 12 take their 4 bits of q and r; the two further subbands a count of 15 allows are 0.
constexpr size_t kLastCodedSubband = 12;

// The low 4 bits of the u32 at 24 of the last record 0x7018 of version 1, member 3 of every PUSCH CSF
// entry. Process-wide, zero at load, never cleared.
long g_csfConfiguration;

// The subband lists of one CSF entry: N values of q and of r, 4 bits each.
bool FillSubbands(Reader& r, size_t offset, CsfEntry& e) {
    const uint64_t q = r.u64(offset + kCsfQ), rr = r.u64(offset + kCsfR);
    for (long j = 0; j < e.numSubbands; ++j) {
        const unsigned at = static_cast<unsigned>(4 * j);
        const bool coded = static_cast<size_t>(j) <= kLastCodedSubband;
        if (!mdmi::AppendInt(e.subbandValues0.list, coded ? static_cast<long>(bits(q, at, at + 3)) : 0) ||
            !mdmi::AppendInt(e.subbandValues1.list, coded ? static_cast<long>(bits(rr, at, at + 3)) : 0))
            return r.fail();
    }
    return true;
}

}  // namespace

MDMI_VALUE(puschReport, PuschReport_t, Record(kPuschReportRecord), [](Reader& r, PuschReport_t& v) {
    const uint32_t w = r.u32(0);
    const size_t count = bits(w, 27, 31);
    if (count == 0 || !FillList(r, v.list, kFirstEntry, kReportEntrySize, count, kReportEntry)) return false;
    SetInEvery(v.list, &ReportEntry::physicalCellId, static_cast<long>(bits(w, 8, 16)));
    return true;
})

MDMI_VALUE(puschPowerControl, PuschPowerControl_t, Record(kPuschPowerRecord), [](Reader& r, PuschPowerControl_t& v) {
    const size_t count = bits(r.u32(0), 27, 31);
    return count != 0 && FillList(r, v.list, kFirstEntry, kPowerEntrySize, count, kPowerEntry);
})

// The configuration record only updates the cache (a record cut before the u32 at 24 does not); the CSF
// record reports.
MDMI_CHAIN(puschCsf, PuschCsf_t, ClearResult,
           On(Record(kCsfConfigRecord),
              [](Reader& r, PuschCsf_t&) {
                  const uint32_t c = r.u32(24);
                  if (r.ok()) g_csfConfiguration = static_cast<long>(bits(c, 0, 3));
                  return false;
              }),
           On(Record(kPuschCsfRecord), [](Reader& r, PuschCsf_t& v) {
               const size_t count = bits(r.u32(0), 8, 12);
               if (count == 0) return false;
               for (size_t i = 0; i < count; ++i) {
                   const size_t offset = kFirstEntry + i * kCsfEntrySize;
                   if (!r.require(offset, 1)) return false;
                   CsfEntry* e = mdmi::AppendNew<CsfEntry>(v.list);
                   if (e == nullptr) return r.fail();
                   if (!FillEntryRows(r, offset, kCsfEntrySize, *e, kCsfEntry)) return false;
                   e->field3 = g_csfConfiguration;
                   if (!FillSubbands(r, offset, *e)) return false;
               }
               return true;
           }))
