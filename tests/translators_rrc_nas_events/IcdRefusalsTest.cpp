// What every ICD translator of the family does with an input it cannot report: no body clears the result
// flag (whatever the version), another version is not taken and tells the base nothing, and the same id
// of the other trap type (a record for an event, an event for a record) or another id is not its own.
#include <gtest/gtest.h>

#include <vector>

#include "catalogue/Catalogue.h"
#include "support/TranslatorCases.h"
#include "translators_rrc_nas_events/RrcNasInputs.h"

namespace {

using mdmi_test::Bytes;
using mdmi_test::Refusal;
using mdmi_test::Told;
using namespace rrc_nas_test;

// One row per way a translator can report. The refusal cases are made by changing one thing in a
// row, so the row itself has to report a value; otherwise a refusal would prove nothing about the
// thing changed.
struct Valid {
    const char* name;
    int kpiType;
    Kind kind;
    uint16_t id;
    Bytes body;  // a version 1 body that gives a value
};

// The table is built on the first call and shared by both tests. A body starts as zero bytes and
// at(offset, value, width) fills in what the path needs: Bytes(22).at(2, 1, 1) is 22 bytes with
// byte 2 set to 1.
const std::vector<Valid>& ValidInputs() {
    static const std::vector<Valid> inputs = {
        {"cellReselectionEvent", kpi::cellReselectionEvent, Kind::Event, 0x7608, Bytes(10).at(1, 2, 1)},
        {"cellReselectionStartEvent", kpi::cellReselectionStartEvent, Kind::Event, 0x7608, Bytes(10)},
        {"handoverEvent", kpi::handoverEvent, Kind::Event, 0x7607, Bytes(22).at(2, 1, 1)},
        {"radioLinkFailureEvent", kpi::radioLinkFailureEvent, Kind::Event, 0x7600, Bytes(4)},
        {"rrcTimerExpiryEvent", kpi::rrcTimerExpiryEvent, Kind::Event, 0x7606, Bytes(8).at(2, 2, 1)},
        {"rrcTimerStatusEvent", kpi::rrcTimerStatusEvent, Kind::Event, 0x7606, Bytes(8)},
        {"mibSibReadEvent", kpi::mibSibReadEvent, Kind::Record, 0x7104, Bytes(21)},
        {"outOfServiceEvent", kpi::outOfServiceEvent, Kind::Event, 0x7603, Bytes(4)},
        {"mobilityFromEutranStartEvent by 0x760D", kpi::mobilityFromEutranStartEvent, Kind::Event, 0x760D, Bytes(3)},
        {"mobilityFromEutranStartEvent by 0x760A", kpi::mobilityFromEutranStartEvent, Kind::Event, 0x760A, Bytes(4)},
        {"mobilityFromEutranFailedEvent by 0x760A", kpi::mobilityFromEutranFailedEvent, Kind::Event, 0x760A,
         Bytes(4).at(2, 2, 1)},
        {"mobilityFromEutranFailedEvent by 0x760D", kpi::mobilityFromEutranFailedEvent, Kind::Event, 0x760D,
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

// Proves the precondition of CommonRefusals: with these bodies the result is 1, so a refusal there
// comes from the changed version, type or id.
TEST(RrcNasIcdInputs, EachValidInputGivesAValueWithEitherEventHeader) {
    for (const Valid& in : ValidInputs()) {
        EXPECT_EQ(Send(in.kpiType, in.kind, in.id, in.body).result, 1) << in.name;
        // Only events are sent a second time, since the header version varied here belongs to
        // events.
        if (in.kind == Kind::Event) {
            EXPECT_EQ(H().icdEvent(in.kpiType, in.id, 1, in.body, 1).result, 1) << in.name << " header version 1";
        }
    }
}

// Builds eight refusals for each input and checks them together at the end.
TEST(RrcNasIcdInputs, CommonRefusals) {
    std::vector<Refusal> cases;
    for (const Valid& in : ValidInputs()) {
        // Versions 0 and 2 are refused silently when there is a body, yet clear the flag here, so
        // the empty body has to be noticed before the version is compared.
        for (uint8_t version : {1, 0, 2})
            cases.push_back({in.name, in.kpiType, Input(in.kind, in.id, {}, version), Told::ResultFlag});
        for (uint8_t version : {0, 2, 255})
            cases.push_back({in.name, in.kpiType, Input(in.kind, in.id, in.body, version), Told::Silent});
        // Keeps the id and body and swaps only the trap type.
        const Kind other = in.kind == Kind::Event ? Kind::Record : Kind::Event;
        cases.push_back({in.name, in.kpiType, Input(other, in.id, in.body), Told::Silent});
        // The step of 0x20 leads to an id no row uses. A step of 3 would turn 0x760A into 0x760D,
        // which the mobility translators also take. The sum is an int, hence the cast.
        cases.push_back({in.name, in.kpiType, Input(in.kind, static_cast<uint16_t>(in.id + 0x20), in.body), Told::Silent});
    }
    mdmi_test::ExpectRefusals(cases);
}

}  // namespace
