// Running downlink physical-layer inputs and decoding their values with asn1c.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "catalogue/Catalogue.h"
#include "support/TranslatorCases.h"
#include "translators_downlink_phy/DlPhyRecords.h"

namespace dlphy_test {

using mdmi_test::Bytes;
using mdmi_test::IcdEventInput;
using mdmi_test::IcdRecordInput;
using mdmi_test::Outcome;
using mdmi_test::PluginHarness;
using mdmi_test::Refusal;
using mdmi_test::TestInput;
using mdmi_test::Told;

inline PluginHarness& H() { return PluginHarness::Get(); }

// The value an input gives, decoded with the KPI's type (empty, with a failure, when there is none).
template <typename T>
mdmi_test::Decoded<T> ValueOf(int kpiType, const TestInput& in) {
    const Outcome out = mdmi_test::Run(kpiType, in);
    EXPECT_EQ(out.result, 1) << in.label();
    if (out.produced()) {
        EXPECT_EQ(out.trap.oidText, H().translator(kpiType)->objId()->text);
    }
    return H().decode<T>(kpiType, out);
}

// Lists are checked with one entry, several, and the most the record's count field can claim.
inline std::vector<size_t> ListSizes(size_t most) { return {1, 3, most}; }

}  // namespace dlphy_test
