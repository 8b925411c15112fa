// PUCCH records: the report (0x7011) and power control (0x7012), whose entries carry a variable number of
// sub-values, and the CSF (0x7013) of fixed 8-byte entries.
#include "translators_uplink_phy/UplinkCases.h"

using mdmi_test::Told;
using namespace uplink_test;

namespace {

// Entries with 0, 2 and 1 sub-values: the second starts 12 bytes after the first, the third 20 after the
// second. Sub-values -3 and 5 sum to 2; the first sub-value's u16 gives its low 4 bits.
const std::vector<PucchIn> kWalk = {
    {At(100, 0) | At(3, 10) | At(5, 18) | At(6, 25) | At(7, 32) | At(8, 37), -5, -300, {}},
    {At(101, 0) | At(4, 10), 7, 12, {{0xFFF7, -3}, {0x0002, 5}}},
    {At(102, 0) | At(5, 10), 0, 0, {{0x0013, 40}}},
};

// Signed fields at their extremes; every unsigned field all ones. The sum S is 32 bits wide.
const std::vector<PucchIn> kExtremes = {
    {~0ULL, -128, -32768, {{0xFFFF, -32768}, {0xFFFF, -32768}}},
    {0, 127, 32767, {{0xFFF0, 32767}, {0, 32767}, {0, 32767}}},
};

// The most sub-values an entry has: 127, each +1.
PucchIn MostSubValues() {
    PucchIn e{At(7, 0), 1, 1, {}};
    // The sum comes to 127. The first u16 is 9 and the others are 0xFFFF, so member 4 reads 9 only
    // if it is taken from the first sub-value, not from a later one.
    for (int i = 0; i < 127; ++i) e.subs.push_back({static_cast<uint16_t>(i == 0 ? 9 : 0xFFFF), 1});
    return e;
}

// The most entries a record holds: 31, numbered by frame.
std::vector<PucchIn> MostEntries() {
    std::vector<PucchIn> entries;
    // The count is the top five bits of the record word, hence the limit of 31. The frame numbers
    // the entries, while the 4-bit field at 10 wraps: entry 16 has 0 there again.
    for (uint64_t i = 0; i < 31; ++i) entries.push_back({At(i, 0) | At(i % 16, 10), 0, 0, {}});
    return entries;
}

}  // namespace

