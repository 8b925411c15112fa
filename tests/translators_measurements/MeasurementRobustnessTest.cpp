// Random and truncated inputs for every measurement translator. Each frame is handed over in a buffer of
// exactly its size, so that under the sanitizer build any read past the delivered bytes fails the run;
// and a version 1 record yields a value exactly when every field the translator walks was delivered.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "IcdFrame.h"
#include "LteCellTiming.h"
#include "NeighborCellMeasurements.h"
#include "PlmnSearch.h"
#include "RatInfo.h"
#include "ServingCellMeasurement.h"
#include "translators/common/KpiTypes.h"
#include "translators_measurements/MeasurementRecords.h"
#include "translators_measurements/MonitorLevel.h"

namespace {

using mdmi_test::Outcome;
using mdmi_test::PluginHarness;
using namespace meas_test;

// The expected result is worked out apart from the translators. A needs function walks the same
// body bytes and returns the length a value requires, and ExpectOutcome compares that with what
// came back through the shared harness. kIcdCases ties a kpi type and record id to its needs
// function and ASN.1 type, and the random test and the cutting test both loop over it. Timing
// advance records and the key-value messages have loops of their own, with their rule written
// inline. The generators have fixed seeds, so a failing round comes back on the next run.
PluginHarness& H() { return PluginHarness::Get(); }

constexpr int kRounds = 1500;

// The first n bytes of a frame, in an allocation of exactly n bytes.
std::vector<uint8_t> Exact(const std::vector<uint8_t>& frame, size_t n) {
    // n must not exceed frame.size(), or the end iterator would lie outside the frame.
    std::vector<uint8_t> out(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(n));
    // Spare capacity would still belong to the allocation, and a read that strays into it could go
    // unnoticed.
    out.shrink_to_fit();
    return out;
}

std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t n) {
    std::vector<uint8_t> out(n);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

// Bytes a version 1 body must have for a value; 0 when it yields none at all.
size_t ServingNeeds(const std::vector<uint8_t>& body) {
    // SIZE_MAX makes every body too short, so a body without its eight header bytes is expected to
    // give 2.
    if (body.size() < 8) return SIZE_MAX;
    // The count is the top five bits of byte 7, so it is at most 31.
    const size_t count = body[7] >> 3;
    // The last entry needs only 23 of its 24 bytes. With body[7] = 0x28 there are 5 entries, and
    // the body must hold 8 + 96 + 23 = 127 bytes.
    return count == 0 ? 0 : 8 + 24 * (count - 1) + 23;
}

// Follows the carrier blocks one by one, because the size of each depends on the cell count in its
// own first byte. Two carriers with 1 and 2 cells need 8 + 24 + 44 = 76 bytes. No carriers at all
// need just the 8 header bytes, and that still counts as a value.
size_t NeighborNeeds(const std::vector<uint8_t>& body) {
    if (body.size() < 8) return SIZE_MAX;
    size_t offset = 8;
    for (unsigned r = 0; r < (body[4] & 0x1Fu); ++r) {
        // All four bytes of a block header must be there before its cell count is used. The cells
        // themselves are not checked here, so the returned offset may exceed the body, which the
        // caller then sees as too short.
        if (body.size() < offset + 4) return SIZE_MAX;
        offset += 4 + 20 * (body[offset] & 0x7u);
    }
    return offset;
}

// This record has a fixed layout, so its content has no say in the length.
size_t TimingNeeds(const std::vector<uint8_t>&) { return 42; }

struct IcdCase {
    const char* name;
    int kpiType;
    uint16_t id;
    size_t maxBody;
    size_t (*needs)(const std::vector<uint8_t>&);
    asn_TYPE_descriptor_t* type;
};

// What a version 1 record must give: a decodable value when it has what the walk needs, else 2.
void ExpectOutcome(const IcdCase& c, const std::vector<uint8_t>& body, const Outcome& out, const char* how) {
    const size_t needs = c.needs(body);
    // A need of 0 means the record is well formed but holds nothing to report, which gives the
    // same result 2 as a short one.
    if (needs == 0 || body.size() < needs) {
        EXPECT_EQ(out.result, 2) << c.name << " " << how << " length " << body.size();
        EXPECT_TRUE(out.message.empty());
        return;
    }
    // A failed ASSERT leaves only this helper, so the calling loop goes on with its next record.
    ASSERT_EQ(out.result, 1) << c.name << " " << how << " length " << body.size();
    // A null pointer makes ber_decode allocate the structure itself.
    void* v = nullptr;
    asn_dec_rval_t rv = ber_decode(nullptr, c.type, &v, out.trap.value, out.trap.valueLength);
    EXPECT_EQ(rv.code, RC_OK) << c.name;
    // A failed decode can leave a partly filled structure behind, so the check above must not
    // return before this.
    ASN_STRUCT_FREE(*c.type, v);
}

// maxBody reaches at least the longest body a walk can ask for: 31 carriers of 7 cells need 8 + 31
// * 144 = 4472 bytes, and 31 serving entries need 751 of the 776 allowed. The order matters, since
// RecordsCutAtEveryLength pairs these rows with its bodies by index.
const IcdCase kIcdCases[] = {
    {"servingCellMeasurement", kpi::servingCellMeasurement, kServingRecord, 8 + 24 * 32, ServingNeeds,
     &asn_DEF_ServingCellMeasurement},
    {"neighborCellMeasurements", kpi::neighborCellMeasurements, kNeighborRecord, 8 + 31 * (4 + 20 * 7),
     NeighborNeeds, &asn_DEF_NeighborCellMeasurements},
    {"lteCellTiming", kpi::lteCellTiming, kTimingRecord, 64, TimingNeeds, &asn_DEF_LteCellTiming},
};

TEST(MeasurementRobustness, RandomRecordsNeverReadPastTheirBytes) {
    MonitorLevelScope quiet(7);  // random neighbours would log their faults
    std::mt19937 rng(20240607);
    for (const IcdCase& c : kIcdCases) {
        for (int i = 0; i < kRounds; ++i) {
            std::vector<uint8_t> body = RandomBytes(rng, rng() % (c.maxBody + 1));
            // Keep most walks short enough to end inside the bytes, so both outcomes are exercised.
            if (body.size() > 7 && rng() % 2 == 0) body[7] &= 0x1F;
            // Three carriers at most need 440 bytes, and the mask on byte 7 above leaves at most
            // three serving entries, 79 bytes.
            if (body.size() > 4 && rng() % 2 == 0) body[4] &= 0x03;
            // One round in eight draws the version at random. It may draw 1 again, and the round
            // is then judged as version 1.
            const uint8_t version = rng() % 8 == 0 ? static_cast<uint8_t>(rng()) : 1;
            const std::vector<uint8_t> frame = Exact(MakeIcdFrame(true, 0, version, c.id, 0, 0, body), 16 + body.size());
            Outcome out = H().icdFrame(c.kpiType, frame);
            // The empty body is tested first because it gives 2 whatever the version says.
            if (body.empty()) {
                EXPECT_EQ(out.result, 2) << c.name;
            } else if (version != 1) {
                EXPECT_EQ(out.result, 0) << c.name;
            } else {
                ExpectOutcome(c, body, out, "random");
            }
        }
    }
}

TEST(MeasurementRobustness, RecordsCutAtEveryLength) {
    ServingRecord serving{7, 1, 300, {}};
    for (int i = 0; i < 5; ++i)
        serving.entries.push_back({1, 2, 1, 3, 4, {-90, -91, -92}, {-10, -40, 0}, {-60, -120, 0}, {3, -30, 9}});
    NeighborRecord neighbor{400, 1, {}};
    // The carriers hold 1, 2, 3 and 4 cells, so the cuts fall into blocks of different sizes.
    for (unsigned r = 0; r < 4; ++r) {
        NeighborCarrier carrier{r, r, r, {}};
        for (unsigned n = 0; n < r + 1; ++n) carrier.cells.push_back({n, {-90, -91, -92}, {-9, -8, -7}, {-60, -61, -62}});
        neighbor.carriers.push_back(carrier);
    }
    const std::vector<uint8_t> bodies[] = {Build(serving), Build(neighbor), TimingRecord(1, 2, 3, 4, 5, 6)};
    for (size_t k = 0; k < 3; ++k) {
        const IcdCase& c = kIcdCases[k];
        const std::vector<uint8_t>& whole = bodies[k];
        const std::vector<uint8_t> frame = MakeIcdFrame(true, 0, 1, c.id, 0, 0, whole);
        // The header still announces the whole body; only the delivered bytes are there.
        for (size_t n = 16; n <= frame.size(); ++n) {
            const std::vector<uint8_t> body(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n - 16));
            Outcome out = H().icdFrame(c.kpiType, Exact(frame, n));
            if (body.empty())
                EXPECT_EQ(out.result, 2) << c.name;
            else
                ExpectOutcome(c, body, out, "cut");
        }
    }
}

