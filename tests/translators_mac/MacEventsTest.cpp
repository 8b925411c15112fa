// The MAC translators that read one record or event and keep nothing: random access timing, the uplink
// transmission statistics, the scheduling request period, BSR and SR, reset, configuration, uplink
// configuration, timer status and expiry, and the random access attempt.
#include <gtest/gtest.h>

#include "translators_mac/MacRecords.h"
#include "translators_mac/MacValues.h"

using mdmi_test::PluginHarness;
using namespace mac_test;

namespace {

// One row of a table test: a whole frame, not just a body, and what can be seen from outside after
// translating it, namely the return value, the result flag and the decoded members.
struct Case {
    const char* what;
    int kpi;
    std::vector<uint8_t> frame;
    int result;        // of translateKpi
    bool flagCleared;  // the result flag after the call
    Members members;   // of the value, when result is 1
};

void Expect(const Case& c) {
    auto& h = PluginHarness::Get();
    auto out = h.icdFrame(c.kpi, c.frame);
    EXPECT_EQ(out.result, c.result) << c.what;
    // The flag tells apart the two ways of giving nothing. In these tables a result of 2, for
    // input cut short or a timer state that is no expiry, comes with a cleared flag, while a
    // result of 0 leaves it set.
    EXPECT_EQ(h.translator(c.kpi)->m_result, !c.flagCleared) << c.what;
    // There is a value to decode only when the result is 1; the other rows leave their members
    // empty.
    if (c.result == 1) {
        EXPECT_EQ(Decode(h, c.kpi, out), c.members) << c.what;
    }
}

// Random access timing record 0x7082: latency at 4, access delay at 8.
std::vector<uint8_t> RachTiming(uint32_t latency, uint32_t delay) { return Bytes(4).u32(latency).u32(delay).vec(); }

// A body whose word 0 is w, followed by `more` zero bytes.
std::vector<uint8_t> Word(uint32_t w, size_t more = 0) { return Bytes().u32(w).zeros(more).vec(); }

}  // namespace

// Both values come from one 12-byte body, in which the latency ends at byte 8 and the access delay
// at byte 12. So 7 bytes refuse the latency and 8 are enough, while the access delay still fails
// with 11. The members are the frame number, a zero and the delay itself. The two differ on
// version 2: the latency gives a value of zeros, even from a one-byte body, and the access delay
// gives none.
TEST(MacTiming, FrameNumberAndDelays) {
    const Case cases[] = {
        {"latency with a 16-bit frame number", kpi::rachLatency,
         Record(kRachTiming, 1, RachTiming(37, 12), 0xFFFF), 1, false, {65535, 0, 37}},
        {"latency widened unsigned", kpi::rachLatency, Record(kRachTiming, 1, RachTiming(0xFFFFFFFF, 0), 12), 1, false,
         {12, 0, 4294967295}},
        {"latency of version 2: all zero, frame number too", kpi::rachLatency,
         Record(kRachTiming, 2, RachTiming(37, 12), 700), 1, false, {0, 0, 0}},
        {"latency of version 2 without the fields", kpi::rachLatency, Record(kRachTiming, 2, {1}, 700), 1, false, {0, 0, 0}},
        {"latency without body", kpi::rachLatency, Record(kRachTiming, 1, {}), 2, true, {}},
        {"latency cut before its field", kpi::rachLatency, Record(kRachTiming, 1, Prefix(RachTiming(37, 12), 7)), 2, true, {}},
        {"latency needs no access delay", kpi::rachLatency, Record(kRachTiming, 1, Prefix(RachTiming(37, 12), 8), 3), 1,
         false, {3, 0, 37}},
        {"access delay", kpi::ulRACHAccessDelayValue, Record(kRachTiming, 1, RachTiming(37, 12), 513), 1, false,
         {513, 0, 12}},
        {"access delay of version 2: nothing", kpi::ulRACHAccessDelayValue, Record(kRachTiming, 2, RachTiming(37, 12)),
         0, false, {}},
        {"access delay without body", kpi::ulRACHAccessDelayValue, Record(kRachTiming, 1, {}), 2, true, {}},
        {"access delay cut short", kpi::ulRACHAccessDelayValue, Record(kRachTiming, 1, Prefix(RachTiming(37, 12), 11)),
         2, true, {}},
    };
    for (const Case& c : cases) Expect(c);
}

