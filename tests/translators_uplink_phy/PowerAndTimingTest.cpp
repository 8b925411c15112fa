// Uplink power and timing: the transmit power back-off of the last PUCCH or PUSCH power control entry
// (with its diagnostic lines), the headroom and timing advance events, and the MCS of the last valid
// uplink grant.
#include <android/log.h>

#include "mdmi_platform/log_capture.h"
#include "translators_uplink_phy/UplinkCases.h"

using mdmi_test::Told;
using namespace uplink_test;

namespace {

// A PUCCH power control record whose last entry carries the back-off in e[32-47] (the u16 at +4), after
// entries of 0 and 2 sub-values carrying other values.
TestInput PucchBackOff(uint16_t backOff, uint32_t entries = 3) {
    // The values of the earlier entries would give 511 and 36 after the shift, so reading the
    // wrong entry shows. The last entry has all bits around 32-47 set, which exposes a field read
    // too wide or at the wrong place.
    std::vector<PucchIn> all = {{At(0xFFFF, 32), 0, 0, {}}, {At(0x1234, 32), 0, 0, {{1, 1}, {2, 2}}},
                                {At(backOff, 32) | ~0ULL << 48 | 0xFFFFFFFF, 0, 0, {{3, 3}}}};
    // Entries are dropped from the front so that the back-off entry stays last. The count must be
    // 0 to 3, and 0 leaves an empty list.
    all.erase(all.begin(), all.begin() + (3 - entries));
    return IcdRecordInput(kPucchPowerRecord, PucchRecord(CountHigh(entries), all));
}

// A PUSCH power control record whose last 12-byte entry carries the back-off in bits 46-61.
TestInput PuschBackOff(uint32_t backOff, uint32_t entries = 3) {
    // All entries start with 0xFFFF in the back-off field, which would give 511 if one other than
    // the last were used.
    std::vector<std::vector<uint8_t>> all(entries, PuschPowerEntry(At(0xFFFF, 46), 0, 0, 0));
    // The guard is needed because back() on an empty vector is undefined. Bits 0-45 and 62-63 are
    // filled with ones, as are the remaining arguments, so that just the 16 bits from 46 carry the
    // value under test.
    if (entries != 0) all.back() = PuschPowerEntry(At(backOff, 46) | At(3, 62) | (At(1, 46) - 1), -1, -1, -1);
    return IcdRecordInput(kPuschPowerRecord, WithEntries(CountHigh(entries), all));
}

// Filtering by tag and error priority keeps unrelated log output out of the comparison. The order
// of the lines is kept, and the tests compare it.
std::vector<std::string> MonitorLines(mdmi_platform::ScopedLogCapture& capture) {
    std::vector<std::string> lines;
    for (const auto& r : capture.Take())
        if (r.tag == "libmdmonitor" && r.priority == ANDROID_LOG_ERROR) lines.push_back(r.text);
    return lines;
}

}  // namespace

