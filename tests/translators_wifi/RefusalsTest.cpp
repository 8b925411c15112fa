// Inputs of the Wi-Fi translators that give nothing, with the way each is told: SkipTranslate(), the
// cleared result flag, or nothing at all.
#include <gtest/gtest.h>

#include "catalogue/Catalogue.h"
#include "support/TranslatorCases.h"
#include "translators_packets/PacketTestSupport.h"
#include "translators_wifi/WifiRecords.h"

using mdmi_test::ApInput;
using mdmi_test::Told;
using namespace wifi_test;

// Each input is broken in one way, and the table pins both that no value comes out and how the
// translator tells it. The way differs between translators: version 2 is silent for the
// information and scan records but skipped for the connection events. A new early return in a
// translator has to keep its way.
TEST(WifiRefusals, EachToldTheTranslatorsWay) {
    WifiInfoRecord info;
    // The text claims 50 bytes but brings the 7 of "HomeNet", so reading it by its length would
    // leave the record.
    info.texts[0] = RecordText("HomeNet", 50);
    ScanRecord scan;
    Bss bss;
    bss.ssid = RecordText("HomeNet", 300);
    scan.bss = {bss};
    // The members not set here keep the record's defaults, so version, event and first text are
    // what can cause the refusal.
    auto connection = [](uint32_t version, uint32_t event, RecordText first) {
        ConnectionRecord r;
        r.version = version;
        r.event = event;
        r.first = std::move(first);
        return r.bytes();
    };
    // A real DNS query whose protocol number is then changed to 1 (ICMP), so that nothing but the
    // protocol can be the reason.
    pkt_test::PacketRecord icmp = pkt_test::RecordOf(pkt_test::LoadPacket("dns_query_ipv4"), 2);
    icmp.protocol = 1;
    // The packet time is 8 bytes at offset 15 and ends at 23, so the 20 zero bytes in the last row
    // cut it.
    mdmi_test::ExpectRefusals({
        {"information of version 2", kpi::wifiInfo, ApInput(kWifiInfo, Bytes().u32(2)), Told::Silent},
        {"a text past the record", kpi::wifiInfo, ApInput(kWifiInfo, info.bytes()), Told::ResultFlag},
        {"the HLOS twin never reports", kpi::wifiInfoHLOS, ApInput(kWifiInfo, WifiInfoRecord().bytes()), Told::Skip},
        {"status cut before V12", kpi::wifiInternetConnectionStatus, ApInput(kWifiInfo, Bytes().u32(1).u32(0)),
         Told::ResultFlag},
        {"scan of version 2", kpi::wifiScanEvent, ApInput(kScan, Bytes().u32(2)), Told::Silent},
        {"an SSID past the record", kpi::wifiScanEvent, ApInput(kScan, scan.bytes()), Told::ResultFlag},
        {"connection information of version 2", kpi::wifiAssociationEvent, ApInput(kConnection, connection(2, 0, "a")),
         Told::Skip},
        {"another event", kpi::wifiDisconnectionEvent, ApInput(kConnection, connection(1, 0, "a")), Told::Skip},
        {"a text past the record", kpi::wifiAuthenticationEvent,
         ApInput(kConnection, connection(1, 3, RecordText("a", 9))), Told::Skip},
        {"power save of version 3", kpi::wifiPowerSaveEvent, ApInput(kPowerSave, Bytes().u32(3).u8(1)), Told::Silent},
        {"power save without its byte", kpi::wifiPowerSaveEvent, ApInput(kPowerSave, Bytes().u32(1)), Told::ResultFlag},
        {"DHCP failure without its code", kpi::wifiDhcpFailureEvent, ApInput(kDhcpFailure, Bytes().u32(1)),
         Told::ResultFlag},
        {"neither UDP nor TCP", kpi::wifiDnsQueryEvent, ApInput(kWifiDns, icmp.bytes()), Told::Silent},
        {"no packet", kpi::wifiDnsQueryEvent, ApInput(kWifiDns, {}), Told::Silent},
        {"no packet header", kpi::wifiNatKeepAliveEvent, ApInput(kNatKeepAlive, {}), Told::Silent},
        {"packet time cut short", kpi::wifiNatKeepAliveEvent, ApInput(kNatKeepAlive, Bytes(20)), Told::Silent},
    });
}
