// wifiScanEvent: the scan times, the channel list and the variable-length BSS entries, each bounded by the
// record.
#include <android/log.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "WifiScan.h"
#include "mdmi_platform/log_capture.h"
#include "translators/common/KpiTypes.h"
#include "translators_wifi/WifiRecords.h"

using mdmi_platform::ScopedLogCapture;
using mdmi_test::Ints;
using mdmi_test::PluginHarness;
using namespace wifi_test;

namespace {

// Builds scan records, runs them through the wifiScanEvent KPI and compares the decoded message
// with plain values. Scan() is the common path: it sends the record, checks the result and the
// OID, decodes the message and copies it into a ScanValue that can be compared and printed.
// Empty(), Home() and Many() supply the records, which the tests then vary in single fields.
// Records that must be refused bypass Scan(), since they have to be checked for the absence of a
// message. The tests use a fixture that pins the time zone, because the expected dates are in UTC.
PluginHarness& H() { return PluginHarness::Get(); }

constexpr uint64_t kStart = 1700000000123ull;  // 2023-11-14 22:13:20.123 UTC
constexpr uint64_t kEnd = 1700000001999ull;    // 2023-11-14 22:13:21.999 UTC
const std::string kLongestSsid(32, 'S');       // the longest SSID 802.11 allows

// A decoded BSS entry, member by member.
struct BssValue {
    // The order of the members matters: Scan(), kHome and the expected lists fill this struct by
    // position, and several neighbours share a type, so a swap would still compile.
    std::string ssid, bssid;
    long band, channel;
    std::vector<long> levels;
    long security, quality;
    int connected;
    long width, offset;
    bool operator==(const BssValue& o) const {
        return ssid == o.ssid && bssid == o.bssid && band == o.band && channel == o.channel && levels == o.levels &&
               security == o.security && quality == o.quality && connected == o.connected && width == o.width &&
               offset == o.offset;
    }
};
// Used by GoogleTest to print the entries when a comparison fails; without it the failure would
// show raw bytes.
std::ostream& operator<<(std::ostream& os, const BssValue& b) {
    os << '{' << b.ssid << ", " << b.bssid << ", (" << b.band << ", " << b.channel << "), [";
    for (long l : b.levels) os << l << ' ';
    return os << "], " << b.security << ", " << b.quality << ", " << b.connected << ", (" << b.width << ", "
              << b.offset << ")}";
}

struct ScanValue {
    DateTime start, end;
    std::vector<std::pair<long, long>> channels;
    long type;
    std::vector<BssValue> bss;
};

// Translates the record; false (with the reason) when no value came out.
::testing::AssertionResult Scan(const ScanRecord& record, ScanValue& value) {
    // The checks go from the outside in, and value is written only after all of them pass, so a
    // failed scan leaves the caller's value as it was.
    auto out = H().ap(kpi::wifiScanEvent, kScan, record.bytes());
    if (out.result != 1) return ::testing::AssertionFailure() << "result " << out.result;
    if (out.trap.oidText != "1.5.1.2.1") return ::testing::AssertionFailure() << "OID " << out.trap.oidText;
    auto v = H().decode<WifiScan_t>(kpi::wifiScanEvent, out);
    if (!v) return ::testing::AssertionFailure() << "the value does not decode";
    value.start = Of(v->scanStartTime);
    value.end = Of(v->scanEndTime);
    value.type = v->scanType;
    // Callers reuse one ScanValue for several scans; without clearing, the entries of the previous
    // scan would stay in front of the new ones.
    value.channels.clear();
    for (int i = 0; i < v->channels.list.count; ++i)
        value.channels.emplace_back(v->channels.list.array[i]->band, v->channels.list.array[i]->channel);
    value.bss.clear();
    for (int i = 0; i < v->bssList.list.count; ++i) {
        const Wifi_Bss_t& b = *v->bssList.list.array[i];
        value.bss.push_back({mdmi_test::Text(b.ssid), mdmi_test::Text(b.bssid), b.channel.band, b.channel.channel,
                             Ints(b.signalLevels.list), b.security, b.signalQuality, b.connected ? 1 : 0,
                             b.width.channelWidth, b.width.secondaryChannelOffset});
    }
    return ::testing::AssertionSuccess();
}

// A valid scan without channels or BSS entries. Its record is just the 32-byte header: version 4,
// two times of 8, type 4 and two counts of 4 each.
ScanRecord Empty() {
    ScanRecord r;
    r.start = kStart;
    r.end = kEnd;
    r.type = 2;
    return r;
}

Bss Home() {
    Bss b;
    b.security = 3;
    b.quality = 70;
    b.flag = 1;
    b.ssid = "HomeNet";
    b.bssid = "aa:bb:cc:dd:ee:ff";
    b.levels = {-45, -47};
    b.channels = {{2, 36}};
    b.widths = {{1, 1}};
    return b;
}

// Five entries of different sizes in a row. An entry is found only if the ones before it were
// measured correctly, so a wrong step in one shows up in those after it.
ScanRecord Many() {
    ScanRecord r = Empty();
    r.channels = {{1, 1}, {1, 6}, {2, 36}};
    Bss longest;
    longest.ssid = RecordText(kLongestSsid.c_str());
    longest.bssid = "00:11:22:33:44:55";
    longest.security = 8;
    longest.quality = 255;
    // The bit lies outside the lowest byte, so reading the flag as a single byte would give 0 and
    // report the entry as not connected.
    longest.flag = 0x100;  // any bit set
    Bss threeChannels = Home();
    threeChannels.channels = {{3, 149}, {1, 11}, {2, 40}};  // only the first is used; 24 bytes skipped
    // The widths start after all three channels, so they are read correctly only if the unused
    // channels are stepped over. Of the two widths the first, 0 with offset -1, is the one
    // expected.
    threeChannels.widths = {{0, -1}, {1, 3}};
    // Only the 29 bytes of fixed fields, all zero. It stands in the middle so that the entry after
    // it proves that nothing more was consumed.
    Bss bare;  // no texts, levels, channels or widths
    Bss hidden = Home();
    // The SSID has length 0, so the BSSID follows the fixed fields directly and must not slide
    // into the SSID.
    hidden.ssid = RecordText();
    hidden.levels = {INT32_MIN, INT32_MAX, 0};
    r.bss = {Home(), longest, threeChannels, bare, hidden};
    return r;
}

const BssValue kHome{"HomeNet", "aa:bb:cc:dd:ee:ff", 2, 36, {-45, -47}, 3, 70, 1, 1, 1};

}  // namespace

