// Physical-layer throughput summed over the component carriers of a subframe: sequences of carrier records
// through the process-wide sums, and the version refusals with their log lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MimoPDSCHthroughput0Value.h"
#include "Throughput.h"
#include "mdmi_platform/log_capture.h"
#include "translators/common/KpiTypes.h"
#include "translators_measurements/MonitorLevel.h"
#include "translators_throughput/ThroughputRecords.h"

using mdmi_test::PluginHarness;
using namespace tput_test;

namespace {

using LevelScope = meas_test::MonitorLevelScope;

// One carrier record and what it gives: nothing (0), no value (2), or a report (1) of frame, subframe and
// throughput.
struct Step {
    uint16_t id;
    uint32_t sfn, subframe, index, total, sample;
    int result;
    // Compared for kReport alone; the other steps carry 0 as a filler. The type has to be 64 bits
    // wide, since one expected sum is 0x1FFFFFFFE.
    long throughput;
};

// kNone covers a carrier still waiting for others as well as a refused version or a foreign record
// id. A 0 alone therefore does not tell whether the sample was added; a later report has to show
// it.
constexpr int kNone = 0, kReport = 1, kCleared = 2;

// The lines written under the monitor's tag.
std::vector<mdmi_platform::LogRecord> MonitorLines(mdmi_platform::ScopedLogCapture& log) {
    std::vector<mdmi_platform::LogRecord> out;
    for (auto& l : log.Take())
        if (l.tag == "libmdmonitor") out.push_back(l);
    return out;
}

// Sends the steps in order and checks each outcome. The sums live on between calls, so a result
// can depend on what an earlier call fed. A failed ASSERT leaves Feed but not the test that called
// it, so the next sequence still runs, from whatever state the failed one left.
void Feed(int kpiType, const char* what, const std::vector<Step>& steps) {
    auto& h = PluginHarness::Get();
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        const std::string at = std::string(what) + ", record " + std::to_string(i + 1);
        auto out = h.icdRecord(kpiType, s.id, 2, CarrierRecord(s.sfn, s.subframe, s.index, s.total, s.sample));
        ASSERT_EQ(out.result, s.result) << at;
        // Results 0 and 2 carry no value to decode.
        if (s.result != kReport) continue;
        auto v = h.decode<Throughput_t>(kpiType, out);
        ASSERT_TRUE(v) << at;
        EXPECT_EQ(v->systemFrameNumber, static_cast<long>(s.sfn)) << at;
        EXPECT_EQ(v->subframeNumber, static_cast<long>(s.subframe)) << at;
        EXPECT_EQ(v->throughput, s.throughput) << at;
    }
}

struct Sequence {
    const char* what;
    std::vector<Step> steps;  // for the record id of the translator
};

// The same sequences for each of the three one-record translators.
std::vector<Sequence> SingleSumSequences(uint16_t id) {
    // The results follow from a count and a sum: carrier 0 sets the count to 1 and the sum to its
    // sample, another index adds one and its sample, and a report comes when the count equals the
    // record's total. Totals 3, 2, 3 with samples 1, 2, 4 give nothing, 3 and 7, so a report
    // resets neither. A late carrier brings the count to 3 against a total of 2 and gives nothing.
    // Each sequence opens with carrier 0, so leftovers of the previous one do not matter.
    return {
        {"two carriers in order", {{id, 100, 3, 0, 2, 1000, kNone, 0}, {id, 100, 3, 1, 2, 2500, kReport, 3500}}},
        {"three carriers out of order",
         {{id, 1023, 9, 0, 3, 1, kNone, 0}, {id, 1023, 9, 2, 3, 20, kNone, 0}, {id, 1023, 9, 1, 3, 300, kReport, 321}}},
        {"carrier 0 twice restarts the sum",
         {{id, 7, 1, 0, 2, 5, kNone, 0}, {id, 7, 2, 0, 2, 60, kNone, 0}, {id, 7, 2, 1, 2, 700, kReport, 760}}},
        {"a carrier of a subframe already reported",
         {{id, 8, 0, 0, 2, 1, kNone, 0}, {id, 8, 0, 1, 2, 2, kReport, 3}, {id, 9, 0, 1, 2, 4, kNone, 0}}},
        {"the last carrier never comes; the next subframe is summed alone",
         {{id, 10, 4, 0, 3, 1, kNone, 0}, {id, 10, 4, 1, 3, 2, kNone, 0}, {id, 10, 5, 0, 3, 40, kNone, 0},
          {id, 10, 5, 1, 3, 50, kNone, 0}, {id, 10, 5, 2, 3, 60, kReport, 150}}},
        {"one carrier: every record reports itself",
         {{id, 11, 0, 0, 1, 9, kReport, 9}, {id, 11, 1, 0, 1, 0xFFFFFFFF, kReport, 0xFFFFFFFF}}},
        {"sums of full 32-bit samples do not wrap",
         {{id, 12, 0, 0, 2, 0xFFFFFFFF, kNone, 0}, {id, 12, 0, 1, 2, 0xFFFFFFFF, kReport, 0x1FFFFFFFE}}},
        {"the total changes: the count is held against each record's own total",
         {{id, 13, 0, 0, 3, 1, kNone, 0}, {id, 13, 0, 1, 2, 2, kReport, 3}, {id, 13, 0, 2, 3, 4, kReport, 7}}},
        {"a total of 0 never reports", {{id, 14, 0, 0, 0, 1, kNone, 0}, {id, 14, 0, 1, 0, 1, kNone, 0}}},
    };
}

}  // namespace

