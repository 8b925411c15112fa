// The PMCH report across its four inputs: the MTCH table kept by setup and release events, decoding
// records and data events accumulated per PMCH and MTCH, and every 25th clock record turning them into one
// report. The table and the clock live for the life of the library, so each test starts from an emptied
// table and a clock at 0.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "PmchReport.h"
#include "mdmi_platform/log_capture.h"
#include "catalogue/Catalogue.h"
#include "translators_pmch/PmchInputs.h"

using mdmi_platform::ScopedLogCapture;
using mdmi_test::Outcome;
using mdmi_test::PluginHarness;
using namespace pmch_test;

namespace {

constexpr int kPmch = kpi::pmchReport;
constexpr int kError = 6;

struct Mtch {
    long throughput;
    std::vector<uint8_t> identity;
    bool operator==(const Mtch& o) const { return throughput == o.throughput && identity == o.identity; }
};
struct Pmch {
    long percentage;
    std::vector<Mtch> mtchs;
    bool operator==(const Pmch& o) const { return percentage == o.percentage && mtchs == o.mtchs; }
};
struct Report {
    long frameNumber = -1, subframe = -1;
    std::vector<Pmch> pmchs;
    bool operator==(const Report& o) const {
        return frameNumber == o.frameNumber && subframe == o.subframe && pmchs == o.pmchs;
    }
};

std::ostream& operator<<(std::ostream& os, const Report& r) {
    os << "{frame " << r.frameNumber << ", " << r.subframe << ":";
    for (const Pmch& p : r.pmchs) {
        os << " [" << p.percentage << "%";
        for (const Mtch& m : p.mtchs) {
            os << " (" << m.throughput << " id";
            for (uint8_t b : m.identity) os << ' ' << std::hex << int{b} << std::dec;
            os << ")";
        }
        os << "]";
    }
    return os << "}";
}

// The identity bytes of a setup event with the u32 a and the u16 b: bytes 4 to 9 as sent.
std::vector<uint8_t> Identity(uint32_t a, uint16_t b) {
    return {static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a >> 16),
            static_cast<uint8_t>(a >> 24), static_cast<uint8_t>(b), static_cast<uint8_t>(b >> 8)};
}

class PmchReportTest : public ::testing::Test {
protected:
    PluginHarness& h = PluginHarness::Get();

    Outcome send(const std::vector<uint8_t>& frame) { return h.icdFrame(kPmch, frame); }

    // Frees every slot, clears every entry's counters with one report over all sixteen PMCHs and leaves
    // the clock at 0.
    void SetUp() override {
        for (unsigned p = 0; p < 16; ++p)
            for (unsigned key = 0; key < 256; ++key) send(MtchRelease(static_cast<uint8_t>(p), static_cast<uint8_t>(key)));
        for (unsigned p = 0; p < 16; ++p) send(MtchSetup(static_cast<uint8_t>(p), 0));
        bool reported = false;
        for (int i = 0; i < 25 && !reported; ++i) reported = send(Clock()).result == 1;
        ASSERT_TRUE(reported);
        for (unsigned p = 0; p < 16; ++p) send(MtchRelease(static_cast<uint8_t>(p), 0));
    }

    // Sends 25 clock records: the first 24 yield nothing, the 25th's outcome is returned.
    Outcome period(uint16_t frameNumber = 0) {
        for (int i = 1; i < 25; ++i) {
            auto out = send(Clock());
            EXPECT_EQ(out.result, 2) << "clock " << i;
            EXPECT_TRUE(h.translator(kPmch)->skipped()) << "clock " << i;
        }
        return send(Clock(frameNumber));
    }

    // The report of a produced outcome.
    Report decode(const Outcome& out) {
        Report r;
        auto v = h.decode<PmchReport_t>(kPmch, out);
        EXPECT_TRUE(v);
        if (!v) return r;
        EXPECT_EQ(v->list.count, 1);
        if (v->list.count != 1) return r;
        const Pmch_ReportElement_t& e = *v->list.array[0];
        r.frameNumber = e.systemFrameNumber;
        r.subframe = e.subframeNumber;
        for (int i = 0; i < e.pmchs.list.count; ++i) {
            const Pmch_PmchElement_t& p = *e.pmchs.list.array[i];
            Pmch pmch{p.decodingPercentage, {}};
            for (int j = 0; j < p.mtchs.list.count; ++j) {
                const Pmch_MtchElement_t& m = *p.mtchs.list.array[j];
                pmch.mtchs.push_back({m.throughput, std::vector<uint8_t>(m.mtchIdentity.buf,
                                                                         m.mtchIdentity.buf + m.mtchIdentity.size)});
            }
            r.pmchs.push_back(pmch);
        }
        return r;
    }

