// volteCallEvent, volteCallStateChangeEvent and callEventWithRAT. Their state lives for the whole process,
// so each KPI is fed by one test of this binary only, in order.
#include <android/log.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "CallEventWithRAT.h"
#include "VolteCallEvent.h"
#include "VolteCallStateChangeEvent.h"
#include "mdmi_platform/log_capture.h"
#include "translators/common/KpiTypes.h"
#include "translators_ims_voice/ImsMessages.h"

using mdmi_platform::ScopedLogCapture;
using mdmi_test::PluginHarness;
using namespace ims_test;

namespace {

// One harness serves every test of the binary, which is why the stored state of a translator
// carries over from one call to the next.
PluginHarness& H() { return PluginHarness::Get(); }

using Pair = std::array<long, 2>;
using Four = std::array<long, 4>;

// The value of a call event or call state change, or {-1, result} when none came out.
template <typename T>
Pair PairOf(int kpiType, const mdmi_test::Outcome& out) {
    // The result code travels in the second slot, so a test can tell {-1, 0}, an input that was
    // refused, from {-1, 2}, an input that was handled but gave no value.
    if (out.result != 1) return {-1, out.result};
    auto v = H().decode<T>(kpiType, out);
    EXPECT_TRUE(v);
    // The pair {-2, -2} matches no expected value, and returning here keeps the lines below from
    // reading a value that failed to decode.
    if (!v) return {-2, -2};
    // The two value types differ in their second field. The branch must be chosen at compile time,
    // because the one not taken names a field that T does not have.
    if constexpr (std::is_same_v<T, VolteCallEvent_t>)
        return {v->callStatus, v->callType};
    else
        return {v->callStatus, v->changeCause};
}

// The record carries a zero word ahead of the status. StateChangeAp() has no such word, so the two
// layouts can't be swapped.
Pair CallEventAp(uint32_t status, uint32_t type, uint32_t version = 1) {
    return PairOf<VolteCallEvent_t>(kpi::volteCallEvent,
                                    H().ap(kpi::volteCallEvent, kCallEvent, Record(version).u32(0).u32(status).u32(type)));
}

// Only the state, type and call id must be given. The defaults describe a call on SIM 0 with
// is_mt_call and session_type at 0.
MapEmMessage ImsCall(int64_t state, int64_t type, int64_t id, int64_t mt = 0, int64_t session = 0, int sim = 0) {
    MapEmMessage em(kImsCallInfo, sim);
    em.setInt("call_state", state).setInt("call_type", type).setInt("call_id", id).setInt("is_mt_call", mt);
    em.setInt("session_type", session);
    return em;
}

Pair StateChangeAp(uint32_t status, uint32_t cause, uint32_t version = 1) {
    return PairOf<VolteCallStateChangeEvent_t>(
        kpi::volteCallStateChangeEvent,
        H().ap(kpi::volteCallStateChangeEvent, kCallStateChange, Record(version).u32(status).u32(cause)));
}
// The call type stays 0 because these tests vary the state and the id alone. The default id is 1,
// since an id of 0 changes the outcome.
Pair StateChangeEm(int64_t state, int64_t id = 1) {
    return PairOf<VolteCallStateChangeEvent_t>(kpi::volteCallStateChangeEvent,
                                               H().em(kpi::volteCallStateChangeEvent, ImsCall(state, 0, id)));
}

}  // namespace