TEST(MeasurementRobustness, TimingAdvanceRecordsOfAnyLength) {
    std::mt19937 rng(7006);
    for (int i = 0; i < kRounds; ++i) {
        // Lengths run from 0 to 39, and each of them must give 2 although the kpi type is the one
        // that accepts timing records.
        const std::vector<uint8_t> body = RandomBytes(rng, rng() % 40);
        const std::vector<uint8_t> frame =
            Exact(MakeIcdFrame(true, 0, 1, kTimingAdvanceRecord, 0, 0, body), 16 + body.size());
        EXPECT_EQ(H().icdFrame(kpi::lteCellTiming, frame).result, 2);
    }
}

TEST(MeasurementRobustness, RandomEmMessages) {
    std::mt19937 rng(54);
    for (int i = 0; i < kRounds; ++i) {
        MapEmMessage rat(kRatMessage);
        // The remainder keeps the sign of the dividend, so values run from -8 to 8 and fall on
        // both sides of the accepted 0 to 5.
        const int64_t value = static_cast<int32_t>(rng()) % 9;
        if (rng() % 4 != 0) rat.setInt("mdmi_rat_info", value);
        Outcome out = H().em(kpi::ratEvent, rat);
        int64_t read = 0;
        // Reading the value back from the message treats a key that was left out like a value out
        // of range.
        const bool valid = rat.getInt("mdmi_rat_info", read) && read >= 0 && read <= 5;
        EXPECT_EQ(out.result, valid ? 1 : 2);

        auto any = [&] { return static_cast<int64_t>(static_cast<int32_t>(rng())); };
        auto below = [&](uint32_t n) { return static_cast<int64_t>(rng() % n); };
        PlmnMessage m{below(7) - 1, static_cast<uint32_t>(rng()), (static_cast<uint64_t>(rng() % 512) << 32) | rng(),
                      {}};
        // The number of entries is drawn apart from the announced count of -1 to 5, so either may
        // be the larger.
        const size_t carried = rng() % 6;
        for (size_t e = 0; e < carried; ++e)
            m.entries.push_back({any(), {below(256), below(256), below(256)}, any(), any(), any(),
                                 static_cast<int64_t>(static_cast<uint32_t>(rng())),
                                 static_cast<int64_t>(static_cast<uint32_t>(rng()))});
        std::set<std::string> omit;
        if (carried > 0 && rng() % 3 == 0) {
            const auto paths = PlmnEntryPaths(rng() % carried);
            omit.insert(paths[rng() % paths.size()]);
        }
        out = H().em(kpi::plmnSearchEvent, Build(m, omit));
        // A missing key matters only in an entry the count covers. The index is parsed from behind
        // the '[' of the path: with a count of 2, a key missing from entry 3 still gives a value,
        // while one missing from entry 1 gives 2.
        const bool complete = m.count > 0 && static_cast<size_t>(m.count) <= carried &&
                              (omit.empty() || std::stoul(omit.begin()->substr(omit.begin()->find('[') + 1)) >=
                                                   static_cast<size_t>(m.count));
        ASSERT_EQ(out.result, complete ? 1 : 2) << "count " << m.count << " carried " << carried;
        if (complete) {
            auto v = H().decode<PlmnSearch_t>(kpi::plmnSearchEvent, out);
            ASSERT_TRUE(v);
            EXPECT_EQ(v->list.count, m.count);
        }
    }
}

}  // namespace
