// IMS signalling: SIP registration, publication and subscription, from the AP-side reports (28 to 30) and
// the modem's SIP information message (its method, message type, response code and the raw SIP message).
#include <string_view>
#include <type_traits>

#include "SipPublishEvent.h"
#include "SipRegistrationEvent.h"
#include "SipSubscriptionEvent.h"
#include "translators/common/Utf8Text.h"
#include "translators/ims_voice/ImsInputs.h"
#include "translators/ims_voice/SipText.h"

namespace {

using namespace mdmi::form;
using mdmi::ims::kSipInfo;
using mdmi::ims::Version1;

// The modem's SIP methods and message types.
enum SipMethod : int32_t { kRegister = 0, kSubscribe = 9, kPublish = 11 };
enum SipMessageType : int32_t { kRequest = 0, kResponse = 1 };
constexpr int32_t kOk = 200, kUnauthorized = 401;

// The raw SIP message of the current EM input; empty when there is none.
std::string_view RawSip(const EmReader& r) {
    uint32_t length = 0;
    const uint8_t* raw = r.translator().GetRawData(length);
    return mdmi::sip::TextOf(raw, length);
}

// --- sipRegistrationEvent

// Set by a REGISTER request whose Contact header asks for an emergency registration ("sos" after
// "Contact:"), used and cleared by the next response; kept for the life of the process.
bool g_emergencyRegistration = false;

bool FillRegistrationAp(Reader& r, SipRegistrationEvent_t& v) {
    if (!Version1(r, "APM_MSG_IMS_SIP_REGISTRATION")) return false;
    const uint32_t type = r.u32(4), result = r.u32(8);
    if (!r.ok()) return false;
    if (type >= 2) {
        KPI_LOG(r.translator(), ANDROID_LOG_WARN, "Unexpected registrationType = %d", static_cast<int>(type));
        return Refuse(r);
    }
    if (result > 1) {
        KPI_LOG(r.translator(), ANDROID_LOG_WARN, "Unexpected registrationResult = %d", static_cast<int>(result));
        return Refuse(r);
    }
    v.registrationType = result;
    return true;
}

bool FillRegistrationEm(EmReader& r, SipRegistrationEvent_t& v) {
    const int32_t method = r.i32("sip_method");
    if (!r.ok()) return false;
    if (method != kRegister) return Refuse(r);
    const int32_t type = r.i32("sip_msg_type");
    if (!r.ok()) return false;
    if (type == kRequest) {
        // A request only marks what its response reports.
        const std::string_view sip = RawSip(r);
        if (sip.empty()) return false;
        const size_t contact = sip.find("Contact:");
        g_emergencyRegistration = contact != sip.npos && sip.find("sos", contact + 8) != sip.npos;
        return false;
    }
    if (type != kResponse) {
        g_emergencyRegistration = false;
        return false;
    }
    const int32_t code = r.i32("response_code");
    if (!r.ok()) return false;
    const bool emergency = g_emergencyRegistration;
    g_emergencyRegistration = false;
    if (code == kUnauthorized) return false;
    v.registrationType = emergency ? 2 : 1;
    v.registrationFailed = code != kOk;
    return true;
}

// --- sipPublishEvent: message kind 1 request, 2 response; failed

bool FillPublishAp(Reader& r, SipPublishEvent_t& v) {
    if (!Version1(r, "APM_MSG_IMS_SIP_PUBLISH")) return false;
    const uint32_t result = r.u32(4);
    if (!r.ok()) return false;
    switch (result) {
        case 0: v.messageKind = 2; break;
        case 1: v.messageKind = 2; v.failed = 1; break;
        case 2: v.messageKind = 1; break;
        default:
            KPI_LOG(r.translator(), ANDROID_LOG_ERROR, "Unexpected publishResult = %d", static_cast<int>(result));
            return Refuse(r);
    }
    return true;
}

bool FillPublishEm(EmReader& r, SipPublishEvent_t& v) {
    const int32_t method = r.i32("sip_method");
    if (!r.ok()) return false;
    if (method != kPublish) return Refuse(r);
    v.messageKind = 1;
    if (r.i32("sip_msg_type") != kResponse) return false;
    v.messageKind = 2;
    const int32_t code = r.i32("response_code");
    if (code == kUnauthorized) return false;
    v.failed = code != kOk;
    return true;
}

// --- sipSubscriptionEvent: message kind, the event types asked for, failed

constexpr std::string_view kEventHeader = "Event: ";

// Appends one event type; running out of memory ends the translation (the AP side logs it).
template <typename AnyReader>
bool AddEventType(AnyReader& r, SipSubscriptionEvent_t& v, std::string_view type) {
    auto* text = mdmi::AppendNew<UTF8String_t>(v.eventTypes.list);
    if (text != nullptr && mdmi::SetUtf8Text(*text, type.data(), type.size())) return true;
    if constexpr (std::is_same_v<AnyReader, Reader>) KPI_LOG(r.translator(), ANDROID_LOG_ERROR, "OOM!");
    return r.fail();
}

// The AP side lists the event types as "Event: " headers in a text of L characters; each value runs up to
// the next header, the last one to the end of the text.
bool FillSubscriptionAp(Reader& r, SipSubscriptionEvent_t& v) {
    if (!Version1(r, "APM_MSG_IMS_SIP_SUBSCRIPTION")) return false;
    const uint32_t result = r.u32(4);
    if (!r.ok()) return false;
    switch (result) {
        case 0: break;
        case 1: v.messageKind = 2; v.failed = 1; return true;
        case 2: v.messageKind = 1; return true;
        default:
            KPI_LOG(r.translator(), ANDROID_LOG_WARN, "Unexpected subscriptionResult = %d", static_cast<int>(result));
            return Refuse(r);
    }
    v.messageKind = 2;
    const int32_t length = r.s32(8);
    if (!r.ok()) return false;
    if (length < 1) {
        KPI_LOG(r.translator(), ANDROID_LOG_WARN, "Empty eventTypes");
        return true;
    }
    const std::string_view text = mdmi::sip::TextOf(r.bytes(12, static_cast<size_t>(length)), static_cast<size_t>(length));
    if (!r.ok()) return false;  // a text past the record
    for (size_t at = text.find(kEventHeader); at != text.npos;) {
        const size_t value = at + kEventHeader.size();
        const size_t next = text.find(kEventHeader, value);
        if (!AddEventType(r, v, text.substr(value, (next == text.npos ? text.size() : next) - value))) return false;
        at = next;
    }
    return true;
}

// The modem's SUBSCRIBE request: each "Event: " header value runs to its CR LF.
bool FillSubscriptionEm(EmReader& r, SipSubscriptionEvent_t& v) {
    const int32_t method = r.i32("sip_method");
    if (!r.ok()) return false;
    if (method != kSubscribe) return Refuse(r);
    const int32_t type = r.i32("sip_msg_type");
    if (!r.ok()) return false;
    if (type == kResponse) {
        const int32_t code = r.i32("response_code");
        if (code == kUnauthorized) return false;
        v.failed = code != kOk;
        return true;
    }
    if (type != kRequest) return false;
    v.messageKind = 2;
    const std::string_view sip = RawSip(r);
    if (sip.empty()) return Refuse(r);
    for (size_t at = sip.find(kEventHeader); at != sip.npos; at = sip.find(kEventHeader, at)) {
        const size_t value = at + kEventHeader.size();
        const size_t end = sip.find("\r\n", value);
        if (end == sip.npos) return Refuse(r);
        if (!AddEventType(r, v, sip.substr(value, end - value))) return false;
        at = end + 2;
    }
    return true;
}

}  // namespace

MDMI_CHAIN(sipRegistrationEvent, SipRegistrationEvent_t, ClearResult, On(Ap(28).anyVersion(), FillRegistrationAp),
           On(Em(kSipInfo), FillRegistrationEm))

MDMI_CHAIN(sipPublishEvent, SipPublishEvent_t, Skip, On(Ap(29).anyVersion(), FillPublishAp),
           On(Em(kSipInfo), FillPublishEm))

MDMI_CHAIN(sipSubscriptionEvent, SipSubscriptionEvent_t, Skip, On(Ap(30).anyVersion(), FillSubscriptionAp),
           On(Em(kSipInfo), FillSubscriptionEm))
