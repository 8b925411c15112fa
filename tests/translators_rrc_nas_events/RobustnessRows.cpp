// Valid inputs of the RRC, NAS and mobility-management event translators for the robustness test.
#include "catalogue/Catalogue.h"
#include "support/TranslatorCases.h"

using mdmi_test::IcdEventInput;

MDMI_ROBUSTNESS_ROWS(rrc_nas_events) {
    return {
        {kpi::newCellEvent, IcdEventInput(0x7601, {0, 1, 2}), true},
        {kpi::rrcStateChangeEvent, IcdEventInput(0x7602, {0, 2, 33}), true},
        {kpi::sibReadFailureEvent, IcdEventInput(0x7604, {0, 0, 0x65, 0, 0x3a, 0x07, 0, 0, 5, 0}), true},
    };
}
