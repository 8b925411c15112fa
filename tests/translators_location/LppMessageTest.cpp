// lppMessage: LPP messages from "MSG_ID_EM_LPP_MSG_INFO_IND", in one piece or in segments gathered in a
// buffer that lives as long as the process. The messages are real LPP messages (RequestCapabilities)
// that Wireshark's lpp dissector decodes; the reassembled one is judged by it again.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EmMessage.h"
#include "LppMessage.h"
#include "support/PluginHarness.h"
#include "translators/common/KpiTypes.h"
#include "translators_location/LocationFixtures.h"

namespace {

using mdmi_test::Outcome;
using mdmi_test::PluginHarness;
using namespace location_test;

PluginHarness& H() { return PluginHarness::Get(); }

constexpr const char* kLppInfo = "MSG_ID_EM_LPP_MSG_INFO_IND";

using Octets = std::vector<uint8_t>;

// One EM message: the LPP type, the whole message's length, and this piece (its bytes and its length
// field, which may differ from the bytes delivered).
MapEmMessage Piece(int64_t type, int64_t total, const Octets& bytes, int64_t pieceLength) {
    MapEmMessage em(kLppInfo);
    em.setInt("lppType", type).setInt("totalMessageLength", total).setInt("rawMessagePDULength", pieceLength);
    if (!bytes.empty()) em.setBuf("rawMessagePDU[0]", bytes);
    return em;
}
MapEmMessage Piece(int64_t type, int64_t total, const Octets& bytes) {
    return Piece(type, total, bytes, static_cast<int64_t>(bytes.size()));
}

Octets Slice(const Octets& m, size_t from, size_t n) {
    return Octets(m.begin() + static_cast<std::ptrdiff_t>(from), m.begin() + static_cast<std::ptrdiff_t>(from + n));
}

struct Value {
    long type = -1;
    Octets bytes;
};

Value Decoded(const Outcome& out) {
    Value v;
    auto d = H().decode<LppMessage_t>(kpi::lppMessage, out);
    EXPECT_TRUE(d);
    if (!d) return v;
    v.type = d->lppType;
    v.bytes.assign(d->message.buf, d->message.buf + d->message.size);
    return v;
}

// Each test starts with no message partly gathered: a message in one piece ends any.
class LppMessage : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(H().em(kpi::lppMessage, Piece(0, 1, {0})).result, 1); }
};

TEST_F(LppMessage, AMessageInOnePieceAtOnce) {
    for (const char* name : {"lpp_request_capabilities.hex", "lpp_request_capabilities_200.hex"}) {
        const Octets m = Fixture(name);
        ASSERT_FALSE(m.empty()) << name;
        const Outcome out = H().em(kpi::lppMessage, Piece(1, static_cast<int64_t>(m.size()), m));
        ASSERT_TRUE(out.produced()) << name << " " << out.result;
        EXPECT_EQ(out.trap.oidText, "1.2.10.4.1");
        const Value v = Decoded(out);
        EXPECT_EQ(v.type, 1) << name;
        EXPECT_EQ(v.bytes, m) << name;
    }
    // 3000 is still one piece.
    const Octets big(3000, 0x5A);
    EXPECT_EQ(Decoded(H().em(kpi::lppMessage, Piece(7, 3000, big))).bytes, big);
}

TEST_F(LppMessage, FiveThousandOctetsInTwoSegments) {
    const Octets m = Fixture("lpp_request_capabilities_5000.hex");
    ASSERT_EQ(m.size(), 5000u);
    const Outcome first = H().em(kpi::lppMessage, Piece(3, 5000, Slice(m, 0, 3000)));
    EXPECT_EQ(first.result, 2);
    EXPECT_TRUE(first.message.empty());
    EXPECT_FALSE(H().translator(kpi::lppMessage)->m_result);
    EXPECT_FALSE(H().translator(kpi::lppMessage)->skipped());

    const Outcome second = H().em(kpi::lppMessage, Piece(3, 5000, Slice(m, 3000, 2000)));
    ASSERT_TRUE(second.produced()) << second.result;
    const Value v = Decoded(second);
    EXPECT_EQ(v.type, 3);
    ASSERT_EQ(v.bytes.size(), 5000u);
    EXPECT_EQ(v.bytes, m);
    if (!HaveTshark()) GTEST_SKIP() << "tshark is not installed";
    const std::string tree = LppTree(v.bytes);
    EXPECT_TRUE(CleanTree(tree, "LTE Positioning Protocol (LPP)")) << tree.substr(0, 4000);
    EXPECT_NE(tree.find("ePDU-Name: fixture"), std::string::npos);
}

