// IP, RLC and PDCP throughput: the sample scaled to the report, the record refusals with their log lines,
// and the last position of the location message attached to the RLC and PDCP reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PdcpThroughputObject.h"
#include "RlcThroughputObject.h"
#include "Throughput.h"
#include "ThroughputObject.h"
#include "mdmi_platform/log_capture.h"
#include "mdmi_platform/wall_clock.h"
#include "translators/common/KpiTypes.h"
#include "translators_throughput/ThroughputRecords.h"

using mdmi_test::PluginHarness;
using namespace tput_test;

namespace {

// The translators that attach a position, with their log tags and version lines.
struct Located {
    const char* name;
    int kpi;
    uint16_t id;
    // Compared exactly, so the spelling is the translator's own: the PDCP uplink tag ends in UL
    // where the others end in Dl or Ul.
    const char* tag;
    // Both version lines are printf patterns with one %d for the refused version, filled in by
    // Format.
    const char* locationVersion;
    const char* recordVersion;
};

// Tests index this table directly: [0] is the RLC downlink, [1] the RLC uplink and [3] the PDCP
// uplink. Reordering the rows would point those checks at another translator.
const Located kLocated[] = {
    {"rlcThroughputDL", kpi::rlcThroughputDL, kRlcDl, "rlcThroughputDl", "Not supported version = %d",
     "Not supported version = %d, ICD_EL2_RLC_THROUGHPUT_DL"},
    {"rlcThroughputUL", kpi::rlcThroughputUL, kRlcUl, "rlcThroughputUl",
     "Not supported version = %d, APM_MSG_LOCATION_MESSAGE", "Not supported version = %d, ICD_EL2_RLC_THROUGHPUT_UL"},
    {"pdcpThroughputDL", kpi::pdcpThroughputDL, kPdcpDl, "pdcpThroughputDl", "Not supported version = %d",
     "Not supported version = %d, ICD_EL2_PDCP_THROUGHPUT_DL"},
    {"pdcpThroughputUL", kpi::pdcpThroughputUL, kPdcpUl, "pdcpThroughputUL", "Not supported version = %d",
     "Not supported version = %d, ICD_EL2_PDCP_THROUGHPUT_UL"},
};

// The pattern must take exactly one int. Text beyond 127 characters would be cut; the patterns
// above stay well within that.
std::string Format(const char* pattern, int version) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, version);
    return text;
}

// The RLC downlink body has three samples that are added up. The other two are 0 here, so one
// sample gives the same throughput for each translator.
std::vector<uint8_t> Record(uint16_t id, uint32_t sample) {
    return id == kRlcDl ? SampleRecord({sample, 0, 0}) : SampleRecord({sample});
}

// The throughput of a produced report, whichever of the two types the KPI has; -1 when none decodes.
long ReportedThroughput(int kpiType, const mdmi_test::Outcome& out) {
    auto& h = PluginHarness::Get();
    // The IP reports have their own type, while RLC and PDCP reports are both read with the RLC
    // type. The -1 cannot be mistaken for a result, since the samples are unsigned.
    if (kpiType == kpi::ipThroughputDL || kpiType == kpi::ipThroughputUL) {
        auto v = h.decode<ThroughputObject_t>(kpiType, out);
        return v ? v->throughput : -1;
    }
    auto v = h.decode<RlcThroughputObject_t>(kpiType, out);
    return v ? v->throughput : -1;
}

struct Position {
    bool present;
    // The octets as the report carries them, the eight bytes of a double with the highest first;
    // empty when present is false.
    std::vector<uint8_t> latitude, longitude, altitude;
};

// Sends a fresh record and returns the position its report carries, so a call shows what the
// translator holds at that moment. It uses EXPECT because ASSERT needs a void function; when the
// report does not decode, the failure is recorded and present comes back false.
Position Attached(const Located& l) {
    auto& h = PluginHarness::Get();
    auto out = h.icdRecord(l.kpi, l.id, 1, Record(l.id, 5000));
    EXPECT_EQ(out.result, 1) << l.name;
    auto v = h.decode<RlcThroughputObject_t>(l.kpi, out);
    EXPECT_TRUE(v) << l.name;
    if (!v) return {};
    EXPECT_EQ(v->throughput, 5) << l.name;
    if (v->location.present == Tput_Location_PR_noPosition) return {false, {}, {}, {}};
    EXPECT_EQ(v->location.present, Tput_Location_PR_position) << l.name;
    const Tput_Position_t& p = v->location.choice.position;
    return {true, Octets(p.latitude), Octets(p.longitude), Octets(p.altitude)};
}

}  // namespace

