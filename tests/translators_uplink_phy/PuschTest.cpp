// PUSCH records: the report (0x7014), power control (0x7015) and the CSF (0x7016) with the configuration
// value of the last record 0x7018.
#include "translators_uplink_phy/UplinkCases.h"

using mdmi_test::Told;
using namespace uplink_test;

namespace {

// A report entry with every member distinct; c has bits above c[0-4] set, which are not read.
const auto kReportFields = PuschReportEntry(
    700 | 9 << 10 | 2 << 14, 0xBEEF,
    At(0xA5, 0) | At(5, 8) | At(1, 11) | At(1, 13) | At(2, 14) | At(100, 16) | At(99, 23) | At(17, 32) | At(18, 37) |
        At(100, 42) | At(6, 49) | At(2, 52) | At(200, 54),
    0xFFFFFFE0 | 21, -7, 8, -1000);
// Columns do not follow bit order. 0xBEEF is expected twice, as 48879 in columns 8 and 20; bits
// 8-10 of the u64 (5) come last; a[14-15] of 2 is expected as 3, one more than coded. The 511 is
// not in the entry at all: it comes from bit 8 up of the count word, so this row only fits a
// record whose header was built with At(511, 8).
const Members kReportFieldRow = {700, 9,  511, 0,   -7, 8,   -1000, 48879, 165, 0, 1, 0, 1, 2,
                                 100, 99, 17,  18,  100, 48879, 6, 2,     200,   3, 21, 0, 5};

// An entry whose a[14-15] is 3 ends the translation.
const auto kAbort = PuschReportEntry(5 | 3 << 14, 0, 0, 0, 0, 0, 0);

}  // namespace

