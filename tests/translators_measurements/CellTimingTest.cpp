// lteCellTiming: the timing advance of 0x7006 records and the time tracking change between 0x7000
// records, kept for the life of the process.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "IcdFrame.h"
#include "LteCellTiming.h"
#include "Meas-CellTimingOffset.h"
#include "tools/common/PluginLoader.h"
#include "tools/common/TrapMessage.h"
#include "translators/common/KpiTypes.h"
#include "translators_measurements/MeasurementRecords.h"

namespace {

using mdmi_test::Outcome;
using mdmi_test::PluginHarness;
using namespace meas_test;

// Feeds sequences of records to the lteCellTiming translator and checks what it carries from one
// to the next. A timing advance record gives no value itself, but its number appears in later cell
// timing values; each of those also reports its time tracking minus that of the previous cell
// timing record. This state lives in the loaded library and is shared by all tests that use the
// common harness, so they first send records that set a known starting point. Only the last test,
// on a private copy of the library, can check the initial state.
PluginHarness& H() { return PluginHarness::Get(); }

// A flat copy of the decoded value that outlives the ASN.1 structure. It is filled and compared by
// position, so the member order matters to the initialisers below.
struct Timing {
    long sfn, subframe, downlink, uplink, timingAdvance, timeOffset, timeTracking, change;
    bool operator==(const Timing& o) const {
        return sfn == o.sfn && subframe == o.subframe && downlink == o.downlink && uplink == o.uplink &&
               timingAdvance == o.timingAdvance && timeOffset == o.timeOffset && timeTracking == o.timeTracking &&
               change == o.change;
    }
};

// Lets the test framework print the members by name when two timings differ.
std::ostream& operator<<(std::ostream& os, const Timing& t) {
    return os << "{sfn " << t.sfn << ", sf " << t.subframe << ", dl " << t.downlink << ", ul " << t.uplink
              << ", ta " << t.timingAdvance << ", offset " << t.timeOffset << ", tracking " << t.timeTracking
              << ", change " << t.change << "}";
}

// Decodes a trap message's LteCellTiming value; the list must hold exactly one element.
bool DecodeTiming(const uint8_t* value, size_t length, Timing& out) {
    // Starts as null so that the decoder allocates the structure.
    LteCellTiming_t* v = nullptr;
    asn_dec_rval_t rv = ber_decode(nullptr, &asn_DEF_LteCellTiming, reinterpret_cast<void**>(&v), value, length);
    // Requiring all bytes to be consumed rejects a value with trailing data. The result code is
    // tested first, so the structure is read only after a complete decode.
    bool ok = rv.code == RC_OK && rv.consumed == length && v->timingOffsets.list.count == 1;
    if (ok) {
        const Meas_CellTimingOffset_t& o = *v->timingOffsets.list.array[0];
        out = {v->systemFrameNumber, v->subframeNumber, v->downlinkTiming, v->uplinkTiming,
               v->timingAdvance,     o.timeOffset,      o.timeTracking,    o.timeTrackingChange};
    }
    // Runs on failure too, since a decode that stops half way can leave a partly built structure.
    // The members were copied out before this point.
    ASN_STRUCT_FREE(asn_DEF_LteCellTiming, v);
    return ok;
}

// Failures are recorded without stopping the test, and the caller then gets zeros. The second
// check tests produced() again so that no trap value is decoded when there is none.
Timing Decode(const Outcome& out) {
    Timing t{};
    EXPECT_TRUE(out.produced()) << out.result;
    EXPECT_TRUE(out.produced() && DecodeTiming(out.trap.value, out.trap.valueLength, t));
    return t;
}

Outcome Record(uint16_t id, const std::vector<uint8_t>& body, uint8_t version = 1) {
    return H().icdRecord(kpi::lteCellTiming, id, version, body);
}

// With 1234 stored first, tracking 500 followed by -300 must give a change of -300 - 500 = -800.
// The first record holds extremes of its fields, to show that none is clamped.
TEST(LteCellTiming, CarriesTheTimingAdvanceAndTheTrackingChange) {
    EXPECT_EQ(Record(kTimingAdvanceRecord, TimingAdvanceRecord(1234)).result, 2);  // no value of its own
    Outcome first = Record(kTimingRecord, TimingRecord(1023, 15, 0xFFFFFFFFu, 7, -32768, 500));
    EXPECT_EQ(first.trap.oidText, "1.2.7.1.1");
    const Timing second = Decode(Record(kTimingRecord, TimingRecord(1, 2, 3, 4, 5, -300)));
    EXPECT_EQ(second, (Timing{1, 2, 3, 4, 1234, 5, -300, -800}));
    // The change in this first value is not checked, because it depends on the cell timing records
    // that earlier tests sent in the same process.
    const Timing full = Decode(first);
    EXPECT_EQ(full.sfn, 1023);
    EXPECT_EQ(full.subframe, 15);
    // The downlink timing is unsigned: a signed reading of 0xFFFFFFFF would give -1.
    EXPECT_EQ(full.downlink, 4294967295L);
    EXPECT_EQ(full.uplink, 7);
    EXPECT_EQ(full.timeOffset, -32768);
    EXPECT_EQ(full.timeTracking, 500);
    EXPECT_EQ(full.timingAdvance, 1234);
}

// Sets a timing advance of 2047, the largest its 11 bits hold, and a tracking of 1000, then sends
// inputs that must change neither.
TEST(LteCellTiming, InputsWithoutAValueLeaveTheStateAlone) {
    EXPECT_EQ(Record(kTimingAdvanceRecord, TimingAdvanceRecord(2047)).result, 2);
    Decode(Record(kTimingRecord, TimingRecord(0, 0, 0, 0, 0, 1000)));

    std::vector<uint8_t> timingCut = TimingRecord(0, 0, 0, 0, 0, 7);
    // One byte short of the full 42, which cuts the tracking value at offset 40 in half.
    timingCut.resize(41);
    struct Case {
        const char* name;
        uint16_t id;
        uint8_t version;
        std::vector<uint8_t> body;
        int result;
    } cases[] = {
        {"timing advance null body", kTimingAdvanceRecord, 1, {}, 2},
        {"timing advance cut short", kTimingAdvanceRecord, 1, std::vector<uint8_t>(15, 0xFF), 2},
        {"timing advance version 2", kTimingAdvanceRecord, 2, TimingAdvanceRecord(5), 0},
        {"cell timing null body", kTimingRecord, 1, {}, 2},
        {"cell timing cut short", kTimingRecord, 1, timingCut, 2},
        {"cell timing version 2", kTimingRecord, 2, TimingRecord(0, 0, 0, 0, 0, 7), 0},
        {"another record", kServingRecord, 1, TimingRecord(0, 0, 0, 0, 0, 7), 0},
    };
    for (const auto& c : cases) {
        Outcome out = Record(c.id, c.body, c.version);
        EXPECT_EQ(out.result, c.result) << c.name;
        EXPECT_TRUE(out.message.empty()) << c.name;
    }
    // 1001 - 1000 = 1 shows that the base is still 1000. Had a refused record stored its 7, the
    // change would be 994.
    const Timing next = Decode(Record(kTimingRecord, TimingRecord(0, 0, 0, 0, 0, 1001)));
    EXPECT_EQ(next.timingAdvance, 2047);
    EXPECT_EQ(next.change, 1);
}

// A private copy of the plug-in: a fresh load with its own translator state.
class FreshPlugin {
public:
    // Loading the same file twice normally returns the library already in the process, along with
    // its state, so the file is copied to a new path first. If the directory cannot be made,
    // loaded() stays false.
    FreshPlugin() {
        char dir[] = "/tmp/mdmi-meas-XXXXXX";
        if (mkdtemp(dir) == nullptr) return;
        m_dir = dir;
        m_path = m_dir + "/libmdmi.so";
        std::ifstream in(MDMI_LIBRARY_PATH, std::ios::binary);
        // The unnamed output stream closes at the end of this statement, so the copy is completely
        // written before it is loaded.
        std::ofstream(m_path, std::ios::binary) << in.rdbuf();
        m_loaded = m_plugin.load(m_path);
    }
    // The file goes first because rmdir removes only an empty directory. The library is still
    // loaded here; on Linux its mapping survives the removal of the file.
    ~FreshPlugin() {
        std::remove(m_path.c_str());
        rmdir(m_dir.c_str());
    }
    bool loaded() const { return m_loaded; }
    std::string error() const { return m_plugin.error(); }
    PluginLoader& plugin() { return m_plugin; }