    Report nextReport(uint16_t frameNumber = 0) {
        auto out = period(frameNumber);
        EXPECT_EQ(out.result, 1);
        return out.result == 1 ? decode(out) : Report{};
    }
};

}  // namespace

TEST_F(PmchReportTest, SetupRefreshAndReleaseKeepTheMtchTable) {
    auto out = send(MtchSetup(3, 5, 0x04030201, 0x0605));
    EXPECT_EQ(out.result, 2);
    EXPECT_FALSE(h.translator(kPmch)->m_result);
    EXPECT_EQ(nextReport(0xFFFF), (Report{65535, 0, {{0, {{0, Identity(0x04030201, 0x0605)}}}}}));

    // A second setup of the key only refreshes the identity.
    send(MtchSetup(3, 5, 0xAABBCCDD, 0xEEFF));
    EXPECT_EQ(nextReport(), (Report{0, 0, {{0, {{0, Identity(0xAABBCCDD, 0xEEFF)}}}}}));

    // A release frees the slot; a second release changes nothing, the other MTCH stays.
    send(MtchSetup(3, 6, 1, 2));
    out = send(MtchRelease(3, 5));
    EXPECT_EQ(out.result, 2);
    EXPECT_FALSE(h.translator(kPmch)->m_result);
    send(MtchRelease(3, 5));
    EXPECT_EQ(nextReport(), (Report{0, 0, {{0, {{0, Identity(1, 2)}}}}}));

    // Without an active PMCH the 25th record yields nothing and the count starts again.
    send(MtchRelease(3, 6));
    out = period();
    EXPECT_EQ(out.result, 2);
    EXPECT_TRUE(h.translator(kPmch)->skipped());
    send(MtchSetup(9, 1, 7, 7));
    EXPECT_EQ(nextReport().pmchs.size(), 1u);
}

TEST_F(PmchReportTest, RefusedSetupsReleasesAndEvents) {
    ScopedLogCapture log;
    struct Case {
        const char* what;
        std::vector<uint8_t> frame;
        int result;
        bool skipped, flagCleared;
        const char* logged;  // error line under "pmchReport", or null for none
    } cases[] = {
        {"setup of PMCH 16", MtchSetup(16, 1, 1, 1), 2, true, false, "Invalid pmch_id=16"},
        {"setup of PMCH 255", MtchSetup(255, 1, 1, 1), 2, true, false, "Invalid pmch_id=255"},
        {"release of PMCH 16", MtchRelease(16, 1), 2, false, true, nullptr},
        {"setup event of version 2", MakeIcdFrame(false, 2, 2, kMtchEvent, 0, 0, MtchBody(4, 1, true, 9, 9)), 2, false,
         true, nullptr},
        {"setup event without body", MakeIcdFrame(false, 2, 1, kMtchEvent, 0, 0, {}), 0, false, false, "Empty payload!"},
        {"setup event cut before the identity", MakeIcdFrame(false, 2, 1, kMtchEvent, 0, 0, {0, 4, 1, 1, 9, 9}), 0,
         false, false, "Empty payload!"},
        {"decoding record without body", MakeIcdFrame(true, 0, 1, kDecodingRecord, 0, 0, {}), 0, false, false,
         "Empty payload!"},
        {"data event without body", MakeIcdFrame(false, 2, 1, kDataEvent, 0, 0, {}), 0, false, false, "Empty payload!"},
    };
    for (const Case& c : cases) {
        log.Take();
        auto out = send(c.frame);
        EXPECT_EQ(out.result, c.result) << c.what;
        EXPECT_EQ(h.translator(kPmch)->skipped(), c.skipped) << c.what;
        EXPECT_EQ(h.translator(kPmch)->m_result, !c.flagCleared) << c.what;
        auto lines = log.Take();
        std::vector<std::string> texts;
        for (const auto& l : lines)
            if (l.tag == "pmchReport") {
                EXPECT_EQ(l.priority, kError) << c.what;
                texts.push_back(l.text);
            }
        EXPECT_EQ(texts, c.logged == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.logged})
            << c.what;
    }
    // None of them made an MTCH active.
    EXPECT_EQ(period().result, 2);
}

