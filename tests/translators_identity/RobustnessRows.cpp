// Valid inputs of the cell identity and device value translators for the robustness test.
#include "catalogue/Catalogue.h"
#include "support/PluginHarness.h"
#include "support/TranslatorCases.h"

using mdmi_test::Bytes;
using mdmi_test::IcdRecordInput;

namespace {

// Every value goes into a zero-based byte offset with its own width. The last one is 4 bytes wide
// at offset 28 and so ends exactly at byte 32, the size of the record.
std::vector<uint8_t> ServingCell() {
    Bytes b(32);
    b.at(1, 0, 1).at(2, 3, 2).at(8, 310, 2).at(10, 260, 2).at(12, 3, 1).at(13, 100, 1).at(14, 50, 1);
    b.at(18, 0x1234, 2).at(20, 1850, 4).at(24, 19850, 4).at(28, 1000, 4);
    return b;
}

// A roaming message: PLMN 310260 and the operator name "Test".
std::vector<uint8_t> Roaming() {
    return Bytes().u32(1).u32(1).u8(0).u32(7).u32(5).text("310260").text("Test");
}

}  // namespace

MDMI_ROBUSTNESS_ROWS(identity) {
    // Eight rows share the one 0x7100 record, so a changed offset or value in ServingCell()
    // reaches all of them. Only the roaming row comes in through ApInput, with its own message.
    // Keep each input valid, since the robustness test starts from it.
    return {
        {kpi::mccMncValue, IcdRecordInput(0x7100, ServingCell())},
        {kpi::bandIndicatorValue, IcdRecordInput(0x7100, ServingCell())},
        {kpi::dlBandwidthValue, IcdRecordInput(0x7100, ServingCell())},
        {kpi::ulBandwidthValue, IcdRecordInput(0x7100, ServingCell())},
        {kpi::dlFrequencyValue, IcdRecordInput(0x7100, ServingCell())},
        {kpi::ulFrequencyValue, IcdRecordInput(0x7100, ServingCell())},
        {kpi::trackingAreaCode, IcdRecordInput(0x7100, ServingCell())},
        {kpi::cellIdValue, IcdRecordInput(0x7100, ServingCell()), true},
        {kpi::roamingIndicator, mdmi_test::ApInput(21, Roaming()), true},
    };
}