// The fixture sets TZ before each test, so the dates expected below do not depend on the zone of
// the machine.
class WifiScanEvent : public LocalTimeUtc {};

TEST_F(WifiScanEvent, ScansWithNoneOneAndManyEntries) {
    ScanValue v;
    ASSERT_TRUE(Scan(Empty(), v));
    EXPECT_EQ(v.start, (DateTime{2023, 11, 14, 22, 13, 20, 123}));
    EXPECT_EQ(v.end, (DateTime{2023, 11, 14, 22, 13, 21, 999}));
    EXPECT_EQ(v.type, 2);
    EXPECT_TRUE(v.channels.empty());
    EXPECT_TRUE(v.bss.empty());

    ScanRecord one = Empty();
    one.type = 1;
    one.channels = {{2, 36}};
    one.bss = {Home()};
    ASSERT_TRUE(Scan(one, v));
    EXPECT_EQ(v.type, 1);
    EXPECT_EQ(v.channels, (std::vector<std::pair<long, long>>{{2, 36}}));
    EXPECT_EQ(v.bss, (std::vector<BssValue>{kHome}));

    // The same v is filled for the third time, now with entries whose missing lists must give
    // zeros and not values left over from a neighbour.
    ASSERT_TRUE(Scan(Many(), v));
    EXPECT_EQ(v.channels, (std::vector<std::pair<long, long>>{{1, 1}, {1, 6}, {2, 36}}));
    const std::vector<BssValue> expected = {
        kHome,
        {kLongestSsid, "00:11:22:33:44:55", 0, 0, {}, 8, 255, 1, 0, 0},
        {"HomeNet", "aa:bb:cc:dd:ee:ff", 3, 149, {-45, -47}, 3, 70, 1, 0, -1},
        {"", "", 0, 0, {}, 0, 0, 0, 0, 0},
        {"", "aa:bb:cc:dd:ee:ff", 2, 36, {INT32_MIN, INT32_MAX, 0}, 3, 70, 1, 1, 1},
    };
    EXPECT_EQ(v.bss, expected);
}

