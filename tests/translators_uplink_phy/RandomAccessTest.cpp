// The random access reports of record 0x7006: the PRACH report with the configuration of the last event
// 0x7585, the message report with the preamble of the last event 0x7581, and message 3. The cached values
// live for the life of the library, so each sequence first brings them to a known point.
#include "translators_uplink_phy/UplinkCases.h"

using mdmi_test::Told;
using namespace uplink_test;

namespace {

TestInput Rach(const RachIn& in, uint8_t version = 1) { return IcdRecordInput(kRachRecord, Build(in), version); }
// fill sets the bits around the two values, so a test can show that they do not leak into the
// configuration or the format.
TestInput ConfigEvent(uint32_t configuration, uint32_t format, uint8_t version = 1, uint8_t fill = 0) {
    return IcdEventInput(kRachConfigEvent, RachConfigEvent(configuration, format, fill), version);
}
TestInput AttemptEvent(uint32_t preamble, uint8_t version = 1, uint32_t otherBits = 0) {
    return IcdEventInput(kRachAttemptEvent, RachAttemptEvent(preamble, otherBits), version);
}

// A record with every PRACH member distinct (bit 0 of the u32 at 4 is message 1's, not a PRACH member).
const RachIn kPrach{At(1000, 8) | At(9, 18), At(777, 1) | At(1, 21) | 1, -2, 45 | 5 << 6, 0, 0, 0, 0, 0, 0};
// 777 is taken from bits 1-10 of the second u32, above message 1's bit, and 45 and 5 from the low
// nine bits of the u16. The last column is inverted: it is 1 here and for a record of zeros, but 0
// for a record of all ones.
Members PrachRow(long configuration, long format) { return {1000, 9, -2, 777, 45, 5, 1, configuration, format, 1}; }

}  // namespace

TEST(PrachReport, RecordMembersAndExtremes) {
    // Both cached values are set to 0 first, because an earlier test in the same process may have
    // left others and the rows below expect 0 for configuration and format.
    ASSERT_EQ(mdmi_test::Run(kpi::prachReport, ConfigEvent(0, 0)).result, 2);
    RachIn ones{~0U, ~0U, -32768, 0xFFFF, ~0ULL, ~0U, 0xFFFF, 0xFF, -1, ~0U};
    RachIn high{0, 0, 32767, 0, 0, 0, 0, 0, 0, 0};
    // The all-ones record still expects 0 for configuration and format, which shows that neither
    // is taken from the record. Together with the 15-byte refusal below, the 16-byte prefix fixes
    // the shortest accepted body.
    ExpectValues({
        {"every member distinct", kpi::prachReport, Rach(kPrach), {PrachRow(0, 0)}},
        {"all ones, s16 at -32768", kpi::prachReport, Rach(ones), {{1023, 15, -32768, 1023, 63, 7, 1, 0, 0, 0}}},
        {"all zero, s16 at 32767", kpi::prachReport, Rach(high), {{0, 0, 32767, 0, 0, 0, 0, 0, 0, 1}}},
        {"needs only 16 bytes", kpi::prachReport, IcdRecordInput(kRachRecord, Prefix(Build(kPrach), 16)),
         {PrachRow(0, 0)}},
    });
    // Told::ResultFlag goes with result 2 and true in the sequences of this file, Told::Silent
    // with 0 and false. An event that is read counts as a refusal here because it gives no row,
    // but it does change the cache: after these cases configuration and format are both 1.
    mdmi_test::ExpectRefusals({
        {"no body", kpi::prachReport, IcdRecordInput(kRachRecord, {}), Told::ResultFlag},
        {"version 2", kpi::prachReport, Rach(kPrach, 2), Told::Silent},
        {"cut by one byte", kpi::prachReport, IcdRecordInput(kRachRecord, Prefix(Build(kPrach), 15)), Told::ResultFlag},
        {"an event only caches", kpi::prachReport, ConfigEvent(1, 1), Told::ResultFlag},
        {"an event of version 3", kpi::prachReport, ConfigEvent(1, 1, 3), Told::Silent},
    });
}

