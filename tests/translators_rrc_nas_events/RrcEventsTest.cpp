// The LTE RRC event translators: each input's main paths, its refusals and the edge cases of its tables,
// asserted on the values decoded with asn1c.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "CaConfigurationEvent.h"
#include "CellBlacklist.h"
#include "CellReselectionEventType.h"
#include "CellReselectionStart.h"
#include "HandoverEventType.h"
#include "MeasurementReport.h"
#include "MibSibReadEvent.h"
#include "MobilityFromEutranFailed.h"
#include "MobilityFromEutranStart.h"
#include "OutOfServiceCounter.h"
#include "RadioLinkFailureEvent.h"
#include "RrcTimerExpiryEvent.h"
#include "RrcTimerStatus.h"
#include "support/PluginHarness.h"
#include "translators/common/KpiTypes.h"
#include "translators_rrc_nas_events/RrcNasInputs.h"

namespace {

using mdmi_test::Bytes;
using mdmi_test::Ints;
using mdmi_test::Outcome;
using mdmi_test::PluginHarness;
using namespace rrc_nas_test;

// --- cell reselection (0x7608): one event, two KPIs split by b1

Bytes Reselection(uint8_t b1, uint8_t cause, uint32_t earfcn, uint16_t pci) {
    // Lays out the event: outcome in byte 1, cause in byte 2, carrier from byte 4 and cell id from
    // byte 8. Byte 3 stays zero.
    return Bytes(10).at(1, b1, 1).at(2, cause, 1).at(4, earfcn, 4).at(8, pci, 2);
}

TEST(CellReselection, ByteOneSplitsTheEventBetweenTheTwoKpis) {
    // Both results are stated for each b1, because the split has to be exclusive: no outcome may
    // be reported by both KPIs, and unknown ones by neither.
    struct Case {
        const char* what;
        uint8_t b1;
        int reselection;  // result of cellReselectionEvent
        int start;        // result of cellReselectionStartEvent
    } cases[] = {
        {"start", 0, 2, 1}, {"failed", 1, 1, 2}, {"succeeded", 2, 1, 2}, {"unknown 3", 3, 2, 2}, {"unknown 255", 255, 2, 2},
    };
    for (const auto& c : cases) {
        const Bytes body = Reselection(c.b1, 4, 1850, 101);
        // The same body goes to both translators before any flag is checked. Each has its own
        // flag, so the second call does not disturb what the first one left.
        const Outcome r = Event(kpi::cellReselectionEvent, 0x7608, body);
        const Outcome s = Event(kpi::cellReselectionStartEvent, 0x7608, body);
        EXPECT_EQ(r.result, c.reselection) << c.what;
        EXPECT_EQ(s.result, c.start) << c.what;
        // Nothing to report is told by clearing the result flag, never by a skip.
        for (int k : {kpi::cellReselectionEvent, kpi::cellReselectionStartEvent}) {
            // Picks the outcome that belongs to k, so that each flag is compared with its own
            // translator's result.
            const bool produced = (k == kpi::cellReselectionEvent ? r : s).produced();
            EXPECT_EQ(H().translator(k)->m_result, produced) << c.what << " kpi " << k;
            EXPECT_FALSE(H().translator(k)->skipped()) << c.what << " kpi " << k;
        }
    }
}

TEST(CellReselection, MembersOfEachOutcome) {
    auto failed = Decode<CellReselectionEventType_t>(kpi::cellReselectionEvent, 0x7608, Reselection(1, 4, 1850, 101));
    ASSERT_TRUE(failed);
    // Only the chosen alternative is checked. The cause and cell passed in the body do not appear
    // among the expectations for a failure.
    EXPECT_EQ(failed->reselectionResult.present, CellReselectionEventType__reselectionResult_PR_failure);

    auto done = Decode<CellReselectionEventType_t>(kpi::cellReselectionEvent, 0x7608,
                                                   Reselection(2, 4, 0xFFFFFFFF, 0xFFFF));
    ASSERT_TRUE(done);
    // The alternatives share storage in a union, so the test must stop here if success was not
    // chosen; the reads below would otherwise interpret other data.
    ASSERT_EQ(done->reselectionResult.present, CellReselectionEventType__reselectionResult_PR_success);
    EXPECT_EQ(done->reselectionResult.choice.success.earfcn, 0xFFFFFFFFL);  // unsigned, not -1
    EXPECT_EQ(done->reselectionResult.choice.success.physicalCellId, 0xFFFF);
    EXPECT_EQ(done->reselectionResult.choice.success.cause, 4);

    auto start = Decode<CellReselectionStart_t>(kpi::cellReselectionStartEvent, 0x7608, Reselection(0, 9, 39150, 503));
    ASSERT_TRUE(start);
    EXPECT_EQ(start->earfcn, 39150);
    EXPECT_EQ(start->physicalCellId, 503);
}

TEST(CellReselection, ReadsOnlyWhatEachPathNeeds) {
    // A failure reads b1 only; a success and a start need the cell up to byte 9.
    EXPECT_EQ(Event(kpi::cellReselectionEvent, 0x7608, Cut(Reselection(1, 0, 0, 0), 2)).result, 1);
    // Nine bytes hold only the first half of the cell id at bytes 8 and 9, so the success path
    // gives nothing, although b1, the cause and the carrier are all there.
    EXPECT_EQ(Event(kpi::cellReselectionEvent, 0x7608, Cut(Reselection(2, 0, 0, 0), 9)).result, 2);
    EXPECT_EQ(Event(kpi::cellReselectionEvent, 0x7608, Cut(Reselection(2, 0, 0, 0), 10)).result, 1);
    EXPECT_EQ(Event(kpi::cellReselectionStartEvent, 0x7608, Cut(Reselection(0, 0, 0, 0), 9)).result, 2);
    EXPECT_EQ(Event(kpi::cellReselectionStartEvent, 0x7608, Cut(Reselection(0, 0, 0, 0), 10)).result, 1);
}

// --- handover (0x7607)

Bytes Handover(uint8_t result, uint8_t cause, int32_t level) {
    // The source carrier 1850 and source cell 1000 come first, then the target carrier 2850, the
    // level and the target cell 202. The cast keeps the bit pattern of a negative level: -7 is
    // written as 0xFFFFFFF9.
    return Bytes(22).at(2, result, 1).at(3, cause, 1).at(4, 1850, 4).at(8, 1000, 4).at(12, 2850, 4)
        .at(16, static_cast<uint32_t>(level), 4).at(20, 202, 2);
}

TEST(Handover, ResultChoiceFailureCodeAndSignalLevelRoundedTowardZero) {
    // Result 1 is a success and the other nonzero values tried, 2, 3 and 255, are failures. Codes
    // 1 to 5 are kept, and codes outside that range read 1. The level is divided by 4 toward zero,
    // so -7 gives -1, where an arithmetic right shift by two would give -2.
    struct Case {
        const char* what;
        uint8_t result, cause;
        int32_t level;
        bool failure;
        long code, quarterLevel;
    } cases[] = {
        {"success", 1, 3, 40, false, 0, 10},
        {"failure, code 1", 2, 1, 40, true, 1, 10},
        {"failure, code 5", 3, 5, 40, true, 5, 10},
        {"failure, code 0 reads 1", 2, 0, 40, true, 1, 10},
        {"failure, code 6 reads 1", 2, 6, 40, true, 1, 10},
        {"failure, code 255 reads 1", 255, 255, 40, true, 1, 10},
        {"-7 / 4 is -1", 1, 0, -7, false, 0, -1},
        {"-8 / 4 is -2", 1, 0, -8, false, 0, -2},
        {"-3 / 4 is 0", 1, 0, -3, false, 0, 0},
        {"7 / 4 is 1", 1, 0, 7, false, 0, 1},
        {"lowest level", 1, 0, INT32_MIN, false, 0, INT32_MIN / 4},
    };
    for (const auto& c : cases) {
        auto v = Decode<HandoverEventType_t>(kpi::handoverEvent, 0x7607, Handover(c.result, c.cause, c.level));
        ASSERT_TRUE(v) << c.what;
        // The target cell and level are expected for both outcomes, so they are checked before the
        // branch.
        EXPECT_EQ(v->targetEarfcn, 2850) << c.what;
        EXPECT_EQ(v->targetPhysicalCellId, 202) << c.what;
        EXPECT_EQ(v->targetSignalLevel, c.quarterLevel) << c.what;
        // A success ends here, because the source cell and the cause exist only in the failure
        // alternative of the union.
        if (!c.failure) {
            EXPECT_EQ(v->handoverResult.present, HandoverEventType__handoverResult_PR_success) << c.what;
            continue;
        }
        ASSERT_EQ(v->handoverResult.present, HandoverEventType__handoverResult_PR_failure) << c.what;
        EXPECT_EQ(v->handoverResult.choice.failure.sourceEarfcn, 1850) << c.what;
        // The source cell is a four-byte field at byte 8, unlike the target cell, which takes two
        // bytes at byte 20.
        EXPECT_EQ(v->handoverResult.choice.failure.sourceCellId, 1000) << c.what;
        EXPECT_EQ(v->handoverResult.choice.failure.failureCause, c.code) << c.what;
    }
}

// Result 0 is neither success nor failure: the event is taken, but the flag is cleared even though
// the rest of the body is complete.
TEST(Handover, NoResultIsNothing) {
    const Outcome out = Event(kpi::handoverEvent, 0x7607, Handover(0, 1, 40));
    EXPECT_EQ(out.result, 2);
    EXPECT_FALSE(H().translator(kpi::handoverEvent)->m_result);
    // The target cell ends at byte 21.
    EXPECT_EQ(Event(kpi::handoverEvent, 0x7607, Cut(Handover(1, 0, 40), 21)).result, 2);
}

// --- radio link failure (0x7600)

TEST(RadioLinkFailure, DescriptionOnlyForTypeSeven) {
    // A null text marks the row that must give no result. Only type 7 looks at the cause: 1 and 2
    // have texts of their own, larger values share one, and 0 gives nothing.
    struct Case {
        const char* what;
        uint8_t phase, type, cause;
        int result;
        const char* text;
    } cases[] = {
        {"move from E-UTRA failed", 1, 7, 2, 1, "MoveFromEUTRAFail"},
        {"PHY timer", 2, 7, 1, 1, "PHYTimerExpiry"},
        {"cause 3", 0, 7, 3, 1, "Un-defined failure."},
        {"cause 255", 0, 7, 255, 1, "Un-defined failure."},
        {"type 7 without a cause", 0, 7, 0, 2, nullptr},
        {"type 6: empty text", 3, 6, 2, 1, ""},
        {"type 0: empty text", 0, 0, 1, 1, ""},
    };
    for (const auto& c : cases) {
        const Bytes body = Bytes(4).at(1, c.phase, 1).at(2, c.type, 1).at(3, c.cause, 1);
        const Outcome out = Event(kpi::radioLinkFailureEvent, 0x7600, body);
        ASSERT_EQ(out.result, c.result) << c.what;
        // No trap value exists for that row, so decoding is skipped.
        if (c.text == nullptr) continue;
        auto v = H().decode<RadioLinkFailureEvent_t>(kpi::radioLinkFailureEvent, out);
        ASSERT_TRUE(v) << c.what;
        // The phase is passed through and has no influence on the text: 1, 2 and 0 all occur with
        // type 7.
        EXPECT_EQ(v->failurePhase, c.phase) << c.what;
        EXPECT_EQ(v->failureType, c.type) << c.what;
        EXPECT_EQ(mdmi_test::Text(v->failureDescription), c.text) << c.what;
    }
    // A type other than 7 never reads the cause byte.
    EXPECT_EQ(Event(kpi::radioLinkFailureEvent, 0x7600, Bytes(3).at(2, 6, 1)).result, 1);
    // With type 7 the cause at byte 3 is needed, so the three bytes that are enough for type 6
    // give nothing.
    EXPECT_EQ(Event(kpi::radioLinkFailureEvent, 0x7600, Bytes(3).at(2, 7, 1)).result, 2);
}

// --- RRC timers (0x7606): one event, two KPIs with a table each

TEST(RrcTimers, ExpiryAndStatusTables) {
    // Both arrays are indexed by the timer number in byte 1 and hold the value each KPI must give.
    // Timer 7 reads 7 as an expiry and 9 as a status; timers 6, 10, 11 and 12 share expiry value
    // 10 but keep separate status values.
    const long expiry[] = {1, 2, 3, 4, 5, 6, 10, 7, 8, 9, 10, 10, 10};
    const long status[] = {0, 1, 2, 3, 4, 5, 6, 9, 12, 13, 14, 15, 17};
    for (uint8_t timer = 0; timer <= 12; ++timer) {
        // State 2 is used because the expiry KPI reports in that state only. The timer value grows
        // with the timer number, so a value left from the previous round would not match.
        const Bytes body = Bytes(8).at(1, timer, 1).at(2, 2, 1).at(4, 1000u + timer, 4);
        auto e = Decode<RrcTimerExpiryEvent_t>(kpi::rrcTimerExpiryEvent, 0x7606, body);
        ASSERT_TRUE(e) << int(timer);
        // The expiry KPI is a single number, while the status below is a struct with the timer,
        // its value and its state.
        EXPECT_EQ(*e, expiry[timer]) << int(timer);
        auto s = Decode<RrcTimerStatus_t>(kpi::rrcTimerStatusEvent, 0x7606, body);
        ASSERT_TRUE(s) << int(timer);
        EXPECT_EQ(s->timer, status[timer]) << int(timer);
        EXPECT_EQ(s->timerValue, 1000 + timer) << int(timer);
        EXPECT_EQ(s->timerState, 2) << int(timer);
    }
}

TEST(RrcTimers, ExpiryOnlyInStateTwoAndBothOnlyForKnownTimers) {
    // The expiry needs both state 2 and a known timer, the status a known timer alone. Timer 13 is
    // the first one past the tables, and 255 the largest a byte can hold.
    struct Case {
        const char* what;
        uint8_t timer, state;
        int expiry, status;
    } cases[] = {
        {"timer 6 expired", 6, 2, 1, 1},  {"running", 6, 1, 2, 1}, {"stopped", 6, 0, 2, 1},
        {"state 3", 6, 3, 2, 1},          {"timer 13", 13, 2, 2, 2}, {"timer 255", 255, 2, 2, 2},
    };
    for (const auto& c : cases) {
        const Bytes body = Bytes(8).at(1, c.timer, 1).at(2, c.state, 1).at(4, 77, 4);
        // The two KPIs see the same body, so a row such as "running" shows one refusing what the
        // other reports.
        EXPECT_EQ(Event(kpi::rrcTimerExpiryEvent, 0x7606, body).result, c.expiry) << c.what;
        EXPECT_EQ(Event(kpi::rrcTimerStatusEvent, 0x7606, body).result, c.status) << c.what;
    }
    // Timer 6 is reported as 6 by the status KPI, although the expiry KPI gives 10 for it.
    auto s = Decode<RrcTimerStatus_t>(kpi::rrcTimerStatusEvent, 0x7606, Bytes(8).at(1, 6, 1).at(2, 2, 1).at(4, 77, 4));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->timer, 6);
    EXPECT_EQ(s->timerValue, 77);
    EXPECT_EQ(s->timerState, 2);
    // The expiry reads bytes 1 and 2 only; the status needs the timer value too.
    EXPECT_EQ(Event(kpi::rrcTimerExpiryEvent, 0x7606, Bytes(3).at(1, 6, 1).at(2, 2, 1)).result, 1);
    // The timer value takes bytes 4 to 7, so a seven-byte body is one byte short even though the
    // timer and state are readable.
    EXPECT_EQ(Event(kpi::rrcTimerStatusEvent, 0x7606, Bytes(7).at(1, 6, 1).at(2, 2, 1)).result, 2);
}