// The AP path compares each event with the last pair it accepted, so the lines depend on their
// order: {1, 1} is new, its repeat gives result 2, and {1, 2} is new again because one half
// differs.
TEST(VolteCallEvent, ApSideEventsAreReportedWhenTheyChange) {
    EXPECT_EQ(CallEventAp(1, 1), (Pair{1, 1})) << "the first event after load is always reported";
    EXPECT_EQ(CallEventAp(1, 1), (Pair{-1, 2})) << "a repeat is skipped";
    EXPECT_EQ(CallEventAp(1, 2), (Pair{1, 2}));
    EXPECT_EQ(CallEventAp(3, 2), (Pair{3, 2}));
    // Each row breaks one rule only. The version 2 row holds a valid status and type, so nothing
    // but its version can refuse it, and 0xFFFFFFFF shows that the status is logged as a signed
    // number, -1.
    struct Case {
        uint32_t status, type, version;
        int priority;
        std::string log;
    } refused[] = {
        {0, 0, 2, ANDROID_LOG_WARN, "Not support APM_MSG_CALL_EVENT v2"},
        {4, 0, 1, ANDROID_LOG_ERROR, "Unexpected callStatus = 4"},
        {0xFFFFFFFF, 0, 1, ANDROID_LOG_ERROR, "Unexpected callStatus = -1"},
        {0, 3, 1, ANDROID_LOG_ERROR, "Unexpected callType = 3"},
    };
    for (const auto& c : refused) {
        ScopedLogCapture logs;
        EXPECT_EQ(CallEventAp(c.status, c.type, c.version), (Pair{-1, 0})) << c.log;
        EXPECT_TRUE(logs.Contains(c.priority, "volteCallEvent", c.log));
    }
    // The last accepted pair was {3, 2}. Sending it again can only count as a repeat if none of
    // the four refused events replaced it.
    EXPECT_EQ(CallEventAp(3, 2), (Pair{-1, 2})) << "a refused event leaves the stored pair";
    // The EM path neither repeats-tests nor touches the stored pair.
    EXPECT_EQ(PairOf<VolteCallEvent_t>(kpi::volteCallEvent, H().em(kpi::volteCallEvent, ImsCall(9, 0, 1))),
              (Pair{1, 1}));
    // The same message a second time still gives a value, where the AP path would have answered
    // with result 2.
    EXPECT_EQ(PairOf<VolteCallEvent_t>(kpi::volteCallEvent, H().em(kpi::volteCallEvent, ImsCall(9, 0, 1))),
              (Pair{1, 1}));
    // The EM path has just reported {1, 1}, yet {3, 2} is still a repeat here, so the stored pair
    // belongs to the AP path alone.
    EXPECT_EQ(CallEventAp(3, 2), (Pair{-1, 2}));
    EXPECT_EQ(CallEventAp(0, 0), (Pair{0, 0}));
    // A record cut before its call type is no event.
    EXPECT_NE(H().ap(kpi::volteCallEvent, kCallEvent, Record().u32(0).u32(1).u16(1)).result, 1);
}

// The value is {callStatus, callType}. State 9 gives status 1, states 2 and 8 give 2, 10 gives 3
// and the other states listed give 0, as does call id 0 whatever the state. Types 0, 11 and 21 map
// to 1, types 1, 12 and 22 to 2, and 81 and 0xFFFFFFFF to 0. The types of the last six rows have
// no mapping and end with result 2. For 0x70009 the low 16 bits are 9, hence status 1.
TEST(VolteCallEvent, EmCallStateAndTypeMapping) {
    struct Case {
        int64_t state, type, id;
        Pair value;
    } cases[] = {
        {9, 0, 0, {0, 1}},           {9, 0, 1, {1, 1}},         {0x70009, 11, 1, {1, 1}},  // low 16 bits
        {2, 21, 1, {2, 1}},          {8, 1, 1, {2, 2}},         {10, 12, 1, {3, 2}},
        {11, 22, 1, {0, 2}},         {1, 81, 1, {0, 0}},        {0xFFFFFFFF, 0xFFFFFFFF, 1, {0, 0}},
        {9, 23, 1, {-1, 2}},         {9, 80, 1, {-1, 2}},       {9, 2, 1, {-1, 2}},
        {9, 10, 1, {-1, 2}},         {9, 13, 1, {-1, 2}},       {9, 20, 1, {-1, 2}},
    };
    // The rows may stand in any order, because the EM path of this KPI does no repeat test.
    for (const auto& c : cases)
        EXPECT_EQ(PairOf<VolteCallEvent_t>(kpi::volteCallEvent, H().em(kpi::volteCallEvent, ImsCall(c.state, c.type, c.id))),
                  c.value)
            << c.state << " " << c.type << " " << c.id;
    MapEmMessage noType(kImsCallInfo);
    noType.setInt("call_state", 9).setInt("call_id", 1);
    EXPECT_NE(H().em(kpi::volteCallEvent, noType).result, 1) << "a message without call_type";
    // A circuit-switched call message is not an input of this KPI and gives 0, unlike an IMS
    // message with an unmapped type, which gives 2.
    EXPECT_EQ(H().em(kpi::volteCallEvent, MapEmMessage(kCsCallInfo)).result, 0);
}

