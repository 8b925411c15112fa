// The frames of the replay's pcap, built byte by byte. Every frame is a Linux cooked capture v2 (SLL2)
// header carrying an IP packet, so that one link type holds all kinds: its interface index names the branch
// (1 the modem's signalling and layer-2 PDUs, 2 the cellular IP branch, 3 the Wi-Fi IP branch) and its packet
// type the direction (sent by us: uplink; to us: downlink). The modem's messages travel in UDP datagrams
// between 127.0.0.1 (the device) and 127.0.0.2 (the network), source to destination in their direction:
//  - RRC and NAS as GSMTAP (version 2, UDP port 4729): LTE RRC with the logical channel as its sub-type,
//    LTE NAS-EPS (the message's own security header says how it is protected);
//  - MAC, RLC and PDCP PDUs in Wireshark's own UDP framing ("mac-lte", "rlc-lte", "pdcp-lte" and their
//    tags), which its heuristic dissectors mac_lte_udp, rlc_lte_udp and pdcp_lte_udp take (UDP ports
//    47291, 47292 and 47293 here);
//  - SIP messages that arrive without their IP packet (the modem's SIP reports) to port 5060 both ways, RTP
//    packets without theirs to port 47294.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class PcapBranch : uint32_t { Modem = 1, Cellular = 2, Wifi = 3 };

// A logical channel of LTE RRC: GSMTAP's sub-type for it and its direction.
struct RrcChannel {
    uint8_t gsmtapSubType;
    bool uplink;
    const char* name;  // as Wireshark names the PDU
};

// The channel of an RRC message kind byte, null for a kind the table does not know. Kinds 0 to 7 are the
// eight LTE RRC PDU types in the order GSMTAP numbers them.
const RrcChannel* RrcChannelOfKind(long kind);

namespace pcap_frames {

constexpr size_t kSll2Length = 20;
constexpr uint16_t kGsmtapPort = 4729;
constexpr uint16_t kMacLtePort = 47291;
constexpr uint16_t kRlcLtePort = 47292;
constexpr uint16_t kPdcpLtePort = 47293;
constexpr uint16_t kSipPort = 5060;
constexpr uint16_t kRtpPort = 47294;

// A whole frame: the SLL2 header and the IP packet as it stands (version 4 or 6 from its first nibble).
void IpFrame(PcapBranch branch, bool uplink, const uint8_t* packet, size_t length, std::vector<uint8_t>& frame);
// A whole frame: the SLL2 header, an IPv4 header and a UDP header around payload.
void UdpFrame(PcapBranch branch, bool uplink, uint16_t port, const uint8_t* payload, size_t length,
              std::vector<uint8_t>& frame);

// UDP payloads.
void GsmtapLteRrc(const RrcChannel& channel, const uint8_t* message, size_t length, std::vector<uint8_t>& out);
void GsmtapLteNas(const uint8_t* message, size_t length, std::vector<uint8_t>& out);
// A MAC PDU of a C-RNTI on FDD, with its system frame and subframe numbers.
void MacLte(bool uplink, long systemFrame, long subframe, const uint8_t* pdu, size_t length, std::vector<uint8_t>& out);
// An RLC PDU of acknowledged mode (the records carry no mode).
void RlcLte(bool uplink, const uint8_t* pdu, size_t length, std::vector<uint8_t>& out);
// A PDCP PDU of the user plane with 12-bit sequence numbers, no header compression, direction unknown.
void PdcpLte(const uint8_t* pdu, size_t length, std::vector<uint8_t>& out);

}  // namespace pcap_frames
