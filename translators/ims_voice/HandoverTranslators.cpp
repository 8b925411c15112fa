// Handovers of IMS calls between LTE and Wi-Fi, in both directions, and the ePDG dead peer detection
// interval. A handover is reported from the AP side (25, 26) or from the modem's handover events; the AP
// call events (22) only keep whether a call is active on each SIM.
#include <cstring>
#include <strings.h>

#include "LteToWifiHandover.h"
#include "WifiDpdIntervalEvent.h"
#include "WifiToLteHandover.h"
#include "translators/common/Utf8Text.h"
#include "translators/ims_voice/ImsInputs.h"

namespace {

using namespace mdmi::form;
using mdmi::ims::Version1;

enum Operation : uint32_t { kSucceeded = 0, kFailed = 1, kAttempted = 2 };
constexpr size_t kApnMaximum = 100;

// What differs between the two directions: message ids and names, the AP record's layout, and the failure
// reason of the outcome.
struct LteToWifi {
    using Value = LteToWifiHandover_t;
    using Outcome = Ims_LteToWifiOutcome_t;
    static constexpr uint32_t kApId = 25;
    static constexpr char kApMessage[] = "APM_MSG_IMS_LTE_TO_WIFI_HANDOVER";
    static constexpr char kEm[] = "MSG_ID_EM_DDM_L2WHO_EVENT_IND";
    // operation at 4, failure reason at 8, cause at 12, address and APN lengths at 16 and 20, bytes at 24
    static constexpr size_t kCause = 12, kAddressLength = 16, kApnLength = 20, kBytes = 24;
    static constexpr size_t kFailReason = 8;
    // The call-active flag of each SIM, set by the AP call events, for the life of the process.
    static inline bool callActive[mdmi::ims::kSims] = {};

    static Ims_HandoverSuccess_t& Success(Outcome& o) {
        o.present = Ims_LteToWifiOutcome_PR_success;
        return o.choice.success;
    }
    static void Failure(Outcome& o, bool withCause, long cause) {
        o.present = Ims_LteToWifiOutcome_PR_failure;
        auto& f = o.choice.failure;
        f.present = withCause ? Ims_LteToWifiOutcome__failure_PR_cause : Ims_LteToWifiOutcome__failure_PR_unspecified;
        if (withCause) f.choice.cause = cause;
    }
    // Failure reasons 0 and 2 carry the cause, 1 none.
    static bool ApFailure(Reader& r, Outcome& o) {
        const uint32_t reason = r.u32(kFailReason);
        const int32_t cause = r.s32(kCause);
        if (!r.ok()) return false;
        if (reason == 1) {
            Failure(o, false, 0);
        } else if (reason == 0 || reason == 2) {
            Failure(o, true, cause);
        } else {
            KPI_LOG(r.translator(), ANDROID_LOG_WARN, "Unexpected failReason = %d", static_cast<int>(reason));
            return Refuse(r);
        }
        return true;
    }
    static void EmFailure(Outcome& o, uint8_t cause) { Failure(o, cause != 0, cause); }
};

struct WifiToLte {
    using Value = WifiToLteHandover_t;
    using Outcome = Ims_WifiToLteOutcome_t;
    static constexpr uint32_t kApId = 26;
    static constexpr char kApMessage[] = "APM_MSG_IMS_WIFI_TO_LTE_HANDOVER";
    static constexpr char kEm[] = "MSG_ID_EM_DDM_W2LHO_EVENT_IND";
    // operation at 4, cause at 8, address and APN lengths at 12 and 16, bytes at 20
    static constexpr size_t kCause = 8, kAddressLength = 12, kApnLength = 16, kBytes = 20;
    static inline bool callActive[mdmi::ims::kSims] = {};

