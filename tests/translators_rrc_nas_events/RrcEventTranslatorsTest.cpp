// The RRC event translators: members decoded from the trap value, and the inputs that give nothing.
#include <gtest/gtest.h>

#include "NewCellEventType.h"
#include "RrcStateChangeEvent.h"
#include "SibReadFailure.h"
#include "catalogue/Catalogue.h"
#include "support/TranslatorCases.h"

using mdmi_test::Bytes;
using mdmi_test::IcdEventInput;
using mdmi_test::IcdRecordInput;
using mdmi_test::PluginHarness;
using mdmi_test::Refusal;
using mdmi_test::Told;

namespace {

// The harness is one shared instance, so a translator's flag stays as the last input left it.
PluginHarness& H() { return PluginHarness::Get(); }

// Runs an input that must report and decodes its trap. The checks are EXPECT and not ASSERT
// because gtest's ASSERT macros can only be used in functions returning void; callers therefore
// assert on the returned value before using it.
template <typename T>
mdmi_test::Decoded<T> ValueOf(int kpiType, const mdmi_test::TestInput& in) {
    const mdmi_test::Outcome out = mdmi_test::Run(kpiType, in);
    EXPECT_EQ(out.result, 1) << in.label();
    // The trap must carry the object id of the translator that was asked, not merely a decodable
    // value.
    EXPECT_EQ(out.trap.oidText, H().translator(kpiType)->objId()->text);
    return H().decode<T>(kpiType, out);
}

}  // namespace

TEST(RrcEvents, NewCellEventMembersAreBytesOneAndTwo) {
    // Byte 0 changes between rows without any effect on the members.
    const struct {
        std::vector<uint8_t> body;
        long cellType, cause;
    } cases[] = {
        {{0, 1, 2}, 1, 2},
        {{9, 0, 0}, 0, 0},
        {{0xFF, 0xFF, 0xFE, 0xAA}, 255, 254},  // unsigned bytes; what follows is not read
    };
    for (const auto& c : cases) {
        auto v = ValueOf<NewCellEventType_t>(kpi::newCellEvent, IcdEventInput(0x7601, c.body));
        ASSERT_TRUE(v);
        EXPECT_EQ(v->cellType, c.cellType);
        EXPECT_EQ(v->newCellCause, c.cause);
    }
}

TEST(RrcEvents, RrcStateChangeFollowsTheStateTable) {
    // b1 becomes the previous state as it is, while only b2 goes through the table: {2, 33, 17}
    // gives previous state 2 and new state 17. Several b2 values share a state, such as 17, 29 and
    // 31, which all give 21.
    const struct {
        uint8_t b1, b2;
        long state;
    } cases[] = {
        {0, 0, 0},   {7, 1, 0},   {0, 2, 1},   {0, 5, 6},   {0, 8, 4},   {0, 13, 17}, {0, 16, 15},
        {0, 17, 21}, {0, 18, 16}, {0, 20, 0},  {0, 24, 18}, {0, 26, 20}, {0, 29, 21}, {0, 31, 21},
        {2, 33, 17}, {255, 3, 2},
    };
    for (const auto& c : cases) {
        // Adds b2 to failures reported inside ValueOf as well, which does not know the row.
        SCOPED_TRACE("b2 = " + std::to_string(c.b2));
        auto v = ValueOf<RrcStateChangeEvent_t>(kpi::rrcStateChangeEvent, IcdEventInput(0x7602, {0, c.b1, c.b2}));
        ASSERT_TRUE(v);
        EXPECT_EQ(v->previousState, c.b1);
        EXPECT_EQ(v->newState, c.state);
    }
}

TEST(RrcEvents, SibReadFailureMembers) {
    // The calls append in order, so the cell id lands at byte 2, the carrier at byte 4 and the SIB
    // id at byte 8, ten bytes in all.
    const struct {
        std::vector<uint8_t> body;
        long earfcn, pci, sib;
    } cases[] = {
        {Bytes().u16(0).u16(101).u32(1850).u16(5), 1850, 101, 5},
        // Unsigned fields are widened without sign extension.
        {Bytes().u16(0).u16(0xFFFF).u32(0xFFFFFFFF).u16(0xFFFF), 4294967295L, 65535, 65535},
    };
    for (const auto& c : cases) {
        auto v = ValueOf<SibReadFailure_t>(kpi::sibReadFailureEvent, IcdEventInput(0x7604, c.body));
        ASSERT_TRUE(v);
        EXPECT_EQ(v->earfcn, c.earfcn);
        EXPECT_EQ(v->physicalCellId, c.pci);
        EXPECT_EQ(v->sibId, c.sib);
    }
}

TEST(RrcEvents, InputsThatGiveNothing) {
    // Told::ResultFlag marks inputs the translator takes as its own but cannot report, and
    // Told::Silent those it does not take. The nine-byte SIB body lacks only the second byte of
    // the SIB id.
    std::vector<Refusal> cases = {
        {"no body", kpi::newCellEvent, IcdEventInput(0x7601, {}), Told::ResultFlag},
        {"no body, whatever the version", kpi::sibReadFailureEvent, IcdEventInput(0x7604, {}, 3), Told::ResultFlag},
        {"cut before b2", kpi::newCellEvent, IcdEventInput(0x7601, {0, 1}), Told::ResultFlag},
        {"cut before the sib id", kpi::sibReadFailureEvent, IcdEventInput(0x7604, Bytes(9)), Told::ResultFlag},
        {"version 2", kpi::newCellEvent, IcdEventInput(0x7601, {0, 1, 2}, 2), Told::Silent},
        {"an ICD record of the same id", kpi::rrcStateChangeEvent, IcdRecordInput(0x7602, {0, 1, 2}), Told::Silent},
        {"b2 = 30 has no state", kpi::rrcStateChangeEvent, IcdEventInput(0x7602, {0, 1, 30}), Told::ResultFlag},
        {"b2 = 32 has no state", kpi::rrcStateChangeEvent, IcdEventInput(0x7602, {0, 1, 32}), Told::ResultFlag},
    };
    // 34 and above have no entry either.
    for (int b2 = 34; b2 <= 255; ++b2)
        cases.push_back({"b2 past the table", kpi::rrcStateChangeEvent,
                         IcdEventInput(0x7602, {0, 1, static_cast<uint8_t>(b2)}), Told::ResultFlag});
    // Runs after the loop so that the fixed rows and the 222 generated ones are checked in the
    // same way.
    mdmi_test::ExpectRefusals(cases);
}