// --- MIB and SIB read (ICD record 0x7104)

Bytes MibSib(uint8_t b1, uint8_t bandwidth, uint8_t phich, uint32_t other, uint32_t mask, uint8_t scheduling) {
    // Cell 303 and carrier 1850 are fixed, and the arguments are the fields that decide what is
    // reported. Bytes 10 and 11 stay zero. The words at 12 and 16 are separate fields; the SIB
    // list comes from the one at 16.
    return Bytes(21).at(1, b1, 1).at(2, 303, 2).at(4, 1850, 4).at(8, bandwidth, 1).at(9, phich, 1)
        .at(12, other, 4).at(16, mask, 4).at(20, scheduling, 1);
}

TEST(MibSibRead, ChoicesAndTheSibListFromTheBitMask) {
    // The MIB counts as read when the bandwidth or the PHICH byte is nonzero, and the SIBs when
    // the word at 12, the mask or the scheduling byte is. Bit n of the mask stands for SIB n + 1:
    // 5 is binary 101, bits 0 and 2, so SIBs 1 and 3. Bit 31 gives SIB 32, which requires the mask
    // to be handled as unsigned.
    struct Case {
        const char* what;
        Bytes body;
        bool mib, sibs;
        std::vector<long> list;
    } cases[] = {
        {"nothing read", MibSib(0, 0, 0, 0, 0, 0), false, false, {}},
        {"MIB by bandwidth", MibSib(0, 3, 0, 0, 0, 0), true, false, {}},
        {"MIB by PHICH", MibSib(0, 0, 1, 0, 0, 0), true, false, {}},
        {"SIBs 1 and 3", MibSib(0, 0, 0, 0, 5, 0), false, true, {1, 3}},
        {"SIB 1 and SIB 32", MibSib(0, 3, 1, 0, 0x80000001u, 2), true, true, {1, 32}},
        {"every SIB", MibSib(0, 0, 0, 0, 0xFFFFFFFFu, 0), false, true,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
          29, 30, 31, 32}},
        {"scheduling only: empty list", MibSib(0, 0, 0, 0, 0, 4), false, true, {}},
        {"word at 12 only: empty list", MibSib(0, 0, 0, 9, 0, 0), false, true, {}},
    };
    for (const auto& c : cases) {
        // This KPI comes from a record, so the kind is passed explicitly.
        auto v = Decode<MibSibReadEvent_t>(kpi::mibSibReadEvent, 0x7104, c.body, Kind::Record);
        ASSERT_TRUE(v) << c.what;
        // A zero in byte 1 is reported as result 1.
        EXPECT_EQ(v->readResult, 1) << c.what;
        // Both parts are optional pointers. After a good read they are present even when nothing
        // was found, and the notRead alternative says so; they are null only after a failed read.
        ASSERT_NE(v->mibInfo, nullptr) << c.what;
        ASSERT_NE(v->sibInfo, nullptr) << c.what;
        if (c.mib) {
            // Confirms which union member is active before its fields are read.
            ASSERT_EQ(v->mibInfo->present, MibSibReadEvent__mibInfo_PR_mib) << c.what;
            const auto& m = v->mibInfo->choice.mib;
            EXPECT_EQ(m.physicalCellId, 303) << c.what;
            EXPECT_EQ(m.earfcn, 1850) << c.what;
            // The expected value is taken from the input itself, so a row needs only its body and
            // the expected choices.
            EXPECT_EQ(m.dlBandwidth, c.body.vec()[8]) << c.what;
            EXPECT_EQ(m.phichConfig, c.body.vec()[9]) << c.what;
        } else {
            EXPECT_EQ(v->mibInfo->present, MibSibReadEvent__mibInfo_PR_notRead) << c.what;
        }
        if (c.sibs) {
            ASSERT_EQ(v->sibInfo->present, MibSibReadEvent__sibInfo_PR_sibs) << c.what;
            const auto& s = v->sibInfo->choice.sibs;
            // The decoded list is turned into plain integers, so order and length are compared
            // along with the members.
            EXPECT_EQ(Ints(s.sibsRead.list), c.list) << c.what;
            EXPECT_EQ(s.schedulingInfo, c.body.vec()[20]) << c.what;
            // This member is compared with byte 12, not with the mask at 16 that fills the list. A
            // single byte is enough because the word at 12 is at most 9 in these rows.
            EXPECT_EQ(s.sibMask, c.body.vec()[12]) << c.what;
        } else {
            EXPECT_EQ(v->sibInfo->present, MibSibReadEvent__sibInfo_PR_notRead) << c.what;
        }
    }
}

