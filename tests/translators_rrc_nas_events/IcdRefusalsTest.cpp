// What every ICD translator of the family does with an input of its own that it cannot report: no body
// clears the result flag (whatever the version), another version is not taken and tells the base
// nothing, and the same id of the other trap type (record for event, event for record) is not its own.
#include <gtest/gtest.h>

#include <vector>

#include "support/PluginHarness.h"
#include "translators/common/KpiTypes.h"
#include "translators_rrc_nas_events/RrcNasInputs.h"

namespace {

using mdmi_test::Bytes;
using namespace rrc_nas_test;

struct Input {
    const char* name;
    int kpiType;
    Kind kind;
    uint16_t id;
    Bytes valid;  // a version 1 body that gives a value
};

const std::vector<Input>& Inputs() {
    static const std::vector<Input> inputs = {
        {"cellReselectionEvent", kpi::cellReselectionEvent, Kind::Event, 0x7608, Bytes(10).at(1, 2, 1)},
        {"cellReselectionStartEvent", kpi::cellReselectionStartEvent, Kind::Event, 0x7608, Bytes(10)},
        {"handoverEvent", kpi::handoverEvent, Kind::Event, 0x7607, Bytes(22).at(2, 1, 1)},
        {"radioLinkFailureEvent", kpi::radioLinkFailureEvent, Kind::Event, 0x7600, Bytes(4)},
        {"rrcTimerExpiryEvent", kpi::rrcTimerExpiryEvent, Kind::Event, 0x7606, Bytes(8).at(2, 2, 1)},
        {"rrcTimerStatusEvent", kpi::rrcTimerStatusEvent, Kind::Event, 0x7606, Bytes(8)},
        {"mibSibReadEvent", kpi::mibSibReadEvent, Kind::Record, 0x7104, Bytes(21)},
        {"outOfServiceEvent", kpi::outOfServiceEvent, Kind::Event, 0x7603, Bytes(4)},
        {"mobilityFromEutranStartEvent 0x760D", kpi::mobilityFromEutranStartEvent, Kind::Event, 0x760D, Bytes(3)},
        {"mobilityFromEutranStartEvent 0x760A", kpi::mobilityFromEutranStartEvent, Kind::Event, 0x760A, Bytes(4)},
        {"mobilityFromEutranFailedEvent 0x760A", kpi::mobilityFromEutranFailedEvent, Kind::Event, 0x760A,
         Bytes(4).at(2, 2, 1)},
        {"mobilityFromEutranFailedEvent 0x760D", kpi::mobilityFromEutranFailedEvent, Kind::Event, 0x760D,
         Bytes(3).at(1, 2, 1)},
        {"cellBlacklistEvent", kpi::cellBlacklistEvent, Kind::Event, 0x7605, Bytes(8)},
        {"caConfigurationEvent", kpi::caConfigurationEvent, Kind::Record, 0x7105, Bytes(2)},
        {"measurementReportEvent", kpi::measurementReportEvent, Kind::Record, 0x7101, Bytes(12)},
        {"esmContextInfo", kpi::esmContextInfo, Kind::Event, 0x7680, Bytes(25)},
        {"emmStateValue", kpi::emmStateValue, Kind::Event, 0x7685, Bytes(3)},
        {"nasEmmTimerExpiryEvent", kpi::nasEmmTimerExpiryEvent, Kind::Event, 0x7688, Bytes(2).at(1, 4, 1)},
        {"nasEsmExpiryEvent", kpi::nasEsmExpiryEvent, Kind::Event, 0x7683, Bytes(2).at(1, 1, 1)},
        {"emmFailureCauseEvent", kpi::emmFailureCauseEvent, Kind::Event, 0x7689, Bytes(4)},
    };
    return inputs;
}

TEST(RrcNasIcdInputs, CommonRefusals) {
    for (const Input& in : Inputs()) {
        ASSERT_EQ(Run(in.kpiType, in.kind, in.id, in.valid).result, 1) << in.name;

        for (uint8_t version : {1, 0, 2}) {
            EXPECT_EQ(Run(in.kpiType, in.kind, in.id, {}, version).result, 2) << in.name << " no body v" << int(version);
            EXPECT_FALSE(H().translator(in.kpiType)->m_result) << in.name;
            EXPECT_FALSE(H().translator(in.kpiType)->skipped()) << in.name;
        }
        for (uint8_t version : {0, 2, 255}) {
            const auto out = Run(in.kpiType, in.kind, in.id, in.valid, version);
            EXPECT_EQ(out.result, 0) << in.name << " v" << int(version);
            EXPECT_TRUE(out.message.empty()) << in.name;
        }
        const Kind other = in.kind == Kind::Event ? Kind::Record : Kind::Event;
        EXPECT_EQ(Run(in.kpiType, other, in.id, in.valid).result, 0) << in.name << " other trap type";
        EXPECT_EQ(Run(in.kpiType, in.kind, static_cast<uint16_t>(in.id + 0x20), in.valid).result, 0) << in.name;
    }
}

TEST(RrcNasIcdInputs, EventsTakeBothHeaderVersions) {
    for (const Input& in : Inputs()) {
        if (in.kind != Kind::Event) continue;
        EXPECT_EQ(H().icdEvent(in.kpiType, in.id, 1, in.valid, 1).result, 1) << in.name;
        EXPECT_EQ(H().icdEvent(in.kpiType, in.id, 1, in.valid, 2).result, 1) << in.name;
    }
}

}  // namespace
