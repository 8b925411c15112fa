// The RLC and PDCP per-bearer statistics lists: every member of every entry from its field, entry counts
// from none to the most an ICD frame holds, and counts that run past the record.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "PdcpDlStats.h"
#include "PdcpUlStats.h"
#include "RlcDlStats.h"
#include "RlcUlStats.h"
#include "translators/common/KpiTypes.h"
#include "translators_throughput/ThroughputRecords.h"

using mdmi_test::PluginHarness;
using namespace tput_test;

namespace {

// Where a member comes from: a byte or a u32 at an entry offset.
struct Field {
    bool byte;
    size_t offset;
};

std::vector<Field> U32s(std::vector<Field> out, size_t from, size_t to) {
    for (size_t o = from; o <= to; o += 4) out.push_back({false, o});
    return out;
}

// The members of each entry in declaration order, as the modem lays the entry out.
const std::vector<Field> kRlcDlMembers = U32s(U32s(U32s({{true, 0}, {true, 1}}, 12, 28), 40, 128), 140, 212);
const std::vector<Field> kRlcUlMembers = U32s({{true, 0}, {true, 1}, {true, 5}}, 12, 120);
// Member 11 is the counter at 40, the one field between 36 and 44 (see the translator).
const std::vector<Field> kPdcpDlMembers = U32s(U32s(U32s({}, 0, 40), 44, 64), 72, 124);
const std::vector<Field> kPdcpUlMembers = U32s(U32s(U32s(U32s(U32s({}, 0, 24), 32, 40), 80, 80), 48, 56), 64, 76);

long Expected(const Field& f, size_t entry) {
    return f.byte ? StatByte(entry, f.offset) : static_cast<long>(StatValue(entry, f.offset));
}

// The INTEGER members of an entry, stat1 onwards, laid out one after the other.
template <typename E>
std::vector<long> Members(const E& e, size_t n) {
    const long* first = &e.stat1;
    return std::vector<long>(first, first + n);
}

template <typename List>
void ExpectEntries(const List& list, const std::vector<Field>& fields, size_t count, const std::string& what) {
    ASSERT_EQ(static_cast<size_t>(list.count), count) << what;
    for (size_t i = 0; i < count; ++i) {
        const std::vector<long> got = Members(*list.array[i], fields.size());
        for (size_t m = 0; m < fields.size(); ++m)
            ASSERT_EQ(got[m], Expected(fields[m], i)) << what << ": entry " << i << ", member " << m + 1;
    }
}

struct Layout {
    const char* name;
    int kpi;
    uint16_t id;
    size_t head, countAt, entrySize;
    bool countInUpperBits;  // the RLC downlink count is bits 8-31 of its word
    size_t lastField;       // the end of the last field an entry's members read
};

const Layout kLayouts[] = {
    {"rlcDlStats", kpi::rlcDlStats, kRlcDlStats, 8, 0, 216, true, 216},
    {"rlcUlStats", kpi::rlcUlStats, kRlcUlStats, 12, 4, 124, false, 124},
    {"pdcpDlStats", kpi::pdcpDlStats, kPdcpDlStats, 8, 4, 136, false, 128},
    {"pdcpUlStats", kpi::pdcpUlStats, kPdcpUlStats, 8, 4, 92, false, 84},
};

uint32_t CountWord(const Layout& l, uint32_t count) {
    // The low byte of the RLC downlink word is not part of the count.
    return l.countInUpperBits ? (count << 8) | 0xA5 : count;
}

std::vector<uint8_t> Record(const Layout& l, uint32_t count, size_t delivered) {
    return StatRecord(l.head, l.countAt, CountWord(l, count), l.entrySize, delivered, l.id == kRlcDlStats || l.id == kRlcUlStats);
}

// Decodes the outcome and checks its entries against the layout's member table.
void ExpectList(const Layout& l, const mdmi_test::Outcome& out, size_t count, const std::string& what) {
    auto& h = PluginHarness::Get();
    ASSERT_EQ(out.result, 1) << what;
    if (l.kpi == kpi::rlcDlStats) {
        auto v = h.decode<RlcDlStats_t>(l.kpi, out);
        ASSERT_TRUE(v) << what;
        ExpectEntries(v->entries.list, kRlcDlMembers, count, what);
    } else if (l.kpi == kpi::rlcUlStats) {
        auto v = h.decode<RlcUlStats_t>(l.kpi, out);
        ASSERT_TRUE(v) << what;
        ExpectEntries(v->entries.list, kRlcUlMembers, count, what);
    } else if (l.kpi == kpi::pdcpDlStats) {
        auto v = h.decode<PdcpDlStats_t>(l.kpi, out);
        ASSERT_TRUE(v) << what;
        ExpectEntries(v->list, kPdcpDlMembers, count, what);
    } else {
        auto v = h.decode<PdcpUlStats_t>(l.kpi, out);
        ASSERT_TRUE(v) << what;
        ExpectEntries(v->list, kPdcpUlMembers, count, what);
    }
}

// The most entries the 16-bit body length of an ICD frame leaves room for.
size_t MostEntries(const Layout& l) { return (0xFFFF - l.head) / l.entrySize; }

}  // namespace

