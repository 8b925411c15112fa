// The Wi-Fi connection events (message 18), power save, DHCP failure, the DNS query event and the NAT
// keep-alive event.
#include <android/log.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WiFiAuthenticationEvent.h"
#include "WiFiDeAuthenticationEvent.h"
#include "WiFiReAssociationEvent.h"
#include "WifiAssociationEvent.h"
#include "WifiDhcpFailureEvent.h"
#include "WifiDisconnectionEvent.h"
#include "WifiDnsQueryEvent.h"
#include "WifiNatKeepAliveEvent.h"
#include "WifiPowerSaveEvent.h"
#include "mdmi_platform/log_capture.h"
#include "translators/common/KpiTypes.h"
#include "translators_packets/PacketTestSupport.h"
#include "translators_wifi/WifiRecords.h"

using mdmi_platform::ScopedLogCapture;
using mdmi_test::PluginHarness;
using namespace wifi_test;

namespace {

// One shared harness carries the messages of these tests. A case builds a record, sends it to a
// translator with ap(), checks the result and the trap's identifier, and decodes the value to
// compare it. Result 1 comes with a value. A connection translator answers 2 to an event that is
// not its own, while the other translators answer 0 to a message that is not theirs.
PluginHarness& H() { return PluginHarness::Get(); }

// These five listen to the same message, so each record below is sent to all of them.
constexpr int kConnectionKpis[] = {kpi::wifiAssociationEvent, kpi::wifiReAssociationEvent,
                                   kpi::wifiDisconnectionEvent, kpi::wifiAuthenticationEvent,
                                   kpi::wifiDeAuthenticationEvent};

// The members of any connection event value as (first text, second text, number); the translators whose
// value has one text leave the second empty.
struct Connection {
    // Gives the different value types one shape, so that one table can hold the expected values of
    // the five translators.
    std::string first, second;
    // The reason code, or 1 and 0 for succeeded or not.
    long number;
    bool operator==(const Connection& o) const {
        return first == o.first && second == o.second && number == o.number;
    }
};
// Lets a failed comparison print the members in place of raw bytes.
std::ostream& operator<<(std::ostream& os, const Connection& c) {
    return os << '{' << c.first << ", " << c.second << ", " << c.number << '}';
}

// Returns false and leaves c as it was when the value does not decode, so the caller must check
// the result before it compares c.
bool Decode(int kpiType, const mdmi_test::Outcome& out, Connection& c) {
    using mdmi_test::Text;
    switch (kpiType) {
        case kpi::wifiAssociationEvent:
        // Both events are read through the association type, whose ssid, bssid and succeeded serve
        // them alike.
        case kpi::wifiReAssociationEvent: {
            auto v = H().decode<WifiAssociationEvent_t>(kpiType, out);
            // A decoded BOOLEAN need not be 1 when true, so it is brought to 1 or 0 before the
            // comparison.
            if (v) c = {Text(v->ssid), Text(v->bssid), v->succeeded ? 1L : 0L};
            return static_cast<bool>(v);
        }
        case kpi::wifiDisconnectionEvent: {
            auto v = H().decode<WifiDisconnectionEvent_t>(kpiType, out);
            if (v) c = {Text(v->ssid), Text(v->bssid), v->reasonCode};
            return static_cast<bool>(v);
        }
        case kpi::wifiAuthenticationEvent: {
            auto v = H().decode<WiFiAuthenticationEvent_t>(kpiType, out);
            if (v) c = {Text(v->ssid), "", v->succeeded ? 1L : 0L};
            return static_cast<bool>(v);
        }
        // Stands for de-authentication. Another KPI would be read as that type too, so a new
        // connection event needs a case of its own.
        default: {
            auto v = H().decode<WiFiDeAuthenticationEvent_t>(kpiType, out);
            if (v) c = {Text(v->ssid), "", v->reasonCode};
            return static_cast<bool>(v);
        }
    }
}

// The meaning of e depends on the event: a success flag for events 0, 1 and 3, a reason code for 2
// and 4. The version keeps the record's default.
ConnectionRecord Event(uint32_t event, uint32_t e, RecordText first = "HomeNet", RecordText second = "aa:bb:cc:dd:ee:ff") {
    ConnectionRecord r;
    r.event = event;
    r.e = e;
    r.first = std::move(first);
    r.second = std::move(second);
    return r;
}

// Only the translators of the disconnection, authentication and de-authentication events announce the
// message.
bool Announces(int kpiType) {
    // Used as the expected outcome of the log search below, so a message from one of the other two
    // translators fails the test as well.
    return kpiType == kpi::wifiDisconnectionEvent || kpiType == kpi::wifiAuthenticationEvent ||
           kpiType == kpi::wifiDeAuthenticationEvent;
}

}  // namespace

