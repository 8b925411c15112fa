// wifiInfo, wifiInfoHLOS and wifiInternetConnectionStatus: the three KPIs of the Wi-Fi information message.
#include <android/log.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WifiInformation.h"
#include "WifiInternetConnectionStatus.h"
#include "mdmi_platform/log_capture.h"
#include "translators/common/KpiTypes.h"
#include "translators_wifi/WifiRecords.h"

using mdmi_platform::ScopedLogCapture;
using mdmi_test::PluginHarness;
using namespace wifi_test;

namespace {

// Feeds hand-built AP-side records to three KPIs through the shared harness and checks the result
// code, the decoded message and the error or debug logs. The cases start from the record of
// Connected() or from a default one and change the fields under test, so a difference in the
// output points at those fields. A result of 1 comes with a message to decode, 0 answers an
// unsupported version, and wifiInfoHLOS answers 2. The first two KPIs are checked record by
// record, while the connection status depends on the records sent before, so the order of its
// calls is part of the test.
PluginHarness& H() { return PluginHarness::Get(); }

// The fifteen members as texts (member 7, an integer, in decimal), in declaration order.
std::vector<std::string> Members(const WifiInformation_t& v) {
    // The result is compared by position with the expected lists of the cases, so a change of
    // order here has to be made in each of those lists too.
    return {mdmi_test::Text(v.ssid),          mdmi_test::Text(v.bssid),        mdmi_test::Text(v.frequency),  mdmi_test::Text(v.ipAddress),
            mdmi_test::Text(v.macAddress),    mdmi_test::Text(v.gatewayAddress), std::to_string(v.internetStatus),
            mdmi_test::Text(v.dnsAddress),    mdmi_test::Text(v.networkId),    mdmi_test::Text(v.signalLevel), mdmi_test::Text(v.securityType),
            mdmi_test::Text(v.subnetMask),    mdmi_test::Text(v.ipv6Address),  mdmi_test::Text(v.capabilities), mdmi_test::Text(v.countryCode)};
}

// Version 1 with all eleven texts set. The fixed part takes 17 bytes (four 32-bit values and one
// byte), the eleven lengths take 44, and the texts follow from offset 61. They add up to 106
// bytes, so the whole record has 167. The cuts made further down rely on these offsets.
WifiInfoRecord Connected() {
    WifiInfoRecord r;
    r.v4 = 1;
    r.v8 = 5180;
    r.v12 = 3;
    r.v16 = 200;
    r.texts = {"HomeNet", "aa:bb:cc:dd:ee:ff", "192.168.1.20", "02:00:00:00:00:01", "192.168.1.1", "8.8.8.8",
               "WPA2-PSK", "255.255.255.0", "fe80::1", "[ESS]", "DE"};
    return r;
}

}  // namespace

