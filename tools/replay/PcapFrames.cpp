/*
 * Builds headers in network byte order, in two nested steps: the message builders wrap a modem PDU
 * in GSMTAP or Wireshark's tagged framing, and UdpFrame then puts SLL2, IPv4 and UDP headers
 * around that payload. IpFrame needs just the SLL2 header, as its packet is already complete. The
 * builders replace whatever their output vector held, so a caller can reuse one buffer, but the
 * input bytes must not lie in that same vector.
 */
#include "tools/replay/PcapFrames.h"

#include <cstring>

namespace {

// GSMTAP (version 2, a 16-byte header).
constexpr uint8_t kGsmtapVersion = 2;
constexpr uint8_t kGsmtapTypeLteRrc = 0x0d;
constexpr uint8_t kGsmtapTypeLteNas = 0x12;
constexpr uint8_t kGsmtapLteNasPlainOrProtected = 1;  // the nas-eps dissector reads the security header itself
constexpr uint16_t kGsmtapArfcnUplink = 0x4000;

// Wireshark's LTE framing: direction codes, MAC RNTI and radio types, RLC mode, PDCP plane, and the tags.
constexpr uint8_t kUplink = 0, kDownlink = 1;
constexpr uint8_t kMacFdd = 1, kMacCRnti = 3;
constexpr uint8_t kMacFrameSubframeTag = 0x04, kMacPayloadTag = 0x01;
constexpr uint8_t kRlcAmMode = 4;
constexpr uint8_t kRlcDirectionTag = 0x03, kRlcPayloadTag = 0x01;
constexpr uint8_t kPdcpUserPlane = 2, kPdcpSeqnumLengthTag = 0x02, kPdcpSeqnum12 = 12, kPdcpPayloadTag = 0x01;

// SLL2: protocol, reserved, interface index, ARPHRD type, packet type, address length, address.
constexpr uint16_t kArphrdNone = 0xFFFE;
constexpr uint8_t kToUs = 0, kSentByUs = 4;

// RrcChannelOfKind uses the kind as the index, so an entry's position must stay equal to its kind.
const RrcChannel kRrcChannels[] = {
    {0, false, "DL-CCCH"}, {1, false, "DL-DCCH"},    {2, true, "UL-CCCH"}, {3, true, "UL-DCCH"},
    {4, false, "BCCH-BCH"}, {5, false, "BCCH-DL-SCH"}, {6, false, "PCCH"},   {7, false, "MCCH"},
};

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, static_cast<uint16_t>(v >> 16));
    Put16(out, static_cast<uint16_t>(v));
}

// Starts the frame afresh and appends 2 + 2 + 4 + 2 + 1 + 1 + 8 = 20 bytes, which must stay equal
// to kSll2Length because PcapWriter computes packet lengths with it.
void Sll2(PcapBranch branch, bool uplink, uint16_t protocol, std::vector<uint8_t>& frame) {
    frame.clear();
    Put16(frame, protocol);
    Put16(frame, 0);
    Put32(frame, static_cast<uint32_t>(branch));
    Put16(frame, kArphrdNone);
    frame.push_back(uplink ? kSentByUs : kToUs);
    frame.push_back(0);
    frame.insert(frame.end(), 8, 0);
}

}  // namespace

const RrcChannel* RrcChannelOfKind(long kind) {
    // The table size is cast to long so that the comparison stays signed; -1 and 8 both give null.
    if (kind < 0 || kind >= static_cast<long>(sizeof kRrcChannels / sizeof kRrcChannels[0])) return nullptr;
    return &kRrcChannels[kind];
}

