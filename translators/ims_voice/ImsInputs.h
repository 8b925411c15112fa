// What the IMS and voice translators share: the AP-side reports they read only in version 1, and the IMS
// call codes of the modem's call information message.
#pragma once

#include <cstdint>

#include "translators/common/RefusedInput.h"
#include "translators/common/TranslatorForm.h"
#include "translators/common/TranslatorLog.h"

namespace mdmi::ims {

using form::Reader;

// An AP-side report of another version is logged ("Not support APM_MSG_… v2") and refused.
inline bool Version1(Reader& r, const char* message) {
    if (r.version() == 1) return true;
    KPI_LOG(r.translator(), ANDROID_LOG_WARN, "Not support %s v%d", message, r.version());
    return form::Refuse(r);
}

// The call status of an IMS call state (its low 16 bits): 9 active, 2 to 8 being set up, 10 held, any
// other idle.
inline long ImsCallStatus(uint32_t callState) {
    const uint16_t s = static_cast<uint16_t>(callState);
    if (s == 9) return 1;
    if (s >= 2 && s <= 8) return 2;
    if (s == 10) return 3;
    return 0;
}

// The call type of an IMS call type code: voice (0, 11, 21), video (1, 12, 22), other above 80. False for the
// codes between that name no call type.
inline bool ImsCallType(uint32_t code, long& type) {
    if (code > 80) {
        type = 0;
        return true;
    }
    switch (code) {
        case 0: case 11: case 21: type = 1; return true;
        case 1: case 12: case 22: type = 2; return true;
        default: return false;
    }
}

constexpr char kImsCallInfo[] = "MSG_ID_EM_IMC_CALL_INFO_IND";
constexpr char kSipInfo[] = "MSG_ID_EM_IMC_SIP_INFO_IND";
constexpr uint32_t kCallEvent = 22;
// The per-SIM state of the IMS translators covers SIM indexes 0 to 3; higher indexes keep none.
constexpr unsigned kSims = 4;

}  // namespace mdmi::ims