// The scan is reported even with codes outside the known range. An unexpected band, security or
// width becomes 1 and an unexpected offset becomes 0, each with an error log. A width of -1 also
// becomes 1, but without a log, while an offset of -1 is valid and kept.
TEST_F(WifiScanEvent, UnexpectedCodesAreMappedAndLogged) {
    struct Case {
        const char* what;
        Bss bss;
        // Goes into the scan's own channel list, apart from the band inside the BSS entry, so that
        // both places are checked. For example, 0 in the list and 6 in the entry both come out as
        // 1.
        uint32_t channelBand;
        long band, channelListBand, security, width, offset;
        std::vector<std::string> logs;
    } cases[] = {
        {"known codes at both ends", [] { Bss b = Home(); b.channels = {{5, 1}}; b.security = 0; b.widths = {{-1, 3}}; return b; }(),
         1, 5, 1, 0, 1, 3, {}},
        {"band 0 and 6", [] { Bss b = Home(); b.channels = {{6, 1}}; return b; }(), 0, 1, 1, 3, 1, 1,
         {"Unexpected Channel frequency = 0", "Unexpected Channel frequency = 6"}},
        {"security 9", [] { Bss b = Home(); b.security = 9; return b; }(), 2, 2, 2, 1, 1, 1,
         {"Unexpected security = 9"}},
        {"width 2, offset 2", [] { Bss b = Home(); b.widths = {{2, 2}}; return b; }(), 2, 2, 2, 3, 1, 0,
         {"Unexpected Channel width = 2", "Unexpected Channel offset = 2"}},
        {"width -2, offset -2", [] { Bss b = Home(); b.widths = {{-2, -2}}; return b; }(), 2, 2, 2, 3, 1, 0,
         {"Unexpected Channel width = -2", "Unexpected Channel offset = -2"}},
        {"width -1, offset -1", [] { Bss b = Home(); b.widths = {{-1, -1}}; return b; }(), 2, 2, 2, 3, 1, -1, {}},
        {"width 0, offset 0", [] { Bss b = Home(); b.widths = {{0, 0}}; return b; }(), 2, 2, 2, 3, 0, 0, {}},
    };
    for (const auto& c : cases) {
        ScanRecord r = Empty();
        r.channels = {{c.channelBand, 11}};
        r.bss = {c.bss};
        ScopedLogCapture logs;
        ScanValue v;
        ASSERT_TRUE(Scan(r, v)) << c.what;
        ASSERT_EQ(v.bss.size(), 1u);
        EXPECT_EQ(v.channels[0].first, c.channelListBand) << c.what;
        EXPECT_EQ(v.bss[0].band, c.band) << c.what;
        EXPECT_EQ(v.bss[0].security, c.security) << c.what;
        EXPECT_EQ(v.bss[0].width, c.width) << c.what;
        EXPECT_EQ(v.bss[0].offset, c.offset) << c.what;
        // The whole list is compared, not just searched, so an extra error fails the test as well.
        // The order counts too: the channel list is reported before the BSS entry, and the width
        // before the offset.
        std::vector<std::string> errors;
        for (const auto& l : logs.Take())
            if (l.priority == ANDROID_LOG_ERROR && l.tag == "wifiScanEvent") errors.push_back(l.text);
        EXPECT_EQ(errors, c.logs) << c.what;
    }
}

// Unlike an unexpected band or security, an unexpected type gets no substitute value: the member
// stays 0 and the scan is still reported. The log shows the type as signed, so 0xFFFFFFFF appears
// as -1.
TEST_F(WifiScanEvent, ScanTypeOutsideOneAndTwoLeavesTheMemberZero) {
    for (uint32_t type : {0u, 3u, 0xFFFFFFFFu}) {
        ScanRecord r = Empty();
        r.type = type;
        ScopedLogCapture logs;
        ScanValue v;
        ASSERT_TRUE(Scan(r, v)) << type;
        EXPECT_EQ(v.type, 0);
        EXPECT_TRUE(logs.Contains(ANDROID_LOG_ERROR, "wifiScanEvent",
                                  "Unexpected scanType = " + std::to_string(static_cast<int32_t>(type))));
    }
}