TEST(TxPowerBackOffEvent, LastEntryShiftedAndItsLines) {
    // The reported value is the raw one shifted right by 7, so 128 is the smallest that gives a
    // result: 127 becomes 0, 300 becomes 2 and 65535 becomes 511. The lines are expected for
    // values below that threshold too. Without entries, PUCCH still logs a raw value of 0, while
    // PUSCH drops the indexed line, having no index to print.
    const struct {
        const char* what;
        TestInput input;
        int result;
        long backOff;
        std::vector<std::string> lines;
    } cases[] = {
        {"PUCCH 128 gives 1", PucchBackOff(128), 1, 1,
         {"txPowerBackOffEvent pucch_powerbackoff = 128", "txPowerBackOffEvent pucch_powerbackoff after shift = 1"}},
        {"PUCCH 65535 gives 511", PucchBackOff(65535), 1, 511,
         {"txPowerBackOffEvent pucch_powerbackoff = 65535", "txPowerBackOffEvent pucch_powerbackoff after shift = 511"}},
        {"PUCCH of one entry", PucchBackOff(300, 1), 1, 2,
         {"txPowerBackOffEvent pucch_powerbackoff = 300", "txPowerBackOffEvent pucch_powerbackoff after shift = 2"}},
        {"PUCCH 127: nothing, the flag left alone", PucchBackOff(127), 0, 0,
         {"txPowerBackOffEvent pucch_powerbackoff = 127", "txPowerBackOffEvent pucch_powerbackoff after shift = 0"}},
        {"PUCCH without entries: 0", IcdRecordInput(kPucchPowerRecord, Bytes().u32(0x07FFFFFF)), 0, 0,
         {"txPowerBackOffEvent pucch_powerbackoff = 0", "txPowerBackOffEvent pucch_powerbackoff after shift = 0"}},
        {"PUSCH 128 of the third entry", PuschBackOff(128), 1, 1,
         {"txPowerBackOffEvent pusch_powerbackoff[2] = 128", "txPowerBackOffEvent pusch_powerbackoff after shift = 1"}},
        {"PUSCH 65535 of the 31st entry", PuschBackOff(65535, 31), 1, 511,
         {"txPowerBackOffEvent pusch_powerbackoff[30] = 65535",
          "txPowerBackOffEvent pusch_powerbackoff after shift = 511"}},
        {"PUSCH 127", PuschBackOff(127, 1), 0, 0,
         {"txPowerBackOffEvent pusch_powerbackoff[0] = 127", "txPowerBackOffEvent pusch_powerbackoff after shift = 0"}},
        {"PUSCH without entries: 0, one line", PuschBackOff(0, 0), 0, 0,
         {"txPowerBackOffEvent pusch_powerbackoff after shift = 0"}},
    };
    auto& h = mdmi_test::PluginHarness::Get();
    for (const auto& c : cases) {
        // A new capture for each case, opened before the run, keeps the lines of one case out of
        // the next.
        mdmi_platform::ScopedLogCapture capture;
        const mdmi_test::Outcome out = mdmi_test::Run(kpi::txPowerBackOffEvent, c.input);
        EXPECT_EQ(out.result, c.result) << c.what;
        // The flag stays set for result 0 as well: a back-off of 0 is a record that was handled
        // and had nothing to report, not a malformed one.
        EXPECT_TRUE(h.translator(kpi::txPowerBackOffEvent)->m_result) << c.what;
        // Result 0 brings no value to decode, so backOff in those cases is not compared.
        if (c.result == 1) {
            EXPECT_EQ(Decode(kpi::txPowerBackOffEvent, out), Rows{{c.backOff}}) << c.what;
        }
        EXPECT_EQ(MonitorLines(capture), c.lines) << c.what;
    }
}

TEST(TxPowerBackOffEvent, Refusals) {
    // These whole records are the base for the version and cut cases, so a refusal there comes
    // from the one thing changed.
    const auto pucch = PucchBackOff(1000).bytes;
    const auto pusch = PuschBackOff(1000).bytes;
    mdmi_platform::ScopedLogCapture capture;
    // ResultFlag stands for bodies that are absent or too short for what they announce, Silent for
    // versions not handled. The last PUCCH entry is 16 bytes, 12 plus one sub-value of 4, and the
    // cut keeps 5 of them, half of the u16 at +4. With a sub-value count of -3, a signed entry
    // length would be 12 - 12 = 0 and the walk would not advance. A count beyond the record must
    // not fall back to the last entry delivered, though that one holds a reportable 1000.
    mdmi_test::ExpectRefusals({
        {"PUCCH without body", kpi::txPowerBackOffEvent, IcdRecordInput(kPucchPowerRecord, {}), Told::ResultFlag},
        {"PUSCH without body", kpi::txPowerBackOffEvent, IcdRecordInput(kPuschPowerRecord, {}), Told::ResultFlag},
        {"PUCCH version 2", kpi::txPowerBackOffEvent, IcdRecordInput(kPucchPowerRecord, pucch, 2), Told::Silent},
        {"PUSCH version 2", kpi::txPowerBackOffEvent, IcdRecordInput(kPuschPowerRecord, pusch, 2), Told::Silent},
        {"PUCCH last entry cut before its u16 at +4", kpi::txPowerBackOffEvent,
         IcdRecordInput(kPucchPowerRecord, Prefix(pucch, pucch.size() - 4 - 12 + 5)), Told::ResultFlag},
        {"PUCCH count beyond the record", kpi::txPowerBackOffEvent,
         IcdRecordInput(kPucchPowerRecord, PucchRecord(CountHigh(4), {{At(1000, 32), 0, 0, {}}})), Told::ResultFlag},
        {"PUCCH with a negative sub-value count", kpi::txPowerBackOffEvent,
         IcdRecordInput(kPucchPowerRecord, PucchRecord(CountHigh(2), {{0, 0, 0, {}, -3}, {At(1000, 32), 0, 0, {}}})),
         Told::ResultFlag},
        {"PUSCH last entry cut by one byte of its u64", kpi::txPowerBackOffEvent,
         IcdRecordInput(kPuschPowerRecord, Prefix(pusch, 4 + 2 * 12 + 7)), Told::ResultFlag},
        {"PUSCH count beyond the record", kpi::txPowerBackOffEvent,
         IcdRecordInput(kPuschPowerRecord, WithEntries(CountHigh(5), {PuschPowerEntry(At(1000, 46), 0, 0, 0)})),
         Told::ResultFlag},
    });
    // One capture spans all the refusals, so a single line from any of them fails the test.
    EXPECT_EQ(MonitorLines(capture), std::vector<std::string>{}) << "no line without a back-off value";
}