TEST(WifiConnectionEvents, EachEventIsReportedByItsOwnTranslatorOnly) {
    // The owner is the one translator that must report the record, -1 if there is none. Reason
    // codes are signed, so 0xFFFFFFFD is expected as -3, while for a success flag any bit counts,
    // so 0x80000000 gives 1. A text with length -5 is expected as empty, not as an error.
    struct Case {
        const char* what;
        ConnectionRecord record;
        int owner;
        Connection value;
    } cases[] = {
        {"association", Event(0, 1), kpi::wifiAssociationEvent, {"HomeNet", "aa:bb:cc:dd:ee:ff", 1}},
        {"failed association", Event(0, 0), kpi::wifiAssociationEvent, {"HomeNet", "aa:bb:cc:dd:ee:ff", 0}},
        {"association, E any non-zero", Event(0, 0x80000000), kpi::wifiAssociationEvent, {"HomeNet", "aa:bb:cc:dd:ee:ff", 1}},
        {"re-association", Event(1, 7), kpi::wifiReAssociationEvent, {"HomeNet", "aa:bb:cc:dd:ee:ff", 1}},
        {"disconnection", Event(2, 8), kpi::wifiDisconnectionEvent, {"HomeNet", "aa:bb:cc:dd:ee:ff", 8}},
        {"disconnection, negative reason", Event(2, 0xFFFFFFFD), kpi::wifiDisconnectionEvent, {"HomeNet", "aa:bb:cc:dd:ee:ff", -3}},
        {"authentication", Event(3, 1), kpi::wifiAuthenticationEvent, {"HomeNet", "", 1}},
        {"failed authentication", Event(3, 0), kpi::wifiAuthenticationEvent, {"HomeNet", "", 0}},
        {"de-authentication", Event(4, 0xFFFFFFFF), kpi::wifiDeAuthenticationEvent, {"HomeNet", "", -1}},
        {"texts absent", Event(2, 3, RecordText(), RecordText("", -5)), kpi::wifiDisconnectionEvent, {"", "", 3}},
        {"a 32-byte SSID", Event(0, 1, RecordText(std::string(32, 'x').c_str()), RecordText()), kpi::wifiAssociationEvent,
         {std::string(32, 'x'), "", 1}},
        {"authentication reads no second text", Event(3, 1, "HomeNet", RecordText("", 1000)),
         kpi::wifiAuthenticationEvent, {"HomeNet", "", 1}},
        {"de-authentication reads no second text", Event(4, 2, "HomeNet", RecordText("", 1000)),
         kpi::wifiDeAuthenticationEvent, {"HomeNet", "", 2}},
        {"event 5 is nobody's", Event(5, 1), -1, {}},
    };
    for (const auto& c : cases) {
        // Built once per case, so the five translators see the same bytes and the logged length
        // can be taken from it.
        const std::vector<uint8_t> bytes = c.record.bytes();
        for (int kpiType : kConnectionKpis) {
            // A new capture for each translator, so that a line logged by the one before cannot
            // satisfy the search.
            ScopedLogCapture logs;
            auto out = H().ap(kpiType, kConnection, bytes);
            EXPECT_EQ(logs.Contains(ANDROID_LOG_DEBUG, H().translator(kpiType)->kpiName(),
                                    "Received APM_MSG_WIFI_CONNECTION_INFO, data_len = " + std::to_string(bytes.size())),
                      Announces(kpiType))
                << c.what << " / " << kpiType;
            // For the translators that do not own the event, the test ends with the skip. For
            // event 5 this holds for all five.
            if (kpiType != c.owner) {
                EXPECT_EQ(out.result, 2) << c.what << " / " << kpiType;
                continue;
            }
            ASSERT_EQ(out.result, 1) << c.what;
            // The identifier is compared with the translator's own, so a value sent under another
            // event's identifier fails.
            EXPECT_EQ(out.trap.oidText, H().translator(kpiType)->objId()->text);
            Connection v{};
            // Stops here on failure, since v would still be empty and the comparison would say
            // nothing more.
            ASSERT_TRUE(Decode(kpiType, out, v)) << c.what;
            EXPECT_EQ(v, c.value) << c.what;
        }
    }
}