TEST(WifiInfo, MembersFromTheValuesAndTexts) {
    struct Case {
        const char* what;
        WifiInfoRecord record;
        std::vector<std::string> members;
    } cases[] = {
        {"every text present", Connected(),
         {"HomeNet", "aa:bb:cc:dd:ee:ff", "5180", "192.168.1.20", "02:00:00:00:00:01", "192.168.1.1", "1", "8.8.8.8",
          "3", "200", "WPA2-PSK", "255.255.255.0", "fe80::1", "[ESS]", "DE"}},
        {"texts absent (length 0 and negative) leave their members empty",
         [] {
             // Texts are numbered as the record stores them, not as the message declares them:
             // index 1 ends up in bssid, 4 in gatewayAddress and 10 in countryCode. INT32_MIN is
             // written as the length 0x80000000, which is negative when read as a signed value.
             WifiInfoRecord r = Connected();
             r.texts[1] = RecordText();
             r.texts[4] = RecordText("", -1);
             r.texts[10] = RecordText("", INT32_MIN);
             return r;
         }(),
         {"HomeNet", "", "5180", "192.168.1.20", "02:00:00:00:00:01", "", "1", "8.8.8.8", "3", "200", "WPA2-PSK",
          "255.255.255.0", "fe80::1", "[ESS]", ""}},
        {"values printed signed, the byte unsigned",
         [] {
             // With the top bit set, v8 must come out as -1 and v12 as -2147483648, while the
             // single byte v16 keeps 255 instead of turning into -1.
             WifiInfoRecord r;
             r.v4 = -7;
             r.v8 = 0xFFFFFFFF;
             r.v12 = 0x80000000;
             r.v16 = 255;
             return r;
         }(),
         {"", "", "-1", "", "", "", "-7", "", "-2147483648", "255", "", "", "", "", ""}},
        {"an SSID of 32 bytes with a NUL inside is copied whole",
         [] {
             WifiInfoRecord r;
             // The explicit 32 keeps the 15 characters after the NUL; built from the bare literal,
             // the string would end after 16 bytes and the case would prove nothing.
             r.texts[0] = RecordText(std::string("0123456789abcdef\0ghijklmnopqrstu", 32), 32);
             return r;
         }(),
         {std::string("0123456789abcdef\0ghijklmnopqrstu", 32), "", "0", "", "", "", "0", "", "0", "0", "", "", "",
          "", ""}},
    };
    for (const auto& c : cases) {
        auto out = H().ap(kpi::wifiInfo, kWifiInfo, c.record.bytes());
        ASSERT_EQ(out.result, 1) << c.what;
        EXPECT_EQ(out.trap.oidText, "1.5.1.1.1");
        auto v = H().decode<WifiInformation_t>(kpi::wifiInfo, out);
        // The comparison below reads through v, so a message that does not decode has to end the
        // test here.
        ASSERT_TRUE(v) << c.what;
        EXPECT_EQ(Members(*v), c.members) << c.what;
    }
}

TEST(WifiInfo, RefusalsAndTextsBeyondTheRecord) {
    {
        ScopedLogCapture logs;
        WifiInfoRecord r = Connected();
        r.version = 2;
        EXPECT_EQ(H().ap(kpi::wifiInfo, kWifiInfo, r.bytes()).result, 0);
        EXPECT_TRUE(logs.Contains(ANDROID_LOG_ERROR, "wifiInfo", "Not supported version = 2"));
    }
    // The full record has 167 bytes. Cut to 166, the last text announces 2 bytes and has 1; cut to
    // 40, the record stops within the lengths at offsets 17 to 60; cut to 10, it stops within v8.
    const std::vector<uint8_t> full = Connected().bytes();
    struct Case {
        const char* what;
        std::vector<uint8_t> record;
    } cases[] = {
        {"last text one byte short", Prefix(full, full.size() - 1)},
        {"record ends inside the length fields", Prefix(full, 40)},
        {"record ends before the values", Prefix(full, 10)},
        {"a text claims more bytes than the record holds",
         [] {
             WifiInfoRecord r = Connected();
             r.texts[3] = RecordText("192.168.1.20", 1000);
             return r.bytes();
         }()},
        {"a text claims 0x7FFFFFFF bytes",
         [] {
             // INT32_MAX is the largest positive length. Added to an offset in 32-bit signed
             // arithmetic it would overflow, so a bounds check written that way could let it pass.
             WifiInfoRecord r = Connected();
             r.texts[0] = RecordText("HomeNet", INT32_MAX);
             return r.bytes();
         }()},
    };
    for (const auto& c : cases) {
        auto out = H().ap(kpi::wifiInfo, kWifiInfo, c.record);
        EXPECT_NE(out.result, 1) << c.what;
        EXPECT_TRUE(out.message.empty()) << c.what;
    }
}