// Values with the top bit set check the unsigned widening: 0x80000000 has to arrive as 2147483648,
// not as a negative number. A body of 27 bytes leaves the sixth value incomplete, and then none of
// the six is given.
TEST(MacUlTxStatistics, SixValuesInOrder) {
    const Case cases[] = {
        {"six values", kpi::macUlTxStatistics, Record(kUlTransmission, 1, UlTransmission(1, 2, 3, 4, 5, 6)), 1, false,
         {1, 2, 3, 4, 5, 6}},
        {"widened unsigned", kpi::macUlTxStatistics,
         Record(kUlTransmission, 1, UlTransmission(0xFFFFFFFF, 0, 0, 0, 0, 0x80000000)), 1, false,
         {4294967295, 0, 0, 0, 0, 2147483648}},
        {"version 2", kpi::macUlTxStatistics, Record(kUlTransmission, 2, UlTransmission(1, 2, 3, 4, 5, 6)), 0, false, {}},
        {"without body", kpi::macUlTxStatistics, Record(kUlTransmission, 1, {}), 2, true, {}},
        {"last value cut short", kpi::macUlTxStatistics,
         Record(kUlTransmission, 1, Prefix(UlTransmission(1, 2, 3, 4, 5, 6), 27)), 2, true, {}},
    };
    for (const Case& c : cases) Expect(c);
}

// The bit fields start at bit 8 of word 0. The configuration has its type in bits 8-9 and its mask
// in bits 10-23. The timer event has the timer less one in bits 8-9 and the state in bits 10-11,
// so 0xB00, with 1011 above its low byte, is timer 3 + 1 = 4 in state 2. Status and expiry read
// the same event, but expiry gives a value for state 2 and refuses states 1 and 3. The SR period
// of version 2 still gives a value, all zeros, where the configuration of version 2 gives none.
TEST(MacEvents, MembersAndTheirBitFields) {
    const Case cases[] = {
        {"SR period with a frame number", kpi::srPeriodChangeEvent, Event(kSrPeriodEvent, 1, {0, 200}, 1023), 1, false,
         {1023, 0, 200}},
        {"SR period of version 2: all zero", kpi::srPeriodChangeEvent, Event(kSrPeriodEvent, 2, {0, 200}, 1023), 1, false,
         {0, 0, 0}},
        {"SR period without body", kpi::srPeriodChangeEvent, Event(kSrPeriodEvent, 1, {}), 2, true, {}},
        {"SR period cut before byte 1", kpi::srPeriodChangeEvent, Event(kSrPeriodEvent, 1, {0}), 2, true, {}},
        {"BSR and SR", kpi::bsrAndSrEvent, Event(kBsrSrEvent, 1, {9, 255}), 1, false, {255}},
        {"BSR and SR version 0", kpi::bsrAndSrEvent, Event(kBsrSrEvent, 0, {9, 255}), 0, false, {}},
        {"BSR and SR without body", kpi::bsrAndSrEvent, Event(kBsrSrEvent, 1, {}), 2, true, {}},
        {"reset cause w[8-9] of all ones", kpi::macResetEvent, Event(kResetEvent, 1, Word(0xFFFFFFFF)), 1, false, {3}},
        {"reset cause 2", kpi::macResetEvent, Event(kResetEvent, 1, Word(0x200)), 1, false, {2}},
        {"reset cut to three bytes", kpi::macResetEvent, Event(kResetEvent, 1, {0, 3, 0}), 2, true, {}},
        {"configuration of all ones", kpi::macConfigurationEvent, Event(kConfigEvent, 1, Word(0xFFFFFFFF)), 1, false,
         {3, 16383}},
        {"configuration type 1, mask 0x2A5", kpi::macConfigurationEvent,
         Event(kConfigEvent, 1, Word((1u << 8) | (0x2A5u << 10))), 1, false, {1, 0x2A5}},
        {"configuration version 2", kpi::macConfigurationEvent, Event(kConfigEvent, 2, Word(1)), 0, false, {}},
        {"uplink configuration", kpi::macUlConfigurationEvent,
         Event(kUlConfigEvent, 1, Bytes().u32(0xFFFFFEFF).u16(10240).u16(65535).vec()), 1, false, {0, 10240, 65535}},
        {"uplink configuration with TTI bundling", kpi::macUlConfigurationEvent,
         Event(kUlConfigEvent, 1, Bytes().u32(0x100).u16(5).u16(320).vec()), 1, false, {1, 5, 320}},
        {"uplink configuration cut short", kpi::macUlConfigurationEvent,
         Event(kUlConfigEvent, 1, Bytes().u32(0x100).u16(5).u8(1).vec()), 2, true, {}},
        {"timer status: timer 4, state 2", kpi::macTimerStatusEvent, Event(kTimerEvent, 1, Word(0xB00)), 1, false, {4, 2}},
        {"timer status of all ones", kpi::macTimerStatusEvent, Event(kTimerEvent, 1, Word(0xFFFFFFFF)), 1, false, {4, 3}},
        {"timer status: timer 1, state 0", kpi::macTimerStatusEvent, Event(kTimerEvent, 1, Word(0)), 1, false, {1, 0}},
        {"timer status without body", kpi::macTimerStatusEvent, Event(kTimerEvent, 1, {}), 2, true, {}},
        {"timer expiry: timer 4 expired", kpi::macTimerExpiryEvent, Event(kTimerEvent, 1, Word(0xB00)), 1, false, {4}},
        {"timer expiry: state 1 is no expiry", kpi::macTimerExpiryEvent, Event(kTimerEvent, 1, Word(0x700)), 2, true, {}},
        {"timer expiry: state 3 is no expiry", kpi::macTimerExpiryEvent, Event(kTimerEvent, 1, Word(0xF00)), 2, true, {}},
        {"timer expiry version 2", kpi::macTimerExpiryEvent, Event(kTimerEvent, 2, Word(0xB00)), 0, false, {}},
        {"timer expiry without body", kpi::macTimerExpiryEvent, Event(kTimerEvent, 1, {}), 2, true, {}},
    };
    for (const Case& c : cases) Expect(c);
}