TEST(VolteCallStateChangeEvent, ApSideAndEmInputs) {
    EXPECT_EQ(StateChangeAp(1, 0), (Pair{1, 0}));
    EXPECT_EQ(StateChangeAp(1, 0), (Pair{1, 0})) << "no repeat test";
    EXPECT_EQ(StateChangeAp(3, 2), (Pair{3, 2}));
    // The status and the cause have separate limits: 4 is the first status refused and 3 the first
    // cause. Each row leaves its other fields valid, so the logged text names the one at fault.
    struct Case {
        uint32_t status, cause, version;
        int priority;
        std::string log;
    } refused[] = {
        {0, 0, 2, ANDROID_LOG_WARN, "Not support APM_MSG_IMS_VOLTE_CALL_STATE_CHANGE v2"},
        {4, 0, 1, ANDROID_LOG_ERROR, "Unexpected callStatus = 4"},
        {0, 3, 1, ANDROID_LOG_ERROR, "Unexpected callStateChangeCause = 3"},
    };
    for (const auto& c : refused) {
        ScopedLogCapture logs;
        EXPECT_EQ(StateChangeAp(c.status, c.cause, c.version), (Pair{-1, 0})) << c.log;
        EXPECT_TRUE(logs.Contains(c.priority, "volteCallStateChangeEvent", c.log));
    }
    // The EM path: the same facts as the AP side, and the release of a held call (1008 then 1000).
    EXPECT_EQ(StateChangeEm(9), StateChangeAp(1, 0)) << "an active call";
    // State 1000 gives cause 1 only straight after 1008. In the steps 1008, 1000, 1000 the causes
    // are 0, 1, 0, because the second 1000 follows another 1000. State 11 gives cause 1 by itself,
    // and 0x5000B is 11 in its low 16 bits. In the last row 0x20000 + 1000 counts as 1000 after
    // 1008, so the stored state is masked as well.
    struct Step {
        int64_t state, id;
        Pair value;
    } steps[] = {
        {9, 0, {0, 0}},     {9, 1, {1, 0}},     {5, 1, {2, 0}},     {10, 1, {3, 0}},   {11, 1, {0, 1}},
        {0x5000B, 1, {0, 1}}, {1008, 1, {0, 0}}, {1000, 1, {0, 1}},  {1000, 1, {0, 0}}, {1008, 1, {0, 0}},
        {1008, 0, {0, 0}},  {1000, 1, {0, 1}},  // a message of call id 0 does not change the last state
        {0x10000 + 1008, 1, {0, 0}}, {0x20000 + 1000, 1, {0, 1}},  // low 16 bits
    };
    // The steps must run in this order, since the expected cause of a 1000 depends on the row
    // before it.
    for (const auto& s : steps) EXPECT_EQ(StateChangeEm(s.state, s.id), s.value) << s.state << " " << s.id;
    // Without a call id the state can't be used, even though 9 is a known one. The check leaves
    // open whether the result is 0 or 2.
    MapEmMessage noId(kImsCallInfo);
    noId.setInt("call_state", 9);
    EXPECT_NE(H().em(kpi::volteCallStateChangeEvent, noId).result, 1);
}

