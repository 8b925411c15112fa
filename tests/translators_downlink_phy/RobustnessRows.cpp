// Valid inputs of the downlink physical-layer translators for the robustness test: one per input that
// gives a value (the cached second inputs give none of their own and are fed random bodies by the test).
#include "catalogue/Catalogue.h"
#include "support/PluginHarness.h"
#include "support/TranslatorCases.h"
#include "translators_downlink_phy/DlPhyRecords.h"

using mdmi_test::Bytes;
using mdmi_test::IcdEventInput;
using mdmi_test::IcdRecordInput;
using namespace dlphy_test;

MDMI_ROBUSTNESS_ROWS(downlinkPhy) {
    const std::vector<uint8_t> oneEntry32 = EntryRecord(With(0, 27, 31, 1), {0x12345678}, 4);
    const std::vector<uint8_t> oneEntry64 = EntryRecord(With(0, 27, 31, 1), {Word(1, 1)}, 8);
    // PHICH groups both carrying values, so that every byte of the entry is read.
    const std::vector<uint8_t> phich = EntryRecord(With(0, 27, 31, 1), {With(Word(1, 2), 30, 31, 2)}, 8);
    const std::vector<uint8_t> pmch = EntryRecord(With(0, 24, 31, 1), {Word(1, 3)}, 8);
    const std::vector<uint8_t> pdsch = PdschRecord(PdschHeader(1, 1), PdschEntries(1, {1}));
    // d1 valid: d2 is not needed, but u and k after it are.
    const std::vector<uint8_t> dci = DciRecord(With(0, 8, 12, 1), {{1, 1, 0, 1, 1}});
    return {
        {kpi::pssResult, IcdRecordInput(kPss, Bytes().u32(1 << 8).u16(0xFF9F).u16(20)), true},
        {kpi::sssResult, IcdRecordInput(kSss, Bytes().u32(1 << 8).u16(0xFF9F).u16(0).u32(1 << 18)), true},
        {kpi::pbchDecodingResults, IcdRecordInput(kPbch, oneEntry64), true},
        {kpi::pcfichDecodingResult, IcdRecordInput(kPcfich, oneEntry32), true},
        {kpi::pdcchReport, IcdRecordInput(kPdcch, oneEntry64), true},
        {kpi::pdcchStatistics, IcdRecordInput(kPdcch, oneEntry64), true},
        {kpi::pdcchDecodingResult, IcdRecordInput(kPdcch, oneEntry64), true},
        {kpi::pdschReport, IcdRecordInput(kPdsch, pdsch), true},
        {kpi::pdschStatistics, IcdRecordInput(kPdsch, pdsch), false},  // the blocks are not read
        {kpi::pdschDecodingResults, IcdRecordInput(kPdsch, pdsch), true},
        {kpi::pdschDecodingResults, IcdRecordInput(kPdsch, pdsch, 2), true},
        {kpi::phichReport, IcdRecordInput(kPhich, phich), true},
        {kpi::phichDecodingResults, IcdRecordInput(kPhich, phich), true},
        {kpi::pmchDecodingResults, IcdRecordInput(kPmch, pmch), true},
        {kpi::dciInformationReports, IcdRecordInput(kDci, dci), true},
        {kpi::radioLinkMonitoring, IcdEventInput(kRadioLinkEvent, Bytes().u32(1 << 22), 1), true},
        {kpi::radioLinkMonitoring, IcdEventInput(kRadioLinkEvent, Bytes().u32(1 << 22).u8(3), 2), true},
        {kpi::pagingDRXEvent, IcdEventInput(kPagingEvent, Bytes().u64(0x0002000100400000ull).u32(5)), true},
    };
}
