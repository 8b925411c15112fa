// The MAC translators that keep state between inputs: the uplink grant window of five records, the
// random access reason report completed by the next record, and the random access configuration that
// waits for the next configuration event. Each sequence first brings the state to a known point, since the
// state lives for the life of the library.
#include <gtest/gtest.h>

#include "translators_mac/MacRecords.h"
#include "translators_mac/MacValues.h"

using mdmi_test::Outcome;
using mdmi_test::PluginHarness;
using namespace mac_test;

namespace {

struct Step {
    const char* what;
    std::vector<uint8_t> frame;
    int result;
    bool flagCleared;
    Members members;  // when result is 1
};

void RunSequence(int kpiType, const std::vector<Step>& steps) {
    auto& h = PluginHarness::Get();
    for (const Step& s : steps) {
        auto out = h.icdFrame(kpiType, s.frame);
        EXPECT_EQ(out.result, s.result) << s.what;
        EXPECT_EQ(h.translator(kpiType)->m_result, !s.flagCleared) << s.what;
        if (s.result == 1) {
            EXPECT_EQ(Decode(h, kpiType, out), s.members) << s.what;
        }
    }
}

std::vector<uint8_t> Grant(uint32_t granted, uint32_t used, uint8_t version = 1, uint16_t frame = 0) {
    return Record(kUlTransmission, version, UlTransmission(0, 0, 0, 0, granted, used), frame);
}

// Ends any window a former test left open.
void EmptyGrantWindow() {
    auto& h = PluginHarness::Get();
    for (int i = 0; i < 5; ++i)
        if (h.icdFrame(kpi::macUlGrant, Grant(0, 0)).result == 1) return;
}

}  // namespace

TEST(MacUlGrant, SumsOverAWindowOfFiveRecords) {
    EmptyGrantWindow();
    RunSequence(kpi::macUlGrant, {
        {"1 of 5", Grant(100, 40), 2, true, {}},
        {"2 of 5", Grant(100, 40), 2, true, {}},
        {"3 of 5", Grant(100, 40), 2, true, {}},
        {"4 of 5", Grant(100, 40), 2, true, {}},
        {"5 of 5: the sums and the fifth record's frame number", Grant(100, 40, 1, 0xABCD), 1, false,
         {0xABCD, 0, 500, 300}},
        {"the sixth starts a new window", Grant(7, 1), 2, true, {}},
        {"a record of version 2 does not count", Grant(1000, 0, 2), 0, false, {}},
        {"a record without body does not count", Record(kUlTransmission, 1, {}), 2, true, {}},
        {"a record cut before the used bytes does not count", Record(kUlTransmission, 1, Prefix(UlTransmission(0, 0, 0, 0, 1000, 0), 27)), 2, true, {}},
        {"2 of 5", Grant(0xFFFFFFFF, 0xFFFFFFFF), 2, true, {}},
        {"3 of 5", Grant(0xFFFFFFFF, 0xFFFFFFFF), 2, true, {}},
        {"4 of 5", Grant(0xFFFFFFFF, 0xFFFFFFFF), 2, true, {}},
        {"5 of 5: 64-bit sums", Grant(0xFFFFFFFF, 0xFFFFFFFF, 1, 9), 1, false, {9, 0, 7 + 4 * 4294967295L, 6}},
        {"1 of 5", Grant(10, 20), 2, true, {}},
        {"2 of 5", Grant(10, 20), 2, true, {}},
        {"3 of 5", Grant(10, 20), 2, true, {}},
        {"4 of 5", Grant(10, 20), 2, true, {}},
        {"5 of 5: more used than granted", Grant(10, 20), 1, false, {0, 0, 50, -50}},
    });
}

