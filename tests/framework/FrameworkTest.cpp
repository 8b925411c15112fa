/*
 * Checks the pieces an input passes through on its way to a KPI: splitting a frame into header and
 * body, holding bytes, encoding ASN.1 values, and translating through the plugin. Frames are built
 * in memory and either parsed directly or sent through the shared harness, whose plugin keeps its
 * settings from one test to the next. The encoder's failure mark is also shared, and reading it
 * clears it, so tests that use either must set or clear that state themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AsnEncoder.h"
#include "CellReselectionEventType.h"
#include "DeviceName.h"
#include "EmMessage.h"
#include "IcdFrame.h"
#include "KpiObj.h"
#include "support/PluginHarness.h"
#include "der_encoder.h"
#include "translators/common/KpiTypes.h"

TEST(IcdFrame, HeaderFieldsByPayloadTypeAndVersion) {
    const std::vector<uint8_t> body = {1, 2, 3, 4};
    struct Case {
        bool record;
        uint8_t headerVersion;
    } cases[] = {{true, 0}, {false, 1}, {false, 2}};
    for (const Case& c : cases) {
        auto frame = MakeIcdFrame(c.record, c.headerVersion, 9, 0x7100, 0x0BCD, 0x1122334455667788ULL, body);
        // The header takes 16 bytes in all three layouts, so 16 + 4 body bytes give 20 and the
        // body starts at offset 16.
        ASSERT_EQ(frame.size(), 20u);
        IcdFrameView v;
        ASSERT_TRUE(ParseIcdFrame(frame.data(), frame.size(), v));
        EXPECT_EQ(v.isRecord, c.record);
        EXPECT_EQ(v.version, 9);
        EXPECT_EQ(v.id, 0x7100);
        EXPECT_EQ(v.frameNumber, 0x0BCD);
        EXPECT_EQ(v.timestamp, 0x1122334455667788ULL);
        EXPECT_EQ(v.bodyLength, 4u);
        EXPECT_EQ(v.body, frame.data() + 16);
        // A version 1 event keeps its id at offset 4, the others at offset 6.
        const size_t idAt = !c.record && c.headerVersion == 1 ? 4 : 6;
        // The id is stored low byte first: 0x00, then 0x71, reads back as 0x7100.
        EXPECT_EQ(frame[idAt] | (frame[idAt + 1] << 8), 0x7100);
    }
}

TEST(IcdFrame, FramesCutShortAreBoundedToWhatWasDelivered) {
    auto frame = MakeIcdFrame(true, 0, 1, 0x7100, 0, 0, std::vector<uint8_t>(32, 0xEE));
    IcdFrameView v;
    ASSERT_TRUE(ParseIcdFrame(frame.data(), 16 + 5, v));
    EXPECT_EQ(v.bodyLength, 5u);  // L says 32, only 5 arrived
    // A bare header is still a frame, with a null body, while one byte less is refused; a null
    // pointer is refused whatever length comes with it.
    ASSERT_TRUE(ParseIcdFrame(frame.data(), 16, v));
    EXPECT_EQ(v.body, nullptr);
    EXPECT_FALSE(ParseIcdFrame(frame.data(), 15, v));
    EXPECT_FALSE(ParseIcdFrame(nullptr, 100, v));
}

TEST(IcdFrame, UnknownPayloadTypesAndEventVersionsAreNoInput) {
    auto frame = MakeIcdFrame(false, 2, 1, 0x7100, 0, 0, {1, 2});
    IcdFrameView v;
    // Only byte 0 changes, so it alone decides. With a low nibble of 0 the high nibble must be 1
    // or 2: 0x10 and 0x20 pass below, while 0x00, 0x30 and 0xF0 fail here.
    for (uint8_t byte0 : {0x02, 0x0F, 0x00, 0x30, 0xF0}) {
        frame[0] = byte0;
        EXPECT_FALSE(ParseIcdFrame(frame.data(), frame.size(), v)) << int(byte0);
    }
    for (uint8_t byte0 : {0x01, 0x31, 0x10, 0x20}) {
        frame[0] = byte0;
        EXPECT_TRUE(ParseIcdFrame(frame.data(), frame.size(), v)) << int(byte0);
    }
}

TEST(KpiObj, CopiesAndCountsEveryStore) {
    KpiObj obj;
    // Starts nonzero so that the check for 0 proves the getter writes the length even when nothing
    // is stored.
    size_t n = 1;
    EXPECT_EQ(obj.GetByteArray(n), nullptr);
    EXPECT_EQ(n, 0u);
    std::vector<uint8_t> bytes = {9, 8, 7};
    obj.SetByteArray(bytes.data(), bytes.size());
    // Changing the source after the store shows that the object holds its own copy: the first byte
    // is still 9.
    bytes[0] = 0;
    EXPECT_EQ(obj.GetByteArray(n)[0], 9);
    EXPECT_EQ(obj.Generation(), 1u);
    // A null pointer empties the object despite the length of 5, and still counts as a store, so
    // the generation goes to 2.
    obj.SetByteArray(nullptr, 5);
    EXPECT_EQ(obj.GetByteArray(n), nullptr);
    EXPECT_EQ(obj.Generation(), 2u);
}

namespace {

// The key is the vector that collects the output. The encoder may call this many times for one
// value, so each piece is appended; a negative return would abort the encoding.
int AppendTo(const void* p, size_t n, void* key) {
    auto* out = static_cast<std::vector<uint8_t>*>(key);
    out->insert(out->end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    return 0;
}

// What asn1c's own encoder writes, through its output callback.
std::vector<uint8_t> DerOf(asn_TYPE_descriptor_t& type, void* value) {
    std::vector<uint8_t> out;
    // An empty result can only mean failure, since even an empty string encodes to a tag and a
    // length.
    return der_encode(&type, value, AppendTo, &out).encoded < 0 ? std::vector<uint8_t>() : out;
}

}  // namespace

// Short and long values (a long one does not fit the encoder's fixed buffer and is counted first) come out
// as asn1c writes them; a value that does not encode gives null and marks the failure once.
TEST(AsnEncoder, EncodingsOfEveryLengthAndFailures) {
    // Drops any failure left by earlier code, which would otherwise be blamed on the first size.
    AsnEncoder::TakeFailure();
    // The sizes also vary the DER length field: 5 fits in one byte, 4000 needs 82 0F A0, and 70000
    // needs 83 01 11 70.
    for (size_t n : {size_t{0}, size_t{5}, size_t{4000}, size_t{4096}, size_t{70000}}) {
        std::string text(n, 'k');
        DeviceName_t name{};
        name.buf = n == 0 ? nullptr : reinterpret_cast<uint8_t*>(text.data());  // an empty one without a buffer
        name.size = static_cast<int>(n);
        const std::vector<uint8_t> expected = DerOf(asn_DEF_DeviceName, &name);
        ASSERT_FALSE(expected.empty());
        size_t length = 0;
        const unsigned char* bytes = AsnEncoder::Encode(&asn_DEF_DeviceName, &name, length);
        ASSERT_NE(bytes, nullptr) << n;
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + length), expected) << n;
        EXPECT_FALSE(AsnEncoder::TakeFailure()) << n;
    }
    CellReselectionEventType_t nothing{};  // a CHOICE with no alternative present does not encode
    // Starts at 1 so that the check for 0 shows a failed encoding resets the length.
    size_t length = 1;
    EXPECT_EQ(AsnEncoder::Encode(&asn_DEF_CellReselectionEventType, &nothing, length), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_TRUE(AsnEncoder::TakeFailure());
    EXPECT_FALSE(AsnEncoder::TakeFailure());
}

TEST(TranslateTime, ZeroIsFilledFromTheModemBaseTimeForIcdInputs) {
    auto& h = mdmi_test::PluginHarness::Get();
    std::vector<uint8_t> body(32, 0);
    body[2] = 3;  // band 3
    auto frame = MakeIcdFrame(true, 0, 1, 0x7100, 0, 2500000 /* us */, body);
    h.plugin().setModemBaseTime(0, 1420070400000000UL);
    auto out = h.icdFrame(kpi::bandIndicatorValue, frame, 0);
    ASSERT_EQ(out.result, 1);
    // Base and frame time are both in microseconds: 1420070400000 ms plus 2500000 / 1000 gives
    // 1420070402500 ms.
    EXPECT_EQ(out.trap.timeMillis, 1420070400000000UL / 1000 + 2500);
    auto given = h.icdFrame(kpi::bandIndicatorValue, frame, 7000);  // a time the caller gives is kept
    EXPECT_EQ(given.trap.timeMillis, 7u);
    // The plugin outlives this test, so the base time is put back to zero for those that follow.
    h.plugin().setModemBaseTime(0, 0);
}

