// PSS and SSS results; the SSS report lists the neighbour cells of the last intra-frequency measurement
// message, kept in caches of 40 detected and 16 barred cells.
#include <climits>
#include <string>
#include <utility>

#include "PssResult.h"
#include "SssResult.h"
#include "translators_downlink_phy/DlPhyTestSupport.h"

namespace {

using namespace dlphy_test;

TEST(PssResult, OneElementFromTheRecord) {
    const struct {
        uint32_t w;
        int16_t power;
        uint16_t quality;
    } cases[] = {
        {static_cast<uint32_t>(Word(1, 1)), -95, 20},
        {0xFFFFFFFFu, -32768, 65535},
        {0, 32767, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w);
        auto v = ValueOf<PssResult_t>(kpi::pssResult, IcdRecordInput(kPss, Bytes().u32(c.w).u16(static_cast<uint16_t>(c.power)).u16(c.quality)));
        ASSERT_TRUE(v);
        ASSERT_EQ(v->list.count, 1);
        const auto& m = *v->list.array[0];
        EXPECT_EQ(m.systemFrameNumber, B(c.w, 8, 17));
        EXPECT_EQ(m.subframeNumber, B(c.w, 18, 21));
        EXPECT_EQ(m.pssPower, c.power);
        EXPECT_EQ(m.pssQuality, c.quality);
        EXPECT_EQ(m.pssIndex, B(c.w, 22, 23));
    }
}

std::vector<uint8_t> SssBody(uint32_t w, int16_t power, uint32_t word8) {
    return Bytes().u32(w).u16(static_cast<uint16_t>(power)).u16(0xBEEF).u32(word8);
}

// The neighbour cells a report lists: barred identities, then detected (identity, EARFCN) pairs.
struct Listed {
    std::vector<long> barred;
    std::vector<std::pair<long, long>> detected;
};

Listed ListedBySss() {
    Listed out;
    auto v = ValueOf<SssResult_t>(kpi::sssResult, IcdRecordInput(kSss, SssBody(0, 0, 0)));
    if (!v || v->list.count != 1) {
        ADD_FAILURE() << "no SSS report";
        return out;
    }
    const auto& e = *v->list.array[0];
    for (int i = 0; i < e.barredCells.list.count; ++i) out.barred.push_back(e.barredCells.list.array[i]->physicalCellId);
    for (int i = 0; i < e.detectedCells.list.count; ++i)
        out.detected.emplace_back(e.detectedCells.list.array[i]->physicalCellId, e.detectedCells.list.array[i]->earfcn);
    return out;
}

// An intra-frequency measurement message built cell by cell.
struct IntraCell {
    long valid, detected, barred, pci;
};
struct InterCell {
    long valid, detected, pci;
};
// A count as the message claims it, when it differs from the number of cells given.
constexpr long kAsGiven = LONG_MIN;
struct Carrier {
    long earfcn;
    std::vector<InterCell> cells;
    long claimed = kAsGiven;
};

MapEmMessage NeighbourMessage(long servingEarfcn, const std::vector<IntraCell>& intra,
                              const std::vector<Carrier>& inter, long intraClaimed = kAsGiven, long carriersClaimed = kAsGiven) {
    MapEmMessage m(kNeighbourCells);
    m.setInt("serving_info.earfcn", servingEarfcn);
    m.setInt("intra_info.cell_num", intraClaimed == kAsGiven ? static_cast<long>(intra.size()) : intraClaimed);
    for (size_t i = 0; i < intra.size(); ++i) {
        const std::string p = "intra_info.intra_cell[" + std::to_string(i) + "].";
        m.setInt(p + "valid", intra[i].valid).setInt(p + "is_detected_cell", intra[i].detected);
        m.setInt(p + "is_barred_cell", intra[i].barred).setInt(p + "pci", intra[i].pci);
    }
    m.setInt("inter_info.freq_num", carriersClaimed == kAsGiven ? static_cast<long>(inter.size()) : carriersClaimed);
    for (size_t f = 0; f < inter.size(); ++f) {
        const std::string p = "inter_info.inter_freq[" + std::to_string(f) + "].";
        m.setInt(p + "earfcn", inter[f].earfcn);
        m.setInt(p + "cell_num", inter[f].claimed == kAsGiven ? static_cast<long>(inter[f].cells.size()) : inter[f].claimed);
        for (size_t j = 0; j < inter[f].cells.size(); ++j) {
            const std::string c = p + "inter_cell[" + std::to_string(j) + "].";
            m.setInt(c + "valid", inter[f].cells[j].valid).setInt(c + "is_detected_cell", inter[f].cells[j].detected);
            m.setInt(c + "pci", inter[f].cells[j].pci);
        }
    }
    return m;
}

void Send(const MapEmMessage& m) {
    const Outcome out = mdmi_test::Run(kpi::sssResult, mdmi_test::EmInput(m));
    EXPECT_EQ(out.result, 2);  // the message yields no value of its own
    EXPECT_FALSE(H().translator(kpi::sssResult)->m_result);
}

TEST(SssResult, OneElementFromTheRecord) {
    Send(NeighbourMessage(0, {}, {}));
    for (uint32_t w : {static_cast<uint32_t>(Word(2, 1)), 0xFFFFFFFFu, 0u}) {
        for (uint32_t word8 : {0u, 1u << 18, ~(1u << 18)}) {
            SCOPED_TRACE(std::to_string(w) + " " + std::to_string(word8));
            auto v = ValueOf<SssResult_t>(kpi::sssResult, IcdRecordInput(kSss, SssBody(w, -97, word8)));
            ASSERT_TRUE(v);
            ASSERT_EQ(v->list.count, 1);
            const auto& m = *v->list.array[0];
            EXPECT_EQ(m.systemFrameNumber, B(w, 8, 17));
            EXPECT_EQ(m.subframeNumber, B(w, 18, 21));
            EXPECT_EQ(m.physicalCellId, B(w, 22, 30));
            EXPECT_EQ(m.sssPower, -97);
            EXPECT_EQ(m.sssQuality, 0);
            EXPECT_EQ(m.cyclicPrefix, B(word8, 18, 18));
            EXPECT_EQ(m.barredCells.list.count, 0);
            EXPECT_EQ(m.detectedCells.list.count, 0);
        }
    }
}

TEST(SssResult, ListsTheCellsOfTheLastMessageUntilTheNext) {
    // Two valid intra cells, one detected and one barred and detected; an invalid one is skipped.
    Send(NeighbourMessage(1850, {{1, 1, 0, 202}, {1, 1, 1, 303}, {0, 1, 1, 404}}, {}));
    Listed first = ListedBySss();
    EXPECT_EQ(first.barred, (std::vector<long>{303}));
    EXPECT_EQ(first.detected, (std::vector<std::pair<long, long>>{{202, 1850}, {303, 1850}}));
    Listed again = ListedBySss();  // read, not consumed
    EXPECT_EQ(again.barred, first.barred);
    EXPECT_EQ(again.detected, first.detected);

    // A barred cell that is not detected is only barred; inter-frequency cells carry their carrier's EARFCN,
    // are listed only when valid and detected, and are never barred.
    Send(NeighbourMessage(100, {{1, 0, 1, 5}, {1, 0, 0, 6}},
                          {{300, {{1, 1, 7}, {0, 1, 8}, {1, 0, 9}}}, {400, {}}, {500, {{1, 1, -1}, {1, 1, 65535}}}}));
    Listed next = ListedBySss();
    EXPECT_EQ(next.barred, (std::vector<long>{5}));
    EXPECT_EQ(next.detected, (std::vector<std::pair<long, long>>{{7, 300}, {-1, 500}, {65535, 500}}));

    // The next message rebuilds the lists from scratch.
    Send(NeighbourMessage(100, {}, {}));
    Listed empty = ListedBySss();
    EXPECT_TRUE(empty.barred.empty());
    EXPECT_TRUE(empty.detected.empty());
}

// 20 intra cells, all detected and barred, and four carriers of ten cells: the first 40 detected and the first
// 16 barred cells are kept, in message order; the rest is dropped.
TEST(SssResult, MoreNeighbourCellsThanTheCachesHold) {
    std::vector<IntraCell> intra;
    for (long i = 0; i < 20; ++i) intra.push_back({1, 1, 1, 100 + i});
    std::vector<Carrier> inter;
    for (long f = 0; f < 4; ++f) {
        Carrier c{1000 + f, {}};
        for (long j = 0; j < 10; ++j) c.cells.push_back({1, 1, 200 + 10 * f + j});
        inter.push_back(c);
    }
    Send(NeighbourMessage(9, intra, inter));
    const Listed listed = ListedBySss();
    ASSERT_EQ(listed.barred.size(), 16u);
    for (long i = 0; i < 16; ++i) EXPECT_EQ(listed.barred[i], 100 + i);
    ASSERT_EQ(listed.detected.size(), 40u);
    for (long i = 0; i < 20; ++i) EXPECT_EQ(listed.detected[i], std::make_pair(100 + i, 9L));
    for (long i = 0; i < 20; ++i) EXPECT_EQ(listed.detected[20 + i], std::make_pair(200 + i, 1000 + i / 10));

    // Barred cells keep coming after the detected cache is full.
    intra.clear();
    for (long i = 0; i < 45; ++i) intra.push_back({1, 1, i >= 40, i});
    Send(NeighbourMessage(9, intra, {{77, {{1, 1, 1}}}}));
    const Listed full = ListedBySss();
    EXPECT_EQ(full.detected.size(), 40u);
    EXPECT_EQ(full.detected.back(), std::make_pair(39L, 9L));
    EXPECT_EQ(full.barred, (std::vector<long>{40, 41, 42, 43, 44}));

    // A count in the billions with the cells the message holds.
    Send(NeighbourMessage(9, {{1, 1, 1, 3}}, {{8, {{1, 1, 4}}, 0x7FFFFFFF}}, 0x7FFFFFFF, 0x7FFFFFFF));
    const Listed huge = ListedBySss();
    EXPECT_EQ(huge.barred, (std::vector<long>{3}));
    EXPECT_EQ(huge.detected, (std::vector<std::pair<long, long>>{{3, 9}, {4, 8}}));
}

// A list is walked until a field it needs is missing; what was read so far stays, and the other lists are
// still read.
TEST(SssResult, CountsClaimingMoreCellsThanTheMessageHolds) {
    Send(NeighbourMessage(9, {{1, 1, 0, 1}, {1, 1, 1, 2}}, {{50, {{1, 1, 10}}, 6}, {60, {{1, 1, 20}}}}, 5));
    Listed listed = ListedBySss();
    EXPECT_EQ(listed.barred, (std::vector<long>{2}));
    EXPECT_EQ(listed.detected, (std::vector<std::pair<long, long>>{{1, 9}, {2, 9}, {10, 50}, {20, 60}}));

    // Negative counts list nothing.
    Send(NeighbourMessage(9, {{1, 1, 1, 1}}, {{50, {{1, 1, 10}}}}, -1, -3));
    listed = ListedBySss();
    EXPECT_TRUE(listed.barred.empty());
    EXPECT_TRUE(listed.detected.empty());

    // Without the serving EARFCN a detected intra cell cannot be listed; the walk of that list ends there.
    MapEmMessage noEarfcn = NeighbourMessage(0, {{1, 0, 1, 7}, {1, 1, 1, 8}, {1, 0, 1, 9}}, {{50, {{1, 1, 10}}}});
    MapEmMessage copy(kNeighbourCells);
    for (const char* f : {"valid", "is_detected_cell", "is_barred_cell", "pci"})
        for (int i = 0; i < 3; ++i) {
            const std::string p = "intra_info.intra_cell[" + std::to_string(i) + "]." + f;
            int64_t value = 0;
            noEarfcn.getInt(p.c_str(), value);
            copy.setInt(p, value);
        }
    copy.setInt("intra_info.cell_num", 3).setInt("inter_info.freq_num", 1).setInt("inter_info.inter_freq[0].earfcn", 50);
    copy.setInt("inter_info.inter_freq[0].cell_num", 1).setInt("inter_info.inter_freq[0].inter_cell[0].valid", 1);
    copy.setInt("inter_info.inter_freq[0].inter_cell[0].is_detected_cell", 1).setInt("inter_info.inter_freq[0].inter_cell[0].pci", 10);
    Send(copy);
    listed = ListedBySss();
    EXPECT_EQ(listed.barred, (std::vector<long>{7}));
    EXPECT_EQ(listed.detected, (std::vector<std::pair<long, long>>{{10, 50}}));

    // A message without any of the fields empties the lists.
    Send(MapEmMessage(kNeighbourCells));
    listed = ListedBySss();
    EXPECT_TRUE(listed.barred.empty());
    EXPECT_TRUE(listed.detected.empty());
}

TEST(SyncSignals, InputsThatGiveNothing) {
    const std::vector<uint8_t> sss = SssBody(1, 2, 3);
    mdmi_test::ExpectRefusals({
        {"PSS without a body", kpi::pssResult, IcdRecordInput(kPss, {}), Told::ResultFlag},
        {"PSS cut before u16 at 6", kpi::pssResult, IcdRecordInput(kPss, {1, 2, 3, 4, 5, 6, 7}), Told::ResultFlag},
        {"PSS version 2", kpi::pssResult, IcdRecordInput(kPss, Bytes().u64(1), 2), Told::Silent},
        {"SSS without a body", kpi::sssResult, IcdRecordInput(kSss, {}), Told::ResultFlag},
        {"SSS cut before the u32 at 8", kpi::sssResult, IcdRecordInput(kSss, std::vector<uint8_t>(sss.begin(), sss.begin() + 11)), Told::ResultFlag},
        {"SSS version 2", kpi::sssResult, IcdRecordInput(kSss, sss, 2), Told::Silent},
        {"another EM message", kpi::sssResult, mdmi_test::EmInput(MapEmMessage("MSG_ID_EM_ERRC_MOB_MEAS_INTERRAT_INFO_IND")), Told::Silent},
    });
}

}  // namespace
