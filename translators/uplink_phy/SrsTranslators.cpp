// Sounding reference signal record 0x7009: the transmit power per entry and the transmission reports.
// Version 1; count w[27-31]; 16-byte entries from offset 4: u64 e, u32 f at +8, s16 at +12, s16 at +14. A
// null body or no entries clears the result flag.
#include "SrsTxPowerMeasurement.h"
#include "SrsTxReports.h"
#include "translators/uplink_phy/UplinkRecords.h"

namespace {
using namespace mdmi::form;
using namespace uplink_phy;

constexpr size_t kSrsEntrySize = 16;
constexpr Source F = U32(8);

// "1 e[0-9]; 2 e[10-13]; 3 s16 at +12; 4 s16 at +14; 5 f[9-16]; 6 e[16-23]".
using PowerEntry = UlPhy_SrsTxPowerEntry_t;
constexpr Row<PowerEntry> kPowerEntry[] = {
    {&PowerEntry::systemFrameNumber, Bits(H, 0, 9)},
    {&PowerEntry::subframeNumber, Bits(H, 10, 13)},
    {&PowerEntry::field3, S16(12)},
    {&PowerEntry::field4, S16(14)},
    {&PowerEntry::field5, Bits(F, 9, 16)},
    {&PowerEntry::field6, Bits(H, 16, 23)},
};

// "1 e[0-9]; 2 e[10-13]; 3 1 - e[14]; 4 1 - e[15]; 5 e[32-41]; 6 e[42-51]; 7 e[52-63]; 9 s16 at +12; 10 0;
// 11 f[17-18]; 12 f[0-1]; 13 f[2-4]; 14 1 if f[0-1] is not 0"; member 8 is the record's w[17-19].
using ReportEntry = UlPhy_SrsTxReportEntry_t;
constexpr Row<ReportEntry> kReportEntry[] = {
    {&ReportEntry::systemFrameNumber, Bits(H, 0, 9)},
    {&ReportEntry::subframeNumber, Bits(H, 10, 13)},
    {&ReportEntry::field3, Lookup(kOneMinus, Bit(H, 14))},
    {&ReportEntry::field4, Lookup(kOneMinus, Bit(H, 15))},
    {&ReportEntry::field5, Bits(H, 32, 41)},
    {&ReportEntry::field6, Bits(H, 42, 51)},
    {&ReportEntry::field7, Bits(H, 52, 63)},
    {&ReportEntry::field9, S16(12)},
    {&ReportEntry::field11, Bits(F, 17, 18)},
    {&ReportEntry::field12, Bits(F, 0, 1)},
    {&ReportEntry::field13, Bits(F, 2, 4)},
    {&ReportEntry::field14, Bits(F, 0, 1)},
};

}  // namespace

MDMI_VALUE(srsTxPowerMeasurement, SrsTxPowerMeasurement_t, Record(kSrsRecord),
           [](Reader& r, SrsTxPowerMeasurement_t& v) {
               const size_t count = bits(r.u32(0), 27, 31);
               return count != 0 && FillList(r, v.list, kFirstEntry, kSrsEntrySize, count, kPowerEntry);
           })

// "1 w[8-16]; 2 the list".
MDMI_VALUE(srsTxReports, SrsTxReports_t, Record(kSrsRecord), [](Reader& r, SrsTxReports_t& v) {
    const uint32_t w = r.u32(0);
    const size_t count = bits(w, 27, 31);
    if (count == 0 || !FillList(r, v.reports.list, kFirstEntry, kSrsEntrySize, count, kReportEntry)) return false;
    v.physicalCellId = static_cast<long>(bits(w, 8, 16));
    SetInEvery(v.reports.list, &ReportEntry::field8, static_cast<long>(bits(w, 17, 19)));
    return true;
})