// First in this suite: no location message has reached these translators yet.
TEST(ThroughputObjects, PositionBeforeAndAfterLocationMessages) {
    auto& h = PluginHarness::Get();
    for (const Located& l : kLocated) EXPECT_FALSE(Attached(l).present) << l.name << " before any location";

    // A location message yields no value of its own.
    for (const Located& l : kLocated) {
        auto out = h.ap(l.kpi, kLocationMessage, LocationMessage(1, 1.5, -122.25, 30.0));
        EXPECT_EQ(out.result, 2) << l.name;
    }
    for (const Located& l : kLocated) {
        const Position p = Attached(l);
        ASSERT_TRUE(p.present) << l.name;
        // 1.5 as a double is 0x3FF8000000000000: exponent field 0x3FF for a factor of 1 and the
        // top mantissa bit for the half. Written out by hand, it pins the byte order without
        // relying on BigEndian.
        EXPECT_EQ(p.latitude, std::vector<uint8_t>({0x3F, 0xF8, 0, 0, 0, 0, 0, 0})) << l.name;
        EXPECT_EQ(p.longitude, BigEndian(-122.25)) << l.name;
        EXPECT_EQ(p.altitude, BigEndian(30.0)) << l.name;
        // Every later report carries the same position.
        EXPECT_EQ(Attached(l).latitude, p.latitude) << l.name;
    }

    // Each translator keeps its own copy: a new position for one leaves the others as they were.
    EXPECT_EQ(h.ap(kpi::pdcpThroughputUL, kLocationMessage, LocationMessage(1, -33.5, 151.0, -4.0)).result, 2);
    EXPECT_EQ(Attached(kLocated[3]).latitude, BigEndian(-33.5));
    EXPECT_EQ(Attached(kLocated[3]).altitude, BigEndian(-4.0));
    EXPECT_EQ(Attached(kLocated[0]).latitude, BigEndian(1.5));

    // Another data version is logged and ignored; so is a message too short for its altitude.
    for (const Located& l : kLocated) {
        mdmi_platform::ScopedLogCapture log;
        auto out = h.ap(l.kpi, kLocationMessage, LocationMessage(2, 9.0, 9.0, 9.0));
        EXPECT_EQ(out.result, 0) << l.name;
        EXPECT_TRUE(log.Contains(6, l.tag, Format(l.locationVersion, 2))) << l.name;
        std::vector<uint8_t> cut = LocationMessage(1, 9.0, 9.0, 9.0);
        cut.resize(39);
        EXPECT_EQ(h.ap(l.kpi, kLocationMessage, cut).result, 2) << l.name;
        const Position p = Attached(l);
        EXPECT_TRUE(p.present) << l.name;
        // The PDCP uplink holds -33.5 and the others 1.5, so the check they share is that 9.0 did
        // not arrive. Latitude is checked as well as altitude, because a cut message must not be
        // stored in part.
        EXPECT_NE(p.latitude, BigEndian(9.0)) << l.name;
        EXPECT_NE(p.altitude, BigEndian(9.0)) << l.name;
    }
    // Other AP messages are not theirs.
    EXPECT_EQ(h.ap(kpi::rlcThroughputDL, 16, LocationMessage(1, 9.0, 9.0, 9.0)).result, 0);
    EXPECT_EQ(Attached(kLocated[0]).latitude, BigEndian(1.5));
}

TEST(ThroughputObjects, SampleDividedByOneThousand) {
    auto& h = PluginHarness::Get();
    const struct {
        int kpi;
        uint16_t id;
    } translators[] = {{kpi::ipThroughputDL, kIpDl},    {kpi::ipThroughputUL, kIpUl},
                       {kpi::rlcThroughputUL, kRlcUl},  {kpi::pdcpThroughputDL, kPdcpDl},
                       {kpi::pdcpThroughputUL, kPdcpUl}, {kpi::rlcThroughputDL, kRlcDl}};
    // The division drops the remainder: 999 gives 0 and 1999 gives 1. The largest sample gives
    // 4294967, so it is read as unsigned.
    const struct {
        uint32_t sample;
        long throughput;
    } samples[] = {{0, 0}, {999, 0}, {1000, 1}, {1999, 1}, {4294967295u, 4294967}};
    for (const auto& t : translators) {
        for (const auto& s : samples) {
            auto out = h.icdRecord(t.kpi, t.id, 1, Record(t.id, s.sample));
            ASSERT_EQ(out.result, 1) << t.kpi << " sample " << s.sample;
            EXPECT_EQ(ReportedThroughput(t.kpi, out), s.throughput) << t.kpi << " sample " << s.sample;
        }
    }
}

