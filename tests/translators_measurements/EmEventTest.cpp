// ratEvent and plmnSearchEvent from engineering-mode messages, filled by field path.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <climits>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "Meas-DateTime.h"
#include "Meas-PlmnSearchResult.h"
#include "PlmnSearch.h"
#include "RatInfo.h"
#include "translators/common/KpiTypes.h"
#include "translators_measurements/MeasurementRecords.h"

namespace {

using mdmi_test::Ints;
using mdmi_test::PluginHarness;
using namespace meas_test;

// Builds engineering-mode messages as sets of integers keyed by field path, passes them to the
// plug-in and checks the decoded values. Result 0 means another message, 2 a message of the right
// kind that gives no value, and 1 a value. ratEvent passes one number through after a range check.
// plmnSearchEvent turns scan ticks into calendar times by measuring them against the tick and wall
// clock carried in the same message, so the expected times follow from constants and not from the
// machine's clock.
PluginHarness& H() { return PluginHarness::Get(); }

// Calendar times are local: pin the zone so that the expected values are fixed.
class PlmnSearchEvent : public ::testing::Test {
protected:
    void SetUp() override {
        // The plug-in runs in this process and so sees the same environment. tzset is needed after
        // the change because a local time conversion may otherwise go on using the zone read
        // earlier.
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

// --- ratEvent

TEST(RatEvent, ReportsTheSixKnownValuesOnly) {
    // Values 0 to 5 are accepted and their neighbours -1 and 6 are not. The last row leaves the
    // field out: that must give 2 and not be taken for the valid value 0.
    struct Case {
        int64_t rat;
        bool present;
        int result;
    } cases[] = {
        {0, true, 1},  {1, true, 1},       {2, true, 1},        {3, true, 1}, {4, true, 1}, {5, true, 1},
        {6, true, 2},  {-1, true, 2},      {INT32_MAX, true, 2}, {INT32_MIN, true, 2},
        {0, false, 2},  // a message without the field
    };
    for (const auto& c : cases) {
        MapEmMessage em(kRatMessage);
        if (c.present) em.setInt("mdmi_rat_info", c.rat);
        auto out = H().em(kpi::ratEvent, em);
        ASSERT_EQ(out.result, c.result) << c.rat << " present " << c.present;
        if (c.result != 1) {
            EXPECT_TRUE(out.message.empty());
            continue;
        }
        EXPECT_EQ(out.trap.oidText, "1.1.3.1");
        auto v = H().decode<RatInfo_t>(kpi::ratEvent, out);
        ASSERT_TRUE(v);
        EXPECT_EQ(*v, c.rat);
    }
}

// The message name decides, not the field: a valid number under another name gives 0.
TEST(RatEvent, IgnoresOtherMessages) {
    MapEmMessage em(kPlmnMessage);
    em.setInt("mdmi_rat_info", 3);
    EXPECT_EQ(H().em(kpi::ratEvent, em).result, 0);
}

// --- plmnSearchEvent

constexpr uint64_t kWallClock = 1700000000123ull;  // 2023-11-14 22:13:20.123 UTC
// Large enough for the tests to go one second, 15625 ticks, back without passing below zero.
constexpr uint32_t kTick = 1000000;

struct DateTime {
    long year, month, day, hour, minute, second, millisecond;
    bool operator==(const DateTime& o) const {
        return year == o.year && month == o.month && day == o.day && hour == o.hour && minute == o.minute &&
               second == o.second && millisecond == o.millisecond;
    }
};

std::ostream& operator<<(std::ostream& os, const DateTime& t) {
    return os << t.year << "-" << t.month << "-" << t.day << " " << t.hour << ":" << t.minute << ":" << t.second
              << "." << t.millisecond;
}

DateTime Of(const Meas_DateTime_t& t) {
    return {t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond};
}

// Works out the expected time with gmtime_r, independently of the plug-in. It equals local time
// only because the fixture pins the zone to UTC. Years count from 1900 and months from 0, hence
// the two additions.
DateTime Utc(uint64_t ms) {
    const time_t s = static_cast<time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&s, &tm);
    return {tm.tm_year + 1900L, tm.tm_mon + 1L, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, long(ms % 1000)};
}

// Fills in a valid PLMN, so that a test need only choose the two scan ticks.
PlmnEntry Entry(int64_t scanStart, int64_t scanEnd) {
    return {0x18, {0x13, 0xF0, 0x62}, 3, 1850, 19850, scanStart, scanEnd};
}

TEST_F(PlmnSearchEvent, ReportsEveryAvailablePlmn) {
    // A tick is 64 microseconds, so 15625 ticks are one second and 46875 are three. The first scan
    // runs from one to three seconds after the message clock; the second starts one second before
    // it and ends on it.
    PlmnMessage m{2, kTick, kWallClock,
                  {Entry(kTick + 15625, kTick + 46875),
                   {0xE7, {0x21, 0x43, 0x65}, 66, -1, 0, kTick - 15625, kTick}}};
    auto out = H().em(kpi::plmnSearchEvent, Build(m));
    ASSERT_TRUE(out.produced()) << out.result;
    EXPECT_EQ(out.trap.oidText, "1.1.3.3");
    auto v = H().decode<PlmnSearch_t>(kpi::plmnSearchEvent, out);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->list.count, 2);

