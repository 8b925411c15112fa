// The four translators that keep a second input's latest values in static storage, each in a private copy of
// the plug-in (its statics as at load): a report before any cached input, after one, after the cached input
// changed, and after finalize() and initialize(), which leave the static storage alone.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "PdschReport.h"
#include "PdschStatistics.h"
#include "PhichReport.h"
#include "SssResult.h"
#include "tools/common/PluginLoader.h"
#include "tools/common/TrapMessage.h"
#include "translators_downlink_phy/DlPhyTestSupport.h"

namespace {

using namespace dlphy_test;

// A private copy of libmdmi.so, loaded and initialized.
class FreshPlugin {
public:
    // A library already loaded is shared with its statics, so the file is copied to a path of its
    // own. If the directory cannot be made, m_loaded stays false, and the tests stop at loaded()
    // before using the plug-in.
    FreshPlugin() {
        char dir[] = "/tmp/mdmi-dlphy-XXXXXX";
        if (mkdtemp(dir) == nullptr) return;
        m_dir = dir;
        m_path = m_dir + "/libmdmi.so";
        std::ifstream in(MDMI_LIBRARY_PATH, std::ios::binary);
        // The unnamed stream closes at the end of this statement, so the copy is flushed before
        // load() opens it.
        std::ofstream(m_path, std::ios::binary) << in.rdbuf();
        m_loaded = m_plugin.load(m_path);
        if (m_loaded) m_plugin.initialize();
    }
    // The file goes before the directory, since rmdir() fails on a directory that is not empty.
    ~FreshPlugin() {
        if (m_loaded) m_plugin.finalize();
        std::remove(m_path.c_str());
        rmdir(m_dir.c_str());
    }
    bool loaded() const { return m_loaded; }
    std::string error() const { return m_plugin.error(); }
    void restart() {
        m_plugin.finalize();
        m_plugin.initialize();
    }

    // The result of an input that gives no value.
    int feed(int kpiType, const TestInput& in) { return translate(kpiType, in).result; }

    // The value of an input, decoded with the KPI's type.
    template <typename T>
    mdmi_test::Decoded<T> value(int kpiType, asn_TYPE_descriptor_t& d, const TestInput& in) {
        const Outcome out = translate(kpiType, in);
        // ASSERT needs a function returning void, so a wrong result is noted here and the caller
        // still gets an object to test, empty if nothing was decoded.
        EXPECT_EQ(out.result, 1) << in.label();
        void* v = nullptr;
        if (out.produced()) {
            const asn_dec_rval_t rv = ber_decode(nullptr, &d, &v, out.trap.value, out.trap.valueLength);
            EXPECT_EQ(rv.code, RC_OK);
        }
        return mdmi_test::Decoded<T>(&d, static_cast<T*>(v));
    }

private:
    // Both kinds of input share one call: an EM message goes in with length 0, an ICD input as a
    // frame that must live until the call returns. The trap is parsed from the copy in out,
    // because obj's bytes end with this function.
    Outcome translate(int kpiType, const TestInput& in) {
        KpiObj obj;
        unsigned long time = 1;
        Outcome out;
        if (in.kind == TestInput::Em) {
            out.result = m_plugin.translateKpi(kpiType, 0, 0, time, KPI_SOURCE_EM, obj, 0, in.em.get(), nullptr);
        } else {
            const std::vector<uint8_t> frame = in.frame();
            out.result = m_plugin.translateKpi(kpiType, 0, 0, time, KPI_SOURCE_ICD, obj, frame.size(), frame.data(), nullptr);
        }
        size_t n = 0;
        const uint8_t* bytes = obj.GetByteArray(n);
        if (bytes != nullptr) out.message.assign(bytes, bytes + n);
        if (out.result == 1) ParseTrapMessage(out.message.data(), out.message.size(), out.trap);
        return out;
    }