// Each record is handled on its own: what one gave does not carry over to the other, in either order.
TEST(TxPowerBackOffEvent, RecordsOfBothKindsInEitherOrder) {
    // Steps giving nothing follow steps that gave a value, so a back-off kept from the previous
    // record would be reported again. 40000 has its top bit set and must give 312, which a signed
    // 16-bit read would miss. The step without a body clears the flag, and the last step shows
    // that this does not block later records.
    RunSequence(kpi::txPowerBackOffEvent, {
        {"PUCCH", PucchBackOff(65535), 1, false, {{511}}},
        {"then PUSCH", PuschBackOff(256), 1, false, {{2}}},
        {"then PUCCH below the threshold: nothing", PucchBackOff(100), 0, false, {}},
        {"then PUSCH without entries: nothing", PuschBackOff(0, 0), 0, false, {}},
        {"PUSCH", PuschBackOff(40000), 1, false, {{312}}},
        {"then PUCCH", PucchBackOff(1024, 2), 1, false, {{8}}},
        {"then PUSCH below the threshold", PuschBackOff(127), 0, false, {}},
        {"then a PUCCH without body clears the flag", IcdRecordInput(kPucchPowerRecord, {}), 2, true, {}},
        {"and the next PUCCH reports again", PucchBackOff(128), 1, false, {{1}}},
    });
}

TEST(TxPowerHeadroomEvent, FrameSubframeAndSignedHeadroom) {
    // The headroom is the signed byte at 1, and the u16 at 2 holds the frame in bits 0-9 and the
    // subframe in 10-13. So 513 | 6 << 10 | 0xC000 gives 513 and 6, with the top two bits ignored.
    // The byte at 0 has no effect on the row, and a fifth byte is accepted.
    ExpectValues({
        {"extremes: frame and subframe all ones, headroom -128", kpi::txPowerHeadroomEvent,
         IcdEventInput(kHeadroomEvent, {0xFF, 0x80, 0xFF, 0xFF}), {{1023, 15, -128}}},
        {"headroom 127; bits 14-15 are not the subframe", kpi::txPowerHeadroomEvent,
         IcdEventInput(kHeadroomEvent, Bytes().u8(0).u8(127).u16(513 | 6 << 10 | 0xC000)), {{513, 6, 127}}},
        {"headroom -1", kpi::txPowerHeadroomEvent, IcdEventInput(kHeadroomEvent, {0, 0xFF, 0, 0, 0xAA}), {{0, 0, -1}}},
    });
    // All four bytes are required. The last case has a valid body under the right id but arrives
    // as a record, so the kind of input must be checked along with the id.
    mdmi_test::ExpectRefusals({
        {"no body", kpi::txPowerHeadroomEvent, IcdEventInput(kHeadroomEvent, {}), Told::ResultFlag},
        {"version 2", kpi::txPowerHeadroomEvent, IcdEventInput(kHeadroomEvent, {0, 1, 2, 3}, 2), Told::Silent},
        {"cut by one byte", kpi::txPowerHeadroomEvent, IcdEventInput(kHeadroomEvent, {0, 1, 2}), Told::ResultFlag},
        {"a record of the same id is not the event", kpi::txPowerHeadroomEvent,
         IcdRecordInput(kHeadroomEvent, {0, 1, 2, 3}), Told::Silent},
    });
}

TEST(TimingAdvanceEvent, Members) {
    // The row starts with bits 0-9 of the second word, followed by bits 28-31 and then 22-27 of
    // the first. In the second case 0x3FFFFF fills the bits below 22 and ~0U << 10 those above the
    // frame, so a mask that is too wide changes 700, 9 or 5.
    ExpectValues({
        {"all ones", kpi::timingAdvanceEvent, IcdEventInput(kTimingAdvanceEvent, Bytes().u64(~0ULL)), {{1023, 15, 63}}},
        {"distinct, the bits around them set", kpi::timingAdvanceEvent,
         IcdEventInput(kTimingAdvanceEvent, Bytes().u32(At(5, 22) | At(9, 28) | 0x3FFFFF).u32(700 | ~0U << 10)),
         {{700, 9, 5}}},
    });
    // Both words are needed, so 7 of the 8 bytes are refused.
    mdmi_test::ExpectRefusals({
        {"no body", kpi::timingAdvanceEvent, IcdEventInput(kTimingAdvanceEvent, {}), Told::ResultFlag},
        {"version 2", kpi::timingAdvanceEvent, IcdEventInput(kTimingAdvanceEvent, Bytes().u64(1), 2), Told::Silent},
        {"cut by one byte", kpi::timingAdvanceEvent, IcdEventInput(kTimingAdvanceEvent, Prefix(Bytes().u64(1), 7)),
         Told::ResultFlag},
    });
}