TEST(WifiConnectionEvents, RefusalsAndTextsBeyondTheRecord) {
    for (int kpiType : kConnectionKpis) {
        // Event 0 belongs to the association translator alone, yet the version error is expected
        // from all five: the version is judged whatever the event.
        ConnectionRecord r = Event(0, 1);
        r.version = 2;
        ScopedLogCapture logs;
        EXPECT_EQ(H().ap(kpiType, kConnection, r.bytes()).result, 2) << kpiType;
        EXPECT_TRUE(logs.Contains(ANDROID_LOG_ERROR, H().translator(kpiType)->kpiName(), "Not supported version = 2"));
    }
    // Lengths and cuts that a reader must check before it touches a text. 0x7FFFFFFF is the
    // largest signed 32-bit length, so adding it to an offset in that type would overflow instead
    // of pointing past the end.
    struct Case {
        const char* what;
        std::vector<uint8_t> record;
        int kpiType;
    } cases[] = {
        {"first text claims more bytes than the record holds", Event(0, 1, RecordText("HomeNet", 100)).bytes(),
         kpi::wifiAssociationEvent},
        {"second text claims more bytes than the record holds",
         Event(2, 1, "HomeNet", RecordText("aa:bb", 0x7FFFFFFF)).bytes(), kpi::wifiDisconnectionEvent},
        {"second text one byte short", Prefix(Event(1, 1).bytes(), Event(1, 1).bytes().size() - 1),
         kpi::wifiReAssociationEvent},
        {"record ends before the lengths", Prefix(Event(3, 1).bytes(), 14), kpi::wifiAuthenticationEvent},
        {"record ends before E", Prefix(Event(4, 1).bytes(), 10), kpi::wifiDeAuthenticationEvent},
    };
    for (const auto& c : cases) {
        auto out = H().ap(c.kpiType, kConnection, c.record);
        // Any result but 1 will do here; how a refusal is told is checked in RefusalsTest.cpp.
        EXPECT_NE(out.result, 1) << c.what;
        // No part of a value may be left behind from the members read before the cut.
        EXPECT_TRUE(out.message.empty()) << c.what;
    }
    // A record cut before the event code is nobody's event.
    EXPECT_NE(H().ap(kpi::wifiAssociationEvent, kConnection, Prefix(Event(0, 1).bytes(), 6)).result, 1);
}

TEST(WifiPowerSaveEvent, OnWhenTheByteIsSet) {
    // The on column has no meaning in the row without a value. The third row shows that 0x80
    // counts as on, so the byte is tested for non-zero and not for 1, and that bytes after it do
    // no harm.
    struct Case {
        const char* what;
        std::vector<uint8_t> record;
        int result;
        int on;
    } cases[] = {
        {"off", Bytes().u32(1).u8(0), 1, 0},
        {"on", Bytes().u32(1).u8(1), 1, 1},
        {"any set byte", Bytes().u32(1).u8(0x80).u32(0), 1, 1},
        {"record without the byte", Bytes().u32(1), 0, 0},
    };
    for (const auto& c : cases) {
        auto out = H().ap(kpi::wifiPowerSaveEvent, kPowerSave, c.record);
        // Compares just whether there is a value; the 0 in the table is not matched with the exact
        // result.
        ASSERT_EQ(out.produced(), c.result == 1) << c.what;
        if (c.result != 1) continue;
        EXPECT_EQ(out.trap.oidText, "1.5.1.2.7");
        auto v = H().decode<WifiPowerSaveEvent_t>(kpi::wifiPowerSaveEvent, out);
        // Tests that the value decoded, not that power save is on: v points to the BOOLEAN, which
        // is read two lines down.
        ASSERT_TRUE(v) << c.what;
        EXPECT_EQ(*v ? 1 : 0, c.on) << c.what;
    }
}

// Another version does not say whether power save is on: no value rather than a made-up "off".
TEST(WifiPowerSaveEvent, AnotherVersionIsLoggedAndReportsNothing) {
    // Has to exist before the message is sent, or the error line would be missed.
    ScopedLogCapture logs;
    auto out = H().ap(kpi::wifiPowerSaveEvent, kPowerSave, Bytes().u32(3).u8(1));
    // Plain 0, unlike the connection events, which answer 2 to a version they do not support.
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(out.message.empty());
    EXPECT_TRUE(logs.Contains(ANDROID_LOG_ERROR, "wifiPowerSaveEvent", "Not supported version = 3"));
}