TEST(PucchReport, EntriesDecodedMemberByMember) {
    // Without sub-values, both member 4 and the sum are 0 in each row.
    Rows most;
    for (long i = 0; i < 31; ++i) most.push_back({i, i % 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // Member 3 comes from the record word, so it is the same in each row of a record. Member 4 is
    // the low 4 bits of the first sub-value's u16, 0xFFF7 giving 7, and member 7 is the sum, -3 +
    // 5 = 2. The extremes sum to -65536 and 98301, neither of which fits 16 bits. Members 5 and 9
    // stay 0 even when all 64 bits of the entry word are set.
    ExpectValues({
        {"one entry without sub-values: member 4 is 0", kpi::pucchReport,
         IcdRecordInput(kPucchReportRecord, PucchRecord(CountHigh(1, At(101, 8)), {kWalk[0]})),
         {{100, 3, 101, 0, 0, -5, 0, -300, 0, 5, 6, 7, 8}}},
        {"entries of 0, 2 and 1 sub-values", kpi::pucchReport,
         IcdRecordInput(kPucchReportRecord, PucchRecord(CountHigh(3, At(101, 8)), kWalk)),
         {{100, 3, 101, 0, 0, -5, 0, -300, 0, 5, 6, 7, 8},
          {101, 4, 101, 7, 0, 7, 2, 12, 0, 0, 0, 0, 0},
          {102, 5, 101, 3, 0, 0, 40, 0, 0, 0, 0, 0, 0}}},
        {"signed at their extremes, cell identity w[8-16] only", kpi::pucchReport,
         IcdRecordInput(kPucchReportRecord, PucchRecord(CountHigh(2, 0x07FFFFFF), kExtremes)),
         {{1023, 15, 511, 15, 0, -128, -65536, -32768, 0, 127, 127, 31, 31},
          {0, 0, 511, 0, 0, 127, 98301, 32767, 0, 0, 0, 0, 0}}},
        {"127 sub-values", kpi::pucchReport,
         IcdRecordInput(kPucchReportRecord, PucchRecord(CountHigh(1), {MostSubValues()})),
         {{7, 0, 0, 9, 0, 1, 127, 1, 0, 0, 0, 0, 0}}},
        {"31 entries", kpi::pucchReport, IcdRecordInput(kPucchReportRecord, PucchRecord(CountHigh(31), MostEntries())),
         most},
        {"what follows the counted entries is not read", kpi::pucchReport,
         IcdRecordInput(kPucchReportRecord, PucchRecord(CountHigh(1, At(3, 8)), {kWalk[2], kWalk[1]})),
         {{102, 5, 3, 3, 0, 0, 40, 0, 0, 0, 0, 0, 0}}},
    });
}

TEST(PucchPowerControl, EntriesDecodedMemberByMember) {
    // An entry without sub-values is marked by -1 in member 4 here, where the report has 0.
    Rows most;
    for (long i = 0; i < 31; ++i) most.push_back({i, i % 16, 0, -1, 0, 0, 0, 0, 0, 0});
    // The signed byte is -1 as well, so in the expected row the first -1 is this field and the
    // second is the mark for no sub-values.
    const PucchIn fields{At(1000, 0) | At(9, 10) | At(14, 14) | At(2, 18) | At(13, 20) | At(200, 24), -1, -2, {}};
    // The entries used for the report are cut into other fields here. In the first one, the 5 at
    // bit 18 splits into 1 in bits 18-19 and 1 in bits 20-23, and the 6 at bit 25 reads as 12 in
    // bits 24-31. The record word has its low 27 bits set in the second case, yet none of them
    // reaches a row.
    ExpectValues({
        {"one entry without sub-values: member 4 is -1", kpi::pucchPowerControl,
         IcdRecordInput(kPucchPowerRecord, PucchRecord(CountHigh(1), {fields})),
         {{1000, 9, -1, -1, 14, 2, 0, 13, 200, -2}}},
        {"entries of 0, 2 and 1 sub-values", kpi::pucchPowerControl,
         IcdRecordInput(kPucchPowerRecord, PucchRecord(CountHigh(3, 0x07FFFFFF), kWalk)),
         {{100, 3, -5, -1, 0, 1, 0, 1, 12, -300},
          {101, 4, 7, 7, 0, 0, 2, 0, 0, 12},
          {102, 5, 0, 3, 0, 0, 40, 0, 0, 0}}},
        {"signed at their extremes", kpi::pucchPowerControl,
         IcdRecordInput(kPucchPowerRecord, PucchRecord(CountHigh(2), kExtremes)),
         {{1023, 15, -128, 15, 15, 3, -65536, 15, 255, -32768}, {0, 0, 127, 0, 0, 0, 98301, 0, 0, 32767}}},
        {"127 sub-values", kpi::pucchPowerControl,
         IcdRecordInput(kPucchPowerRecord, PucchRecord(CountHigh(1), {MostSubValues()})),
         {{7, 0, 1, 9, 0, 0, 127, 0, 0, 1}}},
        {"31 entries", kpi::pucchPowerControl, IcdRecordInput(kPucchPowerRecord, PucchRecord(CountHigh(31), MostEntries())),
         most},
    });
}

TEST(PucchLists, Refusals) {
    // The record is 40 bytes: the word of 4, an entry of 12 + 8 and one of 12 + 4. Dropping its
    // last byte thus cuts the final sub-value.
    const auto two = PucchRecord(CountHigh(2), {kWalk[1], kWalk[2]});
    std::vector<mdmi_test::Refusal> cases;
    // Both record kinds share the entry layout, so the same malformed bodies must be refused for
    // each.
    for (const auto& [kpiType, id] : {std::pair{kpi::pucchReport, kPucchReportRecord},
                                      std::pair{kpi::pucchPowerControl, kPucchPowerRecord}}) {
        // 0x07FFFFFF leaves the five count bits at 0, so the entry behind it is not counted; the
        // lists clear the flag for this, while the back-off event treats the same word as a value
        // of 0. The cut at 4 + 11 leaves half of the s16 at +10. The -1 replaces the count in the
        // record while one sub-value is still delivered, so the bytes are there and the count
        // itself is what gets refused.
        const std::vector<mdmi_test::Refusal> each = {
            {"no entries", kpiType, IcdRecordInput(id, PucchRecord(0x07FFFFFF, {kWalk[1]})), Told::ResultFlag},
            {"no body", kpiType, IcdRecordInput(id, {}), Told::ResultFlag},
            {"version 2", kpiType, IcdRecordInput(id, two, 2), Told::Silent},
            {"record word cut", kpiType, IcdRecordInput(id, Prefix(two, 3)), Told::ResultFlag},
            {"count 3, two entries delivered", kpiType,
             IcdRecordInput(id, PucchRecord(CountHigh(3), {kWalk[1], kWalk[2]})), Told::ResultFlag},
            {"31 counted, one delivered", kpiType, IcdRecordInput(id, PucchRecord(CountHigh(31), {kWalk[0]})),
             Told::ResultFlag},
            {"last sub-value cut by one byte", kpiType, IcdRecordInput(id, Prefix(two, two.size() - 1)), Told::ResultFlag},
            {"entry header cut before s16 at +10", kpiType,
             IcdRecordInput(id, Prefix(PucchRecord(CountHigh(1), {kWalk[0]}), 4 + 11)), Told::ResultFlag},
            {"a negative sub-value count", kpiType,
             IcdRecordInput(id, PucchRecord(CountHigh(2), {PucchIn{0, 0, 0, {{1, 1}}, -1}, kWalk[0]})),
             Told::ResultFlag},
        };
        // The cases of both kinds are gathered into one list; their texts are the same, so a
        // failure is told apart by its KPI.
        cases.insert(cases.end(), each.begin(), each.end());
    }
    mdmi_test::ExpectRefusals(cases);
}

TEST(PucchCsf, EntriesDecodedMemberByMember) {
    // Each field gets a value that fits its width, and bit 31 belongs to none of them. Member 3 of
    // the row has no counterpart here and is expected to be 0.
    const uint64_t fields = At(5, 0) | At(1, 10) | At(2, 14) | At(3, 16) | At(4, 19) | At(5, 22) | At(6, 25) |
                            At(1, 29) | At(9, 32) | At(10, 36) | At(11, 40) | At(6, 44);
    Rows most;
    std::vector<std::vector<uint8_t>> mostEntries;
    // The last member is 3 bits wide from bit 44, so its value wraps at 8: entry 9 gives frame 9
    // and last member 1.
    for (uint64_t i = 0; i < 31; ++i) {
        mostEntries.push_back(Bytes().u64(At(i, 0) | At(i % 8, 44)).vec());
        most.push_back({static_cast<long>(i), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<long>(i % 8)});
    }
    // All ones show the width of each field, for instance 1023 for 10 bits and 3 for 2. The entry
    // after it sets just the bits outside the fields and must decode to zeros. The count sits in
    // bits 8-12 here, so 31 in the high bits still means one entry.
    ExpectValues({
        {"one entry", kpi::pucchCsf, IcdRecordInput(kPucchCsfRecord, WithEntries(CountLow(1), {Bytes().u64(fields)})),
         {{5, 1, 0, 2, 3, 4, 5, 6, 1, 9, 10, 11, 6}}},
        {"all ones; bit 31 and bits 47 on are not members", kpi::pucchCsf,
         IcdRecordInput(kPucchCsfRecord,
                        WithEntries(CountLow(2), {Bytes().u64(~0ULL), Bytes().u64(At(1, 31) | ~0ULL << 47)})),
         {{1023, 15, 0, 3, 7, 7, 7, 15, 3, 15, 15, 15, 7}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
        {"the count is w[8-12], not w[27-31]", kpi::pucchCsf,
         IcdRecordInput(kPucchCsfRecord, WithEntries(CountLow(1, CountHigh(31)), {Bytes().u64(fields)})),
         {{5, 1, 0, 2, 3, 4, 5, 6, 1, 9, 10, 11, 6}}},
        {"31 entries", kpi::pucchCsf, IcdRecordInput(kPucchCsfRecord, WithEntries(CountLow(31), mostEntries)), most},
    });
    const auto one = WithEntries(CountLow(1), {Bytes().u64(fields)});
    // A 3 in the high bits with 0 in bits 8-12 counts as no entries, which clears the flag. The
    // valid record is 4 + 8 = 12 bytes, so a prefix of 11 splits the entry.
    mdmi_test::ExpectRefusals({
        {"no entries", kpi::pucchCsf, IcdRecordInput(kPucchCsfRecord, WithEntries(CountHigh(3), {Bytes().u64(fields)})),
         Told::ResultFlag},
        {"no body", kpi::pucchCsf, IcdRecordInput(kPucchCsfRecord, {}), Told::ResultFlag},
        {"version 2", kpi::pucchCsf, IcdRecordInput(kPucchCsfRecord, one, 2), Told::Silent},
        {"count 2, one entry", kpi::pucchCsf,
         IcdRecordInput(kPucchCsfRecord, WithEntries(CountLow(2), {Bytes().u64(fields)})), Told::ResultFlag},
        {"entry cut by one byte", kpi::pucchCsf, IcdRecordInput(kPucchCsfRecord, Prefix(one, 11)), Told::ResultFlag},
    });
}