TEST_F(LppMessage, TheOnePieceMessageIsWhatWiresharkReads) {
    if (!HaveTshark()) GTEST_SKIP() << "tshark is not installed";
    const Octets m = Fixture("lpp_request_capabilities.hex");
    const Value v = Decoded(H().em(kpi::lppMessage, Piece(1, static_cast<int64_t>(m.size()), m)));
    const std::string tree = LppTree(v.bytes);
    EXPECT_TRUE(CleanTree(tree, "LTE Positioning Protocol (LPP)")) << tree;
    EXPECT_NE(tree.find("requestCapabilities"), std::string::npos) << tree;
}

TEST_F(LppMessage, SegmentsAdvanceByTheirLengthFieldAndTheTypeIsTheLastOnes) {
    // Three segments; the middle one announces 10 more bytes than it carries, which stay zero.
    const Octets a(3000, 1), b(990, 2), c(1010, 3);
    EXPECT_EQ(H().em(kpi::lppMessage, Piece(1, 5010, a)).result, 2);
    EXPECT_EQ(H().em(kpi::lppMessage, Piece(2, 5010, b, 1000)).result, 2);
    const Value v = Decoded(H().em(kpi::lppMessage, Piece(4, 5010, c)));
    EXPECT_EQ(v.type, 4);
    Octets expect = a;
    expect.insert(expect.end(), b.begin(), b.end());
    expect.insert(expect.end(), 10, 0);
    expect.insert(expect.end(), c.begin(), c.end());
    EXPECT_EQ(v.bytes, expect);
}

TEST_F(LppMessage, AMessageInOnePieceEndsAPartlyGatheredOne) {
    const Octets m = Fixture("lpp_request_capabilities_5000.hex");
    EXPECT_EQ(H().em(kpi::lppMessage, Piece(3, 5000, Slice(m, 0, 3000))).result, 2);
    const Octets small = Fixture("lpp_request_capabilities.hex");
    EXPECT_EQ(Decoded(H().em(kpi::lppMessage, Piece(1, 6, small))).bytes, small);
    // The rest of the long message now starts a message of its own, still short of its total.
    EXPECT_EQ(H().em(kpi::lppMessage, Piece(3, 5000, Slice(m, 3000, 2000))).result, 2);
}

TEST_F(LppMessage, NoBytesIsSkippedAndDropsAPartlyGatheredMessage) {
    const Octets m = Fixture("lpp_request_capabilities_5000.hex");
    EXPECT_EQ(H().em(kpi::lppMessage, Piece(3, 5000, Slice(m, 0, 3000))).result, 2);
    const Outcome none = H().em(kpi::lppMessage, Piece(3, 5000, {}));
    EXPECT_EQ(none.result, 2);
    EXPECT_TRUE(H().translator(kpi::lppMessage)->skipped());
    // The second segment alone does not complete anything.
    EXPECT_EQ(H().em(kpi::lppMessage, Piece(3, 5000, Slice(m, 3000, 2000))).result, 2);
    EXPECT_EQ(H().em(kpi::lppMessage, Piece(3, 5000, Slice(m, 3000, 2000))).result, 2);
    // ...until the total is reached: 2000 + 2000 + 2000 bytes gathered since the drop.
    const Outcome done = H().em(kpi::lppMessage, Piece(3, 5000, Slice(m, 3000, 2000)));
    ASSERT_TRUE(done.produced());
    EXPECT_EQ(Decoded(done).bytes.size(), 6000u);
}