namespace {

// Random access attempt event 0x7581 (32 bytes).
struct RachAttempt {
    // In word 0 the attempt takes bits 8-15, the result 16-18, the contention 19, the group 20-21,
    // the index 22-27 and the contention result 29-31; bit 28 stays zero.
    uint32_t attempt, result, contention, group, index, contentionResult;  // byte 1 and word 0 bits 16-31
    uint32_t ulGrant, timingAdvance;                                        // u32 at 4: bits 0-19, 20-30
    // The backoff is set as a full u16 although only its low ten bits come back, so that a test
    // can fill the six bits above them.
    uint16_t tcRnti, backoff;                                               // u16 at 8 and 14
    uint8_t powerOffset;                                                    // byte 16
    uint16_t msg3Length;                                                    // u16 at 30
};

std::vector<uint8_t> Build(const RachAttempt& a) {
    Bytes b(32);
    // The fields are shifted in without masks, so the caller has to keep each within its width: a
    // group of 4 would change the index, and an index of 64 would set bit 28.
    b.at(0, (a.attempt << 8) | (a.result << 16) | (a.contention << 19) | (a.group << 20) | (a.index << 22) |
                (a.contentionResult << 29), 4);
    b.at(4, a.ulGrant | (a.timingAdvance << 20), 4).at(8, a.tcRnti, 2).at(14, a.backoff, 2).at(16, a.powerOffset, 1);
    // The ten message 3 bytes are filled with 0x30 to 0x39 whatever the length field says, so the
    // number copied depends on that field alone.
    for (size_t i = 20; i < 30; ++i) b.at(i, static_cast<uint8_t>(0x30 + i - 20), 1);
    b.at(30, a.msg3Length, 2);
    return b.vec();
}

}  // namespace

