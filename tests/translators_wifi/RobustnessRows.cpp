// Valid inputs of the Wi-Fi translators for the robustness test. wifiInfoHLOS never gives a value and has
// no row.
#include "catalogue/Catalogue.h"
#include "support/TranslatorCases.h"
#include "translators_packets/PacketTestSupport.h"
#include "translators_wifi/WifiRecords.h"

using mdmi_test::ApInput;
using namespace wifi_test;

MDMI_ROBUSTNESS_ROWS(wifi) {
    WifiInfoRecord info;
    info.texts = {"HomeNet", "aa:bb:cc:dd:ee:ff", "192.168.1.20", "02:00:00:00:00:01", "192.168.1.1", "8.8.8.8",
                  "WPA2-PSK", "255.255.255.0", "fe80::1", "[ESS]", "DE"};
    ScanRecord scan;
    scan.start = 1700000000123ull;
    scan.end = 1700000001999ull;
    scan.channels = {{1, 6}, {2, 36}};
    Bss home;
    home.ssid = "HomeNet";
    home.bssid = "aa:bb:cc:dd:ee:ff";
    home.levels = {-45, -47};
    home.channels = {{2, 36}, {1, 6}};
    home.widths = {{1, 1}};
    scan.bss = {home, home};
    auto connection = [](uint32_t event) {
        ConnectionRecord r;
        r.event = event;
        r.e = 1;
        r.first = "HomeNet";
        r.second = "aa:bb:cc:dd:ee:ff";
        return ApInput(kConnection, r.bytes());
    };
    pkt_test::PacketRecord keepAlive = pkt_test::RecordOf(pkt_test::LoadPacket("isakmp_ipv4"), 2);
    keepAlive.timeMillis = 1700000000123ull;
    return {
        {kpi::wifiInfo, ApInput(kWifiInfo, info.bytes()), true},
        // A record too short for its version reports the stored status.
        {kpi::wifiInternetConnectionStatus, ApInput(kWifiInfo, info.bytes()), false},
        {kpi::wifiScanEvent, ApInput(kScan, scan.bytes()), true},
        {kpi::wifiAssociationEvent, connection(0), true},
        {kpi::wifiReAssociationEvent, connection(1), true},
        {kpi::wifiDisconnectionEvent, connection(2), true},
        // The second text is not read.
        {kpi::wifiAuthenticationEvent, connection(3), false},
        {kpi::wifiDeAuthenticationEvent, connection(4), false},
        {kpi::wifiPowerSaveEvent, ApInput(kPowerSave, Bytes().u32(1).u8(1)), true},
        // Without its version the message is still a DHCP failure, of an unknown kind.
        {kpi::wifiDhcpFailureEvent, ApInput(kDhcpFailure, Bytes().u32(1).u32(0)), false},
        {kpi::wifiDnsQueryEvent, ApInput(kWifiDns, pkt_test::RecordOf(pkt_test::LoadPacket("dns_response_ipv6"), 1).bytes()),
         false},
        {kpi::wifiNatKeepAliveEvent, ApInput(kNatKeepAlive, keepAlive.bytes()), false},
    };
}