TEST_F(LppMessage, SegmentsThatWouldRunPastTheBufferDropTheMessage) {
    // 7915 bytes fit; a segment that would end beyond them drops what was gathered and reports nothing.
    const Octets piece(2900, 9);
    EXPECT_EQ(H().em(kpi::lppMessage, Piece(1, 9000, piece)).result, 2);
    EXPECT_EQ(H().em(kpi::lppMessage, Piece(1, 9000, piece)).result, 2);
    EXPECT_EQ(H().em(kpi::lppMessage, Piece(1, 9000, Octets(2116, 9))).result, 2);  // 7916 bytes
    // The next segment starts a new message.
    EXPECT_EQ(H().em(kpi::lppMessage, Piece(1, 5000, Octets(3000, 1))).result, 2);
    const Outcome done = H().em(kpi::lppMessage, Piece(1, 5000, Octets(2000, 2)));
    ASSERT_TRUE(done.produced());
    EXPECT_EQ(Decoded(done).bytes.size(), 5000u);

    // A length field that would move past the buffer drops the message too.
    EXPECT_EQ(H().em(kpi::lppMessage, Piece(1, 9000, Octets(3000, 1))).result, 2);
    EXPECT_EQ(H().em(kpi::lppMessage, Piece(1, 9000, Octets(3000, 1), 60000)).result, 2);
    EXPECT_EQ(H().em(kpi::lppMessage, Piece(1, 5000, Octets(3000, 1))).result, 2);
    EXPECT_EQ(Decoded(H().em(kpi::lppMessage, Piece(1, 5000, Octets(2000, 2)))).bytes.size(), 5000u);

    // Exactly the buffer's size is a whole message.
    EXPECT_EQ(H().em(kpi::lppMessage, Piece(1, 7915, Octets(3000, 1))).result, 2);
    EXPECT_EQ(H().em(kpi::lppMessage, Piece(1, 7915, Octets(3000, 2))).result, 2);
    EXPECT_EQ(Decoded(H().em(kpi::lppMessage, Piece(1, 7915, Octets(1915, 3)))).bytes.size(), 7915u);
}

TEST_F(LppMessage, TheTotalLengthIsTakenInItsLowSixteenBits) {
    // 0x10000 + 6 reads as 6: one piece.
    const Octets small = Fixture("lpp_request_capabilities.hex");
    EXPECT_EQ(Decoded(H().em(kpi::lppMessage, Piece(1, 0x10006, small))).bytes, small);
}

TEST_F(LppMessage, APartlyGatheredMessageOutlivesTheManager) {
    const Octets m = Fixture("lpp_request_capabilities_5000.hex");
    EXPECT_EQ(H().em(kpi::lppMessage, Piece(3, 5000, Slice(m, 0, 3000))).result, 2);
    H().plugin().finalize();
    H().plugin().initialize();
    const Outcome second = H().em(kpi::lppMessage, Piece(3, 5000, Slice(m, 3000, 2000)));
    ASSERT_TRUE(second.produced()) << second.result;
    EXPECT_EQ(Decoded(second).bytes, m);
}

TEST_F(LppMessage, OnlyTheFieldsAPathNeeds) {
    const Octets small = Fixture("lpp_request_capabilities.hex");
    auto without = [&](const char* field, int64_t total) {
        MapEmMessage em(kLppInfo);
        const std::pair<const char*, int64_t> fields[] = {
            {"lppType", 1}, {"totalMessageLength", total}, {"rawMessagePDULength", 6}};
        for (const auto& f : fields)
            if (std::string(field) != f.first) em.setInt(f.first, f.second);
        em.setBuf("rawMessagePDU[0]", small);
        return H().em(kpi::lppMessage, em).result;
    };
    // In one piece the piece's length is not needed; the type and the total are.
    EXPECT_EQ(without("rawMessagePDULength", 6), 1);
    EXPECT_EQ(without("lppType", 6), 2);
    EXPECT_EQ(without("totalMessageLength", 6), 2);
    // A segment needs its length, and the type only when it completes the message.
    EXPECT_EQ(without("rawMessagePDULength", 5000), 2);
    EXPECT_EQ(without("lppType", 5000), 2);

    MapEmMessage other("MSG_ID_EM_LPP_MSG_STATUS_STATISTICS_IND");
    other.setInt("lppType", 1).setInt("totalMessageLength", 6).setInt("rawMessagePDULength", 6);
    other.setBuf("rawMessagePDU[0]", small);
    EXPECT_EQ(H().em(kpi::lppMessage, other).result, 0);
}

}  // namespace
