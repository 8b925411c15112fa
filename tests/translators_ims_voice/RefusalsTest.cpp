// Inputs of the IMS and voice translators that give nothing, with the way each is told: SkipTranslate(),
// the cleared result flag, or (for an AP-side report the translator logs and refuses) nothing at all.
#include <gtest/gtest.h>

#include "catalogue/Catalogue.h"
#include "support/TranslatorCases.h"
#include "translators_ims_voice/ImsMessages.h"

using mdmi_test::ApInput;
using mdmi_test::EmInput;
using mdmi_test::Told;
using namespace ims_test;

namespace {

// Builds inputs that must give no KPI value and checks how the translator tells that. The small
// builders make modem messages in which a row can set one field to a refused value or leave it
// out; the AP-side records are written out in the table itself with Record(). The table pairs each
// input with its KPI type and the expected way of refusal, and ExpectRefusals() runs it. The way
// matters as much as the refusal: a skip and a cleared result flag are told apart here, while the
// SIP event tests see result 2 for both.
MapEmMessage ImsCall(int64_t type) {
    MapEmMessage em(kImsCallInfo);
    em.setInt("call_state", 9).setInt("call_type", type).setInt("call_id", 1).setInt("session_type", 0);
    return em;
}
// State and direction are parameters because one row is refused for its state (191) and another
// for its direction (2, with state 192). The remaining fields stay fixed.
MapEmMessage CsCall(int64_t state, int64_t dir) {
    MapEmMessage em(kCsCallInfo);
    em.setInt("dir", dir).setInt("is_emergency_call", 0).setInt("state", state).setInt("aux_state", 0);
    em.setInt("call_mode", 17);
    return em;
}
// The SIM is passed on to the message here; the other builders leave it at its default. The row
// sends RAT 6 on SIM 3 and expects a skip, because a RAT on its own is remembered and gives no
// value.
MapEmMessage Rat(int64_t rat, int sim) {
    MapEmMessage em(kRatInfo, sim);
    em.setInt("mdmi_rat_info", rat);
    return em;
}
// Serves both handover directions, since the two modem messages use the same "para" fields. The
// address and the APN can be dropped separately, so a refusal points to one missing buffer.
MapEmMessage Handover(const char* name, bool withAddress, bool withApn) {
    MapEmMessage em(name);
    em.setInt("para.is_ho_attempt", 0).setInt("para.is_succ", 1).setInt("para.is_call_active", 0);
    // The address length stays 4 even when the address is left out, so that row tests a missing
    // buffer and not a length of zero.
    em.setInt("para.cause", 0).setInt("para.epdg_ip_addr_len", 4);
    if (withAddress) em.setBuf("para.epdg_ip_addr[0]", {10, 0, 0, 1});
    if (withApn) em.setBuf("para.apn[0]", Raw("ims"));
    return em;
}
// "internet" comes with its interval, so the name is what refuses it; "ims" comes without one, so
// the missing interval is.
MapEmMessage Dpd(const char* apn, bool withInterval) {
    MapEmMessage em(kDpdIntervalEm);
    em.setBuf("apn[0]", Raw(apn));
    if (withInterval) em.setInt("interval", 30);
    return em;
}
// Carries the SSRC but leaves out pkt_loss_count, the second field of the packet loss message.
MapEmMessage RtpLossWithoutCount() {
    MapEmMessage em("MSG_ID_EM_LTECSR_RTP_PACKET_LOSS_IND");
    em.setInt("ssrc", 1);
    return em;
}

}  // namespace

