// The values of the uplink physical-layer KPIs as rows of numbers in declaration order, so that a case
// states what a value holds in a few lines: one row per list element (srsTxReports: its cell identity
// first, then one row per report), one row for a single sequence. A CHOICE gives its alternative (1
// absent, 2 reported) and then its members, zeros when absent.
#pragma once

#include <string>
#include <vector>

#include "Headroom.h"
#include "MCS.h"
#include "Message3Report.h"
#include "PrachReport.h"
#include "PucchCsf.h"
#include "PucchPowerControl.h"
#include "PucchReport.h"
#include "PuschCsf.h"
#include "PuschPowerControl.h"
#include "PuschReport.h"
#include "RachMsgReport.h"
#include "SrsTxPowerMeasurement.h"
#include "SrsTxReports.h"
#include "TimingAdvance.h"
#include "TxPowerBackoff.h"
#include "catalogue/Catalogue.h"
#include "support/PluginHarness.h"

namespace uplink_test {

using Members = std::vector<long>;
using Rows = std::vector<Members>;

// A decoded BOOLEAN holds the octet of its encoding (0xFF for true).
inline long B(BOOLEAN_t b) { return b != 0 ? 1 : 0; }

// Each overload of Of flattens one decoded struct into a row. Decode at the end picks the struct
// for the KPI, ListOf or OneOf decodes it, and the overload is chosen by its type. Cases tell
// members apart by position alone, so a change of order here changes the meaning of the rows in
// the tests.
inline Members Of(const UlPhy_PucchReportEntry_t& e) {
    return {e.systemFrameNumber, e.subframeNumber, e.physicalCellId, e.field4, e.field5, e.field6, e.field7,
            e.field8,            e.field9,         e.field10,        e.field11, e.field12, e.field13};
}
inline Members Of(const UlPhy_PucchPowerControlEntry_t& e) {
    return {e.systemFrameNumber, e.subframeNumber, e.field3, e.field4, e.field5,
            e.field6,            e.field7,         e.field8, e.field9, e.field10};
}
inline Members Of(const UlPhy_PucchCsfEntry_t& e) {
    return {e.systemFrameNumber, e.subframeNumber, e.field3,  e.field4,  e.field5,  e.field6, e.field7,
            e.field8,            e.field9,         e.field10, e.field11, e.field12, e.field13};
}
// Members 11 to 13 are BOOLEAN and go through B, so that a case can write 1 for true whatever
// octet was decoded.
inline Members Of(const UlPhy_PuschReportEntry_t& e) {
    return {e.systemFrameNumber, e.subframeNumber, e.physicalCellId, e.field4,      e.field5,      e.field6,
            e.field7,            e.field8,         e.field9,         e.field10,     B(e.field11),  B(e.field12),
            B(e.field13),        e.field14,        e.field15,        e.field16,     e.field17,     e.field18,
            e.field19,           e.field20,        e.field21,        e.field22,     e.field23,     e.field24,
            e.field25,           e.field26,        e.field27};
}
inline Members Of(const UlPhy_PuschPowerControlEntry_t& e) {
    return {e.systemFrameNumber, e.subframeNumber, e.field3, e.field4, e.field5,
            e.field6,            e.field7,         e.field8, e.field9, e.field10};
}
// Members 1 to 17 with each subband list in place of its member: its count, then its values.
inline Members Of(const UlPhy_PuschCsfEntry_t& e) {
    // numSubbands is a member of its own, apart from the two list counts added below, so a value
    // whose announced number differs from its lists does not go unnoticed.
    Members m{e.systemFrameNumber, e.subframeNumber, e.field3, e.field4, e.numSubbands, e.field6,
              e.field7,            e.field8,         e.field9, e.field10, e.field11};
    // The count keeps the row unambiguous. Without it, the list {7}, member 13 = 8 and an empty
    // list would read 7, 8, just like an empty list, 7 and the list {8}. With it they read 1, 7,
    // 8, 0 and 0, 7, 1, 8.
    m.push_back(e.subbandValues0.list.count);
    for (long x : mdmi_test::Ints(e.subbandValues0.list)) m.push_back(x);
    m.push_back(e.field13);
    m.push_back(e.subbandValues1.list.count);
    for (long x : mdmi_test::Ints(e.subbandValues1.list)) m.push_back(x);
    // A row has 17 numbers plus the values of both lists: with lists of 3 and 2 values, 22.
    m.insert(m.end(), {e.field15, e.field16, e.field17});
    return m;
}
inline Members Of(const UlPhy_SrsTxPowerEntry_t& e) {
    return {e.systemFrameNumber, e.subframeNumber, e.field3, e.field4, e.field5, e.field6};
}
// Members 3, 4 and 14 are BOOLEAN. The cell identity is not here, since it belongs to the value
// around the reports and gets its own row in Decode.
inline Members Of(const UlPhy_SrsTxReportEntry_t& e) {
    return {e.systemFrameNumber, e.subframeNumber, B(e.field3), B(e.field4), e.field5, e.field6, e.field7,
            e.field8,            e.field9,         e.field10,   e.field11,   e.field12, e.field13, B(e.field14)};
}
inline Members Of(const PrachReport_t& v) {
    return {v.systemFrameNumber, v.subframeNumber,    v.field3,         v.field4,       v.field5,
            v.field6,            B(v.field7),         v.prachConfigIndex, v.preambleFormat, B(v.field10)};
}
// frame, subframe; message 1 (alternative, preamble, s16, flag); message 2 (alternative, inner alternative,
// inner value, two flags, bits 3-18); message 3 (alternative, five values); message 4 (alternative, flag).
inline Members Of(const RachMsgReport_t& v) {
    // The row has 20 numbers whichever messages are present, so a given position means the same in
    // each case.
    Members m{v.systemFrameNumber, v.subframeNumber, v.msg1.present};
    const bool m1 = v.msg1.present == RachMsgReport__msg1_PR_reported;
    // The alternatives of a CHOICE share a union, so this reference is read just where m1 holds.
    // The same goes for b, c and message 4 below.
    const auto& a = v.msg1.choice.reported;
    m.insert(m.end(), {m1 ? a.preambleIndex : 0, m1 ? a.field2 : 0, m1 ? B(a.field3) : 0});
    m.push_back(v.msg2.present);
    const bool m2 = v.msg2.present == RachMsgReport__msg2_PR_reported;
    const auto& b = v.msg2.choice.reported;
    // The inner CHOICE lies inside the outer one's union, so m2 has to be tested first: its
    // present field means nothing when message 2 is absent.
    const bool inner = m2 && b.field1.present == UlPhy_RachMsg2__field1_PR_reported;
    // The inner alternative is 0 when message 2 itself is absent, which differs from 1, a reported
    // message 2 whose inner value is absent.
    m.insert(m.end(), {m2 ? b.field1.present : 0, inner ? b.field1.choice.reported : 0, m2 ? B(b.field2) : 0,
                       m2 ? B(b.field3) : 0, m2 ? b.field4 : 0});
    m.push_back(v.msg3.present);
    const bool m3 = v.msg3.present == RachMsgReport__msg3_PR_reported;
    const auto& c = v.msg3.choice.reported;
    m.insert(m.end(), {m3 ? c.field1 : 0, m3 ? c.field2 : 0, m3 ? c.field3 : 0, m3 ? c.field4 : 0, m3 ? c.field5 : 0});
    m.push_back(v.msg4.present);
    // The reported alternative of message 4 is a bare BOOLEAN, not a struct.
    m.push_back(v.msg4.present == RachMsgReport__msg4_PR_reported ? B(v.msg4.choice.reported) : 0);
    return m;
}
inline Members Of(const Message3Report_t& v) {
    return {v.field1,    v.field2,    v.field3,    B(v.field4), B(v.field5), B(v.field6), v.field7,
            v.field8,    v.field9,    v.field10,   v.field11,   v.field12,   v.field13};
}
inline Members Of(const Headroom_t& v) { return {v.systemFrameNumber, v.subframeNumber, v.headroom}; }
inline Members Of(const TimingAdvance_t& v) { return {v.systemFrameNumber, v.subframeNumber, v.timingAdvance}; }
// The braces make a row holding this one number. With parentheses, Members(v.backoff) would be
// that many zeros.
inline Members Of(const TxPowerBackoff_t& v) { return {v.backoff}; }
inline Members Of(const MCS_t& v) { return {v.mcsIndex}; }

// The overloads of Of must be declared above the templates. The decoded structs are in the global
// namespace, so argument-dependent lookup would not find an Of added to this namespace further
// down.
template <typename T>
Rows ListOf(mdmi_test::PluginHarness& h, int kpiType, const mdmi_test::Outcome& out) {
    auto v = h.decode<T>(kpiType, out);
    // Keeps a value that does not decode apart from an empty list, which gives no rows.
    if (!v) return {{-999}};
    Rows rows;
    // The list holds pointers to its elements. The rows are copies of the numbers, so they stay
    // valid after v is gone.
    for (int i = 0; i < v->list.count; ++i) rows.push_back(Of(*v->list.array[i]));
    return rows;
}

template <typename T>
Rows OneOf(mdmi_test::PluginHarness& h, int kpiType, const mdmi_test::Outcome& out) {
    auto v = h.decode<T>(kpiType, out);
    if (!v) return {{-999}};
    return {Of(*v)};
}

// The rows of a produced value of any KPI of the family; {{-999}} when it does not decode.
inline Rows Decode(int kpiType, const mdmi_test::Outcome& out) {
    auto& h = mdmi_test::PluginHarness::Get();
    // The type in each case has to be the one that the KPI encodes, since the members are then
    // read through it.
    switch (kpiType) {
        case kpi::pucchReport: return ListOf<PucchReport_t>(h, kpiType, out);
        case kpi::pucchPowerControl: return ListOf<PucchPowerControl_t>(h, kpiType, out);
        case kpi::pucchCsf: return ListOf<PucchCsf_t>(h, kpiType, out);
        case kpi::puschReport: return ListOf<PuschReport_t>(h, kpiType, out);
        case kpi::puschPowerControl: return ListOf<PuschPowerControl_t>(h, kpiType, out);
        case kpi::puschCsf: return ListOf<PuschCsf_t>(h, kpiType, out);
        case kpi::srsTxPowerMeasurement: return ListOf<SrsTxPowerMeasurement_t>(h, kpiType, out);
        // A sequence with a list inside fits neither template. Its first row has one member, so
        // cell 400 with a single report gives {400} and then the 14 members of that report.
        case kpi::srsTxReports: {
            auto v = h.decode<SrsTxReports_t>(kpiType, out);
            if (!v) return {{-999}};
            Rows rows{{v->physicalCellId}};
            for (int i = 0; i < v->reports.list.count; ++i) rows.push_back(Of(*v->reports.list.array[i]));
            return rows;
        }
        case kpi::prachReport: return OneOf<PrachReport_t>(h, kpiType, out);
        case kpi::rachMsgReport: return OneOf<RachMsgReport_t>(h, kpiType, out);
        case kpi::message3Report: return OneOf<Message3Report_t>(h, kpiType, out);
        case kpi::txPowerHeadroomEvent: return OneOf<Headroom_t>(h, kpiType, out);
        case kpi::timingAdvanceEvent: return OneOf<TimingAdvance_t>(h, kpiType, out);
        case kpi::txPowerBackOffEvent: return OneOf<TxPowerBackoff_t>(h, kpiType, out);
        case kpi::ulGrantMcsIndex: return OneOf<MCS_t>(h, kpiType, out);
        // Tells a KPI without a case here from a value that failed to decode (-999).
        default: return {{-998}};
    }
}

}  // namespace uplink_test