TEST(WifiDhcpFailureEvent, ProvisionFailOrUnknown) {
    // A null text marks a record that must give no value. Code 0 means "provision fail" in version
    // 1 alone. Version 2 gives "unknown" even with code 0 or with no code at all, so the code must
    // not be asked for before the version is known.
    struct Case {
        const char* what;
        std::vector<uint8_t> record;
        const char* text;
        bool versionLogged;
    } cases[] = {
        {"code 0", Bytes().u32(1).u32(0), "provision fail", false},
        {"code 5", Bytes().u32(1).u32(5), "unknown", false},
        {"code 0x80000000", Bytes().u32(1).u32(0x80000000), "unknown", false},
        {"version 2, code 0", Bytes().u32(2).u32(0), "unknown", true},
        {"version 2 reads no code", Bytes().u32(2), "unknown", true},
        {"version 1 without its code", Bytes().u32(1).u8(0), nullptr, false},
    };
    for (const auto& c : cases) {
        ScopedLogCapture logs;
        auto out = H().ap(kpi::wifiDhcpFailureEvent, kDhcpFailure, c.record);
        // Compared with the flag rather than just expected, so a version error logged for a
        // version 1 record fails too.
        EXPECT_EQ(logs.Contains(ANDROID_LOG_ERROR, "wifiDhcpFailureEvent",
                                "Not supported version = 2"), c.versionLogged) << c.what;
        // Comes before the text comparison, which cannot take a null pointer.
        if (c.text == nullptr) {
            EXPECT_NE(out.result, 1) << c.what;
            continue;
        }
        ASSERT_EQ(out.result, 1) << c.what;
        EXPECT_EQ(out.trap.oidText, "1.5.1.2.8");
        auto v = H().decode<WifiDhcpFailureEvent_t>(kpi::wifiDhcpFailureEvent, out);
        ASSERT_TRUE(v) << c.what;
        // The value is the string itself, not a struct with a text member.
        EXPECT_EQ(mdmi_test::Text(*v), c.text) << c.what;
    }
}

TEST(WifiDnsQueryEvent, CapturedQueriesAndResponsesThroughTheClassifier) {
    // The message type is 1 for a query and 2 for a response. Of these packets the NXDOMAIN answer
    // is the one expected as failed.
    struct Case {
        const char* fixture;
        long messageType;
        int failed;
    } cases[] = {
        {"dns_query_ipv4", 1, 0},      {"dns_response_ipv4", 2, 0},     {"dns_nxdomain_ipv4", 2, 1},
        {"dns_query_ipv6", 1, 0},      {"dns_response_ipv6", 2, 0},     {"dns_query_tcp_ipv4", 1, 0},
        {"dns_response_tcp_ipv4", 2, 0},
    };
    for (const auto& c : cases) {
        // Each packet is sent with both directions and must give the same value: query or response
        // is told from the DNS message, not from the way it travelled. Seven packets make 14 runs.
        for (uint8_t direction : {1, 2}) {
            auto out = H().ap(kpi::wifiDnsQueryEvent, kWifiDns,
                              pkt_test::RecordOf(pkt_test::LoadPacket(c.fixture), direction).bytes());
            ASSERT_EQ(out.result, 1) << c.fixture;
            EXPECT_EQ(out.trap.oidText, "1.5.1.2.9");
            auto v = H().decode<WifiDnsQueryEvent_t>(kpi::wifiDnsQueryEvent, out);
            ASSERT_TRUE(v) << c.fixture;
            EXPECT_EQ(v->messageType, c.messageType) << c.fixture;
            EXPECT_EQ(v->responseFailed ? 1 : 0, c.failed) << c.fixture;
        }
    }
}

TEST(WifiDnsQueryEvent, RefusalsAndOtherMessages) {
    // A record that gives a value when sent whole as kWifiDns, so the refusals at the end come
    // from the cut or from the message number.
    const std::vector<uint8_t> query = pkt_test::RecordOf(pkt_test::LoadPacket("dns_query_ipv4"), 2).bytes();
    {
        ScopedLogCapture logs;
        pkt_test::PacketRecord r = pkt_test::RecordOf(pkt_test::LoadPacket("dns_query_ipv4"), 2);
        // The rest of the packet stays a good DNS query, so the protocol number alone must stop
        // it.
        r.protocol = 1;
        auto out = H().ap(kpi::wifiDnsQueryEvent, kWifiDns, r.bytes());
        EXPECT_NE(out.result, 1);
        // The text must match the logged line letter for letter, "protocl" included.
        EXPECT_TRUE(logs.Contains(ANDROID_LOG_ERROR, "wifiDnsQueryEvent", "Unexpected IP protocl = 1"));
    }
    {
        ScopedLogCapture logs;
        EXPECT_NE(H().ap(kpi::wifiDnsQueryEvent, kWifiDns, {}).result, 1);
        EXPECT_TRUE(logs.Contains(ANDROID_LOG_ERROR, "wifiDnsQueryEvent", "Empty DNS packet!"));
    }
    // With 30 bytes gone from its end, the record no longer holds the whole packet.
    EXPECT_NE(H().ap(kpi::wifiDnsQueryEvent, kWifiDns, Prefix(query, query.size() - 30)).result, 1);
    // The same good query under other message numbers is not looked at: the result is 0.
    for (uint32_t id : {3u, 5u, 12u}) EXPECT_EQ(H().ap(kpi::wifiDnsQueryEvent, id, query).result, 0) << id;
}