TEST(CarrierSums, UplinkAndEachCodewordSumTheirOwnCarriers) {
    const struct {
        int kpi;
        uint16_t id;
    } translators[] = {{kpi::ulPhysLayerThroughputValue, kUlPhy},
                       {kpi::mimoPDSCHthroughput0Value, kMimo0},
                       {kpi::mimoPDSCHthroughput1Value, kMimo1}};
    for (const auto& t : translators)
        for (const Sequence& s : SingleSumSequences(t.id)) Feed(t.kpi, s.what, s.steps);
}

// Two counts and two sums are at work here, one per codeword. Carrier 0 of codeword 0 restarts
// both, a codeword-1 record adds to its own, and it reports the two sums together once both counts
// equal its total. The calls build on one another, so their order matters.
TEST(CarrierSums, DownlinkSumsBothCodewords) {
    const int k = kpi::dlPhysLayerThroughputValue;
    // The codeword-0 record only adds: the flag is cleared and nothing is reported.
    Feed(k, "one carrier", {{kMimo0, 50, 2, 0, 1, 1000, kCleared, 0}, {kMimo1, 50, 2, 0, 1, 24, kReport, 1024}});
    // After the second record both counts are 1 against a total of 2. The fourth completes them: 1
    // + 300 from codeword 0 and 20 + 4000 from codeword 1 make 4321.
    Feed(k, "two carriers, codewords interleaved",
        {{kMimo0, 51, 0, 0, 2, 1, kCleared, 0},
         {kMimo1, 51, 0, 0, 2, 20, kNone, 0},
         {kMimo0, 51, 0, 1, 2, 300, kCleared, 0},
         {kMimo1, 51, 0, 1, 2, 4000, kReport, 4321}});
    Feed(k, "two carriers, codeword 1 after both codeword-0 records",
        {{kMimo0, 52, 1, 0, 2, 1, kCleared, 0},
         {kMimo0, 52, 1, 1, 2, 2, kCleared, 0},
         {kMimo1, 52, 1, 0, 2, 3, kNone, 0},
         {kMimo1, 52, 1, 1, 2, 4, kReport, 10}});
    // Codeword-1 records ahead of the codeword-0 record of their subframe are dropped by its restart.
    Feed(k, "codeword 1 first",
        {{kMimo1, 53, 0, 0, 1, 7, kNone, 0}, {kMimo0, 53, 0, 0, 1, 100, kCleared, 0}, {kMimo1, 53, 0, 0, 1, 5, kReport, 105}});
    // The call before leaves both counts at 1. The record of frame 54 raises the codeword-1 count
    // to 2 against a total of 1 and gives nothing; if carrier 0 of codeword 1 restarted its sum,
    // the counts would match and report. Frame 55 then starts afresh: the 9 is gone and 1 + 2
    // gives 3.
    Feed(k, "a codeword-1 record past the subframe only adds to its sum",
        {{kMimo1, 54, 0, 0, 1, 9, kNone, 0}, {kMimo0, 55, 0, 0, 1, 1, kCleared, 0}, {kMimo1, 55, 0, 0, 1, 2, kReport, 3}});
    // Both counts are 1 after this pair, which does not equal 0.
    Feed(k, "a total of 0 never reports", {{kMimo0, 56, 0, 0, 0, 1, kCleared, 0}, {kMimo1, 56, 0, 0, 0, 1, kNone, 0}});
}