// The samples are added first and divided once. 4294967295 + 1 + 999 is 4294968295 and gives
// 4294968; dividing each sample separately would give 4294967, and a 32-bit sum would wrap to 999
// and give 0.
TEST(ThroughputObjects, RlcDownlinkAddsItsThreeSamples) {
    auto& h = PluginHarness::Get();
    const struct {
        const char* what;
        std::vector<uint8_t> body;
        long throughput;
    } cases[] = {
        {"1000 + 2000 + 3000", SampleRecord({1000, 2000, 3000}), 6},
        {"each sample counts", SampleRecord({0, 0, 1000}), 1},
        // The sum is taken in 64 bits: three full samples do not wrap around.
        {"three full samples", SampleRecord({4294967295u, 4294967295u, 4294967295u}), 12884901},
        {"a sum past 32 bits", SampleRecord({4294967295u, 1, 999}), 4294968},
    };
    for (const auto& c : cases) {
        auto out = h.icdRecord(kpi::rlcThroughputDL, kRlcDl, 1, c.body);
        ASSERT_EQ(out.result, 1) << c.what;
        EXPECT_EQ(ReportedThroughput(kpi::rlcThroughputDL, out), c.throughput) << c.what;
    }
}

TEST(ThroughputObjects, RecordRefusals) {
    auto& h = PluginHarness::Get();
    struct Case {
        const char* what;
        int kpi;
        uint16_t id;
        uint8_t version;
        std::vector<uint8_t> body;
        // A missing body outranks the version: without one, version 2 gives 2 rather than 0. With
        // a body, a version other than 1 or a foreign id gives 0, and a sample cut short gives 2.
        int result;
    } cases[] = {
        {"IP downlink without body", kpi::ipThroughputDL, kIpDl, 1, {}, 2},
        {"IP uplink without body, version 2", kpi::ipThroughputUL, kIpUl, 2, {}, 2},
        {"IP downlink version 2", kpi::ipThroughputDL, kIpDl, 2, SampleRecord({5000}), 0},
        {"IP uplink version 0", kpi::ipThroughputUL, kIpUl, 0, SampleRecord({5000}), 0},
        {"IP downlink sample cut short", kpi::ipThroughputDL, kIpDl, 1, {0, 0, 0, 0, 1, 2, 3}, 2},
        {"IP downlink record of the uplink", kpi::ipThroughputDL, kIpUl, 1, SampleRecord({5000}), 0},
        {"RLC downlink third sample cut short", kpi::rlcThroughputDL, kRlcDl, 1,
         {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0}, 2},
        {"RLC uplink record of the downlink", kpi::rlcThroughputUL, kRlcDl, 1, SampleRecord({5000, 0, 0}), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(h.icdRecord(c.kpi, c.id, c.version, c.body).result, c.result) << c.what;
    for (const Located& l : kLocated) {
        EXPECT_EQ(h.icdRecord(l.kpi, l.id, 1, {}).result, 2) << l.name << " without body";
        EXPECT_EQ(h.icdRecord(l.kpi, l.id, 3, {}).result, 2) << l.name << " without body, version 3";
        std::vector<uint8_t> cut = Record(l.id, 5000);
        // Takes the last byte of the last sample. For the RLC downlink that is the third one,
        // which is needed even though its value is 0.
        cut.pop_back();
        EXPECT_EQ(h.icdRecord(l.kpi, l.id, 1, cut).result, 2) << l.name << " cut short";
        mdmi_platform::ScopedLogCapture log;
        EXPECT_EQ(h.icdRecord(l.kpi, l.id, 2, Record(l.id, 5000)).result, 0) << l.name << " version 2";
        EXPECT_TRUE(log.Contains(6, l.tag, Format(l.recordVersion, 2))) << l.name;
    }
}

namespace {

// Sets the platform's one wall clock for the scope, as a replay does for each input.
class WallClockAt {
public:
    // Takes microseconds since 1970. The clock is shared by the whole process, so two of these
    // must not overlap.
    explicit WallClockAt(uint64_t micros) { mdmi_platform::SetInputTime(micros); }
    // Sets the clock to 0, not to the time before the scope. It also runs when a failed ASSERT
    // leaves the test early, so the set time does not reach later tests.
    ~WallClockAt() { mdmi_platform::SetInputTime(0); }
};

// Fits the timestamp of either report type, as it needs just the seven members. Comparing them as
// one vector prints the whole stamp on a mismatch.
template <typename Stamp>
void ExpectStamp(const Stamp& t, const std::vector<long>& expected, const std::string& what) {
    EXPECT_EQ(std::vector<long>({t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond}), expected)
        << what;
}

}  // namespace

TEST(ThroughputObjects, TimeStampIsTheWallClockInUtc) {
    auto& h = PluginHarness::Get();
    // The fraction is cut, not rounded: 999999 microseconds give 999 milliseconds, where rounding
    // would move the second on. The first row is the last second of a month and the third a leap
    // day, so a wrong month length or a zero-based month would show in the stamp.
    const struct {
        const char* what;
        uint64_t micros;
        std::vector<long> stamp;
    } times[] = {
        {"31 January 23:59:59.123", 1738367999123456ull, {2025, 1, 31, 23, 59, 59, 123}},
        {"the epoch plus a microsecond", 1, {1970, 1, 1, 0, 0, 0, 0}},
        {"29 February 2024 12:00:00.999", 1709208000999999ull, {2024, 2, 29, 12, 0, 0, 999}},
    };
    const struct {
        int kpi;
        uint16_t id;
    } translators[] = {{kpi::ipThroughputDL, kIpDl},     {kpi::ipThroughputUL, kIpUl},
                       {kpi::rlcThroughputDL, kRlcDl},   {kpi::rlcThroughputUL, kRlcUl},
                       {kpi::pdcpThroughputDL, kPdcpDl}, {kpi::pdcpThroughputUL, kPdcpUl}};
    for (const auto& at : times) {
        WallClockAt clock(at.micros);
        for (const auto& t : translators) {
            const std::string what = std::string(at.what) + ", KPI " + std::to_string(t.kpi);
            // The time handed to translateKpi is the trap's, not the time stamp's.
            auto out = h.icdRecord(t.kpi, t.id, 1, Record(t.id, 2000), 1420070400000000ul);
            ASSERT_EQ(out.result, 1) << what;
            if (t.kpi == kpi::ipThroughputDL || t.kpi == kpi::ipThroughputUL) {
                auto v = h.decode<ThroughputObject_t>(t.kpi, out);
                ASSERT_TRUE(v) << what;
                // The argument 1420070400000000 is midnight UTC on 1 January 2015, unlike the
                // three clock times, so a stamp taken from it would fail here.
                ExpectStamp(v->timestamp, at.stamp, what);
            } else {
                auto v = h.decode<RlcThroughputObject_t>(t.kpi, out);
                ASSERT_TRUE(v) << what;
                ExpectStamp(v->timestamp, at.stamp, what);
            }
        }
    }
}

// The position and the carrier sums are kept for the life of the library, not of the manager.
TEST(ThroughputObjects, StateOutlivesFinalizeAndInitialize) {
    auto& h = PluginHarness::Get();
    ASSERT_EQ(h.ap(kpi::rlcThroughputUL, kLocationMessage, LocationMessage(1, 48.25, 11.5, 520.0)).result, 2);
    // The first of two carriers, so the sum is still open while the plugin is finalized and
    // initialized.
    ASSERT_EQ(h.icdRecord(kpi::ulPhysLayerThroughputValue, kUlPhy, 2, CarrierRecord(90, 1, 0, 2, 700)).result, 0);
    h.plugin().finalize();
    h.plugin().initialize();
    ASSERT_NE(h.manager(), nullptr);

    // The RLC uplink, the translator that got the location message above.
    const Position p = Attached(kLocated[1]);
    ASSERT_TRUE(p.present);
    EXPECT_EQ(p.latitude, BigEndian(48.25));
    EXPECT_EQ(p.longitude, BigEndian(11.5));
    // Carrier 1 does not restart the sum, so 700 + 300 gives 1000. With a fresh count this record
    // would be 1 of 2 and give 0.
    auto out = h.icdRecord(kpi::ulPhysLayerThroughputValue, kUlPhy, 2, CarrierRecord(90, 1, 1, 2, 300));
    ASSERT_EQ(out.result, 1);
    auto v = h.decode<Throughput_t>(kpi::ulPhysLayerThroughputValue, out);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->throughput, 1000);
}
