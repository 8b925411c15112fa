// Trap raw records (packing, discard parts, parsing) and the record ring they are queued in.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "TransportTestSupport.h"
#include "libmdmonitor/transport/CircularBufEx.h"
#include "libmdmonitor/transport/TrapPacker.h"

using namespace libmdmonitor;
using transport_test::Bytes;

namespace {

// Copies the whole record, headers and any discard part included, so that gtest compares two
// vectors by content instead of two pointers.
Bytes RawOf(const TrapPacker& p) { return Bytes(p.rawData, p.rawData + p.rawLen); }

// Makes repeatable test bytes that differ by position: each is 13 more than the one before, modulo
// 256, so seed 1 gives 1, 14, 27, 40. A shifted or swapped byte then shows up in a comparison, and
// different seeds keep several payloads apart.
Bytes Pattern(size_t n, uint8_t seed = 0) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 13);
    return b;
}

TEST(TrapPackerTest, PacksOneTrapPart) {
    const Bytes payload = Pattern(100);
    TrapPacker p(TRAP_TYPE_EM, payload.data(), payload.size());
    ASSERT_TRUE(p.initialized);
    // The header is one kind byte, 3 for TRAP_TYPE_EM, and the payload length as a little-endian
    // 32-bit number: 0x64 is 100.
    Bytes expected = {0x03, 0x64, 0x00, 0x00, 0x00};
    expected.insert(expected.end(), payload.begin(), payload.end());
    EXPECT_EQ(RawOf(p), expected);
    EXPECT_EQ(p.trapType, TRAP_TYPE_EM);
    EXPECT_EQ(p.trapLen, 100u);
    EXPECT_EQ(Bytes(p.trapData, p.trapData + p.trapLen), payload);
    // With no discard entry set, the record has no discard part and the pointer stays null.
    EXPECT_EQ(p.discardInfo, nullptr);
}

TEST(TrapPackerTest, PacksIntoCallerStorageTheSameBytes) {
    const Bytes payload = Pattern(65536, 3);
    // A 65536-byte payload with all nine discard types needs 5 + 65536 + 5 + 9 * 5 = 65591 bytes,
    // which is exactly TRAP_MAX_RECORD_LEN, so this storage has no spare byte.
    std::vector<uint8_t> storage(TRAP_MAX_RECORD_LEN, 0xEE);
    {
        // Both packers live only in this inner scope, so their destructors have run by the time
        // the storage is read again below.
        TrapPacker own(TRAP_TYPE_ICD_RECORD, payload.data(), payload.size());
        TrapPacker borrowed(TRAP_TYPE_ICD_RECORD, payload.data(), payload.size(), storage.data(), storage.size());
        ASSERT_TRUE(borrowed.initialized);
        EXPECT_EQ(borrowed.rawData, storage.data());
        // Discard entries accept types 0 to 8, including 0 and 1, which are refused as the type of
        // a trap part.
        for (int t = 0; t <= 8; ++t) {
            own.SetDiscardInfo(static_cast<TRAP_TYPE>(t), t + 1);
            EXPECT_TRUE(borrowed.SetDiscardInfo(static_cast<TRAP_TYPE>(t), t + 1));
        }
        EXPECT_EQ(RawOf(borrowed), RawOf(own));
    }
    EXPECT_EQ(storage[0], 0x07);  // still there: the packer did not free the caller's storage
    // Storage too small for the record and a full discard part is refused, never overrun.
    TrapPacker small(TRAP_TYPE_EM, payload.data(), 100, storage.data(), 100 + 5 + 49);
    // The room for discard entries is demanded up front, even if none is ever set: 100 + 5 + 50 =
    // 155 bytes are needed and 154 are offered.
    EXPECT_FALSE(small.initialized);
}