TEST(MibSibRead, AFailedReadHoldsItsResultOnly) {
    // Any of these nonzero values gives the same result 2; b1 itself is not passed on. The body is
    // otherwise full of MIB and SIB data, which shows that none of it is reported after a failure.
    for (uint8_t b1 : {1, 2, 255}) {
        auto v = Decode<MibSibReadEvent_t>(kpi::mibSibReadEvent, 0x7104, MibSib(b1, 3, 1, 9, 5, 4), Kind::Record);
        ASSERT_TRUE(v) << int(b1);
        EXPECT_EQ(v->readResult, 2);
        // Absent, not notRead: a failed read says nothing about either part.
        EXPECT_EQ(v->mibInfo, nullptr);
        EXPECT_EQ(v->sibInfo, nullptr);
    }
    // and reads nothing past byte 1
    EXPECT_EQ(Send(kpi::mibSibReadEvent, Kind::Record, 0x7104, Bytes(2).at(1, 1, 1)).result, 1);
    // With b1 at 0 the path goes on to the scheduling byte at 20. Twenty bytes hold the whole mask
    // but not that byte, so nothing is reported.
    EXPECT_EQ(Send(kpi::mibSibReadEvent, Kind::Record, 0x7104, Cut(MibSib(0, 0, 0, 0, 5, 0), 20)).result, 2);
}