    static Ims_HandoverSuccess_t& Success(Outcome& o) {
        o.present = Ims_WifiToLteOutcome_PR_success;
        return o.choice.success;
    }
    // The reason is the cause itself.
    static bool ApFailure(Reader& r, Outcome& o) {
        o.present = Ims_WifiToLteOutcome_PR_failure;
        o.choice.failure = r.s32(kCause);
        return true;
    }
    static void EmFailure(Outcome& o, uint8_t cause) {
        o.present = Ims_WifiToLteOutcome_PR_failure;
        o.choice.failure = cause;
    }
};

// AP call event (22), version 1: a call is active while its status (u32 at 8) is 1 or 3. No value.
template <typename D>
bool KeepCallActive(Reader& r, typename D::Value&) {
    if (!Version1(r, "APM_MSG_CALL_EVENT")) return false;
    const uint32_t status = r.u32(8);
    if (!r.ok()) return false;
    const bool active = status == 1 || status == 3;
    if (status > 3) KPI_LOG(r.translator(), ANDROID_LOG_ERROR, "Unexpected callStatus = %d", static_cast<int>(status));
    const unsigned sim = r.translator().GetEventSimId();
    if (sim < mdmi::ims::kSims) D::callActive[sim] = active;
    return Refuse(r);
}

bool OutOfMemory(Reader& r) {
    KPI_LOG(r.translator(), ANDROID_LOG_WARN, "OOM");
    return r.fail();
}

size_t Length(int32_t n) { return n < 1 ? 0 : static_cast<size_t>(n); }

// AP handover report: attempt, or result with the ePDG address, and success (APN, call active) or failure.
template <typename D>
bool FillApHandover(Reader& r, typename D::Value& v) {
    if (!Version1(r, D::kApMessage)) return false;
    const uint32_t operation = r.u32(4);
    if (!r.ok()) return false;
    if (operation == kAttempted) {
        v.kind = Ims_HandoverKind_attempt;
        return true;
    }
    if (operation != kSucceeded && operation != kFailed) {
        KPI_LOG(r.translator(), ANDROID_LOG_ERROR, "Unexpected operationCode = %d", static_cast<int>(operation));
        return Refuse(r);
    }
    v.kind = Ims_HandoverKind_result;
    const size_t addressLength = Length(r.s32(D::kAddressLength));
    const uint8_t* address = r.bytes(D::kBytes, addressLength);
    if (!r.ok()) return false;
    if (addressLength > 0 && !mdmi::SetOctets(v.epdgAddress, address, addressLength)) return OutOfMemory(r);
    auto* outcome = mdmi::NewOptional(v.outcome);
    if (outcome == nullptr) return OutOfMemory(r);
    if (operation == kFailed) return D::ApFailure(r, *outcome);
    const size_t apnLength = Length(r.s32(D::kApnLength));
    const uint8_t* apn = r.bytes(D::kBytes + addressLength, apnLength);
    if (!r.ok()) return false;
    Ims_HandoverSuccess_t& success = D::Success(*outcome);
    if (apnLength > 0 && !mdmi::SetUtf8Text(success.apn, apn, apnLength)) return OutOfMemory(r);
    const unsigned sim = r.translator().GetEventSimId();
    success.callActive = sim < mdmi::ims::kSims && D::callActive[sim];
    return true;
}

// The modem's handover event: its address (at most the announced length) and APN (up to its NUL) are
// byte fields.
template <typename D>
bool FillEmHandover(EmReader& r, typename D::Value& v) {
    const int32_t attempt = r.i32("para.is_ho_attempt");
    if (!r.ok()) return false;
    if (attempt != 0) {
        v.kind = Ims_HandoverKind_attempt;
        return true;
    }
    v.kind = Ims_HandoverKind_result;
    const uint8_t maximum = static_cast<uint8_t>(r.i32("para.epdg_ip_addr_len"));
    const int32_t succeeded = r.i32("para.is_succ");
    if (!r.ok()) return false;
    const BaseTranslator& t = r.translator();
    uint32_t length = 0;
    const uint8_t* address = t.GetFieldBuf("para.epdg_ip_addr[0]", maximum, length);
    if (address == nullptr || length == 0) return false;
    if (!mdmi::SetOctets(v.epdgAddress, address, length)) return r.fail();
    auto* outcome = mdmi::NewOptional(v.outcome);
    if (outcome == nullptr) return r.fail();
    if (succeeded == 0) {
        const uint8_t cause = static_cast<uint8_t>(r.i32("para.cause"));
        D::EmFailure(*outcome, cause);
        return r.ok();
    }
    const uint8_t* apn = t.GetFieldBuf("para.apn[0]", kApnMaximum, length);
    if (apn == nullptr || length == 0) return false;
    const void* nul = std::memchr(apn, 0, length);
    const size_t apnLength = nul == nullptr ? length : static_cast<size_t>(static_cast<const uint8_t*>(nul) - apn);
    Ims_HandoverSuccess_t& success = D::Success(*outcome);
    if (!mdmi::SetUtf8Text(success.apn, apn, apnLength)) return r.fail();
    success.callActive = r.i32("para.is_call_active") != 0;
    return r.ok();
}

// --- wifiDpdIntervalEvent: only the interval of the IMS APN's tunnel is reported.

bool FillDpdEm(EmReader& r, WifiDpdIntervalEvent_t& v) {
    uint32_t length = 0;
    const uint8_t* apn = r.translator().GetFieldBuf("apn[0]", kApnMaximum, length);
    if (apn == nullptr) return Refuse(r);
    const void* nul = std::memchr(apn, 0, length);
    const size_t apnLength = nul == nullptr ? length : static_cast<size_t>(static_cast<const uint8_t*>(nul) - apn);
    if (apnLength != 3 || strncasecmp(reinterpret_cast<const char*>(apn), "ims", 3) != 0) return Refuse(r);
    v.interval = r.i32("interval");
    return true;
}

}  // namespace

MDMI_CHAIN(lteWifiHandoverEvent, LteToWifiHandover_t, Skip,
           On(Ap(mdmi::ims::kCallEvent).anyVersion(), KeepCallActive<LteToWifi>),
           On(Ap(LteToWifi::kApId).anyVersion(), FillApHandover<LteToWifi>),
           On(Em(LteToWifi::kEm), FillEmHandover<LteToWifi>))

MDMI_CHAIN(wifiLteHandoverEvent, WifiToLteHandover_t, Skip,
           On(Ap(mdmi::ims::kCallEvent).anyVersion(), KeepCallActive<WifiToLte>),
           On(Ap(WifiToLte::kApId).anyVersion(), FillApHandover<WifiToLte>),
           On(Em(WifiToLte::kEm), FillEmHandover<WifiToLte>))

MDMI_CHAIN(wifiDpdIntervalEvent, WifiDpdIntervalEvent_t, ClearResult,
           On(Ap(27).anyVersion(),
              [](Reader& r, WifiDpdIntervalEvent_t& v) {
                  if (!Version1(r, "APM_MSG_IMS_EPDG_DPD_INTERVAL")) return false;
                  v.interval = r.s32(4);
                  return true;
              }),
           On(Em("MSG_ID_EM_WO_DPD_INTERVAL_INFO_IND"), FillDpdEm))