    // Returns true only for a value that parses and decodes. result is handed back separately, so
    // that a caller can tell an expected 2 from a value that failed to decode.
    bool timing(const std::vector<uint8_t>& body, uint16_t id, Timing& out, int& result) {
        const std::vector<uint8_t> frame = MakeIcdFrame(true, 0, 1, id, 0, 0, body);
        KpiObj obj;
        result = m_plugin.translateKpi(kpi::lteCellTiming, 0, 0, 1, KPI_SOURCE_ICD, obj, frame.size(), frame.data(),
                                       nullptr);
        size_t n = 0;
        const uint8_t* bytes = obj.GetByteArray(n);
        TrapMessage trap;
        return result == 1 && ParseTrapMessage(bytes, n, trap) && DecodeTiming(trap.value, trap.valueLength, out);
    }

private:
    std::string m_dir, m_path;
    PluginLoader m_plugin;
    bool m_loaded = false;
};

TEST(LteCellTiming, AfterAFreshLoadTheFirstChangeIsFromZeroAndTheStateOutlivesTheManager) {
    FreshPlugin fresh;
    ASSERT_TRUE(fresh.loaded()) << fresh.error();
    fresh.plugin().initialize();
    Timing t{};
    int result = 0;
    ASSERT_TRUE(fresh.timing(TimingRecord(0, 0, 0, 0, 0, 100), kTimingRecord, t, result)) << result;
    EXPECT_EQ(t.change, 100);
    EXPECT_EQ(t.timingAdvance, 0);
    ASSERT_TRUE(fresh.timing(TimingRecord(0, 0, 0, 0, 0, 90), kTimingRecord, t, result)) << result;
    EXPECT_EQ(t.change, -10);
    EXPECT_FALSE(fresh.timing(TimingAdvanceRecord(77), kTimingAdvanceRecord, t, result));
    EXPECT_EQ(result, 2);

    // The library stays loaded while its manager is shut down and started again. The next record
    // must still see tracking 90 and timing advance 77: 95 - 90 = 5. A reset would give 95 and 0.
    fresh.plugin().finalize();
    fresh.plugin().initialize();
    ASSERT_TRUE(fresh.timing(TimingRecord(0, 0, 0, 0, 0, 95), kTimingRecord, t, result)) << result;
    EXPECT_EQ(t.change, 5);
    EXPECT_EQ(t.timingAdvance, 77);
    fresh.plugin().finalize();
}

}  // namespace