TEST(ImsVoiceRefusals, EachToldTheTranslatorsWay) {
    // Among the AP-side rows, an unsupported version, type or result is silent, while a declared
    // length that runs past the record is a skip: the subscription row announces 20 characters but
    // holds the 10 of "Event: reg", and the handover row announces a 4-byte address with nothing
    // behind the lengths. The modem rows depend on the translator: a 401 clears the flag for a
    // registration but is a skip for a publication or a subscription.
    mdmi_test::ExpectRefusals({
        {"call event of version 2", kpi::volteCallEvent, ApInput(kCallEvent, Record(2).u32(0).u32(1).u32(1)), Told::Silent},
        {"call status 4", kpi::volteCallEvent, ApInput(kCallEvent, Record().u32(0).u32(4).u32(1)), Told::Silent},
        {"IMS call type 30", kpi::volteCallEvent, EmInput(ImsCall(30)), Told::ResultFlag},
        {"change cause 3", kpi::volteCallStateChangeEvent, ApInput(kCallStateChange, Record().u32(1).u32(3)), Told::Silent},
        {"IMS call without call_id", kpi::volteCallStateChangeEvent, EmInput(MapEmMessage(kImsCallInfo)), Told::ResultFlag},
        {"a RAT is kept, not reported", kpi::callEventWithRAT, EmInput(Rat(6, 3)), Told::Skip},
        {"CS state 191", kpi::callEventWithRAT, EmInput(CsCall(191, 0)), Told::Skip},
        {"CS direction 2", kpi::callEventWithRAT, EmInput(CsCall(192, 2)), Told::Skip},
        {"registration type 2", kpi::sipRegistrationEvent, ApInput(kSipRegistration, Record().u32(2).u32(0)), Told::Silent},
        {"SIP method 1", kpi::sipRegistrationEvent, EmInput(SipResponse(1, 200)), Told::Silent},
        {"REGISTER request", kpi::sipRegistrationEvent, EmInput(SipRequest(0, "REGISTER sip:a SIP/2.0\r\n")), Told::ResultFlag},
        {"REGISTER 401", kpi::sipRegistrationEvent, EmInput(SipResponse(0, 401)), Told::ResultFlag},
        {"publish result 3", kpi::sipPublishEvent, ApInput(kSipPublish, Record().u32(3)), Told::Silent},
        {"PUBLISH request", kpi::sipPublishEvent, EmInput(SipRequest(11, "PUBLISH sip:a SIP/2.0\r\n")), Told::Skip},
        {"PUBLISH 401", kpi::sipPublishEvent, EmInput(SipResponse(11, 401)), Told::Skip},
        {"another method", kpi::sipPublishEvent, EmInput(SipResponse(9, 200)), Told::Silent},
        {"subscription result 3", kpi::sipSubscriptionEvent, ApInput(kSipSubscription, Record().u32(3)), Told::Silent},
        {"subscription text past the record", kpi::sipSubscriptionEvent,
         ApInput(kSipSubscription, Record().u32(0).u32(20).text("Event: reg")), Told::Skip},
        {"SUBSCRIBE 401", kpi::sipSubscriptionEvent, EmInput(SipResponse(9, 401)), Told::Skip},
        {"SUBSCRIBE message type 2", kpi::sipSubscriptionEvent, EmInput(Sip(9, 2)), Told::Skip},
        {"an event value without CR LF", kpi::sipSubscriptionEvent, EmInput(SipRequest(9, "Event: reg")), Told::Silent},
        {"codec 3", kpi::rtpCodec, ApInput(kRtpCodec, Record().u64(1).u32(3).u32(0)), Told::Silent},
        {"one-way delay of version 2", kpi::rtpOneWayDelay, ApInput(kRtpOneWayDelay, Record(2).u64(1).u32(5)), Told::Silent},
        {"packet loss without its count", kpi::rtpPacketLoss, EmInput(RtpLossWithoutCount()), Told::ResultFlag},
        {"statistics of version 2", kpi::emergencyCallStatistics, ApInput(kEmergencyStatistics, Record(2)), Told::Silent},
        {"a SIP message that ends no call", kpi::emergencyCallStatistics,
         EmInput(SipRequest(0, "OPTIONS sip:a SIP/2.0\r\nCSeq: 1 OPTIONS\r\n")), Told::ResultFlag},
        {"a call event keeps the call-active flag only", kpi::lteWifiHandoverEvent,
         ApInput(kCallEvent, Record().u32(0).u32(0).u32(0)), Told::Silent},
        {"operation 3", kpi::wifiLteHandoverEvent, ApInput(kWifiToLte, Record().u32(3)), Told::Silent},
        {"fail reason 3", kpi::lteWifiHandoverEvent, ApInput(kLteToWifi, Record().u32(1).u32(3).u32(0).u32(0).u32(0)),
         Told::Silent},
        {"address past the record", kpi::wifiLteHandoverEvent, ApInput(kWifiToLte, Record().u32(0).u32(0).u32(4).u32(0)),
         Told::Skip},
        {"handover without its address", kpi::lteWifiHandoverEvent, EmInput(Handover(kLteToWifiEm, false, true)), Told::Skip},
        {"handover without its APN", kpi::wifiLteHandoverEvent, EmInput(Handover(kWifiToLteEm, true, false)), Told::Skip},
        {"DPD of another APN", kpi::wifiDpdIntervalEvent, EmInput(Dpd("internet", true)), Told::Silent},
        {"DPD without its interval", kpi::wifiDpdIntervalEvent, EmInput(Dpd("ims", false)), Told::ResultFlag},
        {"DPD of version 2", kpi::wifiDpdIntervalEvent, ApInput(kDpdInterval, Record(2).u32(30)), Told::Silent},
    });
}
