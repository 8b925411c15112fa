// Serving and neighbour cell measurements from their ICD records, reached through the loaded plug-in.
#include <gtest/gtest.h>

#include <android/log.h>

#include <array>
#include <string>
#include <vector>

#include "Meas-NeighborCarrier.h"
#include "Meas-NeighborCell.h"
#include "Meas-ServingCell.h"
#include "NeighborCellMeasurements.h"
#include "ServingCellMeasurement.h"
#include "mdmi_platform/log_capture.h"
#include "translators/common/KpiTypes.h"
#include "translators_measurements/MeasurementRecords.h"
#include "translators_measurements/MonitorLevel.h"

namespace {

using mdmi_test::PluginHarness;
using namespace meas_test;

// Sends hand-built binary records through the loaded plug-in, decodes the ASN.1 value of the
// resulting trap and compares it member by member with literal arrays. Struct builders lay out the
// bytes, the harness returns a result code with the message, and the Members overloads flatten a
// decoded cell so that one comparison covers it. Result 1 comes with a value, 2 is an input that
// yields none, and 0 is one the KPI does not take. The neighbour tests also capture the log,
// because out-of-range neighbour values are reported there while the value is still produced.
PluginHarness& H() { return PluginHarness::Get(); }

// The order here is the column order of the expected rows, so a member moved here must move in
// those literals too. isMeasValid is reduced to 0 or 1 because a decoded ASN.1 boolean may hold
// another non-zero number for true.
std::array<long, 20> Members(const Meas_ServingCell_t& c) {
    return {c.systemFrameNumber, c.subframeNumber, c.physCellId, c.rsrp,    c.rsrpRx0,
            c.rsrpRx1,           c.rsrq,           c.rsrqRx0,    c.rsrqRx1, c.rssi,
            c.rssiRx0,           c.rssiRx1,        c.sinr,       c.sinrRx0, c.sinrRx1,
            c.earfcn,            c.txAntennaCount, c.isMeasValid != 0, c.rxAntennaCount, c.carrierIndex};
}

std::array<long, 15> Members(const Meas_NeighborCell_t& c) {
    return {c.systemFrameNumber, c.subframeNumber, c.physCellId, c.rsrp,    c.rsrpRx0,
            c.rsrpRx1,           c.rsrq,           c.rsrqRx0,    c.rsrqRx1, c.rssi,
            c.rssiRx0,           c.rssiRx1,        c.earfcn,     c.priority, c.carrierIndex};
}

// Keeps only the text of the lines tagged libmdmonitor, in the order they were captured, so
// unrelated log output cannot disturb a comparison. The priority check does not stop the loop: a
// line of the wrong priority fails the test but is still returned.
std::vector<std::string> MonitorLines(mdmi_platform::ScopedLogCapture& capture) {
    std::vector<std::string> out;
    for (const auto& r : capture.Take())
        if (r.tag == "libmdmonitor") {
            EXPECT_EQ(r.priority, ANDROID_LOG_ERROR) << r.text;
            out.push_back(r.text);
        }
    return out;
}

// --- servingCellMeasurement

TEST(ServingCellMeasurement, ReportsEveryEntryWithItsMembersAndFloors) {
    // RSRQ, RSSI and SINR are raised to floors of -30, -110 and -20, while RSRP has none: -140
    // passes through. Large values are not capped, as 32767 and 127 show. In the first entry -100,
    // -120 and -25 become the floors, and -29, -109 and 30, just above or well above them, stay as
    // they are.
    ServingRecord rec;
    // 0x1F7 reaches the top bit of the nine-bit PCI field, and the carrier index begins at the
    // very next bit, so a mask one bit too wide or too narrow changes one of the two numbers.
    rec.pci = 0x1F7;
    rec.carrierIndex = 5;
    rec.earfcn = 65535;
    rec.entries = {
        {1023, 9, 1, 5, 0xFA, {-95, -96, -97}, {-100, -30, -29}, {-120, -110, -109}, {-25, -20, 30}},
        {0, 0, 0, 0, 0x07, {-140, 0, 32767}, {-128, 127, 0}, {-32768, 0, 100}, {-128, -19, 127}},
    };
    auto out = H().icdRecord(kpi::servingCellMeasurement, kServingRecord, 1, Build(rec));
    ASSERT_TRUE(out.produced()) << out.result;
    EXPECT_EQ(out.trap.oidText, "1.2.7.2.1");
    auto v = H().decode<ServingCellMeasurement_t>(kpi::servingCellMeasurement, out);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->list.count, 2);
    // The last five columns are EARFCN, tx antennas, validity, rx antennas and carrier index. The
    // rx count is the low three bits of the entry's byte 3: 0xFA gives 2 here and 0x07 gives 7 in
    // the second entry.
    const std::array<long, 20> first = {1023, 9,    0x1F7, -95, -96, -97, -30,   -30, -29, -110,
                                        -110, -109, -20,   -20, 30,  65535, 5, 1,   2,   5};
    const std::array<long, 20> second = {0,    0, 0x1F7, -140, 0,   32767, -30,   127, 0, -110,
                                         0,    100, -20, -19,  127, 65535, 0, 0,   7, 5};
    EXPECT_EQ(Members(*v->list.array[0]), first);
    EXPECT_EQ(Members(*v->list.array[1]), second);
}