TEST_F(PmchReportTest, AFullPmchTakesNoNinthMtch) {
    for (uint8_t key = 1; key <= 8; ++key) send(MtchSetup(4, key, key, key));
    ScopedLogCapture log;
    auto out = send(MtchSetup(4, 9, 9, 9));
    EXPECT_EQ(out.result, 2);
    EXPECT_FALSE(h.translator(kPmch)->m_result);
    EXPECT_TRUE(log.Contains(kError, "pmchReport", "Can't find invalid MtchInfo"));
    // Data for the refused key finds nothing; the eight are reported in slot order.
    send(DataEvent({{4, 9, 1000}, {4, 8, 1000}}));
    Report r = nextReport();
    ASSERT_EQ(r.pmchs.size(), 1u);
    ASSERT_EQ(r.pmchs[0].mtchs.size(), 8u);
    for (uint8_t key = 1; key <= 8; ++key)
        EXPECT_EQ(r.pmchs[0].mtchs[key - 1u], (Mtch{key == 8 ? 16 : 0, Identity(key, key)})) << int{key};

    // A freed slot is taken again by the next setup.
    send(MtchRelease(4, 3));
    send(MtchSetup(4, 9, 9, 9));
    r = nextReport();
    ASSERT_EQ(r.pmchs.size(), 1u);
    ASSERT_EQ(r.pmchs[0].mtchs.size(), 8u);
    EXPECT_EQ(r.pmchs[0].mtchs[2].identity, Identity(9, 9));
}

TEST_F(PmchReportTest, DecodingCountsGiveThePercentage) {
    send(MtchSetup(2, 1, 1, 1));
    // Entries of a PMCH without an active MTCH are dropped; the first record counts 3 clear, 1 set.
    auto out = send(DecodingRecord({{2, false}, {9, true}, {2, true}, {9, false}, {2, false}, {2, false}}));
    EXPECT_EQ(out.result, 2);
    EXPECT_FALSE(h.translator(kPmch)->m_result);
    send(DecodingRecord({{2, true}}, 2));  // another version is not counted
    send(MakeIcdFrame(true, 0, 1, kDecodingRecord, 0, 0, DecodingBody({{2, true}}, 0)));  // count 0
    EXPECT_EQ(nextReport(), (Report{0, 0, {{75, {{0, Identity(1, 1)}}}}}));

    // The report reset the counts.
    EXPECT_EQ(nextReport(), (Report{0, 0, {{0, {{0, Identity(1, 1)}}}}}));

    // An invalid PMCH id stops the walk: the entries before it are counted, those after it are not.
    {
        ScopedLogCapture log;
        out = send(DecodingRecord({{2, false}, {16, false}, {2, true}}));
        EXPECT_EQ(out.result, 2);
        EXPECT_TRUE(h.translator(kPmch)->skipped());
        EXPECT_TRUE(log.Contains(kError, "pmchReport", "Invalid pmch_id=16"));
    }
    EXPECT_EQ(nextReport(), (Report{0, 0, {{100, {{0, Identity(1, 1)}}}}}));

    // A record whose entries run past the delivered bytes counts nothing.
    auto cut = DecodingBody({{2, true}, {2, true}});
    cut.pop_back();
    out = send(MakeIcdFrame(true, 0, 1, kDecodingRecord, 0, 0, cut));
    EXPECT_EQ(out.result, 0);
    send(DecodingRecord({{2, false}}));
    EXPECT_EQ(nextReport(), (Report{0, 0, {{100, {{0, Identity(1, 1)}}}}}));
}