TEST(TrapPackerTest, RejectsBadTypesAndLengths) {
    // One byte more than the largest payload; each case below passes a prefix of it, so even the
    // oversized length stays within real memory.
    const Bytes big = Pattern(65537);
    struct Case {
        int type;
        size_t len;
        bool initialized;
        bool logsInvalidType;
    };
    // The limits are tried from both sides: 65536 passes and 65537 fails, and types 0, 1 and 9
    // fail. A bad length is refused without the invalid type message, which is why the two
    // outcomes have separate columns.
    const Case cases[] = {
        {TRAP_TYPE_ICD_EVENT, 65536, true, false}, {TRAP_TYPE_OTA, 1, true, false}, {TRAP_TYPE_EM, 65537, false, false},
        {TRAP_TYPE_EM, 0, false, false},           {0, 10, false, true},            {1, 10, false, true},
        {9, 10, false, true},
    };
    transport_test::VerboseMonitorLog verbose;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " len " << c.len);
        // A new capture for each case, so a message logged by an earlier case cannot satisfy the
        // check of a later one.
        mdmi_platform::ScopedLogCapture capture;
        TrapPacker p(static_cast<TRAP_TYPE>(c.type), big.data(), c.len);
        EXPECT_EQ(p.initialized, c.initialized);
        // A refused packer reports a raw length of zero; an accepted one adds the five header
        // bytes, so 65536 becomes 65541.
        EXPECT_EQ(p.rawLen, c.initialized ? c.len + 5 : 0u);
        EXPECT_EQ(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor",
                                   "Invalid trap type: [" + std::to_string(c.type) + "]"),
                  c.logsInvalidType);
    }
    TrapPacker none(TRAP_TYPE_EM, nullptr, 10);
    EXPECT_FALSE(none.initialized);
}

TEST(TrapPackerTest, DiscardPartFollowsTheTrapInTheOrderEntriesAreSet) {
    const Bytes payload = Pattern(4, 1);
    TrapPacker p(TRAP_TYPE_ICD_RECORD, payload.data(), payload.size());
    EXPECT_TRUE(p.SetDiscardInfo(TRAP_TYPE_OTA, 1));
    EXPECT_TRUE(p.SetDiscardInfo(TRAP_TYPE_EM, 2));
    Bytes expected = {0x07, 0x04, 0x00, 0x00, 0x00};
    expected.insert(expected.end(), payload.begin(), payload.end());
    // In a discard part the number after the kind byte 1 counts entries, not bytes. Here it is 2,
    // followed by two five-byte entries of type and little-endian count: type 2 once, then type 3
    // twice.
    const Bytes discard = {0x01, 0x02, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00, 0x00, 0x03, 0x02, 0x00, 0x00, 0x00};
    expected.insert(expected.end(), discard.begin(), discard.end());
    EXPECT_EQ(RawOf(p), expected);

    // Updating an entry changes its count in place; all nine types fit.
    EXPECT_TRUE(p.SetDiscardInfo(TRAP_TYPE_EM, 70000));
    // The count 70000 does not fit in 16 bits, yet the length is unchanged, because each entry
    // reserves four bytes for its count.
    EXPECT_EQ(p.rawLen, expected.size());
    EXPECT_EQ(p.GetDiscardInfo(TRAP_TYPE_EM), 70000u);
    EXPECT_EQ(p.GetDiscardInfo(TRAP_TYPE_OTA), 1u);
    // A type without an entry reads as zero, the same as a failed lookup.
    EXPECT_EQ(p.GetDiscardInfo(TRAP_TYPE_IP), 0u);
    // Two of these nine calls update the entries set above and seven append, giving 9 bytes of
    // trap part and 50 of discard part.
    for (int t = 0; t <= 8; ++t) EXPECT_TRUE(p.SetDiscardInfo(static_cast<TRAP_TYPE>(t), 100 + t));
    EXPECT_EQ(p.rawLen, 5 + 4 + 5 + 9 * 5u);
    EXPECT_FALSE(p.SetDiscardInfo(static_cast<TRAP_TYPE>(9), 1));

    TrapPacker largest(TRAP_TYPE_EM, Pattern(65536).data(), 65536);
    for (int t = 0; t <= 8; ++t) EXPECT_TRUE(largest.SetDiscardInfo(static_cast<TRAP_TYPE>(t), 1));
    EXPECT_EQ(largest.rawLen, TRAP_MAX_RECORD_LEN);
}