// One input with the result it must give. The id and version are passed apart from the body, so a
// well-formed body can be offered under the wrong id or version.
struct RefusalCase {
    const char* name;
    uint16_t id;
    uint8_t version;
    std::vector<uint8_t> body;
    bool event;
    int result;
};

// Makes a body of 8 + 24 * entries bytes whose header claims count entries, which may differ from
// what follows; a count of 0 is written as 0, since only a negative override falls back to the
// real size. cut drops bytes from the end and must not exceed the body's size, or the unsigned
// subtraction wraps.
std::vector<uint8_t> ServingBody(int entries, int count, size_t cut = 0) {
    ServingRecord rec{3, 1, 100, {}, count};
    for (int i = 0; i < entries; ++i) rec.entries.push_back({1, 2, 1, 1, 1, {-90, -90, -90}, {-10, -10, -10},
                                                              {-60, -60, -60}, {5, 5, 5}});
    std::vector<uint8_t> body = Build(rec);
    body.resize(body.size() - cut);
    return body;
}

TEST(ServingCellMeasurement, RefusesWhatIsNotAWholeVersionOneRecord) {
    // The first two rows fix an order of checks: without a body the result is 2 even for version
    // 7, while version 2 with a body gives 0. Two entries take 56 bytes. Cutting two loses byte
    // 54, the last SINR value, and is refused; cutting one loses only byte 55, the padding, and is
    // accepted.
    const RefusalCase cases[] = {
        {"null body", kServingRecord, 1, {}, false, 2},
        {"null body of another version", kServingRecord, 7, {}, false, 2},
        {"version 2", kServingRecord, 2, ServingBody(1, 1), false, 0},
        {"entry count 0", kServingRecord, 1, ServingBody(1, 0), false, 2},
        {"header cut short", kServingRecord, 1, std::vector<uint8_t>(7, 0xFF), false, 2},
        {"fewer entries than counted", kServingRecord, 1, ServingBody(1, 2), false, 2},
        {"last field missing", kServingRecord, 1, ServingBody(2, 2, 2), false, 2},
        {"the padding byte may be missing", kServingRecord, 1, ServingBody(2, 2, 1), false, 1},
        {"another record", kNeighborRecord, 1, ServingBody(1, 1), false, 0},
        {"an event with the same id", kServingRecord, 1, ServingBody(1, 1), true, 0},
    };
    for (const auto& c : cases) {
        auto out = c.event ? H().icdEvent(kpi::servingCellMeasurement, c.id, c.version, c.body)
                           : H().icdRecord(kpi::servingCellMeasurement, c.id, c.version, c.body);
        EXPECT_EQ(out.result, c.result) << c.name;
        if (c.result != 1) {
            EXPECT_TRUE(out.message.empty()) << c.name;
        }
    }
}

// --- neighborCellMeasurements

NeighborRecord ThreeCarriers() {
    // Carrier records vary in length, 4 bytes plus 20 per neighbour, so a reader must step by each
    // one's own count: these start at offsets 8, 52 and 56, and the body ends at 80. The first PCI
    // word has all bits above bit 8 set, to show that they are masked off and 504 remains.
    NeighborRecord rec;
    rec.earfcn = 0xABCD;
    rec.byte3 = 0xFD;  // carrier index 1
    rec.carriers = {
        {777, 9, 7,
         {{0xFFFFFE00u | 504, {-30, -180, -100}, {-31, -30, 10}, {-111, -110, -50}},
          {0, {-100, -101, -102}, {-5, -6, -7}, {-60, -61, -62}}}},
        {5, 1, 2, {}},
        {1, 0, 0, {{1, {-90, -91, -92}, {-8, -9, -10}, {-70, -71, -72}}}},
    };
    return rec;
}