// The window belongs to the library, not to the manager: a new manager goes on with it.
TEST(MacUlGrant, WindowOutlivesFinalizeAndInitialize) {
    EmptyGrantWindow();
    auto& h = PluginHarness::Get();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(h.icdFrame(kpi::macUlGrant, Grant(10, 1)).result, 2);
    ASSERT_EQ(h.plugin().finalize(), 0);
    ASSERT_EQ(h.plugin().initialize(), 0);
    RunSequence(kpi::macUlGrant, {
        {"4 of 5", Grant(10, 1), 2, true, {}},
        {"5 of 5", Grant(10, 1), 1, false, {0, 0, 50, 45}},
    });
}

namespace {

// Random access reason event 0x7582 (16 bytes): word 0 with the procedure id in bytes 1-2, preamble
// group 24-27, reason - 1 in 28-30, contention 31; target C-RNTI at 4; UE identity at 8, most significant
// byte first; dedicated preamble in bit 0 of the u32 at 12.
struct Reason {
    uint32_t procedureId, group, reasonMinus1, contention;
    uint16_t targetCRnti;
    uint8_t identity[4];
    uint32_t word12;
};

std::vector<uint8_t> Build(const Reason& r) {
    Bytes b(16);
    b.at(0, (r.procedureId << 8) | (r.group << 24) | (r.reasonMinus1 << 28) | (r.contention << 31), 4);
    b.at(4, r.targetCRnti, 2);
    for (int i = 0; i < 4; ++i) b.at(8 + i, r.identity[i], 1);
    b.at(12, r.word12, 4);
    return b.vec();
}

std::vector<uint8_t> ReasonRecord(uint32_t word4, uint8_t version = 1) {
    return Record(kRachReasonRecord, version, Bytes(4).u32(word4).vec());
}

}  // namespace

TEST(MacRachAttemptReason, EventRewritesTheReportAndEachRecordCompletesIt) {
    const Reason first{0xFFFF, 15, 7, 1, 0xC001, {0x01, 0x02, 0x03, 0x04}, 0xFFFFFFFF};
    const Reason second{513, 2, 0, 0, 61, {0xFF, 0x00, 0x00, 0x01}, 0xFFFFFFFE};
    const Members firstReport{8, 16909060, 1, 0, 15, 0xC001, 1, 0xFFFF};
    auto with4 = [](Members m, long member4) {
        m[3] = member4;
        return m;
    };
    RunSequence(kpi::macRachAttemptReason, {
        {"the event only rewrites the report", Event(kRachReasonEvent, 1, Build(first)), 2, true, {}},
        {"the record sets member 4 from bits 1-10 and reports", ReasonRecord(0x7FE), 1, false, with4(firstReport, 1023)},
        {"bits 1-10 only", ReasonRecord(0xFFFFF801), 1, false, with4(firstReport, 0)},
        {"every later record re-reports the event", ReasonRecord(2 << 1), 1, false, with4(firstReport, 2)},
        {"an event of version 2 rewrites nothing", Event(kRachReasonEvent, 2, Build(second)), 2, true, {}},
        {"an event cut short rewrites nothing", Event(kRachReasonEvent, 1, Prefix(Build(second), 15)), 2, true, {}},
        {"an event without body", Event(kRachReasonEvent, 1, {}), 2, true, {}},
        {"so the first event's members stay", ReasonRecord(3 << 1), 1, false, with4(firstReport, 3)},
        {"a record without body", Record(kRachReasonRecord, 1, {}), 2, true, {}},
        {"a record of version 2", ReasonRecord(3 << 1, 2), 0, false, {}},
        {"a record cut short", Record(kRachReasonRecord, 1, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF}), 2, true, {}},
        {"the next event rewrites the report whole", Event(kRachReasonEvent, 1, Build(second)), 2, true, {}},
        {"the second event's members", ReasonRecord(5 << 1), 1, false, {1, 0xFF000001L, 0, 5, 2, 61, 0, 513}},
    });
}

