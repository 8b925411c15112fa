// Voice calls: the VoLTE call event and call state change (AP-side 22 and 23, and the modem's IMS call
// information), and the call event with its RAT (the modem's RAT, circuit-switched and IMS call messages).
#include <array>

#include "CallEventWithRAT.h"
#include "VolteCallEvent.h"
#include "VolteCallStateChangeEvent.h"
#include "translators/ims_voice/ImsInputs.h"

namespace {

using namespace mdmi::form;
using mdmi::ims::ImsCallStatus;
using mdmi::ims::ImsCallType;
using mdmi::ims::kImsCallInfo;
using mdmi::ims::Version1;

// The last (call status, call type) reported from the AP side, for the life of the process: a repeat is
// skipped, the first event after load always reported.
std::array<long, 2> g_lastApCall = {-1, -1};

bool CallStatusOf(Reader& r, size_t offset, uint32_t& status) {
    status = r.u32(offset);
    if (!r.ok()) return false;
    if (status <= 3) return true;
    KPI_LOG(r.translator(), ANDROID_LOG_ERROR, "Unexpected callStatus = %d", static_cast<int>(status));
    return Refuse(r);
}

bool FillCallEventEm(EmReader& r, VolteCallEvent_t& v) {
    if (r.i32("call_id") != 0) v.callStatus = ImsCallStatus(r.u32("call_state"));
    return r.ok() && ImsCallType(r.u32("call_type"), v.callType);
}

// The IMS call state of the last call information message (its low 16 bits), for the life of the process:
// a held call (1008) released (1000) is a call ended by the network.
uint16_t g_lastImsCallState = 0;

bool FillStateChangeAp(Reader& r, VolteCallStateChangeEvent_t& v) {
    uint32_t status = 0;
    if (!Version1(r, "APM_MSG_IMS_VOLTE_CALL_STATE_CHANGE") || !CallStatusOf(r, 4, status)) return false;
    const uint32_t cause = r.u32(8);
    if (!r.ok()) return false;
    if (cause >= 3) {
        KPI_LOG(r.translator(), ANDROID_LOG_ERROR, "Unexpected callStateChangeCause = %d", static_cast<int>(cause));
        return Refuse(r);
    }
    v.callStatus = status;
    v.changeCause = cause;
    return true;
}

bool FillStateChangeEm(EmReader& r, VolteCallStateChangeEvent_t& v) {
    const int32_t callId = r.i32("call_id");
    if (!r.ok() || callId == 0) return r.ok();
    const uint16_t s = static_cast<uint16_t>(r.u32("call_state"));
    if (!r.ok()) return false;
    if (s == 11 || (s == 1000 && g_lastImsCallState == 1008)) {
        v.changeCause = 1;
    } else {
        v.callStatus = ImsCallStatus(s);
    }
    g_lastImsCallState = s;
    return true;
}

// --- callEventWithRAT

// The RAT of each SIM from the modem's last RAT message, and the last (state, type, RAT, direction)
// reported from circuit-switched and from IMS calls; all for the life of the process.
std::array<int32_t, mdmi::ims::kSims> g_ratOfSim = {};
using CallTuple = std::array<long, 4>;
CallTuple g_lastCsCall = {-1, -1, -1, -1};
CallTuple g_lastImsCall = {-1, -1, -1, -1};

constexpr uint32_t kRatCount = 6;

// Member 3 and the repeat test: the RAT of the message's SIM, and a tuple differing from the last one.
bool FinishCallWithRat(EmReader& r, CallEventWithRAT_t& v, CallTuple& last) {
    const unsigned sim = r.translator().GetEventSimId();
    if (sim >= mdmi::ims::kSims) return false;
    const int32_t rat = g_ratOfSim[sim];
    if (static_cast<uint32_t>(rat) >= kRatCount) {
        KPI_LOG(r.translator(), ANDROID_LOG_WARN, "[%u]Unexpected ratInfo %d", sim, rat);
        return false;
    }
    v.rat = rat;
    const CallTuple call = {v.callState, v.callType, v.rat, v.direction};
    if (call == last) return false;
    last = call;
    return true;
}

bool StoreRat(EmReader& r, CallEventWithRAT_t&) {
    const int32_t rat = r.i32("mdmi_rat_info");
    const unsigned sim = r.translator().GetEventSimId();
    if (r.ok() && sim < mdmi::ims::kSims) g_ratOfSim[sim] = rat;
    return false;  // the RAT is kept, never reported on its own
}

bool FillCsCall(EmReader& r, CallEventWithRAT_t& v) {
    const int32_t state = r.i32("state");
    if (!r.ok()) return false;
    if (state == 202)
        v.callState = r.i32("aux_state") == 8 ? 3 : 1;
    else if (state == 192)
        v.callState = 0;
    else if (state >= 193 && state <= 201)
        v.callState = 2;
    else
        return false;
    const int32_t mode = r.i32("call_mode");
    const bool emergency = r.i32("is_emergency_call") != 0;
    v.callType = emergency ? 0 : mode == 17 ? 1 : mode == 27 ? 2 : 0;
    const int32_t direction = r.i32("dir");
    if (!r.ok()) return false;
    if (direction != 0 && direction != 1) {
        KPI_LOG(r.translator(), ANDROID_LOG_WARN, "Unexpected call dir %d", direction);
        return false;
    }
    v.direction = direction;
    return FinishCallWithRat(r, v, g_lastCsCall);
}

// IMS call states: 9 active, 2 to 8 being set up, 10 held, 1000 ended, 1001 to 1007 being set up, from 1008
// on held (session type 1) or active (session type 0).
bool ImsCallState(EmReader& r, long& state) {
    if (r.i32("call_id") == 0) {
        state = 0;
        return r.ok();
    }
    const int32_t s = r.i32("call_state");
    if (!r.ok()) return false;
    if (s == 9) state = 1;
    else if (s >= 2 && s <= 8) state = 2;
    else if (s == 10) state = 3;
    else if (s == 1000) state = 0;
    else if (s >= 1001 && s <= 1007) state = 2;
    else if (s >= 1008) {
        const int32_t session = r.i32("session_type");
        if (!r.ok()) return false;
        if (session != 0 && session != 1) {
            KPI_LOG(r.translator(), ANDROID_LOG_ERROR, "Unexpected sessionType %d in active state", session);
            return false;
        }
        state = session == 1 ? 3 : 1;
    } else {
        state = 0;
    }
    return true;
}

bool FillImsCall(EmReader& r, CallEventWithRAT_t& v) {
    if (!ImsCallState(r, v.callState) || !ImsCallType(r.u32("call_type"), v.callType)) return false;
    v.direction = r.i32("is_mt_call") != 0;
    return r.ok() && FinishCallWithRat(r, v, g_lastImsCall);
}

}  // namespace