TEST(WifiInfoHLOS, LogsTheMessageAndNeverReports) {
    for (uint32_t version : {1u, 2u}) {
        WifiInfoRecord r = Connected();
        r.version = version;
        const std::vector<uint8_t> bytes = r.bytes();
        // Created inside the loop, so that each version is judged by the logs of its own call. The
        // error must appear for version 2 and be absent for version 1, which the comparison of the
        // two booleans checks in one step.
        ScopedLogCapture logs;
        auto out = H().ap(kpi::wifiInfoHLOS, kWifiInfo, bytes);
        EXPECT_EQ(out.result, 2) << version;
        EXPECT_TRUE(logs.Contains(ANDROID_LOG_DEBUG, "wifiInfoHLOS",
                                  "Received APM_MSG_WIFI_INFO, data_len = " + std::to_string(bytes.size())));
        EXPECT_EQ(logs.Contains(ANDROID_LOG_ERROR, "wifiInfoHLOS", "Not supported version = 2"), version == 2);
    }
}

// The stored values live for the whole process: this is the only test of the binary that feeds the KPI.
TEST(WifiInternetConnectionStatus, ReportsFromTheStoredValuesAcrossMessagesAndRestarts) {
    // Sends one record and returns which alternative was reported together with its number. ASSERT
    // macros cannot be used in a lambda that returns a value, so a failed decode is recorded and a
    // pair of -1 is returned before v is read.
    auto status = [](const std::vector<uint8_t>& record) {
        auto out = H().ap(kpi::wifiInternetConnectionStatus, kWifiInfo, record);
        EXPECT_EQ(out.result, 1);
        auto v = H().decode<WifiInternetConnectionStatus_t>(kpi::wifiInternetConnectionStatus, out);
        EXPECT_TRUE(v);
        if (!v) return std::pair<int, long>(-1, -1);
        return std::pair<int, long>(v->present, v->present == WifiInternetConnectionStatus_PR_connected
                                                    ? v->choice.connected
                                                    : v->choice.notConnected);
    };
    auto record = [](uint32_t version, uint32_t v12, int32_t v4) {
        WifiInfoRecord r = Connected();
        r.version = version;
        r.v12 = v12;
        r.v4 = v4;
        return r.bytes();
    };
    const auto notConnected = std::make_pair(int{WifiInternetConnectionStatus_PR_notConnected}, 0L);
    auto connected = [](long v4) { return std::make_pair(int{WifiInternetConnectionStatus_PR_connected}, v4); };
    {
        ScopedLogCapture logs;
        // Version 2 is refused as a source of values, yet a report still comes out. Nothing has
        // been stored so far, so it shows the initial state; the 5 and 1 of this record must not
        // show up.
        EXPECT_EQ(status(record(2, 5, 1)), notConnected) << "right after load";
        EXPECT_TRUE(logs.Contains(ANDROID_LOG_ERROR, "wifiInternetConnectionStatus", "Not supported version = 2"));
    }
    EXPECT_EQ(status(record(1, 5, 1)), connected(1));
    EXPECT_EQ(status(record(1, 0, 0)), connected(0)) << "network id 0 is a network";
    // A v12 of 0xFFFFFFFF means no network: the report switches to notConnected with 0, and the 3
    // in v4 is not passed on.
    EXPECT_EQ(status(record(1, 0xFFFFFFFF, 3)), notConnected);
    EXPECT_EQ(status(record(1, 7, -4)), connected(-4));
    EXPECT_EQ(status(record(3, 0xFFFFFFFF, 9)), connected(-4)) << "another version keeps the stored values";
    // A record cut before V12 stores nothing and reports nothing.
    EXPECT_NE(H().ap(kpi::wifiInternetConnectionStatus, kWifiInfo, Prefix(record(1, 0xFFFFFFFF, 0), 14)).result, 1);
    // Cut to 14 bytes, the record above kept two of the four bytes of v12. Had any of it been
    // stored, this call would show notConnected or 0 instead of the -4 stored earlier.
    EXPECT_EQ(status(record(2, 0, 0)), connected(-4));

    // The restart has to come while -4 is stored, because that value differs from the initial
    // notConnected and so tells a kept state from a reset one.
    ASSERT_EQ(H().plugin().finalize(), 0);
    ASSERT_EQ(H().plugin().initialize(), 0);
    EXPECT_EQ(status(record(2, 0, 0)), connected(-4)) << "the stored values outlive finalize and initialize";
}