// The value holds local time, but the dates below are written in UTC, so they are right only while
// the local zone is UTC. That is left to the base class.
class WifiNatKeepAliveEvent : public LocalTimeUtc {};

TEST_F(WifiNatKeepAliveEvent, ThePacketTimeAsLocalCalendarTime) {
    // The last three digits are the milliseconds: 1700000000123 is second 1700000000, 22:13:20 on
    // 14 November 2023, and 123 ms. Months count from 1 and years are written in full. The third
    // time falls on 29 February 2000, a leap day in a year divisible by 100.
    struct Case {
        uint64_t millis;
        DateTime time;
    } cases[] = {
        {1700000000123ull, {2023, 11, 14, 22, 13, 20, 123}},
        {0, {1970, 1, 1, 0, 0, 0, 0}},
        {951782400999ull, {2000, 2, 29, 0, 0, 0, 999}},
    };
    for (const auto& c : cases) {
        pkt_test::PacketRecord r = pkt_test::RecordOf(pkt_test::LoadPacket("isakmp_ipv4"), 2);
        // Replaces the record's packet time, so the expected date does not depend on the captured
        // packet.
        r.timeMillis = c.millis;
        ScopedLogCapture logs;
        auto out = H().ap(kpi::wifiNatKeepAliveEvent, kNatKeepAlive, r.bytes());
        ASSERT_EQ(out.result, 1) << c.millis;
        EXPECT_TRUE(logs.Contains(ANDROID_LOG_DEBUG, "wifiNatKeepAliveEvent", "APM_MSG_PKM_WIFI_NATT_KEEP_ALIVE"));
        EXPECT_EQ(out.trap.oidText, "1.5.1.2.10");
        auto v = H().decode<WifiNatKeepAliveEvent_t>(kpi::wifiNatKeepAliveEvent, out);
        ASSERT_TRUE(v);
        EXPECT_EQ(Of(*v), c.time) << c.millis;
    }
    // Only the time is read: a record that ends right after it is enough.
    EXPECT_EQ(H().ap(kpi::wifiNatKeepAliveEvent, kNatKeepAlive, Bytes(15).u64(1700000000123ull)).result, 1);
}

TEST_F(WifiNatKeepAliveEvent, Refusals) {
    {
        ScopedLogCapture logs;
        EXPECT_NE(H().ap(kpi::wifiNatKeepAliveEvent, kNatKeepAlive, {}).result, 1);
        EXPECT_TRUE(logs.Contains(ANDROID_LOG_ERROR, "wifiNatKeepAliveEvent", "Empty packet header"));
    }
    {
        // 2^64 - 1 milliseconds. Read as a signed number it would be -1, the last millisecond of
        // 1969, so this case holds the translator to unsigned arithmetic.
        auto out = H().ap(kpi::wifiNatKeepAliveEvent, kNatKeepAlive, Bytes(15).u64(~0ull));
        ASSERT_EQ(out.result, 1) << "the largest time still has a calendar date";
        auto v = H().decode<WifiNatKeepAliveEvent_t>(kpi::wifiNatKeepAliveEvent, out);
        ASSERT_TRUE(v);
        // About 1.8e16 seconds make some 584 million years, so a bound is enough here and the
        // exact date is not spelled out.
        EXPECT_GT(v->year, 500000000);
        // 18446744073709551615 modulo 1000.
        EXPECT_EQ(v->millisecond, 615);
    }
    // The time needs bytes 15 to 22, and these 19 bytes hold half of it.
    EXPECT_NE(H().ap(kpi::wifiNatKeepAliveEvent, kNatKeepAlive, Bytes(15).u32(0)).result, 1) << "time cut short";
    // A complete time under another message number gives nothing either.
    EXPECT_EQ(H().ap(kpi::wifiNatKeepAliveEvent, 12, Bytes(15).u64(0)).result, 0);
}