TEST(PuschReport, EntriesDecodedMemberByMember) {
    Rows most;
    std::vector<std::vector<uint8_t>> mostEntries;
    for (uint16_t i = 0; i < 31; ++i) {
        // The second member has four bits, so i wraps at 16. Unwrapped, 16 << 10 would be 1 << 14
        // and spill into a[14-15], which changes another column.
        mostEntries.push_back(PuschReportEntry(static_cast<uint16_t>(i | (i % 16) << 10), 0, 0, 0, 0, 0, 0));
        // An entry of zeros still gives 1 in column 24, because a[14-15] of 0 is reported as 1.
        most.push_back({i, i % 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0});
    }
    // 0xBFFF is the largest a that still translates: it fills the 10-bit and 4-bit members and
    // leaves a[14-15] at 2, where 0xFFFF would make it 3 and end the translation. The second entry
    // sets only bits 30-31 and 62-63 of its u64 and expects zeros, which shows that those bits
    // belong to no member. The header's 42 is repeated in each of the three rows.
    ExpectValues({
        {"one entry, every member distinct", kpi::puschReport,
         IcdRecordInput(kPuschReportRecord, WithEntries(CountHigh(1, At(511, 8)), {kReportFields})), {kReportFieldRow}},
        {"signed at their extremes, unsigned all ones", kpi::puschReport,
         IcdRecordInput(kPuschReportRecord,
                        WithEntries(CountHigh(3, At(42, 8)),
                                    {PuschReportEntry(0xBFFF, 0xFFFF, ~0ULL, ~0U, -128, 127, -32768),
                                     PuschReportEntry(0, 0, At(3, 30) | At(3, 62), 0, 127, -128, 32767),
                                     kReportFields})),
         {{1023, 15, 42, 0, -128, 127, -32768, 65535, 255, 0, 1, 1, 1, 3, 127, 127, 31, 31, 127, 65535, 7, 3, 255, 3, 31, 0, 7},
          {0, 0, 42, 0, 127, -128, 32767, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
          [] { Members m = kReportFieldRow; m[2] = 42; return m; }()}},
        {"31 entries", kpi::puschReport, IcdRecordInput(kPuschReportRecord, WithEntries(CountHigh(31), mostEntries)), most},
        {"an entry beyond the count is not looked at", kpi::puschReport,
         IcdRecordInput(kPuschReportRecord, WithEntries(CountHigh(1, At(511, 8)), {kReportFields, kAbort})),
         {kReportFieldRow}},
    });
    const auto one = WithEntries(CountHigh(1), {kReportFields});
    // A bad entry discards the rows of the good ones before it, so the third-entry case expects a
    // refusal and not two rows. 0x07FFFFFF sets all bits below the five count bits at 27-31, so
    // the count is 0 although an entry follows. A count larger than the entries present is refused
    // as a whole too.
    mdmi_test::ExpectRefusals({
        {"the third entry has a[14-15] = 3", kpi::puschReport,
         IcdRecordInput(kPuschReportRecord, WithEntries(CountHigh(3), {kReportFields, kReportFields, kAbort})),
         Told::ResultFlag},
        {"the first entry has a[14-15] = 3", kpi::puschReport,
         IcdRecordInput(kPuschReportRecord, WithEntries(CountHigh(2), {kAbort, kReportFields})), Told::ResultFlag},
        {"no entries", kpi::puschReport, IcdRecordInput(kPuschReportRecord, WithEntries(0x07FFFFFF, {kReportFields})),
         Told::ResultFlag},
        {"no body", kpi::puschReport, IcdRecordInput(kPuschReportRecord, {}), Told::ResultFlag},
        {"version 2", kpi::puschReport, IcdRecordInput(kPuschReportRecord, one, 2), Told::Silent},
        {"count 2, one entry", kpi::puschReport,
         IcdRecordInput(kPuschReportRecord, WithEntries(CountHigh(2), {kReportFields})), Told::ResultFlag},
        {"entry cut by one byte", kpi::puschReport, IcdRecordInput(kPuschReportRecord, Prefix(one, one.size() - 1)),
         Told::ResultFlag},
    });
}

TEST(PuschPowerControl, EntriesDecodedMemberByMember) {
    // The u64 holds 513 in bits 0-9, 7 in 10-13, 200 in 14-21, 2 in 22-23, 100 in 24-30 and 9999
    // in 32-45. The row moves 200 behind 9999 and puts the first s8 in column 3, so compare by
    // value and not by position.
    const auto fields = PuschPowerEntry(At(513, 0) | At(7, 10) | At(200, 14) | At(2, 22) | At(100, 24) | At(9999, 32),
                                        -3, 4, -5);
    Rows most;
    for (long i = 0; i < 31; ++i) most.push_back({i, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The two u64 values of the extremes case are exact complements. The first sets the member
    // bits alone and must give each maximum, such as 16383 for the 14 bits from 32; the second
    // sets just the remaining bits and must give zeros. A member read one bit too wide or shifted
    // would fail one of them.
    ExpectValues({
        {"one entry", kpi::puschPowerControl, IcdRecordInput(kPuschPowerRecord, WithEntries(CountHigh(1), {fields})),
         {{513, 7, -3, 0, 2, 100, 9999, 200, 4, -5}}},
        {"signed at their extremes; bit 31 and bits 46 on are not members", kpi::puschPowerControl,
         IcdRecordInput(kPuschPowerRecord,
                        WithEntries(CountHigh(2, 0x07FFFFFF), {PuschPowerEntry(~0ULL & ~(~0ULL << 46) & ~At(1, 31), -128, 127, -32768),
                                                              PuschPowerEntry(At(1, 31) | ~0ULL << 46, 127, -128, 32767)})),
         {{1023, 15, -128, 0, 3, 127, 16383, 255, 127, -32768}, {0, 0, 127, 0, 0, 0, 0, 0, -128, 32767}}},
        {"31 entries", kpi::puschPowerControl,
         IcdRecordInput(kPuschPowerRecord, WithEntries(CountHigh(31), Numbered(31, PuschPowerEntry(0, 0, 0, 0)))), most},
    });
    const auto one = WithEntries(CountHigh(1), {fields});
    // The whole record is 16 bytes: the u32 header, a u64, two s8 and an s16. Prefix 15 therefore
    // removes half of the last s16.
    mdmi_test::ExpectRefusals({
        {"no entries", kpi::puschPowerControl, IcdRecordInput(kPuschPowerRecord, WithEntries(0x07FFFFFF, {fields})),
         Told::ResultFlag},
        {"no body", kpi::puschPowerControl, IcdRecordInput(kPuschPowerRecord, {}), Told::ResultFlag},
        {"version 2", kpi::puschPowerControl, IcdRecordInput(kPuschPowerRecord, one, 2), Told::Silent},
        {"count 31, one entry", kpi::puschPowerControl,
         IcdRecordInput(kPuschPowerRecord, WithEntries(CountHigh(31), {fields})), Told::ResultFlag},
        {"entry cut by one byte", kpi::puschPowerControl, IcdRecordInput(kPuschPowerRecord, Prefix(one, 15)),
         Told::ResultFlag},
    });
}

namespace {

// A CSF entry p with every scalar member distinct and N subbands.
uint64_t CsfP(uint64_t subbands) {
    // The subband count has the four bits 36-39, so 15 is the largest value to pass; a larger one
    // would run into bits 40-43, which are no member.
    return At(1001, 0) | At(13, 10) | At(5, 14) | At(2, 17) | At(11, 19) | At(12, 23) | At(6, 27) | At(14, 32) |
           At(subbands, 36) | At(9, 44) | At(10, 48) | At(7, 52);
}
// q nibble j is j, r nibble j is 15 - j.
constexpr uint64_t kQ = 0xFEDCBA9876543210ULL, kR = 0x0123456789ABCDEFULL;

// The row of a CSF entry of CsfP(n), kQ and kR, with the cached value.
Members CsfRow(long cached, long n) {
    // n stands in column 5 and again ahead of each list as its length. A row thus has 17 + 2n
    // columns: 17 without subbands, 47 with 15.
    Members m{1001, 13, cached, 5, n, 2, 11, 12, 6, 9, 10, n};
    // Only 13 nibbles are reported per list. With n = 15, elements 13 and 14 are expected as 0
    // although kQ holds 13 and 14 there and kR holds 2 and 1, so a translator that read on would
    // be caught.
    for (long j = 0; j < n; ++j) m.push_back(j <= 12 ? j : 0);
    // This column repeats nibble 0 of q, which is 0 in kQ. It is present even when the list is
    // empty; the 31-entry case, where q is i % 16 and r is 0, shows where it comes from.
    m.push_back(0);
    m.push_back(n);
    for (long j = 0; j < n; ++j) m.push_back(j <= 12 ? 15 - j : 0);
    m.insert(m.end(), {15, 14, 7});
    return m;
}

// The count is passed apart from the entries so that a test can make the two disagree, as with
// count 2 and one entry, or count 0 and none.
TestInput CsfRecord(uint32_t count, const std::vector<std::vector<uint8_t>>& entries) {
    return IcdRecordInput(kPuschCsfRecord, WithEntries(CountLow(count), entries));
}

TestInput Config(uint32_t u24, uint8_t version = 1) { return IcdRecordInput(kCsfConfigRecord, CsfConfig(u24), version); }

}  // namespace

TEST(PuschCsf, EntriesDecodedMemberByMember) {
    // The cached value survives from test to test within a process, so it is set to 0 before any
    // row is compared; the rows below expect 0 in column 3. Result 2 is what a record gives that
    // only fills the cache.
    ASSERT_EQ(mdmi_test::Run(kpi::puschCsf, Config(0)).result, 2);
    Rows most;
    std::vector<std::vector<uint8_t>> mostEntries;
    for (uint64_t i = 0; i < 31; ++i) {
        mostEntries.push_back(CsfEntry(At(i, 0) | At(1, 36), At(i % 16, 0), 0));
        most.push_back({static_cast<long>(i), 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, static_cast<long>(i % 16),
                        static_cast<long>(i % 16), 1, 0, 0, 0, 0});
    }
    // Column 3 stays 0 although the entry is all ones, since it comes from the cache and not from
    // the entry. The count reads as 15, so each list has thirteen 15s followed by two zeros.
    const Members allOnes = [] {
        Members m{1023, 15, 0, 7, 15, 3, 15, 15, 7, 15, 15, 15};
        for (int j = 0; j < 15; ++j) m.push_back(j <= 12 ? 15 : 0);
        m.insert(m.end(), {15, 15});
        for (int j = 0; j < 15; ++j) m.push_back(j <= 12 ? 15 : 0);
        m.insert(m.end(), {15, 15, 7});
        return m;
    }();
    // In the w[8-12] case the top five bits hold 31, the place where the report and power control
    // records keep their count. Read from there, 31 entries would be wanted with one present, and
    // the record would be refused.
    ExpectValues({
        {"no subbands: empty lists", kpi::puschCsf, CsfRecord(1, {CsfEntry(CsfP(0), kQ, kR)}), {CsfRow(0, 0)}},
        {"3 subbands", kpi::puschCsf, CsfRecord(1, {CsfEntry(CsfP(3), kQ, kR)}), {CsfRow(0, 3)}},
        {"15 subbands: the last two are 0", kpi::puschCsf, CsfRecord(1, {CsfEntry(CsfP(15), kQ, kR)}), {CsfRow(0, 15)}},
        {"13 subbands: all coded", kpi::puschCsf, CsfRecord(1, {CsfEntry(CsfP(13), kQ, kR)}), {CsfRow(0, 13)}},
        {"entries of 15, 0 and 1 subbands", kpi::puschCsf,
         CsfRecord(3, {CsfEntry(CsfP(15), kQ, kR), CsfEntry(CsfP(0), kQ, kR), CsfEntry(CsfP(1), kQ, kR)}),
         {CsfRow(0, 15), CsfRow(0, 0), CsfRow(0, 1)}},
        {"all ones: bits 30-31, 40-43 and 55 on of p are not members", kpi::puschCsf,
         CsfRecord(1, {CsfEntry(~0ULL, ~0ULL, ~0ULL)}), {allOnes}},
        {"31 entries", kpi::puschCsf, CsfRecord(31, mostEntries), most},
        {"the count is w[8-12]", kpi::puschCsf,
         IcdRecordInput(kPuschCsfRecord, WithEntries(CountLow(1, CountHigh(31)), {CsfEntry(CsfP(0), kQ, kR)})),
         {CsfRow(0, 0)}},
        {"the last entry needs only p, q and r", kpi::puschCsf,
         IcdRecordInput(kPuschCsfRecord, Prefix(WithEntries(CountLow(1), {CsfEntry(CsfP(2), kQ, kR)}), 4 + 24)),
         {CsfRow(0, 2)}},
    });
    const auto one = WithEntries(CountLow(1), {CsfEntry(CsfP(2), kQ, kR)});
    // CountHigh(1) leaves w[8-12] at 0, so that record counts as empty. The last row leaves 3 in
    // the cache, which is why a later test must set its own value before comparing reports.
    mdmi_test::ExpectRefusals({
        {"no entries", kpi::puschCsf, IcdRecordInput(kPuschCsfRecord, WithEntries(CountHigh(1), {CsfEntry(0, 0, 0)})),
         Told::ResultFlag},
        {"no body", kpi::puschCsf, IcdRecordInput(kPuschCsfRecord, {}), Told::ResultFlag},
        {"version 2", kpi::puschCsf, IcdRecordInput(kPuschCsfRecord, one, 2), Told::Silent},
        {"count 2, one entry", kpi::puschCsf, CsfRecord(2, {CsfEntry(CsfP(2), kQ, kR)}), Told::ResultFlag},
        {"r cut by one byte", kpi::puschCsf, IcdRecordInput(kPuschCsfRecord, Prefix(one, 4 + 23)), Told::ResultFlag},
        {"the configuration record only caches", kpi::puschCsf, Config(3), Told::ResultFlag},
    });
}

// The configuration value is cached from every record 0x7018 of version 1 that holds it, never cleared,
// and added to every later CSF report.
TEST(PuschCsf, ConfigurationCachedAcrossInputs) {
    const TestInput csf = CsfRecord(1, {CsfEntry(CsfP(1), kQ, kR)});
    // The order of the rows matters, as each report shows what the inputs before it left. The
    // inputs that must not be cached carry 9, so reading one by mistake would show 9 in place of
    // 7. The u32 at 24 ends with byte 27, so a prefix of 27 bytes is one short. 0x1A gives 10 and
    // 0x10 gives 0, as only the low four bits count.
    RunSequence(kpi::puschCsf, {
        {"a configuration record: only cached", Config(0xFFFFFFF7), 2, true, {}},
        {"the report carries its low 4 bits", csf, 1, false, {CsfRow(7, 1)}},
        {"and so does the next", csf, 1, false, {CsfRow(7, 1)}},
        {"a configuration record of version 2 is not read", Config(9, 2), 0, false, {}},
        {"one cut before the u32 at 24", IcdRecordInput(kCsfConfigRecord, Prefix(CsfConfig(9), 27)), 2, true, {}},
        {"one without body", IcdRecordInput(kCsfConfigRecord, {}), 2, true, {}},
        {"so the value stays", csf, 1, false, {CsfRow(7, 1)}},
        {"a CSF record that gives nothing leaves it too", CsfRecord(0, {}), 2, true, {}},
        {"a new value, low 4 bits only", Config(0x1A), 2, true, {}},
        {"reported after it", csf, 1, false, {CsfRow(10, 1)}},
        {"a value of 0 is cached as any other", Config(0x10), 2, true, {}},
        {"", csf, 1, false, {CsfRow(0, 1)}},
    });
}

TEST(PuschCsf, ConfigurationOutlivesFinalizeAndInitialize) {
    auto& h = mdmi_test::PluginHarness::Get();
    // The value must not be 0, or a cache reset by finalize or initialize would look the same as
    // one that was kept.
    ASSERT_EQ(mdmi_test::Run(kpi::puschCsf, Config(5)).result, 2);
    ASSERT_EQ(h.plugin().finalize(), 0);
    ASSERT_EQ(h.plugin().initialize(), 0);
    RunSequence(kpi::puschCsf, {{"the new manager's translator reports the cached value",
                                 CsfRecord(1, {CsfEntry(CsfP(0), kQ, kR)}), 1, false, {CsfRow(5, 0)}}});
}