TEST(TranslateInputs, NullOrUnknownInputsAreRefused) {
    // The results differ: 3 refuses an unusable input, 0 means nothing was translated, and 1, as
    // in the test above, is a success.
    auto& h = mdmi_test::PluginHarness::Get();
    KpiObj obj;
    // EM without a message view is an error; an unknown source too.
    EXPECT_EQ(h.plugin().translateKpi(kpi::bandIndicatorValue, 0, 0, 1, KPI_SOURCE_EM, obj, 0, nullptr, nullptr), 3);
    EXPECT_EQ(h.plugin().translateKpi(kpi::bandIndicatorValue, 0, 0, 1, static_cast<KPI_SOURCE_TYPE>(9), obj, 0,
                                      nullptr, nullptr),
              3);
    // A slot without a translator, and a kpiType outside the table.
    EXPECT_EQ(h.plugin().translateKpi(4, 0, 0, 1, KPI_SOURCE_AP, obj, 0, nullptr, nullptr), 0);
    EXPECT_EQ(h.plugin().translateKpi(-1, 0, 0, 1, KPI_SOURCE_AP, obj, 0, nullptr, nullptr), 0);
    // An EM message no translator knows.
    MapEmMessage unknown("MSG_ID_EM_NOT_A_MESSAGE");
    EXPECT_EQ(h.em(kpi::bandIndicatorValue, unknown).result, 0);
}

TEST(MapEmMessage, FieldsByPath) {
    MapEmMessage m("MSG_ID_EM_X", 2);
    m.setInt("a.b[0]", -7).setBuf("buf", {1, 2, 3}).setRaw({5, 6});
    int64_t v = 0;
    EXPECT_TRUE(m.getInt("a.b[0]", v));
    EXPECT_EQ(v, -7);
    // The index is part of the path, so setting element 0 does not make element 1 exist.
    EXPECT_FALSE(m.getInt("a.b[1]", v));
    size_t n = 0;
    // Two of the three stored bytes are asked for, and the length reports 2, not the stored size.
    EXPECT_NE(m.getBuf("buf", 2, n), nullptr);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(m.getBuf("none", 2, n), nullptr);
    EXPECT_NE(m.raw(n), nullptr);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(m.simIndex(), 2);
}