// Events of version 1 and 2 cache the configuration (bits 60-63) and format (bits 82-85) at the same
// positions; a report before or after an event carries the values cached at that time.
TEST(PrachReport, ConfigurationCachedFromEventsInEitherOrder) {
    // This event supplies the 4 and 6 that the first report of the sequence expects. Without it
    // that row would depend on the test that ran before.
    ASSERT_EQ(mdmi_test::Run(kpi::prachReport, ConfigEvent(4, 6)).result, 2);
    const TestInput record = Rach(kPrach);
    // The configuration lies in byte 7 and the format in byte 10. A 10-byte prefix therefore holds
    // the configuration but not the format, and the report after it must still show 12 and 15: the
    // pair is replaced together or not at all. With 11 bytes both are there and 1 and 2 appear.
    RunSequence(kpi::prachReport, {
        {"a report before the next event carries the former one's values", record, 1, false, {PrachRow(4, 6)}},
        {"an event of version 1", ConfigEvent(9, 3), 2, true, {}},
        {"the report after it", record, 1, false, {PrachRow(9, 3)}},
        {"an event of version 2, same positions", ConfigEvent(12, 15, 2), 2, true, {}},
        {"", record, 1, false, {PrachRow(12, 15)}},
        {"an event of version 3 is not read", ConfigEvent(1, 1, 3), 0, false, {}},
        {"an event cut before the format byte caches neither value",
         IcdEventInput(kRachConfigEvent, Prefix(RachConfigEvent(1, 1), 10)), 2, true, {}},
        {"an event without body", IcdEventInput(kRachConfigEvent, {}), 2, true, {}},
        {"so the values stay", record, 1, false, {PrachRow(12, 15)}},
        {"an event of 11 bytes holds both", IcdEventInput(kRachConfigEvent, Prefix(RachConfigEvent(1, 2), 11)), 2, true, {}},
        {"", record, 1, false, {PrachRow(1, 2)}},
        {"the bits around them are not read", ConfigEvent(0, 0, 1, 0xFF), 2, true, {}},
        {"", record, 1, false, {PrachRow(0, 0)}},
        {"a record that gives nothing changes nothing", IcdRecordInput(kRachRecord, {1}), 2, true, {}},
        {"two events: the later counts", ConfigEvent(7, 8), 2, true, {}},
        {"", ConfigEvent(15, 0, 2), 2, true, {}},
        {"", record, 1, false, {PrachRow(15, 0)}},
    });
}

namespace {

// Every message present with distinct values: message 2 with its inner value (bit 19) and m2[1] set
// (member 2 is 0) and m2[2] clear (member 3 is 1).
const RachIn kAllMessages{At(1000, 8) | At(9, 18),
                          1 | At(1, 21),
                          -32768,
                          0,
                          1 | At(1, 1) | At(0xABCD, 3) | At(1, 19) | At(2047, 20) | At(0x3FFF, 32),
                          1 | At(31, 1) | At(3, 6) | At(127, 8) | At(127, 15) | At(63, 22),
                          0,
                          0,
                          0,
                          1 | At(1, 1)};
// Columns 3, 7, 13 and 19 tell whether messages 1 to 4 are present, with 2 for present and 1 for
// absent; column 8 does the same for message 2's inner value. The 4 in column 15 is m3[6-7] plus
// one, and 43981 is 0xABCD.
Members AllMessagesRow(long preamble) {
    return {1000, 9, 2, preamble, -32768, 1, 2, 2, 2047, 0, 1, 43981, 2, 31, 4, 127, 127, 63, 2, 1};
}
// Every message absent: only frame and subframe.
const RachIn kNoMessage{At(1000, 8) | At(9, 18), At(1, 21), 7, 0, At(0xFFFF, 1), ~0U << 1, 0, 0, 0, ~0U << 1};
// The zeros are a real check, since kNoMessage fills many bits next to the cleared presence bits.
// For example, m3[6-7] is 3 there, yet column 15 must be 0 and not 4.
const Members kNoMessageRow = {1000, 9, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};

}  // namespace