namespace {

// RACH configuration record 0x7018: c at 8 with the cached fields c[10], c[11-17], c[18], c[19-27].
std::vector<uint8_t> ConfigRecord(uint32_t frequencyOffset, uint32_t zeroCorrelation, uint32_t highSpeed,
                                  uint32_t configIndex, uint8_t version = 1) {
    Bytes b(8);
    b.u32((frequencyOffset << 10) | (zeroCorrelation << 11) | (highSpeed << 18) | (configIndex << 19));
    return Record(kRachConfigRecord, version, b.vec());
}

// RACH configuration event 0x7585 (12 bytes): bytes 1 to 5, the u16 at 6 (window size in bits 0-6, message
// size group A in 7-11, power offset group B in 12-15) and x at 8 (group A preambles 0-5, further
// preambles 6-11, contention resolution timer 12-17, preamble format 18-21).
std::vector<uint8_t> ConfigEvent(uint8_t version, const std::vector<uint8_t>& bytes1to5, uint16_t u6, uint32_t x) {
    Bytes b(12);
    for (size_t i = 0; i < bytes1to5.size(); ++i) b.at(1 + i, bytes1to5[i], 1);
    b.at(6, u6, 2).at(8, x, 4);
    return Event(kRachConfigEvent, version, b.vec());
}

}  // namespace

TEST(MacRachConfigurationEvent, ReportedOncePerConfigurationRecord) {
    auto& h = PluginHarness::Get();
    // Consume whatever configuration a former test left pending.
    h.icdFrame(kpi::macRachConfigurationEvent, ConfigEvent(1, {0, 0, 0, 0, 0}, 0, 0));

    const uint16_t u6 = 10 | (17u << 7) | (9u << 12);
    const uint32_t x = 16 | (20u << 6) | (48u << 12) | (3u << 18);
    const auto v1 = ConfigEvent(1, {0xF0, 2, 10, 5, 0xFE}, u6, x);
    const auto v2 = ConfigEvent(2, {0xF0, 2, 10, 0xFF, 0xFE}, u6, x);
    // Members 11 to 14 come from the record, the others from the event.
    // c[19-27] keeps 9 of the 10 bits the record was given.
    const Members fromV1{0xF0, 2, 16, 36, 10, 10, 48, 17, 5, 0xFE, 511, 1, 127, 1, 9, 3};
    const Members fromV2{-1, 2, 16, 36, 10, 10, 48, 17, 0xF0, 0xFE, 5, 0, 1, 0, 9, 3};
    RunSequence(kpi::macRachConfigurationEvent, {
        {"an event without a configuration record", v1, 2, true, {}},
        {"the record is cached, not reported", ConfigRecord(1, 127, 1, 0x3FF), 2, true, {}},
        {"a record without body", Record(kRachConfigRecord, 1, {}), 2, true, {}},
        {"a record of version 2 changes nothing", ConfigRecord(0, 0, 0, 0, 2), 0, false, {}},
        {"an event of version 3 leaves it waiting", ConfigEvent(3, {1, 1, 1, 1, 1}, 0, 0), 0, false, {}},
        {"an event cut short leaves it waiting", Prefix(v1, 16 + 11), 2, true, {}},
        {"an event without body", Event(kRachConfigEvent, 1, {}), 2, true, {}},
        {"the next event of version 1 reports it", v1, 1, false, fromV1},
        {"and consumed it", v1, 2, true, {}},
        {"a second record", ConfigRecord(0, 1, 0, 5), 2, true, {}},
        {"an event of version 2: signed byte 4 and byte 1", v2, 1, false, fromV2},
        {"consumed again", v2, 2, true, {}},
        {"the latest of two records counts", ConfigRecord(1, 1, 1, 1), 2, true, {}},
        {"", ConfigRecord(0, 2, 0, 7), 2, true, {}},
        {"reported with the latest record", v1, 1, false,
         {0xF0, 2, 16, 36, 10, 10, 48, 17, 5, 0xFE, 7, 0, 2, 0, 9, 3}},
    });
}
