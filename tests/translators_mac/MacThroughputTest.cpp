// MAC throughput per direction, stamped with the UTC time of translation from the one wall clock.
#include <gtest/gtest.h>

#include "ThroughputObject.h"
#include "catalogue/Catalogue.h"
#include "mdmi_platform/wall_clock.h"
#include "support/TranslatorCases.h"
#include "translators_mac/MacRecords.h"

using mdmi_test::IcdRecordInput;
using mdmi_test::PluginHarness;
using mdmi_test::Told;
using namespace mac_test;

namespace {

// Pins the wall clock to a time in microseconds for the life of the object. The destructor sets it
// to 0, which hands the clock back to the system, and it also runs when a failed ASSERT leaves the
// test early, so no later test sees a pinned time.
struct InputTime {
    explicit InputTime(uint64_t micros) { mdmi_platform::SetInputTime(micros); }
    ~InputTime() { mdmi_platform::SetInputTime(0); }
};

// The sample sits at offset 4, so a whole body has 8 bytes; the 7-byte body among the refusals is
// one byte short.
std::vector<uint8_t> Sample(uint32_t value) { return Bytes(4).u32(value).vec(); }

}  // namespace

TEST(MacThroughput, ValueInThousandsAndTheTimeOfTranslation) {
    auto& h = PluginHarness::Get();
    const struct {
        const char* what;
        int kpi;
        uint16_t id;
        // Microseconds since 1970 UTC. The part below a millisecond is cut, not rounded: 999999
        // gives 999 ms and stays in the old year.
        uint64_t micros;
        uint32_t sample;
        std::vector<long> stamp;  // year, month, day, hour, minute, second, millisecond
        // Whole thousands, rounded down: 2500 gives 2, 999 gives 0.
        long throughput;
    } cases[] = {
        {"2500 in January", kpi::macThroughputDL, kThroughputDl, 1422748799123456ull, 2500,
         {2015, 1, 31, 23, 59, 59, 123}, 2},
        {"uplink on the last day of the year", kpi::macThroughputUL, kThroughputUl, 1451606399999999ull, 999,
         {2015, 12, 31, 23, 59, 59, 999}, 0},
        {"the widest sample", kpi::macThroughputUL, kThroughputUl, 1420070400000000ull, 0xFFFFFFFF,
         {2015, 1, 1, 0, 0, 0, 0}, 4294967},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Must be alive while Run translates, because the stamp is taken then.
        InputTime time(c.micros);
        auto out = mdmi_test::Run(c.kpi, IcdRecordInput(c.id, Sample(c.sample)));
        ASSERT_EQ(out.result, 1);
        auto v = h.decode<ThroughputObject_t>(c.kpi, out);
        ASSERT_TRUE(v);
        const auto& t = v->timestamp;
        EXPECT_EQ((std::vector<long>{t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond}), c.stamp);
        EXPECT_EQ(v->throughput, c.throughput);
    }

    // Without an input time the clock is the system's.
    auto out = mdmi_test::Run(kpi::macThroughputDL, IcdRecordInput(kThroughputDl, Sample(1000)));
    ASSERT_EQ(out.result, 1);
    auto v = h.decode<ThroughputObject_t>(kpi::macThroughputDL, out);
    ASSERT_TRUE(v);
    EXPECT_GE(v->timestamp.year, 2024);

    // A missing or short body is a Skip even in version 2, so the body is judged before the
    // version.
    mdmi_test::ExpectRefusals({
        {"downlink without body", kpi::macThroughputDL, IcdRecordInput(kThroughputDl, {}), Told::Skip},
        {"uplink without body, version 2", kpi::macThroughputUL, IcdRecordInput(kThroughputUl, {}, 2), Told::Skip},
        {"downlink cut before the sample", kpi::macThroughputDL, IcdRecordInput(kThroughputDl, Bytes(7)), Told::Skip},
        {"uplink version 2", kpi::macThroughputUL, IcdRecordInput(kThroughputUl, Sample(5000), 2), Told::Silent},
        {"downlink KPI, uplink record", kpi::macThroughputDL, IcdRecordInput(kThroughputUl, Sample(5000)), Told::Silent},
    });
}
