// Sounding reference signal record 0x7009: the transmit power per entry and the transmission reports.
#include "translators_uplink_phy/UplinkCases.h"

using mdmi_test::Told;
using namespace uplink_test;

namespace {

// Puts the record word and the entries together as they are given. The count in w is not worked
// out from the entries, so a case can claim more entries than it holds, or none.
TestInput Srs(uint32_t w, const std::vector<std::vector<uint8_t>>& entries) {
    return IcdRecordInput(kSrsRecord, WithEntries(w, entries));
}

// Read back as {77, 3, -1, 2, 180, 200}: the two s16 come third and fourth, then f[9-16] = 180 and
// e[16-23] = 200.
const auto kPowerFields = SrsEntry(At(77, 0) | At(3, 10) | At(200, 16), At(180, 9), -1, 2);
// Of the bits 14 and 15 of e just 14 is set, which gives members 3 and 4 as 0 and 1.
const auto kReportFields = SrsEntry(At(300, 0) | At(2, 10) | At(1, 14) | At(1000, 32) | At(513, 42) | At(4000, 52),
                                    At(2, 17) | At(1, 0) | At(5, 2), -9, 0);

}  // namespace

TEST(SrsTxPowerMeasurement, EntriesDecodedMemberByMember) {
    Rows most;
    // 31 is the largest count that fits in w[27-31]. The entries are zero but for their index, so
    // a wrong entry size or order shows in the first member.
    for (long i = 0; i < 31; ++i) most.push_back({i, 0, 0, 0, 0, 0});
    // A failed ASSERT_EQ in ExpectValues leaves that helper alone: later value cases are skipped,
    // but the refusals below still run.
    ExpectValues({
        {"one entry", kpi::srsTxPowerMeasurement, Srs(CountHigh(1), {kPowerFields}), {{77, 3, -1, 2, 180, 200}}},
        {"signed at their extremes; e[14-15], e[24] on, f[0-8] and f[17] on are not members",
         kpi::srsTxPowerMeasurement,
         Srs(CountHigh(2, 0x07FFFFFF),
             {SrsEntry(~0ULL, ~0U, -32768, 32767), SrsEntry(At(3, 14) | ~0ULL << 24, 0x1FF | ~0U << 17, 32767, -32768)}),
         {{1023, 15, -32768, 32767, 255, 255}, {0, 0, 32767, -32768, 0, 0}}},
        {"31 entries", kpi::srsTxPowerMeasurement, Srs(CountHigh(31), Numbered(31, SrsEntry(0, 0, 0, 0))), most},
    });
    // 4 + 16 = 20 bytes, so a prefix of 19 leaves one byte of the last s16.
    const auto one = WithEntries(CountHigh(1), {kPowerFields});
    mdmi_test::ExpectRefusals({
        {"no entries", kpi::srsTxPowerMeasurement, Srs(0x07FFFFFF, {kPowerFields}), Told::ResultFlag},
        {"no body", kpi::srsTxPowerMeasurement, IcdRecordInput(kSrsRecord, {}), Told::ResultFlag},
        {"version 2", kpi::srsTxPowerMeasurement, IcdRecordInput(kSrsRecord, one, 2), Told::Silent},
        {"count 3, two entries", kpi::srsTxPowerMeasurement, Srs(CountHigh(3), {kPowerFields, kPowerFields}),
         Told::ResultFlag},
        {"the s16 at +14 cut by one byte", kpi::srsTxPowerMeasurement, IcdRecordInput(kSrsRecord, Prefix(one, 19)),
         Told::ResultFlag},
    });
}

TEST(SrsTxReports, CellAndEntriesDecodedMemberByMember) {
    Rows most{{0}};
    // Zero bits give 1 in members 3 and 4, because these are inverted.
    for (long i = 0; i < 31; ++i) most.push_back({i, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const auto one = WithEntries(CountHigh(1, At(400, 8) | At(6, 17)), {kReportFields});
    // Member 8 comes from the record word, so it repeats in each report. Member 10 stays 0 even
    // with -1 at +14, and the last member is 1 in the rows where f[0-1] is not zero.
    ExpectValues({
        {"one entry: cell w[8-16], member 8 w[17-19]", kpi::srsTxReports, IcdRecordInput(kSrsRecord, one),
         {{400}, {300, 2, 0, 1, 1000, 513, 4000, 6, -9, 0, 2, 1, 5, 1}}},
        {"extremes; members 3 and 4 are 1 - the bit", kpi::srsTxReports,
         Srs(CountHigh(3, 0x07FFFFFF),
             {SrsEntry(~0ULL, ~0U, -32768, 0), SrsEntry(0, 0, 32767, -1), SrsEntry(At(1, 15), 2 | ~0U << 19, 0, 0)}),
         {{511},
          {1023, 15, 0, 0, 1023, 1023, 4095, 7, -32768, 0, 3, 3, 7, 1},
          {0, 0, 1, 1, 0, 0, 0, 7, 32767, 0, 0, 0, 0, 0},
          {0, 0, 1, 0, 0, 0, 0, 7, 0, 0, 0, 2, 0, 1}}},
        {"the last entry needs no s16 at +14", kpi::srsTxReports, IcdRecordInput(kSrsRecord, Prefix(one, 4 + 14)),
         {{400}, {300, 2, 0, 1, 1000, 513, 4000, 6, -9, 0, 2, 1, 5, 1}}},
        {"31 entries", kpi::srsTxReports, Srs(CountHigh(31), Numbered(31, SrsEntry(0, 0, 0, 0))), most},
    });
    // The s16 at +12 lies in record bytes 16 and 17: the 18-byte prefix above is enough, these 17
    // bytes are not.
    mdmi_test::ExpectRefusals({
        {"no entries", kpi::srsTxReports, Srs(0x07FFFFFF, {kReportFields}), Told::ResultFlag},
        {"no body", kpi::srsTxReports, IcdRecordInput(kSrsRecord, {}), Told::ResultFlag},
        {"version 2", kpi::srsTxReports, IcdRecordInput(kSrsRecord, one, 2), Told::Silent},
        {"count 2, one entry", kpi::srsTxReports, Srs(CountHigh(2), {kReportFields}), Told::ResultFlag},
        {"the s16 at +12 cut by one byte", kpi::srsTxReports, IcdRecordInput(kSrsRecord, Prefix(one, 4 + 13)),
         Told::ResultFlag},
    });
}