TEST(TrapPackerTest, DiscardInfoNeedsAValidRecord) {
    mdmi_platform::ScopedLogCapture capture;
    transport_test::VerboseMonitorLog verbose;
    // Kind 1 marks a discard part, so it is refused as a trap type and leaves the packer
    // uninitialized for the calls below.
    TrapPacker p(static_cast<TRAP_TYPE>(1), Pattern(3).data(), 3);
    EXPECT_FALSE(p.SetDiscardInfo(TRAP_TYPE_EM, 1));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor", "TrapPacker was not initialized."));
    EXPECT_EQ(p.GetDiscardInfo(TRAP_TYPE_EM), 0u);
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_DEBUG, "libmdmonitor", "No discard count."));
}

TEST(TrapPackerTest, ParsesWhatItPacks) {
    // A length of 300 is 0x012C, so the parser has to combine more than one length byte.
    const Bytes payload = Pattern(300, 5);
    TrapPacker out(TRAP_TYPE_OTA, payload.data(), payload.size());
    out.SetDiscardInfo(TRAP_TYPE_EM, 4);
    out.SetDiscardInfo(TRAP_TYPE_ICD_EVENT, 9);
    // Without a type argument the constructor parses an existing record instead of packing a
    // payload.
    TrapPacker in(out.rawData, out.rawLen);
    ASSERT_TRUE(in.initialized);
    EXPECT_EQ(in.trapType, TRAP_TYPE_OTA);
    EXPECT_EQ(Bytes(in.trapData, in.trapData + in.trapLen), payload);
    ASSERT_NE(in.discardInfo, nullptr);
    EXPECT_EQ(in.GetDiscardInfo(TRAP_TYPE_EM), 4u);
    EXPECT_EQ(in.GetDiscardInfo(TRAP_TYPE_ICD_EVENT), 9u);
    EXPECT_EQ(in.GetDiscardInfo(TRAP_TYPE_OTA), 0u);
    // A received record can take more discard entries.
    EXPECT_TRUE(in.SetDiscardInfo(TRAP_TYPE_PSTIME, 2));
    EXPECT_EQ(in.GetDiscardInfo(TRAP_TYPE_PSTIME), 2u);

    // Read in place: the same parts, pointing into the bytes received, which no discard entry changes.
    const Bytes received(out.rawData, out.rawData + out.rawLen);
    // The in-place packer points into these bytes, so they must outlive it and stay unmoved.
    const TrapPacker view(TrapPacker::kInPlace, received.data(), received.size());
    ASSERT_TRUE(view.initialized);
    EXPECT_EQ(view.trapType, TRAP_TYPE_OTA);
    EXPECT_EQ(view.trapData, received.data() + 5);
    EXPECT_EQ(Bytes(view.trapData, view.trapData + view.trapLen), payload);
    EXPECT_EQ(view.GetDiscardInfo(TRAP_TYPE_EM), 4u);
    EXPECT_EQ(view.GetDiscardInfo(TRAP_TYPE_ICD_EVENT), 9u);
    TrapPacker readOnly(TrapPacker::kInPlace, received.data(), received.size());
    // An in-place record refuses both kinds of change: updating the EM entry it already has, and
    // adding a PSTIME entry it lacks.
    EXPECT_FALSE(readOnly.SetDiscardInfo(TRAP_TYPE_EM, 7));
    EXPECT_FALSE(readOnly.SetDiscardInfo(TRAP_TYPE_PSTIME, 2));
    EXPECT_EQ(readOnly.GetDiscardInfo(TRAP_TYPE_EM), 4u);
    EXPECT_EQ(received, Bytes(out.rawData, out.rawData + out.rawLen));
}

