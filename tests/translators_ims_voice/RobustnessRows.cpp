// Valid inputs of the IMS and voice translators for the robustness test. The translators that keep a last
// reported value get an input of the path the random inputs leave alone (EM messages without fields).
#include "catalogue/Catalogue.h"
#include "support/TranslatorCases.h"
#include "translators_ims_voice/ImsMessages.h"

using mdmi_test::ApInput;
using mdmi_test::EmInput;
using namespace ims_test;

// Supplies one accepted input for each KPI type in the table, so that the robustness test has
// something valid to run beside its random inputs. The two call events use modem messages built
// field by field; the other rows are AP-side records, whose values must stand in the order the
// translator reads them. Where a record carries text, its length is written ahead of it and has to
// match.
MDMI_ROBUSTNESS_ROWS(ims_voice) {
    MapEmMessage imsCall(kImsCallInfo);
    imsCall.setInt("session_type", 0).setInt("call_state", 9).setInt("call_type", 0).setInt("call_id", 1);
    imsCall.setInt("is_mt_call", 0);
    MapEmMessage csCall(kCsCallInfo);
    csCall.setInt("dir", 1).setInt("is_emergency_call", 0).setInt("state", 202).setInt("aux_state", 0);
    csCall.setInt("call_mode", 17);
    // Kept in a variable so that the row can write its length, 10, in front of the text. A larger
    // length would make the record a refused one.
    const std::string events = "Event: reg";
    Bytes statistics = Record();
    // Eight 32-bit values follow the version that Record() has already written.
    for (uint32_t v : {1u, 1u, 0u, 0u, 1u, 1500u, 1500u, 1500u}) statistics.u32(v);
    // The explicit length is needed because the address contains zero bytes: without it the string
    // would end after the first byte, and the records below would announce 4 bytes but hold one.
    const std::string address("\x0a\x00\x00\x01", 4);
    return {
        {kpi::volteCallEvent, EmInput(imsCall), false},
        {kpi::volteCallStateChangeEvent, ApInput(kCallStateChange, Record().u32(1).u32(0)), true},
        {kpi::callEventWithRAT, EmInput(csCall), false},
        {kpi::sipRegistrationEvent, ApInput(kSipRegistration, Record().u32(0).u32(1)), true},
        {kpi::sipPublishEvent, ApInput(kSipPublish, Record().u32(0)), true},
        {kpi::sipSubscriptionEvent,
         ApInput(kSipSubscription, Record().u32(0).u32(static_cast<uint32_t>(events.size())).text(events)), true},
        {kpi::rtpCodec, ApInput(kRtpCodec, Record().u64(0x11223344).u32(1).u32(12200)), true},
        {kpi::rtpPacketLoss, ApInput(kRtpPacketLoss, Record().u64(0x11223344).u32(3)), true},
        {kpi::rtpOneWayDelay, ApInput(kRtpOneWayDelay, Record().u64(0x11223344).u32(45)), true},
        {kpi::rtpJitter, ApInput(kRtpJitter, Record().u64(0x11223344).u32(12)), true},
        {kpi::rtpJitterBufferDelay, ApInput(kRtpJitterBufferDelay, Record().u64(0x11223344).u32(4711).u32(60)), true},
        {kpi::emergencyCallStatistics, ApInput(kEmergencyStatistics, statistics), true},
        {kpi::lteWifiHandoverEvent,
         ApInput(kLteToWifi, Record().u32(0).u32(0).u32(0).u32(4).u32(3).text(address).text("ims")), true},
        {kpi::wifiLteHandoverEvent, ApInput(kWifiToLte, Record().u32(1).u32(23).u32(4).u32(0).text(address)), true},
        {kpi::wifiDpdIntervalEvent, ApInput(kDpdInterval, Record().u32(30)), true},
    };
}