TEST_F(WifiScanEvent, RefusalsAndEntriesBeyondTheRecord) {
    {
        ScopedLogCapture logs;
        ScanRecord r = Many();
        r.version = 2;
        EXPECT_EQ(H().ap(kpi::wifiScanEvent, kScan, r.bytes()).result, 0);
        EXPECT_TRUE(logs.Contains(ANDROID_LOG_ERROR, "wifiScanEvent", "Not supported version = 2"));
    }
    {
        // The largest time the record can carry still has a calendar date, half a billion years ahead.
        ScanRecord r = Empty();
        // 18446744073709551615 milliseconds, hence the 615 expected below. Read as a signed number
        // it would be -1, a moment before 1970, and the year check would fail.
        r.end = ~0ull;
        ScanValue v;
        ASSERT_TRUE(Scan(r, v));
        EXPECT_GT(v.end.year, 500000000);
        EXPECT_EQ(v.end.millisecond, 615);
    }
    // The full record has 415 bytes. Cut to 414, the last offset lacks a byte; cut to 52, the
    // third channel has its band but no value; cut to 30, the count of BSS entries in the header
    // is incomplete. A claim of six entries makes the reader look for one more after the five that
    // exist.
    const std::vector<uint8_t> many = Many().bytes();
    struct Case {
        const char* what;
        std::vector<uint8_t> record;
    } cases[] = {
        {"an SSID that claims more bytes than the record holds",
         [] { ScanRecord r = Empty(); Bss b = Home(); b.ssid = RecordText("HomeNet", 400); r.bss = {b}; return r.bytes(); }()},
        {"an SSID that claims 0xFFFFFFFF bytes",
         [] { ScanRecord r = Empty(); Bss b = Home(); b.ssid = RecordText("HomeNet", 0xFFFFFFFF); r.bss = {b}; return r.bytes(); }()},
        {"more BSS entries claimed than the record holds",
         [] { ScanRecord r = Many(); r.claimedBss = 6; return r.bytes(); }()},
        {"0xFFFFFFFF BSS entries claimed", [] { ScanRecord r = Empty(); r.claimedBss = 0xFFFFFFFF; return r.bytes(); }()},
        {"0xFFFFFFFF signal levels claimed",
         [] {
             ScanRecord r = Empty();
             r.bss = {Home()};
             std::vector<uint8_t> b = r.bytes();
             // Bytes 17 to 20 of an entry hold its number of signal levels, after security (4),
             // quality (1), flag (4) and two text lengths (8). The entry starts at 32 only because
             // Empty() has no channel list. The count of 2 becomes 0xFFFFFFFF; multiplied by 4 in
             // 32 bits it would wrap to 0xFFFFFFFC.
             b[32 + 17] = b[32 + 18] = b[32 + 19] = b[32 + 20] = 0xFF;
             return b;
         }()},
        {"last width entry one byte short", Prefix(many, many.size() - 1)},
        {"record ends inside the channel list", Prefix(many, 32 + 20)},
        {"record ends inside the header", Prefix(many, 30)},
    };
    for (const auto& c : cases) {
        auto out = H().ap(kpi::wifiScanEvent, kScan, c.record);
        // The exact code is left open; what counts is that it is not 1 and that no message comes
        // out, not even a partial one with the entries read before the fault.
        EXPECT_NE(out.result, 1) << c.what;
        EXPECT_TRUE(out.message.empty()) << c.what;
    }
}

// An SSID is any 32 bytes on the air, but the member is UTF-8 text: each ill-formed sequence becomes U+FFFD
// and well-formed text stays as it is, so that a strict decoder at a peer takes the trap.
TEST_F(WifiScanEvent, SsidBytesThatAreNotUtf8BecomeReplacementCharacters) {
    // The replacement character takes three bytes, EF BF BD, so the text can grow: the overlong
    // slash goes from 3 bytes to 7, since C0 and AF are replaced one by one. The cut sequence
    // gives one replacement, and the BSSID that follows it in the record must not be drawn into
    // it.
    struct Case {
        const char* what;
        std::string ssid, expected;
    } const cases[] = {
        {"plain text", "Caf\xC3\xA9 Wi-Fi", "Caf\xC3\xA9 Wi-Fi"},
        {"a lone high byte", "Home\xFFNet", "Home\xEF\xBF\xBDNet"},
        {"a cut two-byte sequence", "Net\xC3", "Net\xEF\xBF\xBD"},
        {"an overlong slash", "a\xC0\xAF", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        ScanRecord r = Empty();
        Bss b = Home();
        // The length is the byte count before any replacement, because that is what the record
        // carries.
        b.ssid = RecordText(c.ssid, static_cast<int64_t>(c.ssid.size()));
        r.bss = {b};
        ScanValue v;
        ASSERT_TRUE(Scan(r, v)) << c.what;
        ASSERT_EQ(v.bss.size(), 1u) << c.what;
        EXPECT_EQ(v.bss[0].ssid, c.expected) << c.what;
    }
}