TEST(TrapPackerTest, ParseRejectsMalformedRecords) {
    // The trapType field is what the packer holds afterwards, even on refusal. A null log means
    // that no specific message is checked.
    struct Case {
        const char* name;
        Bytes raw;
        bool ok;
        int trapType;
        const char* log;
    };
    // Parts are parsed in order, so a trap part read before the fault leaves its type behind: the
    // bad discard type 9 comes after a valid EM part and ends with trapType 3. The huge count,
    // times five, exceeds 32 bits, yet must not pass the size check with only five bytes present.
    // Unlike ParseRecord in the test support, this parser accepts a second trap part and keeps the
    // last.
    const Case cases[] = {
        {"discard part not last", {0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0x01, 0x00, 0x00, 0x00, 0xEE}, false, 0,
         "Discard Info should be the last part in raw data."},
        {"invalid discard type", {0x03, 0x01, 0, 0, 0, 0xAA, 0x01, 0x01, 0, 0, 0, 0x09, 0x01, 0, 0, 0}, false, 3,
         "Invalid discard info type: [9]"},
        {"payload runs past the record", {0x03, 0x05, 0x00, 0x00, 0x00, 0xAA}, false, 0, nullptr},
        {"discard entries run past the record", {0x03, 0x01, 0, 0, 0, 0xAA, 0x01, 0x02, 0, 0, 0, 0x02, 1, 0, 0, 0},
         false, 3, nullptr},
        {"huge entry count", {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 1, 0, 0, 0}, false, 0, nullptr},
        {"part header cut", {0x03, 0x01, 0, 0, 0, 0xAA, 0x01, 0x00}, false, 3, nullptr},
        {"unknown kind is kept as type 0", {0x00, 0x02, 0, 0, 0, 0xAA, 0xBB}, true, 0, "Unknown trap type: [0], len: [2]"},
        {"later trap part replaces earlier", {0x03, 0x01, 0, 0, 0, 0xAA, 0x08, 0x01, 0, 0, 0, 0xBB}, true, 8, nullptr},
    };
    transport_test::VerboseMonitorLog verbose;
    // A copy and a record read in place (from exactly sized bytes) take and refuse the same.
    for (const bool inPlace : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (inPlace ? ", in place" : ", copied"));
            mdmi_platform::ScopedLogCapture capture;
            // The pointer lets the constructor be chosen at run time while both modes share the
            // checks below.
            const std::unique_ptr<TrapPacker> p =
                inPlace ? std::make_unique<TrapPacker>(TrapPacker::kInPlace, c.raw.data(), c.raw.size())
                        : std::make_unique<TrapPacker>(c.raw.data(), c.raw.size());
            EXPECT_EQ(p->initialized, c.ok);
            EXPECT_EQ(p->trapType, c.trapType);
            if (!c.ok) {
                EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor", "Parse rawData failed."));
            }
            // Checked apart from the result, because an accepted record can log an error too, as
            // the unknown type 0 does.
            if (c.log) {
                EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor", c.log));
            }
        }
    }
    // The temporary bytes last until the end of this declaration, long enough for the constructor
    // to read them.
    TrapPacker tooLong(Pattern(TRAP_MAX_RECORD_LEN + 1).data(), TRAP_MAX_RECORD_LEN + 1);
    EXPECT_FALSE(tooLong.initialized);
    EXPECT_EQ(tooLong.rawData, nullptr);
    TrapPacker tooLongInPlace(TrapPacker::kInPlace, Pattern(TRAP_MAX_RECORD_LEN + 1).data(), TRAP_MAX_RECORD_LEN + 1);
    EXPECT_FALSE(tooLongInPlace.initialized);
}