TEST(MacRachAttemptEvent, ResultMappingMessage2AndMessage3) {
    auto& h = PluginHarness::Get();
    // w[16-18] -> member 2 and member 8 (1 when w[16-17] is 0 or w[16-18] is 3).
    struct Mapping {
        uint32_t result;
        long member2, member8;
    } mappings[] = {{0, 0, 1}, {1, 4, 0}, {2, 1, 0}, {3, 2, 1}, {4, 3, 1}, {5, 0, 0}, {6, 0, 0}, {7, 0, 0}};
    // Results 1 to 4 map to 4, 1, 2 and 3, the others to 0. Member 8 tests two bits for zero but
    // three bits for 3: result 4 (binary 100) has 00 in its low bits and gives 1, while 7 (binary
    // 111) has 11 there but is not 3, and gives 0.
    for (const Mapping& m : mappings) {
        RachAttempt a{3, m.result, 1, 2, 63, 5, 0xFFFFF, 2047, 0xBEEF, 0x3FF, 200, 4};
        auto out = h.icdEvent(kpi::macRachAttemptEvent, kRachAttemptEvent, 1, Build(a));
        ASSERT_EQ(out.result, 1) << m.result;
        // The expected members follow the order of the value, not of the event: the power offset
        // from byte 16 comes sixth, the grant from the u32 at 4 eleventh. Message 3 is not among
        // them and is checked apart below.
        EXPECT_EQ(Decode(h, kpi::macRachAttemptEvent, out),
                  (Members{3, m.member2, 1, 2, 63, 200, 0x3FF, m.member8, 0xBEEF, 2047, 0xFFFFF, 5}))
            << m.result;
    }

    // The backoff is bits 0-9 of its u16, the grant bits 0-19 and the timing advance bits 52-62 of h.
    RachAttempt ones{255, 7, 1, 3, 63, 7, 0xFFFFF, 2047, 0xFFFF, 0xFFFF, 255, 10};
    auto out = h.icdEvent(kpi::macRachAttemptEvent, kRachAttemptEvent, 1, Build(ones));
    ASSERT_EQ(out.result, 1);
    // A backoff of 0xFFFF comes back as 1023, its low ten bits, and result 7 leaves members 2 and
    // 8 at 0.
    EXPECT_EQ(Decode(h, kpi::macRachAttemptEvent, out),
              (Members{255, 0, 1, 3, 63, 255, 1023, 0, 0xFFFF, 2047, 0xFFFFF, 7}));

    // Message 3: min(the u16 at 30, 10) bytes from offset 20.
    struct Message3 {
        uint16_t length;
        size_t copied;
    } lengths[] = {{0, 0}, {4, 4}, {10, 10}, {12, 10}, {65535, 10}};
    // The lengths lie below, at and above the ten bytes from offset 20 to 29. Without the limit, a
    // length of 12 would take in the length field itself at 30, and 65535 would run far past the
    // 32-byte event.
    for (const Message3& m : lengths) {
        RachAttempt a{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, m.length};
        auto o = h.icdEvent(kpi::macRachAttemptEvent, kRachAttemptEvent, 1, Build(a));
        ASSERT_EQ(o.result, 1) << m.length;
        auto v = h.decode<MacRachAttempt_t>(kpi::macRachAttemptEvent, o);
        ASSERT_TRUE(v);
        EXPECT_EQ(std::vector<uint8_t>(v->msg3Pdu.buf, v->msg3Pdu.buf + v->msg3Pdu.size), Counting(0x30, m.copied))
            << m.length;
    }

    // With a length of 4 message 3 ends at byte 23, yet a body cut to 31 bytes is refused, because
    // the u16 at 30 then lacks its second byte.
    const auto body = Build(RachAttempt{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4});
    // The last row wraps the same id and body as a record instead of an event and gets 0, so a
    // matching id alone is not enough.
    const Case refusals[] = {
        {"without body", kpi::macRachAttemptEvent, Event(kRachAttemptEvent, 1, {}), 2, true, {}},
        {"version 2", kpi::macRachAttemptEvent, Event(kRachAttemptEvent, 2, body), 0, false, {}},
        {"cut before the message 3 length", kpi::macRachAttemptEvent, Event(kRachAttemptEvent, 1, Prefix(body, 31)), 2,
         true, {}},
        {"a record of the same id", kpi::macRachAttemptEvent, Record(kRachAttemptEvent, 1, body), 0, false, {}},
    };
    for (const Case& c : refusals) Expect(c);
}
