// LTE NAS events (ESM and EMM) from the modem's ICD events (version 1; a null body clears the result
// flag), and the GSM and UMTS mobility-management states of one EM message.
#include "EMMCause.h"
#include "EmmStates.h"
#include "EsmContextInfo.h"
#include "GsmGmmStates.h"
#include "GsmMmStates.h"
#include "NasEmmTimerExpiryEvent.h"
#include "NasEsmExpiryEvent.h"
#include "UmtsGmmStates.h"
#include "UmtsMmStates.h"
#include "translators/common/TranslatorForm.h"

namespace {

using namespace mdmi::form;

using EsmQos = decltype(EsmContextInfo_t::qos);

// "1 b1; 2 b2; 3 the QoS; 4 b4; 5 b24; 6 b3"
constexpr Row<EsmContextInfo_t> kEsmContext[] = {
    {&EsmContextInfo_t::epsBearerId, U8(1)},
    {&EsmContextInfo_t::bearerState, U8(2)},
    {&EsmContextInfo_t::linkedBearerId, U8(4)},
    {&EsmContextInfo_t::apnIndex, U8(24)},
    {&EsmContextInfo_t::bearerType, U8(3)},
};
// The QoS: b5, b6, b7, u32 at 8, 12, 16 and 20.
constexpr Row<EsmQos> kEsmQos[] = {
    {&EsmQos::qci, U8(5)},     {&EsmQos::arpLevel, U8(6)}, {&EsmQos::qosFlags, U8(7)}, {&EsmQos::mbrUl, U32(8)},
    {&EsmQos::mbrDl, U32(12)}, {&EsmQos::gbrUl, U32(16)},  {&EsmQos::gbrDl, U32(20)},
};

// EMM states with a sub-state (b2 of event 0x7685).
bool EmmStateHasSubState(uint8_t state) { return state == 2 || state == 4; }

// "MSG_ID_EM_MM_GMM_STATE_INFO_IND": "type" 0 carries the MM state, 1 the GMM state; "rat" 0 is GSM, 1 UMTS
// and 2 both, so that a message of rat 2 reaches the GSM and the UMTS KPI of its type.
constexpr char kMmGmmStateMessage[] = "MSG_ID_EM_MM_GMM_STATE_INFO_IND";
constexpr int32_t kMmState = 0, kGmmState = 1;
constexpr int32_t kGsm = 0, kUmts = 1, kGsmAndUmts = 2;

bool StateFor(EmReader& r, int32_t type, int32_t rat) {
    const int32_t messageType = r.i32("type");
    const int32_t messageRat = r.i32("rat");
    return r.ok() && messageType == type && (messageRat == rat || messageRat == kGsmAndUmts);
}

template <typename T>
bool MmStates(EmReader& r, T& v, int32_t rat) {
    if (!StateFor(r, kMmState, rat)) return false;
    v.mmMainState = r.i32("mm_main_state");
    v.mmIdleSubState = r.i32("mm_idle_sub_state");
    v.mmUpdateStatus = r.i32("mm_update_status");
    return true;
}

// The GMM sub-state is the registered one in main state 4, the deregistered one in main state 2.
template <typename T>
bool GmmStates(EmReader& r, T& v, int32_t rat) {
    if (!StateFor(r, kGmmState, rat)) return false;
    v.gmmMainState = r.i32("gmm_main_state");
    v.gmmSubState = v.gmmMainState == 4   ? r.i32("gmm_reg_sub_state")
                    : v.gmmMainState == 2 ? r.i32("gmm_dereg_sub_state")
                                          : 0;
    v.gmmUpdateStatus = r.i32("gmm_update_status");
    return true;
}

}  // namespace

// --- ESM and EMM

MDMI_VALUE(esmContextInfo, EsmContextInfo_t, Event(0x7680), [](Reader& r, EsmContextInfo_t& v) {
    return FillRows(r, v, kEsmContext) && FillRows(r, v.qos, kEsmQos);
})

MDMI_VALUE(emmStateValue, EmmStates_t, Event(0x7685), [](Reader& r, EmmStates_t& v) {
    const uint8_t state = r.u8(1);
    v.emmState = state;
    v.emmSubstate = EmmStateHasSubState(state) ? r.u8(2) : 0;
    return true;
})

// Only EMM timer 4 is reported, as 1.
MDMI_ICD_INTEGER(nasEmmTimerExpiryEvent, NasEmmTimerExpiryEvent_t, Event(0x7688), Constant(1), NothingUnless(U8(1), 4))

MDMI_VALUE(nasEsmExpiryEvent, NasEsmExpiryEvent_t, Event(0x7683), [](Reader& r, NasEsmExpiryEvent_t& v) {
    const uint8_t timer = r.u8(1);
    v = timer;
    return timer >= 1 && timer <= 4;
})

MDMI_ICD_INTEGER(emmFailureCauseEvent, EMMCause_t, Event(0x7689), U16(2))

// --- GSM and UMTS MM/GMM states

MDMI_VALUE(gsmMmStateChangeEvent, GsmMmStates_t, Em(kMmGmmStateMessage),
           [](EmReader& r, GsmMmStates_t& v) { return MmStates(r, v, kGsm); })
MDMI_VALUE(umtsMmStateChangeEvent, UmtsMmStates_t, Em(kMmGmmStateMessage),
           [](EmReader& r, UmtsMmStates_t& v) { return MmStates(r, v, kUmts); })
MDMI_VALUE(gsmGmmStateChangeEvent, GsmGmmStates_t, Em(kMmGmmStateMessage),
           [](EmReader& r, GsmGmmStates_t& v) { return GmmStates(r, v, kGsm); })
MDMI_VALUE(umtsGmmStateChangeEvent, UmtsGmmStates_t, Em(kMmGmmStateMessage),
           [](EmReader& r, UmtsGmmStates_t& v) { return GmmStates(r, v, kUmts); })