TEST(CarrierSums, DownlinkSumsAreApartFromTheCodewordTranslators) {
    // The codeword translators' sums are restarted and one carrier short of their report.
    Feed(kpi::mimoPDSCHthroughput0Value, "codeword 0 alone", {{kMimo0, 60, 0, 0, 2, 11, kNone, 0}});
    Feed(kpi::mimoPDSCHthroughput1Value, "codeword 1 alone", {{kMimo1, 60, 0, 0, 2, 22, kNone, 0}});
    // The downlink translator sums its own copies of the same records.
    Feed(kpi::dlPhysLayerThroughputValue, "downlink, one carrier",
        {{kMimo0, 61, 0, 0, 1, 5, kCleared, 0}, {kMimo1, 61, 0, 0, 1, 6, kReport, 11}});
    // 11 + 100. Had the downlink record of frame 61 reached this sum, its 5 would have replaced
    // the 11 and the result would be 105.
    Feed(kpi::mimoPDSCHthroughput0Value, "codeword 0 completes its subframe", {{kMimo0, 60, 0, 1, 2, 100, kReport, 111}});
    Feed(kpi::mimoPDSCHthroughput1Value, "codeword 1 completes its subframe", {{kMimo1, 60, 0, 1, 2, 200, kReport, 222}});
}

TEST(CarrierSums, VersionsBodiesAndLogLines) {
    auto& h = PluginHarness::Get();
    // The one carrier of its subframe, which the single-sum translators report at once in version
    // 2. A 0 or 2 from them below therefore comes from the version, the id or the body.
    const auto record = CarrierRecord(1, 1, 0, 1, 1000);
    struct Case {
        int kpi;
        uint16_t id;
        uint8_t version;
        // An empty body is judged before the version: the uplink record of version 1 without a
        // body gives 2 but writes no line. Versions 0 and 3 with a body give 0, also without a
        // line.
        std::vector<uint8_t> body;
        int result;
        const char* log;  // error line under "libmdmonitor", or null
    } cases[] = {
        {kpi::ulPhysLayerThroughputValue, kUlPhy, 1, record, kCleared,
         "Not support ulPhysLayerThroughputValue with ICD_EL1_UL_THROUGHPUT v1"},
        {kpi::mimoPDSCHthroughput0Value, kMimo0, 1, record, kCleared,
         "Not support mimoPDSCHthroughput0Value with ICD_EL1_MIMO_PDSCH_THROUGHPUT0 v1"},
        {kpi::mimoPDSCHthroughput1Value, kMimo1, 1, record, kCleared,
         "Not support mimoPDSCHthroughput1Value with ICD_EL1_MIMO_PDSCH_THROUGHPUT1 v1"},
        {kpi::dlPhysLayerThroughputValue, kMimo0, 1, record, kCleared,
         "Not support DlPhysLayerThroughputValue with ICD_EL1_MIMO_PDSCH_THROUGHPUT0 v1"},
        {kpi::dlPhysLayerThroughputValue, kMimo1, 1, record, kCleared,
         "Not support DlPhysLayerThroughputValue with ICD_EL1_MIMO_PDSCH_THROUGHPUT1 v1"},
        {kpi::ulPhysLayerThroughputValue, kUlPhy, 3, record, kNone, nullptr},
        {kpi::mimoPDSCHthroughput1Value, kMimo1, 0, record, kNone, nullptr},
        {kpi::dlPhysLayerThroughputValue, kMimo0, 3, record, kNone, nullptr},
        {kpi::dlPhysLayerThroughputValue, kMimo1, 3, record, kNone, nullptr},
        {kpi::ulPhysLayerThroughputValue, kUlPhy, 2, {}, kCleared, nullptr},
        {kpi::ulPhysLayerThroughputValue, kUlPhy, 1, {}, kCleared, nullptr},
        {kpi::dlPhysLayerThroughputValue, kMimo0, 2, {}, kCleared, nullptr},
        {kpi::dlPhysLayerThroughputValue, kMimo1, 2, {}, kCleared, nullptr},
        // A record without its sample: no value, the sums untouched.
        {kpi::ulPhysLayerThroughputValue, kUlPhy, 2, {0, 0, 0, 2}, kCleared, nullptr},
        {kpi::mimoPDSCHthroughput0Value, kMimo0, 2, {0, 0, 0, 2, 1, 0, 0}, kCleared, nullptr},
        {kpi::dlPhysLayerThroughputValue, kMimo0, 2, {0, 0, 0, 2, 1, 0, 0}, kCleared, nullptr},
        {kpi::dlPhysLayerThroughputValue, kMimo1, 2, {0, 0, 0, 2, 1, 0, 0}, kCleared, nullptr},
        {kpi::ulPhysLayerThroughputValue, kMimo0, 2, record, kNone, nullptr},
        {kpi::mimoPDSCHthroughput0Value, kMimo1, 2, record, kNone, nullptr},
        {kpi::dlPhysLayerThroughputValue, kUlPhy, 2, record, kNone, nullptr},
    };
    // The refusal lines have priority 6, so this level still writes them.
    LevelScope level(6);
    for (const Case& c : cases) {
        mdmi_platform::ScopedLogCapture log;
        auto out = h.icdRecord(c.kpi, c.id, c.version, c.body);
        const std::string what = std::to_string(c.kpi) + " record " + std::to_string(c.id) + " v" + std::to_string(c.version);
        EXPECT_EQ(out.result, c.result) << what;
        const auto lines = MonitorLines(log);
        if (c.log == nullptr) {
            EXPECT_TRUE(lines.empty()) << what;
        } else {
            // ASSERT, since lines[0] is read next.
            ASSERT_EQ(lines.size(), 1u) << what;
            EXPECT_EQ(lines[0].priority, 6) << what;
            EXPECT_EQ(lines[0].tag, "libmdmonitor") << what;
            EXPECT_EQ(lines[0].text, c.log) << what;
        }
    }
    // Above the error level the version-1 lines are not written.
    LevelScope quiet(7);
    mdmi_platform::ScopedLogCapture log;
    // The level silences the line but leaves the outcome at 2.
    EXPECT_EQ(h.icdRecord(kpi::ulPhysLayerThroughputValue, kUlPhy, 1, record).result, kCleared);
    EXPECT_TRUE(MonitorLines(log).empty());
    // A short record leaves the sums as they were: the subframe still completes.
    Feed(kpi::ulPhysLayerThroughputValue, "before a short record", {{kUlPhy, 70, 0, 0, 2, 1, kNone, 0}});
    // Had this record been counted, the count would stand at 2 and the next carrier would make it
    // 3 against a total of 2, with no report.
    EXPECT_EQ(h.icdRecord(kpi::ulPhysLayerThroughputValue, kUlPhy, 2, {0, 0, 0x40, 2, 7}).result, kCleared);
    Feed(kpi::ulPhysLayerThroughputValue, "after a short record", {{kUlPhy, 70, 0, 1, 2, 2, kReport, 3}});
}

