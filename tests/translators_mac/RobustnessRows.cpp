// Valid inputs of the MAC translators for the robustness test.
#include "catalogue/Catalogue.h"
#include "support/PluginHarness.h"
#include "support/TranslatorCases.h"

using mdmi_test::Bytes;
using mdmi_test::IcdEventInput;

MDMI_ROBUSTNESS_ROWS(mac) {
    return {
        // h[8-21] and h[22-27]: the whole first word is needed.
        {kpi::macTimingAdvanceEvent, IcdEventInput(0x7588, Bytes().u64(12u << 8 | 5u << 22)), false},
    };
}