// --- single values

TEST(SingleValues, EachFromItsField) {
    // These KPIs are one integer each, so a single table covers them. The kind is part of the row
    // because the count comes from an event and the others from records.
    struct Case {
        const char* what;
        int kpiType;
        Kind kind;
        uint16_t id;
        Bytes body;
        long value;
    } cases[] = {
        {"out of service count", kpi::outOfServiceEvent, Kind::Event, 0x7603, Bytes(4).at(2, 0xFFFE, 2), 0xFFFE},
        {"CA configured", kpi::caConfigurationEvent, Kind::Record, 0x7105, Bytes(2).at(1, 1, 1), 1},
        {"SCell deactivated", kpi::caConfigurationEvent, Kind::Record, 0x7105, Bytes(2).at(1, 5, 1), 5},
        {"measurement report 0", kpi::measurementReportEvent, Kind::Record, 0x7101, Bytes(12), 0},
        {"measurement report 254", kpi::measurementReportEvent, Kind::Record, 0x7101, Bytes(12).at(11, 254, 1), 254},
    };
    for (const auto& c : cases) {
        // The count 0xFFFE must come out as 65534, so the field is read as unsigned.
        auto v = Decode<long>(c.kpiType, c.id, c.body, c.kind);
        ASSERT_TRUE(v) << c.what;
        EXPECT_EQ(*v, c.value) << c.what;
    }
    // 255 in byte 11 means there is no report to give, although 254 is still a valid value. The
    // body is complete, so the refusal comes from the value alone.
    const Outcome none = Send(kpi::measurementReportEvent, Kind::Record, 0x7101, Bytes(12).at(11, 255, 1));
    EXPECT_EQ(none.result, 2);
    EXPECT_FALSE(H().translator(kpi::measurementReportEvent)->m_result);
}