namespace {

// As in PairOf(), a missing value shows its result code in the second slot, so {-1, 2, 0, 0} is a
// call that was not reported.
Four FourOf(const mdmi_test::Outcome& out) {
    if (out.result != 1) return {-1, out.result, 0, 0};
    auto v = H().decode<CallEventWithRAT_t>(kpi::callEventWithRAT, out);
    EXPECT_TRUE(v);
    if (!v) return {-2, 0, 0, 0};
    return {v->callState, v->callType, v->rat, v->direction};
}

// A RAT message yields no value of its own. It is only stored for its SIM, which is why the
// callers expect result 2.
int SetRat(int64_t rat, int sim) {
    MapEmMessage em(kRatInfo, sim);
    em.setInt("mdmi_rat_info", rat);
    return H().em(kpi::callEventWithRAT, em).result;
}

// The auxiliary state matters for state 202, where 8 means held and 7 means active. The emergency
// flag overrides the call mode.
MapEmMessage CsCall(int64_t state, int64_t mode, int64_t dir, int sim, int64_t aux = 0, int64_t emergency = 0) {
    MapEmMessage em(kCsCallInfo, sim);
    em.setInt("dir", dir).setInt("is_emergency_call", emergency).setInt("state", state).setInt("aux_state", aux);
    em.setInt("call_mode", mode);
    return em;
}

Four Cs(const MapEmMessage& em) { return FourOf(H().em(kpi::callEventWithRAT, em)); }

}  // namespace

