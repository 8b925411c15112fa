// Valid inputs of the MAC translators for the robustness test. The uplink grant and the RACH
// configuration give a value only after other inputs (the fifth record of a window, a pending
// configuration record), so they have no row of one input.
#include "catalogue/Catalogue.h"
#include "support/PluginHarness.h"
#include "support/TranslatorCases.h"
#include "translators_mac/MacRecords.h"

using mdmi_test::Bytes;
using mdmi_test::IcdEventInput;
using mdmi_test::IcdRecordInput;
using namespace mac_test;

MDMI_ROBUSTNESS_ROWS(mac) {
    const DlEntry dl{100, 3, 2, 1, 61, 0, 1000, 32, 0x10};
    const UlEntry ul{100, 4, 1, 2, 1, 1, 61, 300, 77, 32, 0x20};
    // Every row reads up to its last byte: no strict prefix may give a value.
    return {
        // h[8-21] and h[22-27]: the whole first word is needed.
        {kpi::macTimingAdvanceEvent, IcdEventInput(0x7588, Bytes().u64(12u << 8 | 5u << 22)), false},
        {kpi::macThroughputDL, IcdRecordInput(kThroughputDl, Bytes(4).u32(2500000)), true},
        {kpi::macThroughputUL, IcdRecordInput(kThroughputUl, Bytes(4).u32(1200000)), true},
        {kpi::rachLatency, IcdRecordInput(kRachTiming, Bytes(4).u32(12)), true},
        {kpi::ulRACHAccessDelayValue, IcdRecordInput(kRachTiming, Bytes(4).u32(12).u32(30)), true},
        {kpi::macDlTransportBlock, IcdRecordInput(kDlTransportBlocks, Layer2Record(1, {Build(dl)})), true},
        {kpi::macUlTransportBlock, IcdRecordInput(kUlTransportBlocks, Layer2Record(1, {Build(ul)})), true},
        {kpi::macUlTxStatistics, IcdRecordInput(kUlTransmission, UlTransmission(1, 2, 3, 4, 100, 40)), true},
        {kpi::srPeriodChangeEvent, IcdEventInput(kSrPeriodEvent, {0, 10}), true},
        {kpi::bsrAndSrEvent, IcdEventInput(kBsrSrEvent, {0, 2}), true},
        {kpi::macResetEvent, IcdEventInput(kResetEvent, Bytes().u32(0x200)), true},
        {kpi::macConfigurationEvent, IcdEventInput(kConfigEvent, Bytes().u32(0xA9500)), true},
        {kpi::macUlConfigurationEvent, IcdEventInput(kUlConfigEvent, Bytes().u32(0x100).u16(5).u16(320)), true},
        {kpi::macTimerStatusEvent, IcdEventInput(kTimerEvent, Bytes().u32(0x900)), true},
        {kpi::macTimerExpiryEvent, IcdEventInput(kTimerEvent, Bytes().u32(0x900)), true},
        {kpi::macRachAttemptEvent, IcdEventInput(kRachAttemptEvent, Bytes(30).u16(5)), true},
        {kpi::macRachAttemptReason, IcdRecordInput(kRachReasonRecord, Bytes(4).u32(10)), true},
    };
}
