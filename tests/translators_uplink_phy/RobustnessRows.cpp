// Valid inputs of the uplink physical-layer translators for the robustness test, each cut to the bytes
// its translator reads, so that no strict prefix may give a value. The cached values of puschCsf,
// prachReport and rachMsgReport come from inputs that give no value of their own (no row); their reports
// give one with whatever is cached.
#include "catalogue/Catalogue.h"
#include "translators_uplink_phy/UplinkInputs.h"

using namespace uplink_test;

MDMI_ROBUSTNESS_ROWS(uplink_phy) {
    const RachIn rach{At(100, 8) | At(3, 18), 1 | At(5, 1), -2, 7, 1 | At(1, 19), 1 | At(4, 1), 9, 0x85, -4, 3};
    const auto csf = WithEntries(CountLow(1), {CsfEntry(At(1, 36) | 7, 0x5, 0x9)});
    const auto srs = WithEntries(CountHigh(1, At(101, 8)), {SrsEntry(At(100, 0) | At(2, 10), 0x3, -5, -6)});
    const auto dci = WithEntries(CountLow(1), {DciEntry(Grant(5), 0)});
    return {
        {kpi::pucchReport,
         IcdRecordInput(kPucchReportRecord, PucchRecord(CountHigh(1, At(101, 8)), {{At(100, 0), -1, -2, {{3, -4}}}})), true},
        {kpi::pucchPowerControl, IcdRecordInput(kPucchPowerRecord, PucchRecord(CountHigh(1), {{At(100, 0), -1, -2, {{3, -4}}}})),
         true},
        {kpi::pucchCsf, IcdRecordInput(kPucchCsfRecord, WithEntries(CountLow(1), {Bytes().u64(At(100, 0) | At(3, 44))})), true},
        {kpi::puschReport,
         IcdRecordInput(kPuschReportRecord, WithEntries(CountHigh(1, At(101, 8)), {PuschReportEntry(100, 2, 3, 4, -5, 6, -7)})),
         true},
        {kpi::puschPowerControl, IcdRecordInput(kPuschPowerRecord, WithEntries(CountHigh(1), {PuschPowerEntry(100, -1, 2, -3)})),
         true},
        {kpi::puschCsf, IcdRecordInput(kPuschCsfRecord, Prefix(csf, 4 + 24)), true},
        {kpi::srsTxPowerMeasurement, IcdRecordInput(kSrsRecord, srs), true},
        {kpi::srsTxReports, IcdRecordInput(kSrsRecord, Prefix(srs, 4 + 14)), true},
        {kpi::prachReport, IcdRecordInput(kRachRecord, Prefix(Build(rach), 16)), true},
        {kpi::rachMsgReport, IcdRecordInput(kRachRecord, Build(rach)), true},
        {kpi::message3Report, IcdRecordInput(kRachRecord, Prefix(Build(rach), 28)), true},
        {kpi::txPowerHeadroomEvent, IcdEventInput(kHeadroomEvent, {0, 0xF6, 0x65, 0x0C}), true},
        {kpi::timingAdvanceEvent, IcdEventInput(kTimingAdvanceEvent, Bytes().u32(At(12, 22) | At(3, 28)).u32(100)), true},
        // The walk reads the last entry's count at +9 and its u16 at +4: 1000 >> 7 is 7.
        {kpi::txPowerBackOffEvent,
         IcdRecordInput(kPucchPowerRecord, Prefix(PucchRecord(CountHigh(1), {{At(1000, 32), 0, 0, {}}}), 4 + 10)), true},
        {kpi::txPowerBackOffEvent, IcdRecordInput(kPuschPowerRecord, Bytes().u32(CountHigh(1)).u64(At(1000, 46))), true},
        {kpi::ulGrantMcsIndex, IcdRecordInput(kDciRecord, Prefix(dci, 4 + 12)), true},
    };
}