TEST(CellBlacklist, CarrierAndCell) {
    // The cell comes before the carrier on the wire. Carrier 66436 does not fit in 16 bits, so a
    // two-byte read would give 900 and fail.
    auto v = Decode<CellBlacklist_t>(kpi::cellBlacklistEvent, 0x7605, Bytes(8).at(2, 404, 2).at(4, 66436, 4));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->earfcn, 66436);
    EXPECT_EQ(v->physicalCellId, 404);
}

// --- mobility from E-UTRAN: two inputs each, in opposite check orders

TEST(MobilityFromEutran, StartFromEitherEvent) {
    // The two events number their values differently. For 0x760D only b1 = 0 is a start, with
    // value 2. For 0x760A b1 = 0 gives 1, while 1 and 2 give 0; but b2 = 2 marks a failure and
    // stops the start from being reported.
    struct Case {
        const char* what;
        uint16_t id;
        Bytes body;
        int result;
        long value;
    } cases[] = {
        {"0x760D b1 0", 0x760D, Bytes(3), 1, 2},
        {"0x760D b1 1", 0x760D, Bytes(3).at(1, 1, 1), 2, 0},
        {"0x760D b1 2", 0x760D, Bytes(3).at(1, 2, 1), 2, 0},
        {"0x760A b1 0", 0x760A, Bytes(4), 1, 1},
        {"0x760A b1 1", 0x760A, Bytes(4).at(1, 1, 1), 1, 0},
        {"0x760A b1 2", 0x760A, Bytes(4).at(1, 2, 1), 1, 0},
        {"0x760A b1 3", 0x760A, Bytes(4).at(1, 3, 1), 2, 0},
        {"0x760A b1 -1", 0x760A, Bytes(4).at(1, 0xFF, 1), 2, 0},
        {"0x760A b2 2", 0x760A, Bytes(4).at(2, 2, 1), 2, 0},
    };
    for (const auto& c : cases) {
        const Outcome out = Event(kpi::mobilityFromEutranStartEvent, c.id, c.body);
        ASSERT_EQ(out.result, c.result) << c.what;
        // In rows that give nothing the value column is only a filler. A reported 0 is a real
        // value, as for 0x760A with b1 = 1, so the result is what tells them apart.
        if (c.result != 1) continue;
        auto v = H().decode<MobilityFromEutranStart_t>(kpi::mobilityFromEutranStartEvent, out);
        ASSERT_TRUE(v) << c.what;
        EXPECT_EQ(*v, c.value) << c.what;
    }
}