TEST(StatisticsLists, MemberTablesMatchTheEntryLayouts) {
    EXPECT_EQ(kRlcDlMembers.size(), 49u);
    EXPECT_EQ(kRlcUlMembers.size(), 31u);
    EXPECT_EQ(kPdcpDlMembers.size(), 31u);
    EXPECT_EQ(kPdcpUlMembers.size(), 18u);
}

TEST(StatisticsLists, OneEntryTwoEntriesAndTheMostAFrameHolds) {
    auto& h = PluginHarness::Get();
    for (const Layout& l : kLayouts) {
        for (size_t count : {size_t{1}, size_t{2}, MostEntries(l)}) {
            const std::string what = std::string(l.name) + " with " + std::to_string(count) + " entries";
            ExpectList(l, h.icdRecord(l.kpi, l.id, 1, Record(l, static_cast<uint32_t>(count), count)), count, what);
        }
    }
}

TEST(StatisticsLists, TheLastEntryNeedsOnlyTheFieldsItsMembersRead) {
    auto& h = PluginHarness::Get();
    for (const Layout& l : kLayouts) {
        std::vector<uint8_t> body = Record(l, 2, 2);
        body.resize(l.head + l.entrySize + l.lastField);
        ExpectList(l, h.icdRecord(l.kpi, l.id, 1, body), 2, std::string(l.name) + " cut after its last field");
        body.pop_back();
        auto out = h.icdRecord(l.kpi, l.id, 1, body);
        EXPECT_EQ(out.result, 2) << l.name << " cut inside its last field";
        EXPECT_FALSE(h.translator(l.kpi)->m_result) << l.name;
    }
}

TEST(StatisticsLists, RefusalsAndCountsBeyondTheRecord) {
    auto& h = PluginHarness::Get();
    struct Case {
        const char* what;
        uint8_t version;
        uint32_t count;
        size_t delivered;
        bool body;
        int result;
        bool flagCleared;
    } cases[] = {
        {"no entries", 1, 0, 0, true, 2, true},
        {"no entries, entry bytes behind", 1, 0, 2, true, 2, true},
        {"no body", 1, 0, 0, false, 2, true},
        {"no body, version 2", 2, 0, 0, false, 2, true},
        {"version 2", 2, 1, 1, true, 0, false},
        {"version 0", 0, 1, 1, true, 0, false},
        {"two announced, one delivered", 1, 2, 1, true, 2, true},
        {"one announced, none delivered", 1, 1, 0, true, 2, true},
        {"the largest count, two delivered", 1, 0xFFFFFF, 2, true, 2, true},
    };
    for (const Layout& l : kLayouts) {
        for (const Case& c : cases) {
            const std::vector<uint8_t> body = c.body ? Record(l, c.count, c.delivered) : std::vector<uint8_t>();
            auto out = h.icdRecord(l.kpi, l.id, c.version, body);
            EXPECT_EQ(out.result, c.result) << l.name << ": " << c.what;
            EXPECT_EQ(h.translator(l.kpi)->m_result, !c.flagCleared) << l.name << ": " << c.what;
        }
        // A record too short for its count word.
        std::vector<uint8_t> head = Record(l, 1, 0);
        head.resize(l.countAt + 3);
        EXPECT_EQ(h.icdRecord(l.kpi, l.id, 1, head).result, 2) << l.name << ": cut inside the count";
        // Another record of the family is not this translator's.
        const uint16_t other = l.id == kPdcpUlStats ? kPdcpDlStats : kPdcpUlStats;
        EXPECT_EQ(h.icdRecord(l.kpi, other, 1, Record(l, 1, 1)).result, 0) << l.name;
    }
}

TEST(StatisticsLists, PdcpDownlinkMemberElevenIsTheCounterAtForty) {
    auto& h = PluginHarness::Get();
    Bytes body(8);
    body.at(4, 1, 4);
    Bytes entry(136);
    entry.at(4, 4444, 4).at(40, 4040, 4).at(68, 6868, 4).at(72, 7272, 4);
    body.raw(entry);
    auto out = h.icdRecord(kpi::pdcpDlStats, kPdcpDlStats, 1, body);
    ASSERT_EQ(out.result, 1);
    auto v = h.decode<PdcpDlStats_t>(kpi::pdcpDlStats, out);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->list.count, 1);
    const auto& e = *v->list.array[0];
    EXPECT_EQ(e.stat2, 4444);
    EXPECT_EQ(e.stat11, 4040);
    EXPECT_EQ(e.stat17, 0);     // offset 64
    EXPECT_EQ(e.stat18, 7272);  // offset 72; the field at 68 is not part of the list
}
