// Inputs of the RRC and NAS event tests: ICD events and records handed to one KPI in buffers of exactly
// their size, and the value it produced decoded with the KPI's own ASN.1 type.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/PluginHarness.h"
#include "support/TranslatorCases.h"

namespace rrc_nas_test {

enum class Kind { Event, Record };

inline mdmi_test::PluginHarness& H() { return mdmi_test::PluginHarness::Get(); }

inline mdmi_test::TestInput Input(Kind kind, uint16_t id, const std::vector<uint8_t>& body, uint8_t version = 1) {
    return kind == Kind::Event ? mdmi_test::IcdEventInput(id, body, version)
                               : mdmi_test::IcdRecordInput(id, body, version);
}

inline mdmi_test::Outcome Send(int kpiType, Kind kind, uint16_t id, const std::vector<uint8_t>& body,
                              uint8_t version = 1) {
    return mdmi_test::Run(kpiType, Input(kind, id, body, version));
}

inline mdmi_test::Outcome Event(int kpiType, uint16_t id, const std::vector<uint8_t>& body) {
    return Send(kpiType, Kind::Event, id, body);
}

// The value of a version 1 input; empty when none was produced or it does not decode.
template <typename T>
mdmi_test::Decoded<T> Decode(int kpiType, uint16_t id, const std::vector<uint8_t>& body, Kind kind = Kind::Event) {
    const mdmi_test::Outcome out = Send(kpiType, kind, id, body);
    EXPECT_EQ(out.result, 1) << "kpi " << kpiType << " id " << id;
    if (out.produced()) {
        EXPECT_EQ(out.trap.oidText, H().translator(kpiType)->objId()->text);
    }
    return H().decode<T>(kpiType, out);
}

// The first n bytes of a body.
inline std::vector<uint8_t> Cut(const std::vector<uint8_t>& body, size_t n) {
    return std::vector<uint8_t>(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace rrc_nas_test