namespace {
// The count is passed apart from the entries so that a case can announce more than it delivers.
TestInput Dci(uint32_t count, const std::vector<std::vector<uint8_t>>& entries) {
    return IcdRecordInput(kDciRecord, WithEntries(CountLow(count), entries));
}
// Every bit but bit 0 is set in both descriptors. Bit 0 marks a valid grant, so a reader that
// skipped this check would report an index of 31.
const auto kNoGrant = DciEntry(~0ULL << 1, ~0ULL << 1);
}  // namespace

TEST(UlGrantMcsIndex, LastValidGrantDecides) {
    // The first 30 entries hold 3 in their first descriptor and the last holds 17 in its second,
    // so 17 comes out only if the walk reaches the end and tries both descriptors.
    std::vector<std::vector<uint8_t>> most(31, DciEntry(Grant(3), 0));
    most.back() = DciEntry(0, Grant(17));
    // Within an entry the first descriptor wins if valid, otherwise the second counts; across
    // entries the last one with a valid grant wins, so 12, 7 and no grant give 7. The length
    // needed depends on this choice: 12 bytes of the last entry are enough when its first
    // descriptor is valid, 20 when the second has to be read.
    ExpectValues({
        {"the first descriptor", kpi::ulGrantMcsIndex, Dci(1, {DciEntry(Grant(12), Grant(20))}), {{12}}},
        {"the second when the first is not valid", kpi::ulGrantMcsIndex, Dci(1, {DciEntry(Grant(12) & ~1ULL, Grant(31))}),
         {{31}}},
        {"bits 1-5 only", kpi::ulGrantMcsIndex, Dci(1, {DciEntry(Grant(31, ~0ULL << 6), 0)}), {{31}}},
        {"the last entry with a valid grant", kpi::ulGrantMcsIndex,
         Dci(3, {DciEntry(Grant(12), 0), DciEntry(0, Grant(7)), kNoGrant}), {{7}}},
        {"31 entries", kpi::ulGrantMcsIndex, Dci(31, most), {{17}}},
        {"the count is w[8-12]", kpi::ulGrantMcsIndex,
         IcdRecordInput(kDciRecord, WithEntries(CountLow(1, CountHigh(31)), {DciEntry(Grant(9), 0)})), {{9}}},
        {"the last entry needs d2 only without a valid d1", kpi::ulGrantMcsIndex,
         IcdRecordInput(kDciRecord, Prefix(WithEntries(CountLow(1), {DciEntry(Grant(5), Grant(6))}), 4 + 12)), {{5}}},
        {"and no byte past d2", kpi::ulGrantMcsIndex,
         IcdRecordInput(kDciRecord, Prefix(WithEntries(CountLow(1), {DciEntry(0, Grant(6))}), 4 + 20)), {{6}}},
    });
    const auto one = WithEntries(CountLow(1), {DciEntry(0, Grant(6))});
    // An index of 0 in the deciding grant yields nothing, and neither the 20 in the same entry nor
    // the 12 before it takes its place. A record without entries is Silent here, unlike the PUCCH
    // lists, which clear the flag. The count of 0 comes from bits 8-12; the 1 in the high bits is
    // not the count.
    mdmi_test::ExpectRefusals({
        {"the last valid grant has MCS 0, an earlier one 12", kpi::ulGrantMcsIndex,
         Dci(2, {DciEntry(Grant(12), 0), DciEntry(Grant(0), Grant(20))}), Told::Silent},
        {"no valid grant", kpi::ulGrantMcsIndex, Dci(2, {kNoGrant, kNoGrant}), Told::Silent},
        {"no entries", kpi::ulGrantMcsIndex, IcdRecordInput(kDciRecord, WithEntries(CountHigh(1), {DciEntry(Grant(3), 0)})),
         Told::Silent},
        {"no body", kpi::ulGrantMcsIndex, IcdRecordInput(kDciRecord, {}), Told::ResultFlag},
        {"version 2", kpi::ulGrantMcsIndex, IcdRecordInput(kDciRecord, one, 2), Told::Silent},
        {"count 2, one entry", kpi::ulGrantMcsIndex, Dci(2, {DciEntry(Grant(3), 0)}), Told::ResultFlag},
        {"d2 cut by one byte", kpi::ulGrantMcsIndex, IcdRecordInput(kDciRecord, Prefix(one, 4 + 19)), Told::ResultFlag},
    });
}