TEST(MobilityFromEutran, FailureFromEitherEvent) {
    // A failure is marked by the value 2, in b2 for 0x760A and in b1 for 0x760D, and the cause is
    // the byte after it. The reported value is that byte minus one: 5 gives 4, and 0 gives -1, so
    // the result has to be signed.
    struct Case {
        const char* what;
        uint16_t id;
        Bytes body;
        int result;
        long value;
    } cases[] = {
        {"0x760A failed, b3 0", 0x760A, Bytes(4).at(2, 2, 1), 1, -1},
        {"0x760A failed, b3 5", 0x760A, Bytes(4).at(2, 2, 1).at(3, 5, 1), 1, 4},
        {"0x760A b2 0", 0x760A, Bytes(4).at(3, 5, 1), 2, 0},
        {"0x760A b2 1", 0x760A, Bytes(4).at(2, 1, 1).at(3, 5, 1), 2, 0},
        {"0x760D failed, b2 0", 0x760D, Bytes(3).at(1, 2, 1), 1, -1},
        {"0x760D failed, b2 3", 0x760D, Bytes(3).at(1, 2, 1).at(2, 3, 1), 1, 2},
        {"0x760D b1 0", 0x760D, Bytes(3).at(2, 3, 1), 2, 0},
    };
    for (const auto& c : cases) {
        // Both ids go to the same translator, which has to choose the byte positions from the id.
        const Outcome out = Event(kpi::mobilityFromEutranFailedEvent, c.id, c.body);
        ASSERT_EQ(out.result, c.result) << c.what;
        if (c.result != 1) continue;
        auto v = H().decode<MobilityFromEutranFailed_t>(kpi::mobilityFromEutranFailedEvent, out);
        ASSERT_TRUE(v) << c.what;
        EXPECT_EQ(*v, c.value) << c.what;
    }
}