    const Meas_PlmnSearchResult_t& a = *v->list.array[0];
    EXPECT_EQ(Of(a.scanStartTime), (DateTime{2023, 11, 14, 22, 13, 21, 123}));
    EXPECT_EQ(Of(a.scanEndTime), (DateTime{2023, 11, 14, 22, 13, 23, 123}));
    EXPECT_EQ(a.plmnStatus, 4);                           // bits 3-4 of 0x18, plus 1
    // Each byte carries two digits, the low half first: 0x13 gives 3 and 1, and the low half of
    // 0xF0 gives 0.
    EXPECT_EQ(Ints(a.plmnIdentity.mcc.list), (std::vector<long>{3, 1, 0}));
    EXPECT_EQ(Ints(a.plmnIdentity.mnc.list), (std::vector<long>{2, 6}));  // the filler F is dropped
    EXPECT_EQ(a.cellId, nullptr);
    EXPECT_EQ(a.trackingAreaCode, nullptr);
    EXPECT_EQ(a.band, 3);
    EXPECT_EQ(a.dlArfcn, 1850);
    EXPECT_EQ(a.ulArfcn, 19850);

    const Meas_PlmnSearchResult_t& b = *v->list.array[1];
    EXPECT_EQ(Of(b.scanStartTime), (DateTime{2023, 11, 14, 22, 13, 19, 123}));
    EXPECT_EQ(Of(b.scanEndTime), (DateTime{2023, 11, 14, 22, 13, 20, 123}));
    EXPECT_EQ(b.plmnStatus, 1);  // 0xE7 has bits 3-4 clear
    EXPECT_EQ(Ints(b.plmnIdentity.mcc.list), (std::vector<long>{1, 2, 3}));
    // The third MNC digit is stored in the high half of the middle byte, ahead of the other two:
    // 0x65 gives 5 and 6, then 0x43 gives 4.
    EXPECT_EQ(Ints(b.plmnIdentity.mnc.list), (std::vector<long>{5, 6, 4}));
    EXPECT_EQ(b.band, 66);
    EXPECT_EQ(b.dlArfcn, -1);
    EXPECT_EQ(b.ulArfcn, 0);
}

// Parts of a millisecond are dropped: 15 ticks are 960 microseconds and count as 0, 16 are 1024
// and count as 1. 14063 ticks give 900 ms, which added to .123 carries into the next second. The
// product is kept in 32 bits: 0x4000000 * 64 is exactly 2^32, so that distance counts as zero in
// both directions.
TEST_F(PlmnSearchEvent, ConvertsTicksOf64MicrosecondsFromTheMessageClock) {
    struct Case {
        const char* name;
        uint32_t now;
        uint32_t tick;
        uint64_t expectMs;
    } cases[] = {
        {"same tick", kTick, kTick, kWallClock},
        {"one second later", kTick, kTick + 15625, kWallClock + 1000},
        {"one second earlier", kTick, kTick - 15625, kWallClock - 1000},
        {"below a millisecond", kTick, kTick + 15, kWallClock},
        {"one millisecond", kTick, kTick + 16, kWallClock + 1},
        {"into the next second", kTick, kTick + 14063, kWallClock + 900},
        {"the 32-bit product wraps", kTick, kTick + 0x4000000, kWallClock},
        {"earlier, product wraps", 0x4000000 + 7, 7, kWallClock},
    };
    for (const auto& c : cases) {
        PlmnMessage m{1, c.now, kWallClock, {Entry(c.tick, c.now)}};
        auto out = H().em(kpi::plmnSearchEvent, Build(m));
        ASSERT_TRUE(out.produced()) << c.name;
        auto v = H().decode<PlmnSearch_t>(kpi::plmnSearchEvent, out);
        ASSERT_TRUE(v) << c.name;
        EXPECT_EQ(Of(v->list.array[0]->scanStartTime), Utc(c.expectMs)) << c.name;
        // The scan end is set to the message's own tick, so it must equal the wall clock whatever
        // the start is.
        EXPECT_EQ(Of(v->list.array[0]->scanEndTime), Utc(kWallClock)) << c.name;
    }
}

// A count of 3 with two entries carried, or one field absent, gives no value at all and not a
// shorter list.
TEST_F(PlmnSearchEvent, ReportsNothingForAnEmptyOrIncompleteList) {
    const PlmnMessage two{2, kTick, kWallClock, {Entry(kTick, kTick), Entry(kTick, kTick)}};
    struct Case {
        std::string name;
        PlmnMessage message;
        std::set<std::string> omit;
    };
    std::vector<Case> cases = {
        {"count 0", {0, kTick, kWallClock, {Entry(kTick, kTick)}}, {}},
        {"negative count", {-1, kTick, kWallClock, {Entry(kTick, kTick)}}, {}},
        {"more PLMNs counted than carried", {3, kTick, kWallClock, two.entries}, {}},
        {"no count", two, {"num_available_plmns"}},
        {"no current tick", two, {"curr_sys_tick"}},
        {"no wall clock high word", two, {"curr_wall_clock.ms_msb_utc_counter"}},
        {"no wall clock low word", two, {"curr_wall_clock.ms_lsb_utc_counter"}},
    };
    // Leaves out each field of the second entry in turn. The first entry is complete in these
    // cases, yet it must not be reported alone.
    for (const std::string& path : PlmnEntryPaths(1)) cases.push_back({"no " + path, two, {path}});
    for (const auto& c : cases) {
        auto out = H().em(kpi::plmnSearchEvent, Build(c.message, c.omit));
        EXPECT_EQ(out.result, 2) << c.name;
        EXPECT_TRUE(out.message.empty()) << c.name;
    }
    EXPECT_EQ(H().em(kpi::plmnSearchEvent, MapEmMessage(kRatMessage)).result, 0);
}

}  // namespace
