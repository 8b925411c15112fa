// Case runners of the uplink tests: inputs that must give a value (its rows decoded with asn1c), and
// sequences of inputs to the translators that keep a value from one input for the next.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "support/TranslatorCases.h"
#include "translators_uplink_phy/UplinkInputs.h"
#include "translators_uplink_phy/UplinkValues.h"

namespace uplink_test {

struct ValueCase {
    const char* what;
    int kpi;
    TestInput input;
    Rows rows;
};

inline void ExpectValues(const std::vector<ValueCase>& cases) {
    auto& h = mdmi_test::PluginHarness::Get();
    for (const ValueCase& c : cases) {
        const mdmi_test::Outcome out = mdmi_test::Run(c.kpi, c.input);
        ASSERT_EQ(out.result, 1) << c.what;
        EXPECT_EQ(out.trap.oidText, h.translator(c.kpi)->objId()->text) << c.what;
        EXPECT_EQ(Decode(c.kpi, out), c.rows) << c.what;
    }
}

// One input of a sequence: the entry point's result, whether the result flag was cleared, and the rows of
// the value when there is one.
struct Step {
    const char* what;
    TestInput input;
    int result;
    bool flagCleared;
    Rows rows;
};

inline void RunSequence(int kpiType, const std::vector<Step>& steps) {
    auto& h = mdmi_test::PluginHarness::Get();
    for (const Step& s : steps) {
        const mdmi_test::Outcome out = mdmi_test::Run(kpiType, s.input);
        EXPECT_EQ(out.result, s.result) << s.what;
        EXPECT_EQ(h.translator(kpiType)->m_result, !s.flagCleared) << s.what;
        if (s.result == 1) {
            EXPECT_EQ(Decode(kpiType, out), s.rows) << s.what;
        }
    }
}

}  // namespace uplink_test
