// locationFixResult, suplStatistics and suplMessage from AP-side records, lppStatistics from an EM message:
// main paths, refusals and exact log texts, on values decoded with asn1c. The SUPL message is a real
// SUPL END that Wireshark's ulp dissector decodes.
#include <android/log.h>
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "EmMessage.h"
#include "LocationResult2D.h"
#include "LppStatistics.h"
#include "SuplMessage.h"
#include "SuplStatistics.h"
#include "mdmi_platform/log_capture.h"
#include "support/PluginHarness.h"
#include "translators/common/KpiTypes.h"
#include "translators_location/LocationFixtures.h"

namespace {

using mdmi_platform::ScopedLogCapture;
using mdmi_test::Bytes;
using mdmi_test::Outcome;
using mdmi_test::PluginHarness;
using namespace location_test;

PluginHarness& H() { return PluginHarness::Get(); }

std::vector<uint8_t> Octets(const OCTET_STRING_t& s) { return std::vector<uint8_t>(s.buf, s.buf + s.size); }

// --- locationFixResult (AP message 15)

Bytes Location(uint32_t version, uint64_t latitude, uint64_t longitude) {
    // The version is at 0, the latitude at 16 and the longitude at 24, each coordinate eight bytes
    // wide, which makes 32 bytes in all. The tests set nothing in bytes 4 to 15.
    return Bytes(16).at(0, version, 4).at(16, latitude, 8).at(24, longitude, 8);
}

TEST(LocationFixResult, CoordinatesMostSignificantByteFirst) {
    // Eight different bytes in the latitude make any change of order visible; a repeated or
    // symmetric value would hide it.
    const Outcome out = H().ap(kpi::locationFixResult, 15, Location(1, 0x0807060504030201ull, 0x4045000000000000ull));
    ASSERT_TRUE(out.produced()) << out.result;
    EXPECT_EQ(out.trap.oidText, "1.1.4.1");
    auto v = H().decode<LocationResult2D_t>(kpi::locationFixResult, out);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->fixResult, 1);
    EXPECT_EQ(Octets(v->latitude), (std::vector<uint8_t>{8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(Octets(v->longitude), (std::vector<uint8_t>{0x40, 0x45, 0, 0, 0, 0, 0, 0}));  // 42.0
}

TEST(LocationFixResult, RefusalsAndTheirLogLines) {
    ScopedLogCapture log;
    // An unsupported version gives 0 here, as another message id does at the end of this test,
    // whereas suplStatistics and suplMessage answer 2 to an unsupported version.
    const Outcome v2 = H().ap(kpi::locationFixResult, 15, Location(2, 1, 2));
    EXPECT_EQ(v2.result, 0);
    EXPECT_TRUE(log.Contains(ANDROID_LOG_ERROR, "locationFixResult", "Not supported version = 2"));
    // The longitude ends at byte 31.
    const std::vector<uint8_t> full = Location(1, 1, 2);
    EXPECT_EQ(H().ap(kpi::locationFixResult, 15, {full.begin(), full.end() - 1}).result, 2);
    EXPECT_EQ(H().ap(kpi::locationFixResult, 15, full).result, 1);
    EXPECT_EQ(H().ap(kpi::locationFixResult, 14, full).result, 0);
}

// --- suplStatistics (AP message 13)

TEST(SuplStatistics, NineSignedCountsInOrder) {
    // The values cover zero, a negative count and both ends of the 32-bit range. -1 travels as
    // 0xFFFFFFFF and must come back as -1, not as 4294967295.
    const long counts[9] = {1, 2, 3, 0, -1, INT32_MAX, INT32_MIN, 77, 9};
    Bytes record = Bytes().u32(1);
    for (long c : counts) record.u32(static_cast<uint32_t>(c));
    const Outcome out = H().ap(kpi::suplStatistics, 13, record);
    ASSERT_TRUE(out.produced()) << out.result;
    auto v = H().decode<SuplStatistics_t>(kpi::suplStatistics, out);
    ASSERT_TRUE(v);
    const long got[9] = {v->numSuplInit, v->numSuplStart,   v->numSuplResponse, v->numSuplPosInit, v->numSuplPos,
                         v->numSuplEnd,  v->numSuplAuthReq, v->numSuplAuthResp, v->numSuplSetInit};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(got[i], counts[i]) << i;

    // The last count ends at byte 39.
    const std::vector<uint8_t> full = record;
    // The version and nine counts make 40 bytes. One byte fewer refuses the whole record instead
    // of giving the first eight counts.
    EXPECT_EQ(H().ap(kpi::suplStatistics, 13, {full.begin(), full.end() - 1}).result, 2);
}

TEST(SuplStatistics, AnotherVersionIsLoggedAndSkipped) {
    ScopedLogCapture log;
    // The record has its full 40 bytes, so the refusal comes from the version and not from the
    // length.
    const Outcome out = H().ap(kpi::suplStatistics, 13, Bytes(40).at(0, 3, 4));
    EXPECT_EQ(out.result, 2);
    EXPECT_TRUE(H().translator(kpi::suplStatistics)->skipped());
    EXPECT_TRUE(log.Contains(ANDROID_LOG_ERROR, "suplStatistics", "Not supoprted version = 3"));
}

// --- suplMessage (AP message 14)

Bytes Supl(uint32_t version, int32_t type, int32_t n, const std::vector<uint8_t>& bytes) {
    // The length n is passed apart from the bytes so that a test can let the two disagree. Type
    // and length are signed and go into the record as their 32-bit patterns; the message then
    // starts at offset 12.
    return Bytes().u32(version).u32(static_cast<uint32_t>(type)).u32(static_cast<uint32_t>(n)).raw(bytes);
}

TEST(SuplMessage, CarriesTheSuplEndAsWiresharkReadsIt) {
    const std::vector<uint8_t> end = Fixture("supl_end.hex");
    ASSERT_EQ(end.size(), 26u);
    const Outcome out = H().ap(kpi::suplMessage, 14, Supl(1, 6, static_cast<int32_t>(end.size()), end));
    ASSERT_TRUE(out.produced()) << out.result;
    EXPECT_EQ(out.trap.oidText, "1.2.9.4.1");
    auto v = H().decode<SuplMessage_t>(kpi::suplMessage, out);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->messageType, 6);
    EXPECT_EQ(Octets(v->message), end);
    // The skip leaves the test here, after the checks that need no tool, so those still count
    // without tshark.
    if (!HaveTshark()) GTEST_SKIP() << "tshark is not installed";
    const std::string tree = UlpTree(Octets(v->message));
    EXPECT_TRUE(CleanTree(tree, "OMA UserPlane Location Protocol")) << tree;
    EXPECT_NE(tree.find("msSUPLEND"), std::string::npos) << tree;
    EXPECT_NE(tree.find("statusCode: posMethodFailure"), std::string::npos) << tree;
}

TEST(SuplMessage, TakesTheAnnouncedBytesOnly) {
    const std::vector<uint8_t> end = Fixture("supl_end.hex");
    // Bytes after the message are not part of it.
    std::vector<uint8_t> more = end;
    more.insert(more.end(), {0xAA, 0xBB});
    // 28 bytes are delivered but 26 announced, and just those 26 come back. The type -2 shows that
    // the field is kept signed.
    auto v = H().decode<SuplMessage_t>(kpi::suplMessage,
                                       H().ap(kpi::suplMessage, 14, Supl(1, -2, static_cast<int32_t>(end.size()), more)));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->messageType, -2);
    EXPECT_EQ(Octets(v->message), end);
    // A length beyond the delivered bytes is nothing.
    EXPECT_EQ(H().ap(kpi::suplMessage, 14, Supl(1, 6, static_cast<int32_t>(end.size()) + 1, end)).result, 2);
    // The largest length also tests the bounds check for overflow: 12 + INT32_MAX does not fit in
    // 32 signed bits, and a wrapped sum would look small enough to pass.
    EXPECT_EQ(H().ap(kpi::suplMessage, 14, Supl(1, 6, INT32_MAX, end)).result, 2);
}

TEST(SuplMessage, RefusalsAndTheirLogLines) {
    struct Case {
        const char* what;
        Bytes record;
        int result;
        const char* log;  // error line, tag suplMessage
    } cases[] = {
        {"empty", Supl(1, 6, 0, {}), 2, "Empty SUPL message, skip!"},
        {"negative length", Supl(1, 6, -5, {1, 2, 3}), 2, "Empty SUPL message, skip!"},
        {"version 2", Supl(2, 6, 3, {1, 2, 3}), 2, "Not supported version = 2"},
        {"no length field", Bytes().u32(1).u32(6), 2, nullptr},
    };
    for (const auto& c : cases) {
        // A new capture for each row keeps a line logged by an earlier row from satisfying a later
        // one.
        ScopedLogCapture log;
        const Outcome out = H().ap(kpi::suplMessage, 14, c.record);
        EXPECT_EQ(out.result, c.result) << c.what;
        EXPECT_TRUE(H().translator(kpi::suplMessage)->skipped()) << c.what;
        // A null log means that the row makes no claim about logging, not that the translator must
        // stay quiet.
        if (c.log != nullptr) {
            EXPECT_TRUE(log.Contains(ANDROID_LOG_ERROR, "suplMessage", c.log)) << c.what;
        }
    }
}

// --- lppStatistics (EM)

constexpr const char* kLppStatistics = "MSG_ID_EM_LPP_MSG_STATUS_STATISTICS_IND";
// The order must match the values in LppCounts, which pairs the two arrays by index.
const char* const kLppCounts[] = {"numRequest",   "numRequestLocationInfoAndAck", "numRequestLocationInfo",
                                  "numProvide",   "numProvideLocationInfoAndAck", "numProvideLocationInfo"};

MapEmMessage LppCounts(const std::set<std::string>& omit = {}) {
    MapEmMessage em(kLppStatistics);
    // 0xFFFFFFFF is stored as the positive 64-bit number 4294967295. The translator has to take
    // its low 32 bits as signed, which gives the -1 expected for numProvide.
    const int64_t values[] = {4, 0, 2, 0xFFFFFFFF, INT32_MAX, 1};
    for (int i = 0; i < 6; ++i)
        if (omit.count(kLppCounts[i]) == 0) em.setInt(kLppCounts[i], values[i]);
    return em;
}

TEST(LppStatistics, SixCountsSignExtended) {
    const Outcome out = H().em(kpi::lppStatistics, LppCounts());
    ASSERT_TRUE(out.produced()) << out.result;
    auto v = H().decode<LppStatistics_t>(kpi::lppStatistics, out);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->numRequest, 4);
    EXPECT_EQ(v->numRequestLocationInfoAndAck, 0);
    EXPECT_EQ(v->numRequestLocationInfo, 2);
    EXPECT_EQ(v->numProvide, -1);
    EXPECT_EQ(v->numProvideLocationInfoAndAck, INT32_MAX);
    EXPECT_EQ(v->numProvideLocationInfo, 1);
}

TEST(LppStatistics, AMissingCountIsNothing) {
    // Each count is left out in turn and the answer is 2, so no count is optional or replaced by
    // zero. A message of another name gives 0 instead, because it is not this translator's input.
    for (const char* f : kLppCounts) EXPECT_EQ(H().em(kpi::lppStatistics, LppCounts({f})).result, 2) << f;
    MapEmMessage other("MSG_ID_EM_LPP_MSG_INFO_IND");
    EXPECT_EQ(H().em(kpi::lppStatistics, other).result, 0);
}

}  // namespace
