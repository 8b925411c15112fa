// Valid inputs of the RRC, NAS and mobility-management event translators for the robustness test.
#include "EmMessage.h"
#include "catalogue/Catalogue.h"
#include "support/TranslatorCases.h"

using mdmi_test::Bytes;
using mdmi_test::EmInput;
using mdmi_test::IcdEventInput;
using mdmi_test::IcdRecordInput;

namespace {

// Rat 2 makes one message valid for the GSM and the UMTS translator alike, so only the type has to
// be chosen: 0 for the MM states, 1 for the GMM states. A type other than these would make a
// message that no state translator reports.
MapEmMessage MmGmmStates(int64_t type) {
    MapEmMessage em("MSG_ID_EM_MM_GMM_STATE_INFO_IND");
    em.setInt("type", type).setInt("rat", 2).setInt("mm_main_state", 3).setInt("mm_idle_sub_state", 1);
    // Main state 4 goes with gmm_reg_sub_state, which is why gmm_dereg_sub_state can be left
    // unset. Changing the main state to 2 would require it.
    em.setInt("mm_update_status", 0).setInt("gmm_main_state", 4).setInt("gmm_reg_sub_state", 2);
    em.setInt("gmm_update_status", 1);
    return em;
}

}  // namespace

// The macro supplies the function header, and the body returns the rows for this group of
// translators.
MDMI_ROBUSTNESS_ROWS(rrc_nas_events) {
    // Multi-byte fields are little-endian: in the SIB failure row 0x65, 0 is cell 101 and 0x3a,
    // 0x07, 0, 0 is carrier 1850. The handover level 0xFFFFFFF9 is -7 as a signed number. A KPI
    // fed by two event ids has a row for each, because the two bodies are laid out differently. A
    // new row needs a body that really reports, such as b2 = 33 for the RRC state, since 32 and 34
    // have no entry in the state table.
    return {
        {kpi::newCellEvent, IcdEventInput(0x7601, {0, 1, 2}), true},
        {kpi::rrcStateChangeEvent, IcdEventInput(0x7602, {0, 2, 33}), true},
        {kpi::sibReadFailureEvent, IcdEventInput(0x7604, {0, 0, 0x65, 0, 0x3a, 0x07, 0, 0, 5, 0}), true},
        // Each body ends with the last byte its path reads.
        {kpi::cellReselectionEvent, IcdEventInput(0x7608, Bytes(10).at(1, 2, 1).at(4, 1850, 4)), true},
        {kpi::cellReselectionStartEvent, IcdEventInput(0x7608, Bytes(10).at(8, 101, 2)), true},
        {kpi::handoverEvent, IcdEventInput(0x7607, Bytes(22).at(2, 2, 1).at(16, 0xFFFFFFF9, 4)), true},
        {kpi::radioLinkFailureEvent, IcdEventInput(0x7600, {0, 1, 7, 2}), true},
        {kpi::rrcTimerExpiryEvent, IcdEventInput(0x7606, {0, 6, 2}), true},
        {kpi::rrcTimerStatusEvent, IcdEventInput(0x7606, Bytes(8).at(1, 6, 1).at(4, 1000, 4)), true},
        {kpi::mibSibReadEvent, IcdRecordInput(0x7104, Bytes(21).at(8, 3, 1).at(16, 5, 4).at(20, 2, 1)), true},
        {kpi::outOfServiceEvent, IcdEventInput(0x7603, {0, 0, 3, 0}), true},
        {kpi::mobilityFromEutranStartEvent, IcdEventInput(0x760D, {0, 0}), true},
        {kpi::mobilityFromEutranStartEvent, IcdEventInput(0x760A, {0, 1, 0}), true},
        {kpi::mobilityFromEutranFailedEvent, IcdEventInput(0x760A, {0, 0, 2, 3}), true},
        {kpi::mobilityFromEutranFailedEvent, IcdEventInput(0x760D, {0, 2, 3}), true},
        {kpi::cellBlacklistEvent, IcdEventInput(0x7605, Bytes(8).at(2, 404, 2).at(4, 66436, 4)), true},
        {kpi::caConfigurationEvent, IcdRecordInput(0x7105, {0, 1}), true},
        {kpi::measurementReportEvent, IcdRecordInput(0x7101, Bytes(12).at(11, 3, 1)), true},
        {kpi::esmContextInfo, IcdEventInput(0x7680, Bytes(25).at(1, 5, 1).at(24, 3, 1)), true},
        {kpi::emmStateValue, IcdEventInput(0x7685, {0, 2, 7}), true},
        {kpi::nasEmmTimerExpiryEvent, IcdEventInput(0x7688, {0, 4}), true},
        {kpi::nasEsmExpiryEvent, IcdEventInput(0x7683, {0, 2}), true},
        {kpi::emmFailureCauseEvent, IcdEventInput(0x7689, {0, 0, 15, 0}), true},
        {kpi::gsmMmStateChangeEvent, EmInput(MmGmmStates(0))},
        {kpi::umtsMmStateChangeEvent, EmInput(MmGmmStates(0))},
        {kpi::gsmGmmStateChangeEvent, EmInput(MmGmmStates(1))},
        {kpi::umtsGmmStateChangeEvent, EmInput(MmGmmStates(1))},
    };
}