TEST(CarrierSums, DownlinkCodewordOneDebugLine) {
    auto& h = PluginHarness::Get();
    const int k = kpi::dlPhysLayerThroughputValue;
    // Restarts both sums and sets the codeword-0 count to 1 of 2, so the counts in the lines below
    // start from a known state.
    ASSERT_EQ(h.icdRecord(k, kMimo0, 2, CarrierRecord(80, 0, 0, 2, 10)).result, kCleared);
    LevelScope level(3);
    mdmi_platform::ScopedLogCapture log;
    // The sample is above the signed 32-bit range, so a line formatted as signed would show a
    // negative number.
    ASSERT_EQ(h.icdRecord(k, kMimo1, 2, CarrierRecord(80, 0, 0, 2, 4000000000u)).result, kNone);
    EXPECT_TRUE(log.Contains(3, "libmdmonitor", "TP1=4000000000, mimo_pdsch_throughput1=4000000000, total_cc_number=2, count0=1, count1=1"));
    // Codeword 1 now has both carriers, but codeword 0 has one of its two, so there is still no
    // report.
    ASSERT_EQ(h.icdRecord(k, kMimo1, 2, CarrierRecord(80, 0, 1, 2, 5)).result, kNone);
    EXPECT_TRUE(log.Contains(3, "libmdmonitor", "TP1=5, mimo_pdsch_throughput1=4000000005, total_cc_number=2, count0=1, count1=2"));
    // One above the debug line's priority of 3.
    LevelScope quiet(4);
    // Empties the capture of the lines checked above, so the last check sees just the two records
    // that follow.
    log.Take();
    ASSERT_EQ(h.icdRecord(k, kMimo0, 2, CarrierRecord(81, 0, 0, 1, 1)).result, kCleared);
    ASSERT_EQ(h.icdRecord(k, kMimo1, 2, CarrierRecord(81, 0, 0, 1, 1)).result, kReport);
    EXPECT_TRUE(MonitorLines(log).empty());
}