// Before InitBuffer the ring reports itself both full and empty. CheckOut returns 0 when there is
// nothing to read, but -1 for a null destination.
TEST(CircularBufExTest, UnallocatedRingTakesNothing) {
    CircularBufEx ring;
    uint8_t b[4] = {1, 2, 3, 4};
    EXPECT_TRUE(ring.IsFull());
    EXPECT_TRUE(ring.IsEmpty());
    EXPECT_FALSE(ring.CheckIn(b, 4));
    EXPECT_EQ(ring.CheckOut(b, 4), 0);
    EXPECT_EQ(ring.CheckOut(nullptr, 4), -1);
    EXPECT_FALSE(ring.CheckIn(nullptr, 4));
}

TEST(CircularBufExTest, TwoMiBRingHoldsOneByteLessThanItsSize) {
    CircularBufEx ring;
    ASSERT_TRUE(ring.InitBuffer(0x200000));
    EXPECT_EQ(ring.GetEmptySpace(), 2097151);
    // This is the largest record a packer can produce, so the test fills the ring as long traps
    // would.
    const Bytes chunk = Pattern(65591);
    int held = 0;
    // Thirty-one records fit, 2033321 bytes in all, which leaves 63830 free.
    while (2097151 - held >= 65591) {
        ASSERT_TRUE(ring.CheckIn(chunk.data(), 65591));
        held += 65591;
    }
    const int rest = 2097151 - held;
    EXPECT_FALSE(ring.CheckIn(chunk.data(), rest + 1));  // a record never enters partly
    // The free space is exactly what the payload bytes leave, so record boundaries cost no ring
    // space, and the refused call changed nothing.
    EXPECT_EQ(ring.GetEmptySpace(), rest);
    ASSERT_TRUE(ring.CheckIn(chunk.data(), rest));
    EXPECT_TRUE(ring.IsFull());
    EXPECT_EQ(ring.GetEmptySpace(), 0);
    EXPECT_FALSE(ring.CheckIn(chunk.data(), 1));
}

// Records wrapping around the end come out whole and one at a time; a small destination gets the rest of a
// record on the next call.
TEST(CircularBufExTest, RecordsSurviveWrapAroundAndComeOutOneByOne) {
    CircularBufEx ring;
    // A size of 100 gives 99 usable bytes. The first two records take 90, so the 50-byte one is
    // refused until the 60-byte one has been read.
    ASSERT_TRUE(ring.InitBuffer(100));
    uint8_t out[200];
    const Bytes a = Pattern(60, 1), b = Pattern(30, 2), c = Pattern(50, 3);
    ASSERT_TRUE(ring.CheckIn(a.data(), 60));
    ASSERT_TRUE(ring.CheckIn(b.data(), 30));
    EXPECT_FALSE(ring.CheckIn(c.data(), 50));
    // The destination could hold both queued records, but one call returns at most one.
    ASSERT_EQ(ring.CheckOut(out, 200), 60);
    EXPECT_EQ(Bytes(out, out + 60), a);
    ASSERT_TRUE(ring.CheckIn(c.data(), 50));  // 10 bytes at the end, 40 from the start
    ASSERT_EQ(ring.CheckOut(out, 200), 30);
    EXPECT_EQ(Bytes(out, out + 30), b);
    // A record cut short by a small destination keeps its remaining 43 bytes at the front of the
    // queue; the next call returns those.
    ASSERT_EQ(ring.CheckOut(out, 7), 7);
    ASSERT_EQ(ring.CheckOut(out + 7, 200), 43);
    EXPECT_EQ(Bytes(out, out + 50), c);
    EXPECT_TRUE(ring.IsEmpty());
    EXPECT_EQ(ring.CheckOut(out, 200), 0);
    // All 99 bytes are free again although reading stopped in the middle of the buffer.
    EXPECT_EQ(ring.GetEmptySpace(), 99);

    ring.Clear();
    EXPECT_TRUE(ring.IsEmpty());
    // After Clear even one byte is refused, as in a ring that was never given a buffer.
    EXPECT_FALSE(ring.CheckIn(a.data(), 1));
}

}  // namespace
