// Valid inputs of the throughput and layer-2 statistics translators for the robustness test.
#include "catalogue/Catalogue.h"
#include "support/PluginHarness.h"
#include "support/TranslatorCases.h"
#include "translators_throughput/ThroughputRecords.h"

using mdmi_test::ApInput;
using mdmi_test::IcdRecordInput;
using namespace tput_test;

MDMI_ROBUSTNESS_ROWS(throughput) {
    const auto um = [](bool downlink) {
        return RlcPduRecord(2, {RlcPduEntry(0x00000001, 1, 2), RlcPduEntry((downlink ? 1u : 0u) | 0x104u, 3, 4)});
    };
    // Every byte up to the last field read is needed; the statistics records hold two entries. The
    // downlink over both codewords has no row: no single record of it gives a value (codeword 0 only
    // adds, codeword 1 reports only after codeword 0 of its subframe); CarrierSumTest cuts its records.
    return {
        {kpi::ipThroughputDL, IcdRecordInput(kIpDl, SampleRecord({123456})), true},
        {kpi::ipThroughputUL, IcdRecordInput(kIpUl, SampleRecord({123456})), true},
        {kpi::rlcThroughputDL, IcdRecordInput(kRlcDl, SampleRecord({1000, 2000, 3000})), true},
        {kpi::rlcThroughputUL, IcdRecordInput(kRlcUl, SampleRecord({123456})), true},
        {kpi::pdcpThroughputDL, IcdRecordInput(kPdcpDl, SampleRecord({123456})), true},
        {kpi::pdcpThroughputUL, IcdRecordInput(kPdcpUl, SampleRecord({123456})), true},
        {kpi::rlcDlStats, IcdRecordInput(kRlcDlStats, StatRecord(8, 0, 2u << 8, 216, 2, true)), true},
        {kpi::rlcUlStats, IcdRecordInput(kRlcUlStats, StatRecord(12, 4, 2, 124, 2, true)), true},
        // The last PDCP entry ends after its last field read.
        {kpi::pdcpDlStats, IcdRecordInput(kPdcpDlStats, StatRecord(8, 4, 2, 136, 2, false)), false},
        {kpi::pdcpUlStats, IcdRecordInput(kPdcpUlStats, StatRecord(8, 4, 2, 92, 2, false)), false},
        {kpi::rlcDlUmDataPdu, IcdRecordInput(kRlcPdu, um(true)), false},
        {kpi::rlcUlUmDataPdu, IcdRecordInput(kRlcPdu, um(false)), false},
        {kpi::ulPhysLayerThroughputValue, IcdRecordInput(kUlPhy, CarrierRecord(1, 2, 0, 1, 5000), 2), true},
        {kpi::mimoPDSCHthroughput0Value, IcdRecordInput(kMimo0, CarrierRecord(1, 2, 0, 1, 5000), 2), true},
        {kpi::mimoPDSCHthroughput1Value, IcdRecordInput(kMimo1, CarrierRecord(1, 2, 0, 1, 5000), 2), true},
    };
}
