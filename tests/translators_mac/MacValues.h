// The members of the MAC values as lists of numbers in declaration order, so that case tables can state
// what a value holds in one line.
#pragma once

#include <vector>

#include "BsrAndSrEvent.h"
#include "Delay.h"
#include "MacConfiguration.h"
#include "MacRachAttempt.h"
#include "MacRachAttemptReason.h"
#include "MacRachConfiguration.h"
#include "MacResetCause.h"
#include "MacTimerExpiryEvent.h"
#include "MacTimerStatus.h"
#include "MacUlConfiguration.h"
#include "MacUlGrant.h"
#include "MacUlTxStatistics.h"
#include "SrPeriodChangeEvent.h"
#include "UlRACHAccessDelayValue.h"
#include "support/PluginHarness.h"
#include "catalogue/Catalogue.h"

namespace mac_test {

using Members = std::vector<long>;

// A decoded BOOLEAN holds the octet of its encoding (0xFF for true).
inline long B(BOOLEAN_t b) { return b != 0 ? 1 : 0; }

// The case tables are positional, so the order within each Of overload is a contract: moving or
// inserting a member shifts the numbers in every table for that type.
inline Members Of(const Delay_t& v) { return {v.systemFrameNumber, v.subframeNumber, v.rachLatency}; }
inline Members Of(const UlRACHAccessDelayValue_t& v) { return {v.systemFrameNumber, v.subframeNumber, v.accessDelay}; }
inline Members Of(const SrPeriodChangeEvent_t& v) { return {v.systemFrameNumber, v.subframeNumber, v.srPeriod}; }
inline Members Of(const BsrAndSrEvent_t& v) { return {v.triggerType}; }
inline Members Of(const MacConfiguration_t& v) { return {v.configurationType, v.configurationMask}; }
// Flags pass through B so that a table can say 1 where the decoded octet is 0xFF.
inline Members Of(const MacUlConfiguration_t& v) { return {B(v.ttiBundling), v.periodicBsrTimer, v.retransmitBsrTimer}; }
inline Members Of(const MacTimerStatus_t& v) { return {v.timer, v.timerState}; }
inline Members Of(const MacTimerExpiryEvent_t& v) { return {v.timer}; }
// The last member is granted minus used and can be negative: five records of 10 granted and 20
// used give 50 and -50.
inline Members Of(const MacUlGrant_t& v) {
    return {v.systemFrameNumber, v.subframeNumber, v.grantedBytes, v.unusedBytes};
}
inline Members Of(const MacUlTxStatistics_t& v) {
    return {v.newTransmissions, v.retransmissions, v.harqFailures, v.paddingBytes, v.grantedBytes, v.usedBytes};
}
// The index mask must stay at index 3, because the reason test replaces m[3] to state what each
// record adds to the event's report.
inline Members Of(const MacRachAttemptReason_t& v) {
    return {v.rachReason,  v.ueIdentity,        B(v.contentionBased), v.preambleIndexMask,
            v.preambleGroup, v.targetCRnti, v.dedicatedPreamble, v.rachProcedureId};
}
// Indexes 10 to 13, from prachConfigIndex to prachFrequencyOffsetFlag, are the ones filled from
// the configuration record; the others come from the event.
inline Members Of(const MacRachConfiguration_t& v) {
    return {v.preambleInitialPower,      v.powerRampingStep,       v.numberOfRaPreamblesGroupA,
            v.numberOfRaPreambles,       v.preambleTransMax,       v.raResponseWindowSize,
            v.contentionResolutionTimer, v.messageSizeGroupA,      v.maxHarqMsg3Tx,
            v.deltaPreambleMsg3,         v.prachConfigIndex,       v.highSpeedFlag,
            v.zeroCorrelationZoneConfig, v.prachFrequencyOffsetFlag, v.messagePowerOffsetGroupB,
            v.preambleFormat};
}
// The twelve numbers of a RACH attempt (its message 3 bytes are checked apart).
inline Members Of(const MacRachAttempt_t& v) {
    return {v.attemptNumber, v.rachResult,    B(v.contentionBased), v.preambleGroup, v.preambleIndex,
            v.preamblePowerOffset, v.backoffTime, B(v.msg2Received), v.temporaryCRnti, v.timingAdvance,
            v.ulGrant,       v.contentionResult};
}

// T selects both the decoder's type and the Of overload. A new overload must stand above this
// template, since the value types live outside mac_test and a later one would not be found through
// its argument.
template <typename T>
Members DecodeAs(mdmi_test::PluginHarness& h, int kpiType, const mdmi_test::Outcome& out) {
    auto v = h.decode<T>(kpiType, out);
    // A failed decode gives an empty list, so the comparison with the expected members fails with
    // a message instead of a null value being read.
    if (!v) return {};
    return Of(*v);
}

// The members of a produced value of any of the MAC KPIs with numeric members; empty when it does not
// decode.
inline Members Decode(mdmi_test::PluginHarness& h, int kpiType, const mdmi_test::Outcome& out) {
    // The KPI number must be paired with the type its translator encodes. A KPI added to the case
    // tables needs its own case here.
    switch (kpiType) {
        case kpi::rachLatency: return DecodeAs<Delay_t>(h, kpiType, out);
        case kpi::ulRACHAccessDelayValue: return DecodeAs<UlRACHAccessDelayValue_t>(h, kpiType, out);
        case kpi::srPeriodChangeEvent: return DecodeAs<SrPeriodChangeEvent_t>(h, kpiType, out);
        case kpi::bsrAndSrEvent: return DecodeAs<BsrAndSrEvent_t>(h, kpiType, out);
        case kpi::macConfigurationEvent: return DecodeAs<MacConfiguration_t>(h, kpiType, out);
        case kpi::macUlConfigurationEvent: return DecodeAs<MacUlConfiguration_t>(h, kpiType, out);
        case kpi::macTimerStatusEvent: return DecodeAs<MacTimerStatus_t>(h, kpiType, out);
        case kpi::macTimerExpiryEvent: return DecodeAs<MacTimerExpiryEvent_t>(h, kpiType, out);
        case kpi::macUlGrant: return DecodeAs<MacUlGrant_t>(h, kpiType, out);
        case kpi::macUlTxStatistics: return DecodeAs<MacUlTxStatistics_t>(h, kpiType, out);
        case kpi::macRachAttemptReason: return DecodeAs<MacRachAttemptReason_t>(h, kpiType, out);
        case kpi::macRachConfigurationEvent: return DecodeAs<MacRachConfiguration_t>(h, kpiType, out);
        case kpi::macRachAttemptEvent: return DecodeAs<MacRachAttempt_t>(h, kpiType, out);
        // This value is itself a single number with no members to list, so it is decoded here
        // without an Of overload.
        case kpi::macResetEvent: {
            auto v = h.decode<MacResetCause_t>(kpiType, out);
            if (!v) return {};
            // The braces make a list holding the one value, not a list of that length.
            return {*v};
        }
        // Throughput and transport block values end here too; their tests decode them directly
        // because they hold a time stamp or a list of entries.
        default: return {};
    }
}

}  // namespace mac_test
