// The LTE NAS event translators (ESM context, EMM state, timer expiries, EMM cause) and the GSM and UMTS
// mobility-management states of one EM message.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "EMMCause.h"
#include "EmMessage.h"
#include "EmmStates.h"
#include "EsmContextInfo.h"
#include "GsmGmmStates.h"
#include "GsmMmStates.h"
#include "NasEmmTimerExpiryEvent.h"
#include "NasEsmExpiryEvent.h"
#include "UmtsGmmStates.h"
#include "UmtsMmStates.h"
#include "support/PluginHarness.h"
#include "translators/common/KpiTypes.h"
#include "translators_rrc_nas_events/RrcNasInputs.h"

namespace {

using mdmi_test::Bytes;
using mdmi_test::Outcome;
using namespace rrc_nas_test;

// --- ESM context (0x7680)

TEST(EsmContextInfo, SixMembersWithTheQosInTheMiddle) {
    // Every field holds a different value, so two swapped members would fail. The order on the
    // wire is not that of the result: the bearer type is byte 3 and the linked bearer byte 4,
    // while the QoS starts at byte 5.
    const Bytes body = Bytes(25).at(1, 5, 1).at(2, 1, 1).at(3, 2, 1).at(4, 6, 1).at(5, 9, 1).at(6, 15, 1)
                           .at(7, 0x81, 1).at(8, 50000, 4).at(12, 150000, 4).at(16, 0xFFFFFFFF, 4).at(20, 64, 4)
                           .at(24, 3, 1);
    auto v = Decode<EsmContextInfo_t>(kpi::esmContextInfo, 0x7680, body);
    // Decode gives an empty result when there is no value, so this has to stop the test before v
    // is dereferenced.
    ASSERT_TRUE(v);
    EXPECT_EQ(v->epsBearerId, 5);
    EXPECT_EQ(v->bearerState, 1);
    EXPECT_EQ(v->qos.qci, 9);
    EXPECT_EQ(v->qos.arpLevel, 15);
    EXPECT_EQ(v->qos.qosFlags, 0x81);
    EXPECT_EQ(v->qos.mbrUl, 50000);
    EXPECT_EQ(v->qos.mbrDl, 150000);
    // The four bytes of 0xFF widen to 4294967295 and not to -1, so the rates are read as unsigned.
    EXPECT_EQ(v->qos.gbrUl, 0xFFFFFFFFL);
    EXPECT_EQ(v->qos.gbrDl, 64);
    EXPECT_EQ(v->linkedBearerId, 6);
    EXPECT_EQ(v->apnIndex, 3);
    EXPECT_EQ(v->bearerType, 2);
    // The APN index is the last byte read.
    EXPECT_EQ(Event(kpi::esmContextInfo, 0x7680, Cut(body, 24)).result, 2);
}

// --- EMM state (0x7685)

TEST(EmmState, SubStateOnlyInStatesTwoAndFour) {
    // The sub byte is nonzero in every row, so an expected 0 shows that the translator dropped it
    // and not that the input was zero. State 255 covers the top of the byte's range.
    struct Case {
        uint8_t state, sub;
        long expectSub;
    } cases[] = {{2, 7, 7}, {4, 3, 3}, {0, 7, 0}, {1, 7, 0}, {3, 7, 0}, {5, 7, 0}, {255, 7, 0}};
    for (const auto& c : cases) {
        auto v = Decode<EmmStates_t>(kpi::emmStateValue, 0x7685, Bytes(3).at(1, c.state, 1).at(2, c.sub, 1));
        ASSERT_TRUE(v) << int(c.state);
        EXPECT_EQ(v->emmState, c.state);
        EXPECT_EQ(v->emmSubstate, c.expectSub) << int(c.state);
    }
    // A state without a sub-state does not read byte 2.
    EXPECT_EQ(Event(kpi::emmStateValue, 0x7685, Bytes(2).at(1, 3, 1)).result, 1);
    // State 2 does need byte 2, so the same two-byte length that is enough for state 3 gives
    // nothing here.
    EXPECT_EQ(Event(kpi::emmStateValue, 0x7685, Bytes(2).at(1, 2, 1)).result, 2);
}

// --- NAS timers and the EMM cause

TEST(NasValues, TimerExpiriesAndCause) {
    // A result of 1 means a value was reported and 2 that the input was taken but held nothing to
    // report; value is compared only for 1. The rows sit on the edges of the accepted timers: EMM
    // timer 4 is reported as 1 while 3 is refused, and ESM timers 1 and 4 keep their number while
    // 0 and 5 are refused. The cut cause has only the first of its two bytes.
    struct Case {
        const char* what;
        int kpiType;
        uint16_t id;
        Bytes body;
        int result;
        long value;
    } cases[] = {
        {"EMM timer 4", kpi::nasEmmTimerExpiryEvent, 0x7688, Bytes(2).at(1, 4, 1), 1, 1},
        {"EMM timer 3", kpi::nasEmmTimerExpiryEvent, 0x7688, Bytes(2).at(1, 3, 1), 2, 0},
        {"EMM timer 0", kpi::nasEmmTimerExpiryEvent, 0x7688, Bytes(2), 2, 0},
        {"ESM timer 0", kpi::nasEsmExpiryEvent, 0x7683, Bytes(2), 2, 0},
        {"ESM timer 1", kpi::nasEsmExpiryEvent, 0x7683, Bytes(2).at(1, 1, 1), 1, 1},
        {"ESM timer 4", kpi::nasEsmExpiryEvent, 0x7683, Bytes(2).at(1, 4, 1), 1, 4},
        {"ESM timer 5", kpi::nasEsmExpiryEvent, 0x7683, Bytes(2).at(1, 5, 1), 2, 0},
        {"EMM cause 15", kpi::emmFailureCauseEvent, 0x7689, Bytes(4).at(2, 15, 2), 1, 15},
        {"EMM cause 0xFFFF", kpi::emmFailureCauseEvent, 0x7689, Bytes(4).at(2, 0xFFFF, 2), 1, 0xFFFF},
        {"EMM cause cut", kpi::emmFailureCauseEvent, 0x7689, Bytes(3).at(2, 15, 1), 2, 0},
    };
    for (const auto& c : cases) {
        const Outcome out = Event(c.kpiType, c.id, c.body);
        // An assertion, because decoding below makes sense only when the result is the expected
        // one.
        ASSERT_EQ(out.result, c.result) << c.what;
        if (c.result != 1) {
            // The flag belongs to the translator, not to the outcome, so it is read before another
            // input reaches the same translator.
            EXPECT_FALSE(H().translator(c.kpiType)->m_result) << c.what;
            continue;
        }
        // These KPIs are a bare integer, so they decode to long and not to a struct.
        auto v = H().decode<long>(c.kpiType, out);
        ASSERT_TRUE(v) << c.what;
        EXPECT_EQ(*v, c.value) << c.what;
    }
}

// --- GSM and UMTS MM/GMM states (EM)

constexpr const char* kStateMessage = "MSG_ID_EM_MM_GMM_STATE_INFO_IND";

// Builds the one message that all four state translators read. The default main state 4 is the one
// that selects gmm_reg_sub_state. Names in omit are left out, to test a missing field.
MapEmMessage States(int64_t type, int64_t rat, int64_t gmmMain = 4, std::set<std::string> omit = {}) {
    MapEmMessage em(kStateMessage);
    // The values differ from each other so that a member taken from the wrong field shows up. The
    // negative update status checks that the sign survives.
    const std::pair<const char*, int64_t> fields[] = {
        {"type", type},
        {"rat", rat},
        {"mm_main_state", 11},
        {"mm_idle_sub_state", 12},
        {"mm_update_status", -13},
        {"gmm_main_state", gmmMain},
        {"gmm_reg_sub_state", 21},
        {"gmm_dereg_sub_state", 22},
        {"gmm_update_status", 0xFFFFFFFF},  // a 32-bit field with every bit set: -1
    };
    // An omitted field is never set, so it is absent from the message, which is not the same as
    // being present with the value 0.
    for (const auto& f : fields)
        if (omit.count(f.first) == 0) em.setInt(f.first, f.second);
    return em;
}

// A common shape for the main state, sub-state and update status, so that one comparison serves
// the MM and the GMM types.
struct Three {
    long a, b, c;
    bool operator==(const Three& o) const { return a == o.a && b == o.b && c == o.c; }
};
// Lets a failed EXPECT_EQ print the three numbers instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Three& t) { return os << t.a << "," << t.b << "," << t.c; }

// The three members of whichever of the four types the KPI has.
bool Members(int kpiType, const Outcome& out, Three& t) {
    // The four decoded types are separate structs and the MM and GMM members have different names,
    // so each needs its own branch. When decoding fails, t is left as it was and false is
    // returned.
    switch (kpiType) {
        case kpi::gsmMmStateChangeEvent: {
            auto v = H().decode<GsmMmStates_t>(kpiType, out);
            if (v) t = {v->mmMainState, v->mmIdleSubState, v->mmUpdateStatus};
            return bool(v);
        }
        case kpi::umtsMmStateChangeEvent: {
            auto v = H().decode<UmtsMmStates_t>(kpiType, out);
            if (v) t = {v->mmMainState, v->mmIdleSubState, v->mmUpdateStatus};
            return bool(v);
        }
        case kpi::gsmGmmStateChangeEvent: {
            auto v = H().decode<GsmGmmStates_t>(kpiType, out);
            if (v) t = {v->gmmMainState, v->gmmSubState, v->gmmUpdateStatus};
            return bool(v);
        }
        // Any KPI without a case above is decoded as UmtsGmmStates_t, so callers may pass only the
        // four in kStateKpis.
        default: {
            auto v = H().decode<UmtsGmmStates_t>(kpiType, out);
            if (v) t = {v->gmmMainState, v->gmmSubState, v->gmmUpdateStatus};
            return bool(v);
        }
    }
}

constexpr int kStateKpis[] = {kpi::gsmMmStateChangeEvent, kpi::umtsMmStateChangeEvent,
                              kpi::gsmGmmStateChangeEvent, kpi::umtsGmmStateChangeEvent};

// Type 0 selects the MM pair and type 1 the GMM pair; rat 0 picks GSM, 1 picks UMTS and 2 both.
// Other values of either reach no KPI.
TEST(MmGmmStates, EachTypeAndRatReachesItsKpisAndRatTwoReachesBoth) {
    // The set lists the KPIs that must report; those left out must take the message and give
    // nothing.
    struct Case {
        int64_t type, rat;
        std::set<int> reporting;
    } cases[] = {
        {0, 0, {kpi::gsmMmStateChangeEvent}},
        {0, 1, {kpi::umtsMmStateChangeEvent}},
        {0, 2, {kpi::gsmMmStateChangeEvent, kpi::umtsMmStateChangeEvent}},
        {1, 0, {kpi::gsmGmmStateChangeEvent}},
        {1, 1, {kpi::umtsGmmStateChangeEvent}},
        {1, 2, {kpi::gsmGmmStateChangeEvent, kpi::umtsGmmStateChangeEvent}},
        {0, 3, {}}, {1, 3, {}}, {2, 0, {}}, {-1, 2, {}}, {0, -1, {}},
    };
    // Each row goes to all four translators, so the test also catches one that reports a state
    // belonging to another.
    for (const auto& c : cases)
        for (int k : kStateKpis) {
            const Outcome out = H().em(k, States(c.type, c.rat));
            const bool reports = c.reporting.count(k) != 0;
            // A KPI that does not report gives 2, not 0: the message is its own, only the type or
            // rat is not.
            ASSERT_EQ(out.result, reports ? 1 : 2) << "type " << c.type << " rat " << c.rat << " kpi " << k;
            if (!reports) {
                EXPECT_FALSE(H().translator(k)->m_result);
                continue;
            }
            Three t{};
            ASSERT_TRUE(Members(k, out, t)) << k;
            const bool mm = k == kpi::gsmMmStateChangeEvent || k == kpi::umtsMmStateChangeEvent;
            // For GMM the last member is -1 because 0xFFFFFFFF is taken as a signed 32-bit number.
            // The parentheses around each Three keep the macro from splitting its arguments at the
            // commas inside the braces.
            EXPECT_EQ(t, mm ? (Three{11, 12, -13}) : (Three{4, 21, -1})) << "type " << c.type << " rat " << c.rat;
        }
}

// Main state 4 takes the registered sub-state (21), 2 takes the deregistered one (22), and the
// others give 0.
TEST(MmGmmStates, GmmSubStateFollowsTheMainState) {
    // Main state -4 checks that the sign is kept and that it is not mistaken for 4.
    struct Case {
        int64_t main;
        long sub;
    } cases[] = {{4, 21}, {2, 22}, {0, 0}, {3, 0}, {5, 0}, {-4, 0}};
    for (const auto& c : cases)
        for (int k : {kpi::gsmGmmStateChangeEvent, kpi::umtsGmmStateChangeEvent}) {
            // rat 2: the GSM and the UMTS translator report the same value
            const Outcome out = H().em(k, States(1, 2, c.main));
            Three t{};
            ASSERT_TRUE(Members(k, out, t)) << c.main;
            // The main state is passed through unchanged even when no sub-state goes with it.
            EXPECT_EQ(t, (Three{c.main, c.sub, -1})) << "main " << c.main << " kpi " << k;
        }
    // Only the sub-state the main state names is read.
    EXPECT_EQ(H().em(kpi::gsmGmmStateChangeEvent, States(1, 0, 4, {"gmm_dereg_sub_state"})).result, 1);
    // Main state 4 names the missing field, so nothing is reported. In the next check main state 3
    // names neither sub-state, and both can be absent.
    EXPECT_EQ(H().em(kpi::gsmGmmStateChangeEvent, States(1, 0, 4, {"gmm_reg_sub_state"})).result, 2);
    EXPECT_EQ(H().em(kpi::umtsGmmStateChangeEvent, States(1, 1, 3, {"gmm_reg_sub_state", "gmm_dereg_sub_state"})).result,
              1);
}

// Leaves out one field at a time from a message that would otherwise report.
TEST(MmGmmStates, AMissingFieldIsNothingAndOtherMessagesAreNotTaken) {
    const char* mmFields[] = {"type", "rat", "mm_main_state", "mm_idle_sub_state", "mm_update_status"};
    for (const char* f : mmFields)
        EXPECT_EQ(H().em(kpi::gsmMmStateChangeEvent, States(0, 0, 4, {f})).result, 2) << f;
    // gmm_dereg_sub_state is not in the list because main state 4 does not read it, so leaving it
    // out would still give a result.
    const char* gmmFields[] = {"type", "rat", "gmm_main_state", "gmm_reg_sub_state", "gmm_update_status"};
    for (const char* f : gmmFields)
        EXPECT_EQ(H().em(kpi::umtsGmmStateChangeEvent, States(1, 1, 4, {f})).result, 2) << f;
    // The GMM fields are not read for an MM state, nor the MM fields for a GMM one.
    EXPECT_EQ(H().em(kpi::umtsMmStateChangeEvent, States(0, 1, 4, {"gmm_main_state", "gmm_update_status"})).result, 1);
    // The mirror case: a GMM state is reported although two MM fields are absent.
    EXPECT_EQ(H().em(kpi::gsmGmmStateChangeEvent, States(1, 0, 4, {"mm_main_state", "mm_update_status"})).result, 1);
    // Carries a type and rat that would suit the GSM MM translator, so only the message name can
    // be the cause of the refusal. The result is 0, not taken, where a missing field gives 2.
    MapEmMessage other("MSG_ID_EM_L4C_MDMI_RAT_INFO_IND");
    other.setInt("type", 0).setInt("rat", 0);
    for (int k : kStateKpis) EXPECT_EQ(H().em(k, other).result, 0) << k;
}

}  // namespace
