// Emergency call statistics: the AP side reports them whole (24); from the modem's SIP messages the
// translator counts emergency registrations, INVITEs to the emergency URN and to the operator's test
// emergency URI, cancelled and ended calls, and measures the call setup time from INVITE to 200 OK. A value
// is reported when an established emergency call is cancelled or ends.
#include <sys/system_properties.h>

#include <cstring>
#include <string>
#include <string_view>

#include "EmergencyCallStatistics.h"
#include "mdmi_platform/wall_clock.h"
#include "translators/ims_voice/ImsInputs.h"
#include "translators/ims_voice/SipText.h"

namespace {

using namespace mdmi::form;
using mdmi::sip::Contains;
using mdmi::sip::LineAt;

// The operator's IMS domain of the test emergency URI "922@<domain>" (no scheme), a setting.
constexpr char kTestDomainProperty[] = "persist.vendor.mdmi.ims_test_emergency_domain";
constexpr char kDefaultTestDomain[] = "ims.mnc001.mcc001.3gppnetwork.org";

std::string TestEmergencyUri() {
    char domain[PROP_VALUE_MAX] = {};
    if (__system_property_get(kTestDomainProperty, domain) <= 0) std::strcpy(domain, kDefaultTestDomain);
    return std::string("922@") + domain;
}

// A header line, as far as it is compared: at most 99 characters.
constexpr size_t kLineMaximum = 99;

struct Clock {
    int64_t seconds = 0, nanoseconds = 0;
};
Clock Now() {
    const uint64_t micros = mdmi_platform::WallClockMicros();
    return {static_cast<int64_t>(micros / 1000000), static_cast<int64_t>(micros % 1000000) * 1000};
}

// What the SIP messages of emergency calls left, for the life of the process (never reset): the Call-ID of
// the last emergency registration, the counters, the time of the last INVITE, the call setup statistics in
// milliseconds, and whether a call is established.
struct EmergencyCalls {
    std::string lastRegistrationCallId;
    uint32_t registrations = 0, invitesToUrn = 0, invitesToTestUri = 0, cancelled = 0, ended = 0;
    Clock invite;
    bool inviteSeen = false;
    int64_t setups = 0, setupAverage = 0, setupMinimum = 2147483647, setupMaximum = 0;
    bool established = false;

    // Counts and measures what one SIP message says; true when it cancelled or ended an established call.
    bool take(std::string_view sip);
    void setupEnded(const Clock& answer);
};
EmergencyCalls g_calls;

void EmergencyCalls::setupEnded(const Clock& answer) {
    int64_t seconds = answer.seconds - invite.seconds, nanoseconds = answer.nanoseconds - invite.nanoseconds;
    if (nanoseconds < 0) {
        --seconds;
        nanoseconds += 1000000000;
    }
    const auto setup = static_cast<int64_t>(static_cast<double>(nanoseconds) / 1000000.0 + static_cast<double>(seconds) * 1000);
    setupAverage = (setups * setupAverage + setup) / (setups + 1);
    if (setup < setupMinimum) setupMinimum = setup;
    if (setup > setupMaximum) setupMaximum = setup;
    ++setups;
}

bool EmergencyCalls::take(std::string_view sip) {
    const std::string testUri = TestEmergencyUri();
    const size_t contact = sip.find("Contact:"), cseq = sip.find("CSeq"), callId = sip.find("Call-ID:");
    const bool toEmergency = Contains(sip, "urn:service:sos") || Contains(sip, testUri);
    const bool inviteToUrn = Contains(sip, "INVITE urn:service:sos");
    const bool inviteToTestUri = Contains(sip, "INVITE " + testUri);
    const bool toHeader = Contains(sip, "To: <urn:service:sos>") || Contains(sip, "To: <" + testUri + ">");
    const std::string_view cseqLine = cseq == sip.npos ? std::string_view() : LineAt(sip, cseq, kLineMaximum);

    // A REGISTER asking for an emergency registration counts once per Call-ID; without one it cannot be
    // told from a repeat and is not counted.
    if (Contains(sip, "REGISTER") && contact != sip.npos && Contains(LineAt(sip, contact, kLineMaximum), "sos") &&
        callId != sip.npos) {
        const std::string_view id = LineAt(sip, callId + 9, kLineMaximum);
        if (id != lastRegistrationCallId) {
            ++registrations;
            lastRegistrationCallId.assign(id);
        }
    }
    if (inviteToUrn) ++invitesToUrn;
    if (inviteToTestUri) ++invitesToTestUri;
    if (cseq != sip.npos && (inviteToUrn || inviteToTestUri) && Contains(cseqLine, "INVITE")) {
        invite = Now();
        inviteSeen = true;
    }
    // The answer to an INVITE that was never seen gives no setup time and no established call.
    if (Contains(sip, "200 OK") && cseq != sip.npos && toHeader && Contains(cseqLine, "INVITE") && inviteSeen) {
        setupEnded(Now());
        established = true;
    }
    if (cseq != sip.npos && toEmergency && Contains(cseqLine, "CANCEL") && established) {
        established = false;
        ++cancelled;
        return true;
    }
    if (cseq != sip.npos && toHeader && Contains(cseqLine, "BYE") && established) {
        established = false;
        ++ended;
        return true;
    }
    return false;
}

bool FillFromSip(EmReader& r, EmergencyCallStatistics_t& v) {
    uint32_t length = 0;
    const uint8_t* raw = r.translator().GetRawData(length);
    if (raw == nullptr) return false;
    if (!g_calls.take(mdmi::sip::TextOf(raw, length))) return false;
    v.emergencyRegistrations = g_calls.registrations;
    v.invitesToEmergencyUrn = g_calls.invitesToUrn;
    v.invitesToTestUri = g_calls.invitesToTestUri;
    v.cancelledCalls = g_calls.cancelled;
    v.endedCalls = g_calls.ended;
    v.averageSetupTime = g_calls.setupAverage;
    v.minimumSetupTime = g_calls.setupMinimum;
    v.maximumSetupTime = g_calls.setupMaximum;
    return true;
}

constexpr Row<EmergencyCallStatistics_t> kStatisticsAp[] = {
    {&EmergencyCallStatistics_t::emergencyRegistrations, S32(4)},
    {&EmergencyCallStatistics_t::invitesToEmergencyUrn, S32(8)},
    {&EmergencyCallStatistics_t::invitesToTestUri, S32(12)},
    {&EmergencyCallStatistics_t::cancelledCalls, S32(16)},
    {&EmergencyCallStatistics_t::endedCalls, S32(20)},
    {&EmergencyCallStatistics_t::averageSetupTime, S32(24)},
    {&EmergencyCallStatistics_t::minimumSetupTime, S32(28)},
    {&EmergencyCallStatistics_t::maximumSetupTime, S32(32)},
};

}  // namespace

MDMI_CHAIN(emergencyCallStatistics, EmergencyCallStatistics_t, ClearResult,
           On(Ap(24).anyVersion(),
              [](Reader& r, EmergencyCallStatistics_t& v) {
                  return mdmi::ims::Version1(r, "APM_MSG_IMS_EMERGENCY_CALL_STATISTICS") &&
                         FillRows(r, v, kStatisticsAp);
              }),
           On(Em(mdmi::ims::kSipInfo), FillFromSip))