TEST(MobilityFromEutran, ASequenceOfBothEventsReachesBothKpis) {
    // A handover to another RAT starts (0x760D b1 0) and then fails (0x760A b2 2, b3 3): the start KPI
    // reports the first, the failure KPI the second, each whichever order it checks them in.
    const Bytes started = Bytes(3), failed = Bytes(4).at(2, 2, 1).at(3, 3, 1);
    // Three zero bytes are enough: b1 = 0 is the start mark of this event, and the failure KPI
    // finds no 2 there.
    EXPECT_EQ(Event(kpi::mobilityFromEutranStartEvent, 0x760D, started).result, 1);
    EXPECT_EQ(Event(kpi::mobilityFromEutranFailedEvent, 0x760D, started).result, 2);
    // b1 is 0 in this body, which alone would be reported as a start with value 1. The 2 in b2 is
    // what holds it back.
    EXPECT_EQ(Event(kpi::mobilityFromEutranStartEvent, 0x760A, failed).result, 2);
    auto v = Decode<MobilityFromEutranFailed_t>(kpi::mobilityFromEutranFailedEvent, 0x760A, failed);
    ASSERT_TRUE(v);
    // The cause byte 3 is reported less one.
    EXPECT_EQ(*v, 2);
    // Each input keeps the common refusals: no body clears the flag, another version is not taken.
    for (int k : {kpi::mobilityFromEutranStartEvent, kpi::mobilityFromEutranFailedEvent})
        for (uint16_t id : {uint16_t(0x760D), uint16_t(0x760A)}) {
            // An empty body is taken but gives nothing, hence 2, while the two checks below expect
            // 0 for inputs that are not taken at all.
            EXPECT_EQ(Send(k, Kind::Event, id, {}).result, 2) << k << " " << id;
            // The body has four bytes, enough for either event, so the refusal comes from the
            // version and not from the length.
            EXPECT_EQ(Send(k, Kind::Event, id, failed, 2).result, 0) << k << " " << id;
            EXPECT_EQ(Send(k, Kind::Record, id, failed).result, 0) << k << " " << id;
        }
}

}  // namespace