MDMI_CHAIN(volteCallEvent, VolteCallEvent_t, ClearResult,
           On(Ap(mdmi::ims::kCallEvent).anyVersion(),
              [this](Reader& r, VolteCallEvent_t& v) {
                  uint32_t status = 0;
                  if (!Version1(r, "APM_MSG_CALL_EVENT") || !CallStatusOf(r, 8, status)) return false;
                  const uint32_t type = r.u32(12);
                  if (!r.ok()) return false;
                  if (type >= 3) {
                      KPI_LOG(*this, ANDROID_LOG_ERROR, "Unexpected callType = %d", static_cast<int>(type));
                      return Refuse(r);
                  }
                  const std::array<long, 2> call = {status, type};
                  if (call == g_lastApCall) {
                      SkipTranslate();
                      return false;
                  }
                  g_lastApCall = call;
                  v.callStatus = status;
                  v.callType = type;
                  return true;
              }),
           On(Em(kImsCallInfo), FillCallEventEm))

MDMI_CHAIN(volteCallStateChangeEvent, VolteCallStateChangeEvent_t, ClearResult,
           On(Ap(23).anyVersion(), FillStateChangeAp), On(Em(kImsCallInfo), FillStateChangeEm))

MDMI_CHAIN(callEventWithRAT, CallEventWithRAT_t, Skip, On(Em("MSG_ID_EM_L4C_MDMI_RAT_INFO_IND"), StoreRat),
           On(Em("MSG_ID_EM_CC_CALL_INFO_IND"), FillCsCall), On(Em(kImsCallInfo), FillImsCall))