    std::string m_dir, m_path;
    PluginLoader m_plugin;
    bool m_loaded = false;
};

const TestInput kPhichOneEntry = IcdRecordInput(kPhich, EntryRecord(With(0, 27, 31, 1), {Word(1, 1)}, 8));
const TestInput kPdschOneRecord = IcdRecordInput(kPdsch, PdschRecord(PdschHeader(2, 1), PdschEntries(2, {1})));
const TestInput kSssRecord = IcdRecordInput(kSss, Bytes().u32(0).u16(0).u16(0).u32(0));

// The input is the same in each call, so a change in the pair comes from the static storage. (-1,
// -1) stands for no value and cannot be a real pair: duration has one bit and resource three.
std::pair<long, long> PhichConfiguration(FreshPlugin& p) {
    auto v = p.value<PhichReport_t>(kpi::phichReport, asn_DEF_PhichReport, kPhichOneEntry);
    return v ? std::make_pair(v->phichDuration, v->phichResource) : std::make_pair(-1L, -1L);
}

// The fields are written over a filler word, so the filler has to come first. For duration 1 and
// resource 5 they are 1 << 20 and 5 << 21, together 0x00B00000, and the entry count adds 1 << 27.
TestInput Pdcch(uint64_t duration, uint64_t resource) {
    const uint32_t w = static_cast<uint32_t>(With(With(With(Word(3, resource), 20, 20, duration), 21, 23, resource), 27, 31, 1));
    return IcdRecordInput(kPdcch, EntryRecord(w, {Word(3, 2)}, 8));
}

TEST(CachedInputs, PhichReportCarriesTheLastPdcchConfiguration) {
    FreshPlugin p;
    ASSERT_TRUE(p.loaded()) << p.error();
    EXPECT_EQ(PhichConfiguration(p), std::make_pair(0L, 0L));
    // 2 is the result of an input that is taken in but gives no report. The record goes in under
    // the PHICH report's own KPI type, whose translator reads both kinds.
    EXPECT_EQ(p.feed(kpi::phichReport, Pdcch(1, 5)), 2);
    EXPECT_EQ(PhichConfiguration(p), std::make_pair(1L, 5L));
    EXPECT_EQ(PhichConfiguration(p), std::make_pair(1L, 5L));
    EXPECT_EQ(p.feed(kpi::phichReport, Pdcch(0, 7)), 2);
    EXPECT_EQ(PhichConfiguration(p), std::make_pair(0L, 7L));
    p.restart();
    EXPECT_EQ(PhichConfiguration(p), std::make_pair(0L, 7L));
}

// The pair keeps the byte order of the PMCH entry: bits 32-39 first, then 40-47, so Pmch(7, 3) is
// expected back as (7, 3).
std::pair<long, long> PmchIdentities(FreshPlugin& p) {
    auto v = p.value<PdschReport_t>(kpi::pdschReport, asn_DEF_PdschReport, kPdschOneRecord);
    if (!v || v->list.count != 1) return {-1, -1};
    return {v->list.array[0]->pmchAreaId, v->list.array[0]->pmchId};  // bytes 4 and 5
}

TestInput Pmch(uint64_t pmchId, uint64_t areaId) {
    return IcdRecordInput(kPmch, EntryRecord(With(0, 24, 31, 1), {With(With(Word(4, pmchId), 32, 39, pmchId), 40, 47, areaId)}, 8));
}

TEST(CachedInputs, PdschReportCarriesTheLastPmchIdentities) {
    FreshPlugin p;
    ASSERT_TRUE(p.loaded()) << p.error();
    EXPECT_EQ(PmchIdentities(p), std::make_pair(0L, 0L));
    EXPECT_EQ(p.feed(kpi::pdschReport, Pmch(7, 3)), 2);
    EXPECT_EQ(PmchIdentities(p), std::make_pair(7L, 3L));
    EXPECT_EQ(PmchIdentities(p), std::make_pair(7L, 3L));
    EXPECT_EQ(p.feed(kpi::pdschReport, Pmch(200, 100)), 2);
    EXPECT_EQ(PmchIdentities(p), std::make_pair(200L, 100L));
    p.restart();
    EXPECT_EQ(PmchIdentities(p), std::make_pair(200L, 100L));
}

// Calling this changes the state: a report uses up the cached rank, and the next one falls back to
// 1. The number and order of the calls in the test therefore matter.
long Rank(FreshPlugin& p) {
    auto v = p.value<PdschStatistics_t>(kpi::pdschStatistics, asn_DEF_PdschStatistics, kPdschOneRecord);
    return v && v->list.count == 1 ? v->list.array[0]->rank : -1;
}

TestInput PucchFeedback(uint64_t rank) {
    return IcdRecordInput(kPucchCsf, Bytes().u32(1 << 8).u32(static_cast<uint32_t>(With(0, 29, 30, rank))).u32(0));
}

TEST(CachedInputs, PdschStatisticsCarryTheLastFeedbackRankOnce) {
    FreshPlugin p;
    ASSERT_TRUE(p.loaded()) << p.error();
    EXPECT_EQ(Rank(p), 1);  // no feedback yet: 0, reported as 1
    EXPECT_EQ(p.feed(kpi::pdschStatistics, PucchFeedback(2)), 2);
    EXPECT_EQ(Rank(p), 2);
    EXPECT_EQ(Rank(p), 1);
    EXPECT_EQ(p.feed(kpi::pdschStatistics, PucchFeedback(2)), 2);
    // A second feedback before any report replaces the first, so 3 is reported and the 2 is gone.
    EXPECT_EQ(p.feed(kpi::pdschStatistics, PucchFeedback(3)), 2);
    EXPECT_EQ(Rank(p), 3);
    EXPECT_EQ(p.feed(kpi::pdschStatistics, PucchFeedback(2)), 2);
    p.restart();
    EXPECT_EQ(Rank(p), 2);
    EXPECT_EQ(Rank(p), 1);
}

// The number of barred and detected cells an SSS report lists, and the first detected identity.
struct Cells {
    int barred, detected;
    long firstDetected;
    bool operator==(const Cells& o) const {
        return barred == o.barred && detected == o.detected && firstDetected == o.firstDetected;
    }
};
std::ostream& operator<<(std::ostream& os, const Cells& c) {
    return os << "{" << c.barred << " barred, " << c.detected << " detected, first " << c.firstDetected << "}";
}

Cells Listed(FreshPlugin& p) {
    auto v = p.value<SssResult_t>(kpi::sssResult, asn_DEF_SssResult, kSssRecord);
    if (!v || v->list.count != 1) return {-1, -1, -1};
    const auto& e = *v->list.array[0];
    const int detected = e.detectedCells.list.count;
    return {e.barredCells.list.count, detected, detected > 0 ? e.detectedCells.list.array[0]->physicalCellId : -1};
}

// Every cell is marked detected, and those with an odd index are barred as well. Three cells from
// 10 have the identities 10, 11 and 12 and one barred cell, index 1, so the report shows {1, 3,
// 10}.
TestInput NeighbourCells(long firstPci, int cells) {
    MapEmMessage m(kNeighbourCells);
    m.setInt("serving_info.earfcn", 1850).setInt("intra_info.cell_num", cells).setInt("inter_info.freq_num", 0);
    for (int i = 0; i < cells; ++i) {
        const std::string c = "intra_info.intra_cell[" + std::to_string(i) + "].";
        m.setInt(c + "valid", 1).setInt(c + "is_detected_cell", 1).setInt(c + "is_barred_cell", i % 2).setInt(c + "pci", firstPci + i);
    }
    return mdmi_test::EmInput(std::move(m));
}

TEST(CachedInputs, SssReportListsTheLastMessagesNeighbourCells) {
    FreshPlugin p;
    ASSERT_TRUE(p.loaded()) << p.error();
    EXPECT_EQ(Listed(p), (Cells{0, 0, -1}));
    EXPECT_EQ(p.feed(kpi::sssResult, NeighbourCells(10, 3)), 2);
    EXPECT_EQ(Listed(p), (Cells{1, 3, 10}));
    EXPECT_EQ(Listed(p), (Cells{1, 3, 10}));
    EXPECT_EQ(p.feed(kpi::sssResult, NeighbourCells(20, 50)), 2);
    // Of 50 detected and 25 barred cells, 40 and 16 are listed: the two lists have limits of their
    // own, and the first detected cell is still 20.
    EXPECT_EQ(Listed(p), (Cells{16, 40, 20}));
    EXPECT_EQ(p.feed(kpi::sssResult, NeighbourCells(30, 2)), 2);
    // The shorter message replaces the stored list as a whole; nothing of the 40 earlier cells
    // remains.
    EXPECT_EQ(Listed(p), (Cells{1, 2, 30}));
    p.restart();
    EXPECT_EQ(Listed(p), (Cells{1, 2, 30}));
}

}  // namespace
