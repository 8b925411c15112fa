// PUCCH records: the transmission report (0x7011) and power control (0x7012), whose entries carry a
// variable number of sub-values, and the channel state feedback (0x7013) of fixed 8-byte entries. Version
// 1; a null body or no entries clears the result flag.
#include "PucchCsf.h"
#include "PucchPowerControl.h"
#include "PucchReport.h"
#include "translators/uplink_phy/PucchEntries.h"

namespace {
using namespace mdmi::form;
using namespace uplink_phy;

// "1 e[0-9]; 2 e[10-13]; 6 s8 at +8; 8 s16 at +10; later: e[18-24], e[25-31], e[32-36], e[37-41]"; members 3
// (the record's cell identity), 4 (the first sub-value) and 7 (the sum S) are set by the walk, 5 and 9
// stay 0.
using ReportEntry = UlPhy_PucchReportEntry_t;
constexpr Row<ReportEntry> kReportEntry[] = {
    {&ReportEntry::systemFrameNumber, Bits(H, 0, 9)},
    {&ReportEntry::subframeNumber, Bits(H, 10, 13)},
    {&ReportEntry::field6, S8(8)},
    {&ReportEntry::field8, S16(10)},
    {&ReportEntry::field10, Bits(H, 18, 24)},
    {&ReportEntry::field11, Bits(H, 25, 31)},
    {&ReportEntry::field12, Bits(H, 32, 36)},
    {&ReportEntry::field13, Bits(H, 37, 41)},
};

// "1 e[0-9]; 2 e[10-13]; 3 s8 at +8; 5 e[14-17]; 6 e[18-19]; 8 e[20-23]; 9 e[24-31]; 10 s16 at +10";
// members 4 (the first sub-value, -1 without one) and 7 (the sum S) are set by the walk.
using PowerEntry = UlPhy_PucchPowerControlEntry_t;
constexpr Row<PowerEntry> kPowerEntry[] = {
    {&PowerEntry::systemFrameNumber, Bits(H, 0, 9)},
    {&PowerEntry::subframeNumber, Bits(H, 10, 13)},
    {&PowerEntry::field3, S8(8)},
    {&PowerEntry::field5, Bits(H, 14, 17)},
    {&PowerEntry::field6, Bits(H, 18, 19)},
    {&PowerEntry::field8, Bits(H, 20, 23)},
    {&PowerEntry::field9, Bits(H, 24, 31)},
    {&PowerEntry::field10, S16(10)},
};

// Count w[8-12]; "1 e[0-9]; 2 e[10-13]; 3 0; 4 e[14-15]; 5 e[16-18]; 6 e[19-21]; 7 e[22-24]; 8 e[25-28];
// 9 e[29-30]; 10 e[32-35]; 11 e[36-39]; 12 e[40-43]; 13 e[44-46]", e the entry's u64.
constexpr size_t kCsfEntrySize = 8;
using CsfEntry = UlPhy_PucchCsfEntry_t;
constexpr Row<CsfEntry> kCsfEntry[] = {
    {&CsfEntry::systemFrameNumber, Bits(H, 0, 9)},
    {&CsfEntry::subframeNumber, Bits(H, 10, 13)},
    {&CsfEntry::field4, Bits(H, 14, 15)},
    {&CsfEntry::field5, Bits(H, 16, 18)},
    {&CsfEntry::field6, Bits(H, 19, 21)},
    {&CsfEntry::field7, Bits(H, 22, 24)},
    {&CsfEntry::field8, Bits(H, 25, 28)},
    {&CsfEntry::field9, Bits(H, 29, 30)},
    {&CsfEntry::field10, Bits(H, 32, 35)},
    {&CsfEntry::field11, Bits(H, 36, 39)},
    {&CsfEntry::field12, Bits(H, 40, 43)},
    {&CsfEntry::field13, Bits(H, 44, 46)},
};

// Appends one element per PUCCH entry (count w[27-31]), filled from the entry's rows; then more(entry,
// element) sets the members that come from the sub-values.
template <typename E, typename List, size_t N, typename More>
bool FillPucchList(Reader& r, List& list, const Row<E> (&rows)[N], More&& more) {
    const size_t count = bits(r.u32(0), 27, 31);
    return count != 0 && WalkPucchEntries(r, count, [&](const PucchEntry& entry) {
               E* e = mdmi::AppendNew<E>(list);
               if (e == nullptr) return r.fail();
               if (!FillEntryRows(r, entry.offset, entry.size(), *e, rows)) return false;
               more(entry, *e);
               return r.ok();
           });
}

}  // namespace

MDMI_VALUE(pucchReport, PucchReport_t, Record(kPucchReportRecord), [](Reader& r, PucchReport_t& v) {
    const long cell = static_cast<long>(bits(r.u32(0), 8, 16));
    return FillPucchList(r, v.list, kReportEntry, [&](const PucchEntry& entry, ReportEntry& e) {
        e.physicalCellId = cell;
        e.field4 = FirstSubValue(r, entry, 0);
        e.field7 = SubValueSum(r, entry);
    });
})

MDMI_VALUE(pucchPowerControl, PucchPowerControl_t, Record(kPucchPowerRecord), [](Reader& r, PucchPowerControl_t& v) {
    return FillPucchList(r, v.list, kPowerEntry, [&](const PucchEntry& entry, PowerEntry& e) {
        e.field4 = FirstSubValue(r, entry, -1);
        e.field7 = SubValueSum(r, entry);
    });
})

MDMI_VALUE(pucchCsf, PucchCsf_t, Record(kPucchCsfRecord), [](Reader& r, PucchCsf_t& v) {
    const size_t count = bits(r.u32(0), 8, 12);
    return count != 0 && FillList(r, v.list, kFirstEntry, kCsfEntrySize, count, kCsfEntry);
})