// The RAT of each SIM and the last tuple of each path persist between calls, so the whole test is
// one ordered story. SIM 0 never receives a RAT message here, which keeps its RAT at 0.
TEST(CallEventWithRAT, CircuitSwitchedAndImsCallsWithTheRatOfTheirSim) {
    EXPECT_EQ(Cs(CsCall(192, 17, 0, 0)), (Four{0, 1, 0, 0})) << "RAT 0 before any RAT message";
    // From here on, the third number of an expected value shows the SIM a call came from: 3 for
    // SIM 1 and 5 for SIM 2.
    EXPECT_EQ(SetRat(3, 1), 2);
    EXPECT_EQ(SetRat(5, 2), 2);
    // Mode 17 gives type 1, 27 gives 2 and 3 gives 0, while an emergency call gets type 0 even
    // with mode 17. The circuit-switched and IMS paths each remember their own last tuple: {2, 0,
    // 5, 0} from state 201 is reported again when it comes from IMS, and only the second IMS
    // message is a repeat. For IMS states 1008 and 1200 the session type decides, 1 giving held
    // and 0 active.
    struct Step {
        const char* what;
        MapEmMessage em;
        Four value;
    } steps[] = {
        {"held", CsCall(202, 17, 0, 1, 8), {3, 1, 3, 0}},
        {"a repeat", CsCall(202, 17, 0, 1, 8), {-1, 2, 0, 0}},
        {"active", CsCall(202, 27, 1, 1, 7), {1, 2, 3, 1}},
        {"the same call on SIM 2", CsCall(202, 27, 1, 2, 7), {1, 2, 5, 1}},
        {"set up, emergency", CsCall(193, 17, 1, 2, 0, 1), {2, 0, 5, 1}},
        {"set up 201, other mode", CsCall(201, 3, 0, 2), {2, 0, 5, 0}},
        {"state 203", CsCall(203, 17, 0, 1), {-1, 2, 0, 0}},
        {"state 191", CsCall(191, 17, 0, 1), {-1, 2, 0, 0}},
        {"IMS: the last circuit-switched tuple is new on the IMS path", ImsCall(5, 81, 7, 0, 0, 2), {2, 0, 5, 0}},
        {"IMS repeat", ImsCall(5, 81, 7, 0, 0, 2), {-1, 2, 0, 0}},
        {"IMS call id 0", ImsCall(9, 0, 0, 0, 0, 1), {0, 1, 3, 0}},
        {"IMS active", ImsCall(9, 11, 7, 0, 0, 1), {1, 1, 3, 0}},
        {"IMS held", ImsCall(10, 11, 7, 0, 0, 1), {3, 1, 3, 0}},
        {"IMS 1000", ImsCall(1000, 11, 7, 1, 0, 1), {0, 1, 3, 1}},
        {"IMS 1004", ImsCall(1004, 11, 7, 1, 0, 1), {2, 1, 3, 1}},
        {"IMS 1008, session 1", ImsCall(1008, 11, 7, 1, 1, 1), {3, 1, 3, 1}},
        {"IMS 1200, session 0", ImsCall(1200, 11, 7, 1, 0, 1), {1, 1, 3, 1}},
        {"IMS 11", ImsCall(11, 12, 7, 0, 0, 1), {0, 2, 3, 0}},
        {"IMS call type 81", ImsCall(11, 81, 7, 0, 0, 1), {0, 0, 3, 0}},
        {"IMS call type 30", ImsCall(9, 30, 7, 0, 0, 1), {-1, 2, 0, 0}},
        {"IMS call type 5", ImsCall(9, 5, 7, 0, 0, 1), {-1, 2, 0, 0}},
    };
    // A reordered or dropped row can turn a later one into a repeat, or a repeat into a new value.
    for (const auto& s : steps) EXPECT_EQ(Cs(s.em), s.value) << s.what;

    // Both inputs end with result 2, the same as a repeat, so only the log line shows that they
    // were refused.
    struct Refusal {
        const char* what;
        MapEmMessage em;
        std::string log;
    } refused[] = {
        {"direction 2", CsCall(192, 0, 2, 1), "Unexpected call dir 2"},
        {"IMS active, session 2", ImsCall(1008, 0, 7, 0, 2, 1), "Unexpected sessionType 2 in active state"},
    };
    for (const auto& r : refused) {
        ScopedLogCapture logs;
        EXPECT_EQ(Cs(r.em), (Four{-1, 2, 0, 0})) << r.what;
        // Exactly one log line may appear. Its priority may be either warning or error, since the
        // rows don't say which.
        EXPECT_TRUE(logs.Peek().size() == 1 &&
                    (logs.Contains(ANDROID_LOG_WARN, "callEventWithRAT", r.log) ||
                     logs.Contains(ANDROID_LOG_ERROR, "callEventWithRAT", r.log)))
            << r.what;
    }
    // Storing a RAT does not check it, so SetRat() still gives 2 for 6 and -1. The value is
    // refused when a call on that SIM needs it, on both paths, and the log line starts with the
    // SIM index in brackets.
    for (int64_t rat : {6, -1}) {
        EXPECT_EQ(SetRat(rat, 3), 2);
        ScopedLogCapture logs;
        EXPECT_EQ(Cs(CsCall(192, 0, 0, 3)), (Four{-1, 2, 0, 0}));
        EXPECT_EQ(Cs(ImsCall(9, 0, 1, 0, 0, 3)), (Four{-1, 2, 0, 0}));
        EXPECT_TRUE(logs.Contains(ANDROID_LOG_WARN, "callEventWithRAT",
                                  "[3]Unexpected ratInfo " + std::to_string(rat)));
    }
    // SIM indexes above 3 keep no RAT: their calls are not reported, and nothing else changes.
    EXPECT_EQ(SetRat(4, 4), 2);
    EXPECT_EQ(Cs(CsCall(192, 0, 0, 4)), (Four{-1, 2, 0, 0}));
    // SIM 1 still has RAT 3, so the message for SIM 4 did not spill into the entry of another SIM.
    EXPECT_EQ(Cs(CsCall(192, 0, 0, 1)), (Four{0, 0, 3, 0}));
    // The message has a direction but no call state, and must give no value.
    MapEmMessage noState(kCsCallInfo, 1);
    noState.setInt("dir", 0);
    EXPECT_NE(H().em(kpi::callEventWithRAT, noState).result, 1);
}