namespace pcap_frames {

void IpFrame(PcapBranch branch, bool uplink, const uint8_t* packet, size_t length, std::vector<uint8_t>& frame) {
    // An empty packet has no nibble to read and is labelled IPv4, as is a first nibble other than
    // 6.
    const bool v6 = length > 0 && packet[0] >> 4 == 6;
    Sll2(branch, uplink, v6 ? 0x86DD : 0x0800, frame);
    frame.insert(frame.end(), packet, packet + length);
}

void UdpFrame(PcapBranch branch, bool uplink, uint16_t port, const uint8_t* payload, size_t length,
              std::vector<uint8_t>& frame) {
    Sll2(branch, uplink, 0x0800, frame);
    const size_t ip = frame.size();
    // Both headers count here, while the UDP length below leaves out the IP header: a payload of
    // 100 bytes gives 128 here and 108 there.
    const auto total = static_cast<uint16_t>(20 + 8 + length);
    const uint8_t device[4] = {127, 0, 0, 1}, network[4] = {127, 0, 0, 2};
    frame.push_back(0x45);
    frame.push_back(0);
    Put16(frame, total);
    Put32(frame, 0x00004000);  // identification 0, don't fragment
    frame.push_back(64);
    frame.push_back(17);
    Put16(frame, 0);  // checksum, below
    frame.insert(frame.end(), uplink ? device : network, (uplink ? device : network) + 4);
    frame.insert(frame.end(), uplink ? network : device, (uplink ? network : device) + 4);
    // The checksum adds the header's ten 16-bit words while its own field is still zero, then
    // folds the carries into the low half. Uplink with 100 payload bytes: the sum is 0x1C394,
    // folding gives 0xC395, and the complement 0x3C6A goes into bytes 10 and 11.
    uint32_t sum = 0;
    for (size_t i = 0; i < 20; i += 2) sum += static_cast<uint32_t>(frame[ip + i]) << 8 | frame[ip + i + 1];
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    frame[ip + 10] = static_cast<uint8_t>(~sum >> 8);
    frame[ip + 11] = static_cast<uint8_t>(~sum);
    // Source and destination ports are equal, so a dissector chosen by port matches in both
    // directions.
    Put16(frame, port);
    Put16(frame, port);
    Put16(frame, static_cast<uint16_t>(8 + length));
    Put16(frame, 0);  // no UDP checksum
    frame.insert(frame.end(), payload, payload + length);
}

namespace {

void Gsmtap(uint8_t type, uint8_t subType, bool uplink, const uint8_t* message, size_t length,
            std::vector<uint8_t>& out) {
    out.clear();
    out.push_back(kGsmtapVersion);
    out.push_back(4);  // header length in 32-bit words
    out.push_back(type);
    out.push_back(0);  // timeslot
    Put16(out, uplink ? kGsmtapArfcnUplink : 0);
    out.push_back(0);  // signal level
    out.push_back(0);  // signal to noise
    Put32(out, 0);     // frame number
    out.push_back(subType);
    out.push_back(0);  // antenna
    out.push_back(0);  // sub-slot
    out.push_back(0);
    out.insert(out.end(), message, message + length);
}

}  // namespace

void GsmtapLteRrc(const RrcChannel& channel, const uint8_t* message, size_t length, std::vector<uint8_t>& out) {
    Gsmtap(kGsmtapTypeLteRrc, channel.gsmtapSubType, channel.uplink, message, length, out);
}

void GsmtapLteNas(const uint8_t* message, size_t length, std::vector<uint8_t>& out) {
    Gsmtap(kGsmtapTypeLteNas, kGsmtapLteNasPlainOrProtected, false, message, length, out);
}

void MacLte(bool uplink, long systemFrame, long subframe, const uint8_t* pdu, size_t length, std::vector<uint8_t>& out) {
    static const char kStart[] = "mac-lte";
    out.assign(kStart, kStart + sizeof kStart - 1);
    out.push_back(kMacFdd);
    out.push_back(uplink ? kUplink : kDownlink);
    out.push_back(kMacCRnti);
    out.push_back(kMacFrameSubframeTag);
    // Ten bits of system frame number above four bits of subframe: frame 513, subframe 7 gives
    // 0x2017. The masks keep an oversized number out of its neighbour's bits.
    Put16(out, static_cast<uint16_t>((systemFrame & 0x3FF) << 4 | (subframe & 0xF)));
    out.push_back(kMacPayloadTag);
    out.insert(out.end(), pdu, pdu + length);
}

void RlcLte(bool uplink, const uint8_t* pdu, size_t length, std::vector<uint8_t>& out) {
    static const char kStart[] = "rlc-lte";
    out.assign(kStart, kStart + sizeof kStart - 1);
    out.push_back(kRlcAmMode);
    out.push_back(kRlcDirectionTag);
    out.push_back(uplink ? kUplink : kDownlink);
    // The payload tag has to come last, because the dissector takes the rest of the datagram as
    // the PDU.
    out.push_back(kRlcPayloadTag);
    out.insert(out.end(), pdu, pdu + length);
}

void PdcpLte(const uint8_t* pdu, size_t length, std::vector<uint8_t>& out) {
    static const char kStart[] = "pdcp-lte";
    out.assign(kStart, kStart + sizeof kStart - 1);
    out.push_back(0);  // the PDU has its PDCP header
    out.push_back(kPdcpUserPlane);
    out.push_back(0);  // no ROHC
    out.push_back(kPdcpSeqnumLengthTag);
    out.push_back(kPdcpSeqnum12);
    out.push_back(kPdcpPayloadTag);
    out.insert(out.end(), pdu, pdu + length);
}

}  // namespace pcap_frames