TEST(RachMsgReport, MessagesDecodedMemberByMember) {
    ASSERT_EQ(mdmi_test::Run(kpi::rachMsgReport, AttemptEvent(17)).result, 2);
    // Zero in column 15 means that message 3 is absent, while a coded 0 is reported as 1, so the
    // two can be told apart. In the case without the inner value, the 5 placed at bit 20 must not
    // appear: column 9 stays 0. The high bits set in the message 3 and message 4 cases are
    // likewise ignored by this report.
    ExpectValues({
        {"every message present", kpi::rachMsgReport, Rach(kAllMessages), {AllMessagesRow(17)}},
        {"every message absent", kpi::rachMsgReport, Rach(kNoMessage), {kNoMessageRow}},
        {"message 1 with the s16 at 32767 and bit 21 clear", kpi::rachMsgReport,
         Rach({0, 1, 32767, 0, 0, 0, 0, 0, 0, 0}),
         {{0, 0, 2, 17, 32767, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}}},
        {"message 2 without its inner value; member 3 is 0 when m2[2] is set", kpi::rachMsgReport,
         Rach({0, 0, 0, 0, 1 | At(1, 2) | At(5, 20), 0, 0, 0, 0, 0}),
         {{0, 0, 1, 0, 0, 0, 2, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}}},
        {"message 3 alone, m3[6-7] of 0 gives 1", kpi::rachMsgReport, Rach({0, 0, 0, 0, 0, 1 | ~0U << 28, 0, 0, 0, 0}),
         {{0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 1, 0, 0, 0, 1, 0}}},
        {"message 4 alone, m4[1] clear", kpi::rachMsgReport, Rach({0, 0, 0, 0, 0, 0, 0, 0, 0, 1 | ~0U << 2}),
         {{0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0}}},
        {"frame and subframe all ones", kpi::rachMsgReport, Rach({~0U, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         {{1023, 15, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}}},
    });
    // The body must reach the end of message 4's word, 32 bytes, even when no message is present,
    // so 31 bytes of kNoMessage are refused. An attempt event of an unread version gives
    // ResultFlag, unlike the configuration event of version 3, which is Silent for the PRACH
    // report.
    mdmi_test::ExpectRefusals({
        {"no body", kpi::rachMsgReport, IcdRecordInput(kRachRecord, {}), Told::ResultFlag},
        {"version 2", kpi::rachMsgReport, Rach(kAllMessages, 2), Told::Silent},
        {"message 4's word cut by one byte", kpi::rachMsgReport,
         IcdRecordInput(kRachRecord, Prefix(Build(kNoMessage), 31)), Told::ResultFlag},
        {"an attempt event only caches", kpi::rachMsgReport, AttemptEvent(3), Told::ResultFlag},
        {"an attempt event of version 2 clears the flag too", kpi::rachMsgReport, AttemptEvent(3, 2), Told::ResultFlag},
    });
}

// The preamble of message 1 comes from the last attempt event of version 1; every attempt event clears
// the result flag.
TEST(RachMsgReport, PreambleCachedFromEventsInEitherOrder) {
    ASSERT_EQ(mdmi_test::Run(kpi::rachMsgReport, AttemptEvent(40)).result, 2);
    const TestInput record = Rach(kAllMessages);
    // The rejected events carry 5, a value no row expects, so caching one by mistake would show.
    // 0x003FFFFF | ~0U << 28 sets all bits except 22-27; with 63 in those six the whole word is
    // ones, and the preamble must still be 63.
    RunSequence(kpi::rachMsgReport, {
        {"a report before the next event carries the former one's preamble", record, 1, false, {AllMessagesRow(40)}},
        {"an event of version 1", AttemptEvent(17), 2, true, {}},
        {"the report after it", record, 1, false, {AllMessagesRow(17)}},
        {"an event of version 2 is not read, but clears the flag", AttemptEvent(5, 2), 2, true, {}},
        {"an event without body", IcdEventInput(kRachAttemptEvent, {}), 2, true, {}},
        {"an event cut short", IcdEventInput(kRachAttemptEvent, Prefix(RachAttemptEvent(5), 3)), 2, true, {}},
        {"so the preamble stays", record, 1, false, {AllMessagesRow(17)}},
        {"only w[22-27] is the preamble", AttemptEvent(63, 1, 0x003FFFFF | ~0U << 28), 2, true, {}},
        {"", record, 1, false, {AllMessagesRow(63)}},
        {"without message 1 the preamble is not shown", Rach(kNoMessage), 1, false, {kNoMessageRow}},
        {"nor used up", record, 1, false, {AllMessagesRow(63)}},
        {"a preamble of 0 is cached as any other", AttemptEvent(0), 2, true, {}},
        {"", record, 1, false, {AllMessagesRow(0)}},
    });
}

TEST(RandomAccessReports, CachedValuesOutliveFinalizeAndInitialize) {
    auto& h = mdmi_test::PluginHarness::Get();
    // Both caches are filled before the restart, with values other than 0, so that a reset of
    // either one would be seen in the reports after it.
    ASSERT_EQ(mdmi_test::Run(kpi::prachReport, ConfigEvent(11, 13)).result, 2);
    ASSERT_EQ(mdmi_test::Run(kpi::rachMsgReport, AttemptEvent(33)).result, 2);
    ASSERT_EQ(h.plugin().finalize(), 0);
    ASSERT_EQ(h.plugin().initialize(), 0);
    RunSequence(kpi::prachReport, {{"the PRACH configuration", Rach(kPrach), 1, false, {PrachRow(11, 13)}}});
    RunSequence(kpi::rachMsgReport, {{"the preamble", Rach(kAllMessages), 1, false, {AllMessagesRow(33)}}});
}

// In a process where nothing else ran, a report made before any source input carries zeros.
TEST(UplinkCaches, StartAtZero) {
    // The caches can be seen in their initial state only if no earlier test has sent a
    // configuration or attempt event or a configuration record. The number of tests selected to
    // run stands in for that, and with more than one the test is skipped, not failed.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() != 1)
        GTEST_SKIP() << "only meaningful when run alone (as ctest runs each test)";
    RunSequence(kpi::prachReport, {{"no configuration yet", Rach(kPrach), 1, false, {PrachRow(0, 0)}}});
    RunSequence(kpi::rachMsgReport, {{"no preamble yet", Rach(kAllMessages), 1, false, {AllMessagesRow(0)}}});
    // An entry of zeros has no subbands, so both lists are empty and the row is the minimum of 17
    // columns. None of the three inputs in this test fills a cache, so their order does not
    // matter.
    const TestInput csf = IcdRecordInput(kPuschCsfRecord, WithEntries(CountLow(1), {CsfEntry(0, 0, 0)}));
    RunSequence(kpi::puschCsf, {{"no CSF configuration yet", csf, 1, false,
                                 {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}}});
}

TEST(Message3Report, MembersDecodedMemberByMember) {
    // 10940 is 0x2ABC in bits 32-45 of the u64, and the ones above it must be ignored. The byte
    // 0xDA splits into 10 in its low nibble, 5 in bits 4-6 and the top bit. m3[6-7] of 2 is
    // expected as 3, as in the message report.
    const RachIn fields{0, 0, 0, 0, At(0xFFFFC000ULL | 0x2ABC, 32),
                        1 | At(17, 1) | At(2, 6) | At(64, 15) | At(33, 22) | At(1, 28) | At(2, 30),
                        0x3FF << 6 | 0x3F, 0x80 | 0x50 | 0x0A, -100, 0};
    RachIn ones{0, 0, 0, 0, ~0ULL, ~0U, 0xFFFF, 0xFF, -128, 0};
    // The fields that belong to the other messages are all ones here, and of m3 only the presence
    // bit is set. Zeros in the row thus show that nothing is taken from the neighbours; the 1 in
    // column 11 is m3[6-7] of 0 plus one.
    RachIn low{~0U, ~0U, -1, 0xFFFF, 0, 1, 0, 0, 127, ~0U};
    ExpectValues({
        {"every member distinct", kpi::message3Report, Rach(fields), {{-100, 17, 10940, 1, 0, 1, 1023, 10, 64, 33, 3, 2, 5}}},
        {"all ones, s8 at -128", kpi::message3Report, Rach(ones), {{-128, 31, 16383, 1, 1, 1, 1023, 15, 127, 63, 4, 3, 7}}},
        {"only the presence bit, s8 at 127", kpi::message3Report, Rach(low), {{127, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}}},
        {"needs no byte past 27", kpi::message3Report, IcdRecordInput(kRachRecord, Prefix(Build(fields), 28)),
         {{-100, 17, 10940, 1, 0, 1, 1023, 10, 64, 33, 3, 2, 5}}},
    });
    RachIn absent = fields;
    // Only the presence bit is cleared and the other values stay, so the refusal can have no other
    // cause.
    absent.m3 &= ~1U;
    // The two version 2 cases fix the order of the checks: with the presence bit set the version
    // decides and the outcome is Silent, with it clear the outcome is ResultFlag whatever the
    // version. m3 takes bytes 20-23, so 23 bytes cut it by one, and 27 bytes leave out just the
    // s8.
    mdmi_test::ExpectRefusals({
        {"message 3 absent", kpi::message3Report, Rach(absent), Told::ResultFlag},
        {"no body", kpi::message3Report, IcdRecordInput(kRachRecord, {}), Told::ResultFlag},
        {"version 2 with message 3", kpi::message3Report, Rach(fields, 2), Told::Silent},
        {"version 2 without message 3: its bit is looked at first", kpi::message3Report, Rach(absent, 2),
         Told::ResultFlag},
        {"cut before m3 is whole", kpi::message3Report, IcdRecordInput(kRachRecord, Prefix(Build(fields), 23)),
         Told::ResultFlag},
        {"cut before the s8 at 27", kpi::message3Report, IcdRecordInput(kRachRecord, Prefix(Build(fields), 27)),
         Told::ResultFlag},
    });
}