// The carrier without neighbours keeps its place as an empty inner list, so list positions still
// match carrier positions. RSRQ -31 and RSSI -111 are raised to -30 and -110 without a log line,
// unlike the faults tested further down.
TEST(NeighborCellMeasurements, ReportsOneListPerCarrierRecord) {
    mdmi_platform::ScopedLogCapture capture;
    auto out = H().icdRecord(kpi::neighborCellMeasurements, kNeighborRecord, 1, Build(ThreeCarriers()));
    ASSERT_TRUE(out.produced()) << out.result;
    EXPECT_EQ(out.trap.oidText, "1.2.7.2.2");
    auto v = H().decode<NeighborCellMeasurements_t>(kpi::neighborCellMeasurements, out);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->list.count, 3);
    ASSERT_EQ(v->list.array[0]->list.count, 2);
    EXPECT_EQ(v->list.array[1]->list.count, 0);
    ASSERT_EQ(v->list.array[2]->list.count, 1);
    const std::array<long, 15> a = {777, 9, 504, -30, -180, -100, -30, -30, 10, -110, -110, -50, 0xABCD, 7, 1};
    const std::array<long, 15> b = {777, 9, 0, -100, -101, -102, -5, -6, -7, -60, -61, -62, 0xABCD, 7, 1};
    const std::array<long, 15> c = {1, 0, 1, -90, -91, -92, -8, -9, -10, -70, -71, -72, 0xABCD, 0, 1};
    EXPECT_EQ(Members(*v->list.array[0]->list.array[0]), a);
    EXPECT_EQ(Members(*v->list.array[0]->list.array[1]), b);
    EXPECT_EQ(Members(*v->list.array[2]->list.array[0]), c);
    EXPECT_TRUE(MonitorLines(capture).empty());
}

// A header with no carrier records is a complete value with result 1, whereas a serving record
// that counts 0 entries gives result 2.
TEST(NeighborCellMeasurements, NoCarrierRecordsIsAnEmptyList) {
    for (uint8_t countByte : {0x00, 0xE0}) {  // bits 5-7 are not part of the count
        NeighborRecord rec{100, 0, {}};
        std::vector<uint8_t> body = Build(rec);
        body[4] = countByte;
        auto out = H().icdRecord(kpi::neighborCellMeasurements, kNeighborRecord, 1, body);
        ASSERT_TRUE(out.produced()) << int(countByte);
        auto v = H().decode<NeighborCellMeasurements_t>(kpi::neighborCellMeasurements, out);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->list.count, 0);
    }
}

// lines holds the exact monitor output in order, and an empty vector demands silence. level is the
// monitor level in force during the translation.
struct FaultCase {
    const char* name;
    NeighborRecord record;
    int32_t level;
    std::vector<std::string> lines;
};

// The frame number, priority, RSRQ and RSSI are fixed at values that raise no fault, so only the
// arguments can cause log lines.
NeighborCarrier OneCell(uint32_t subframe, uint32_t pci, int16_t rsrp, int16_t rsrp0, int16_t rsrp1) {
    return {10, subframe, 3, {{pci, {rsrp, rsrp0, rsrp1}, {-10, -10, -10}, {-60, -60, -60}}}};
}

// Accepted ranges are subframe 0-9, PCI up to 504 and RSRP -180 to -30, ends included. Three
// faults add a summary line, two do not. The summary gives the number of carriers, the neighbours
// in that carrier, and the zero-based positions of both: the second neighbour of the second
// carrier is x=1, y=1.
TEST(NeighborCellMeasurements, LogsFaultsAndStillReportsTheNeighbour) {
    NeighborCarrier twoCells = OneCell(1, 2, -90, -90, -90);
    twoCells.cells.push_back({3, {-10, -10, -10}, {-10, -10, -10}, {-60, -60, -60}});
    const FaultCase cases[] = {
        {"three faults and the summary",
         {500, 0, {OneCell(12, 510, -20, -100, -100)}},
         6,
         {"Invalid subFrameNumber=12", "Invalid pci=510", "Invalid rsrp=-20",
          "Unexpected payload, recores#=1, ncell#=1, x=0, y=0"}},
        {"two faults, no summary",
         {500, 0, {OneCell(1, 2, -100, -181, -29)}},
         6,
         {"Invalid rsrp0=-181", "Invalid rsrp1=-29"}},
        {"range ends are valid", {500, 0, {OneCell(9, 504, -180, -30, -30)}}, 6, {}},
        {"summary names the carrier and neighbour",
         {500, 0, {OneCell(1, 2, -90, -90, -90), twoCells}},
         6,
         {"Invalid rsrp=-10", "Invalid rsrp0=-10", "Invalid rsrp1=-10",
          "Unexpected payload, recores#=2, ncell#=2, x=1, y=1"}},
        {"errors silenced above level 6", {500, 0, {OneCell(12, 510, -20, -100, -100)}}, 7, {}},
        {"errors written below level 6", {500, 0, {OneCell(1, 505, -100, -100, -100)}}, 2, {"Invalid pci=505"}},
    };
    for (const auto& c : cases) {
        MonitorLevelScope level(c.level);
        mdmi_platform::ScopedLogCapture capture;
        auto out = H().icdRecord(kpi::neighborCellMeasurements, kNeighborRecord, 1, Build(c.record));
        ASSERT_TRUE(out.produced()) << c.name;
        EXPECT_EQ(MonitorLines(capture), c.lines) << c.name;
        auto v = H().decode<NeighborCellMeasurements_t>(kpi::neighborCellMeasurements, out);
        ASSERT_TRUE(v) << c.name;
        // The last neighbour of the last carrier is the one the fault rows make invalid. It must
        // come out with its raw numbers, for example PCI 510 and RSRP -20: a fault is logged, not
        // corrected.
        const auto& last = *v->list.array[v->list.count - 1];
        const NeighborEntry& want = c.record.carriers.back().cells.back();
        const Meas_NeighborCell_t& got = *last.list.array[last.list.count - 1];
        EXPECT_EQ(got.physCellId, long(want.pciWord & 0x1FF)) << c.name;
        EXPECT_EQ(got.subframeNumber, long(c.record.carriers.back().subframe)) << c.name;
        EXPECT_EQ(got.rsrp, want.rsrp[0]) << c.name;
    }
}