TEST_F(PmchReportTest, DataAmountsGiveTheThroughput) {
    send(MtchSetup(7, 5, 0x11, 0x22));
    send(MtchSetup(2, 31, 0x33, 0x44));
    auto out = send(DataEvent({{7, 5, 1000}, {2, 31, 16383}, {7, 6, 500}, {3, 5, 900}}));
    EXPECT_EQ(out.result, 2);
    EXPECT_TRUE(h.translator(kPmch)->skipped());
    send(DataEvent({{7, 5, 1000}}, 2));  // data of another version is not added, but skipped all the same
    EXPECT_TRUE(h.translator(kPmch)->skipped());
    send(MakeIcdFrame(false, 2, 1, kDataEvent, 0, 0, DataBody({{7, 5, 1000}}, 0)));  // count 0
    // PMCHs in id order: 2 before 7; (amount x 16) / 1000.
    EXPECT_EQ(nextReport(513), (Report{513, 0, {{0, {{262, Identity(0x33, 0x44)}}}, {0, {{16, Identity(0x11, 0x22)}}}}}));
    // The report reset the amounts.
    EXPECT_EQ(nextReport(), (Report{0, 0, {{0, {{0, Identity(0x33, 0x44)}}}, {0, {{0, Identity(0x11, 0x22)}}}}}));

    // The amount times 16 wraps in 32 bits: 2^28 + 1000 gives 16.
    const uint32_t target = (1u << 28) + 1000;
    uint32_t sent = 0;
    while (sent < target) {
        std::vector<Data> entries;
        while (entries.size() < 63 && sent < target) {
            const uint32_t amount = std::min<uint32_t>(16383, target - sent);
            entries.push_back({7, 5, amount});
            sent += amount;
        }
        send(DataEvent(entries));
    }
    EXPECT_EQ(nextReport(), (Report{0, 0, {{0, {{0, Identity(0x33, 0x44)}}}, {0, {{16, Identity(0x11, 0x22)}}}}}));

    // An event whose entries run past the delivered bytes adds nothing.
    auto cut = DataBody({{7, 5, 1000}, {7, 5, 1000}});
    cut.pop_back();
    out = send(MakeIcdFrame(false, 2, 1, kDataEvent, 0, 0, cut));
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(nextReport(), (Report{0, 0, {{0, {{0, Identity(0x33, 0x44)}}}, {0, {{0, Identity(0x11, 0x22)}}}}}));
}

TEST_F(PmchReportTest, TheTableFunctionsAreExported) {
    void* handle = dlopen(MDMI_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto isValid = reinterpret_cast<bool (*)(unsigned)>(dlsym(handle, "_Z13isValidPmchIdj"));
    auto find = reinterpret_cast<void* (*)(unsigned, unsigned)>(dlsym(handle, "_Z12findMtchInfojj"));
    auto findFree = reinterpret_cast<void* (*)()>(dlsym(handle, "_Z19findInvalidMtchInfov"));
    dlclose(handle);
    ASSERT_NE(isValid, nullptr);
    ASSERT_NE(find, nullptr);
    ASSERT_NE(findFree, nullptr);
    EXPECT_TRUE(isValid(15));
    EXPECT_FALSE(isValid(16));
    EXPECT_EQ(find(16, 0), nullptr);

    // Slot 0 of PMCH 0 is the first free slot of the table; a setup there takes it.
    void* first = findFree();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(find(0, 200), nullptr);
    send(MtchSetup(0, 200, 1, 1));
    EXPECT_EQ(find(0, 200), first);
    EXPECT_NE(findFree(), first);
    send(MtchRelease(0, 200));
    EXPECT_EQ(find(0, 200), first);  // a freed slot keeps its key
    EXPECT_EQ(findFree(), first);
}

// The table, its counters and the clock belong to the library, not to the manager: a new manager takes
// them over.
TEST_F(PmchReportTest, StateOutlivesFinalizeAndInitialize) {
    send(MtchSetup(6, 1, 0xCAFE, 0xBEEF));
    send(DataEvent({{6, 1, 500}}));
    for (int i = 1; i < 24; ++i) send(Clock());
    ASSERT_EQ(h.plugin().finalize(), 0);
    ASSERT_EQ(h.plugin().initialize(), 0);
    EXPECT_EQ(send(Clock()).result, 2);  // the 24th
    auto out = send(Clock());             // the 25th
    ASSERT_EQ(out.result, 1);
    EXPECT_EQ(decode(out), (Report{0, 0, {{0, {{8, Identity(0xCAFE, 0xBEEF)}}}}}));
}