// Takes the body by value, so the caller's copy stays whole. n must not exceed the size.
std::vector<uint8_t> Cut(std::vector<uint8_t> body, size_t n) {
    body.resize(body.size() - n);
    return body;
}

TEST(NeighborCellMeasurements, RefusesWhatIsNotAWholeVersionOneRecord) {
    const std::vector<uint8_t> whole = Build(ThreeCarriers());
    NeighborRecord lying = ThreeCarriers();
    std::vector<uint8_t> moreCarriers = Build(lying);
    moreCarriers[4] = 4;  // one more carrier record than delivered
    // Unlike a serving entry, a neighbour entry ends in data, not padding: the last RSSI fills its
    // final two bytes. One missing byte is therefore enough to refuse the whole record, including
    // the carriers before it that arrived complete.
    const RefusalCase cases[] = {
        {"null body", kNeighborRecord, 1, {}, false, 2},
        {"version 0", kNeighborRecord, 0, whole, false, 0},
        {"header cut short", kNeighborRecord, 1, std::vector<uint8_t>(7, 0), false, 2},
        {"more carrier records than delivered", kNeighborRecord, 1, moreCarriers, false, 2},
        {"last neighbour cut by one byte", kNeighborRecord, 1, Cut(whole, 1), false, 2},
        {"another record", kServingRecord, 1, whole, false, 0},
    };
    for (const auto& c : cases) {
        auto out = H().icdRecord(kpi::neighborCellMeasurements, c.id, c.version, c.body);
        EXPECT_EQ(out.result, c.result) << c.name;
        if (c.result != 1) {
            EXPECT_TRUE(out.message.empty()) << c.name;
        }
    }
}

// --- what the first run records for the host's routing

TEST(MeasurementTrapTables, NameEachInputInCheckOrder) {
    struct Case {
        int kpiType;
        TrapTable table;
    };
    // The tables are compared as ordered lists, so lteCellTiming must name 0x7006 before 0x7000.
    // ICD inputs are identified by record id, engineering-mode inputs by message name with id 0.
    const Case cases[] = {
        {kpi::servingCellMeasurement, {{KPI_SOURCE_ICD, TRAP_TYPE_ICD_RECORD, kServingRecord, ""}}},
        {kpi::neighborCellMeasurements, {{KPI_SOURCE_ICD, TRAP_TYPE_ICD_RECORD, kNeighborRecord, ""}}},
        {kpi::lteCellTiming,
         {{KPI_SOURCE_ICD, TRAP_TYPE_ICD_RECORD, kTimingAdvanceRecord, ""},
          {KPI_SOURCE_ICD, TRAP_TYPE_ICD_RECORD, kTimingRecord, ""}}},
        {kpi::ratEvent, {{KPI_SOURCE_EM, TRAP_TYPE_NONE, 0, kRatMessage}}},
        {kpi::plmnSearchEvent, {{KPI_SOURCE_EM, TRAP_TYPE_NONE, 0, kPlmnMessage}}},
    };
    for (const auto& c : cases) {
        // A missing table comes back as a null pointer, so the check must stop the test before the
        // comparison dereferences it.
        const TrapTable* t = H().plugin().getTrapTableByKpi(c.kpiType);
        ASSERT_NE(t, nullptr) << c.kpiType;
        EXPECT_EQ(*t, c.table) << c.kpiType;
    }
}

}  // namespace
