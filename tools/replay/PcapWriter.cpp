/*
 * Turns KPI values that carry messages or packets into pcap frames. Take finds the KPI by its
 * type, decodes the trap's value and hands it to TakeValue, which writes modem messages at once
 * through m_payload and WriteUdp but holds IP packets in m_pendingPacket until an input with
 * another serial arrives. Both ways end in WritePacket, where libpcap writes through a stdio
 * stream into m_file. Open must succeed before Take has any effect, and Close must follow the last
 * Take, because it writes the held packet and commits the file. After a failed write, further
 * frames are dropped.
 */
#include "tools/replay/PcapWriter.h"

#include <algorithm>
#include <cstring>

#include "MacMessageReport.h"
#include "NasMessageReport.h"
#include "Pdcp-OTA-Message.h"
#include "Pkt-DirectedMessage.h"
#include "Pkt-IpPacket.h"
#include "Pkt-MacMessage.h"
#include "Pkt-PdcpMessage.h"
#include "Pkt-RlcMessage.h"
#include "RlcMessageReport.h"
#include "RrcMessageReport.h"
#include "asn_application.h"
#include "tools/common/PrintableText.h"
#include "tools/common/TrapMessage.h"

namespace {

// The KPIs whose values are OTA messages or packets. rtpOtaMessage carries an RTP packet when the modem
// reports it and the start of an IP packet when it comes from an AP record (see Take).
const PcapWriter::CarryingKpi kCarryingKpis[] = {
    {"rrcOtaMessage", PcapWriter::kRrc, PcapWriter::Layout::Rrc, false},
    {"nasOtaMessage", PcapWriter::kNas, PcapWriter::Layout::Nas, false},
    {"macOtaMessages", PcapWriter::kMac, PcapWriter::Layout::Mac, false},
    {"rlcOtaMessages", PcapWriter::kRlc, PcapWriter::Layout::Rlc, false},
    {"pdcpOtaMessage", PcapWriter::kPdcp, PcapWriter::Layout::Pdcp, false},
    {"ipOtaPacket", PcapWriter::kCellularIp, PcapWriter::Layout::IpPacket, false},
    {"ipOtaPacketWithPayload", PcapWriter::kCellularIp, PcapWriter::Layout::IpPacket, false},
    {"dnsOtaMessage", PcapWriter::kCellularIp, PcapWriter::Layout::IpPacket, false},
    {"sipOtaMessage", PcapWriter::kSip, PcapWriter::Layout::DirectedMessage, false},
    {"rtpOtaMessage", PcapWriter::kRtp, PcapWriter::Layout::DirectedMessage, false},
    {"wifiIpOtaPacket", PcapWriter::kWifiIp, PcapWriter::Layout::IpPacket, true},
    {"wifiIpOtaPacketWithPayload", PcapWriter::kWifiIp, PcapWriter::Layout::IpPacket, true},
    {"wifiIsakmpOtaMessage", PcapWriter::kWifiIp, PcapWriter::Layout::IpPacket, true},
    {"wifiDnsOtaMessage", PcapWriter::kWifiIp, PcapWriter::Layout::IpPacket, true},
    {"wifiSipOtaMessage", PcapWriter::kSip, PcapWriter::Layout::DirectedMessage, true},
    {"wifiRtpOtaMessage", PcapWriter::kWifiIp, PcapWriter::Layout::DirectedMessage, true},
};

// Indexed by Kind, so the order must follow that enum.
const char* const kKindNames[PcapWriter::kKinds] = {"RRC", "NAS", "MAC", "RLC", "PDCP", "IP cellular",
                                                     "IP Wi-Fi", "SIP", "RTP"};

constexpr int kSnapLength = 262144;

// The length the IP header declares for the whole packet; 0 when it does not say.
uint32_t DeclaredIpLength(const uint8_t* p, size_t n) {
    // The IPv4 field counts the header, the IPv6 field does not: an IPv6 length field of 0x0578 is
    // 1400, so the packet has 1440 bytes. The checks on n cover the highest byte read in each
    // case.
    if (n >= 4 && p[0] >> 4 == 4) return static_cast<uint32_t>(p[2]) << 8 | p[3];
    if (n >= 6 && p[0] >> 4 == 6) return 40 + (static_cast<uint32_t>(p[4]) << 8 | p[5]);
    return 0;
}

ssize_t CookieWrite(void* cookie, const char* bytes, size_t n) {
    return static_cast<OutputFile*>(cookie)->Write(bytes, n) ? static_cast<ssize_t>(n) : -1;
}

// Bytes of an octet string (none when it has no buffer).
struct Bytes {
    // A borrowed view into the decoded value, valid until Take releases that value.
    const uint8_t* data;
    size_t size;
};
// A null buffer or a size of zero or less becomes size 0, so a negative size cannot turn into a
// huge size_t.
Bytes Of(const OCTET_STRING_t& s) { return {s.buf, s.buf != nullptr && s.size > 0 ? static_cast<size_t>(s.size) : 0}; }

}  // namespace

// Names are matched once here, so that Take needs just a map lookup by number. The key is the
// translator's index in the manager, which Take compares with the trap's kpiType.
PcapWriter::PcapWriter(const TranslatorManagerBase& manager) : m_manager(manager) {
    for (int k = 0; k < manager.getKpiSize(); ++k) {
        const BaseTranslator* t = manager.getTranslator(k);
        if (t == nullptr) continue;
        for (const CarryingKpi& c : kCarryingKpis)
            if (t->kpiName() == c.name) m_carrying[k] = &c;
    }
}

// The dumper goes first: closing it flushes buffered bytes through CookieWrite into m_file, which
// must still be usable then.
PcapWriter::~PcapWriter() {
    if (m_dumper != nullptr) pcap_dump_close(m_dumper);
    if (m_pcap != nullptr) pcap_close(m_pcap);
    m_file.Abandon();
}

bool PcapWriter::Open(const std::string& path, const std::vector<NamedInput>& inputs, std::string& error) {
    m_path = path;
    if (!m_file.Open(path, inputs)) {
        error = m_file.error();
        return false;
    }
    cookie_io_functions_t io{};
    io.write = CookieWrite;
    std::FILE* stream = fopencookie(&m_file, "w", io);
    // A handle without a capture device; it supplies the link type and snap length for the file
    // header.
    m_pcap = pcap_open_dead(DLT_LINUX_SLL2, kSnapLength);
    if (stream == nullptr || m_pcap == nullptr) {
        // The stream has no other owner until a dumper takes it over, so it is closed here; m_pcap
        // is left to the destructor.
        if (stream != nullptr) std::fclose(stream);
        error = path + ": cannot start the pcap";
        return false;
    }
    m_dumper = pcap_dump_fopen(m_pcap, stream);
    if (m_dumper == nullptr) {
        std::fclose(stream);
        error = path + ": cannot start the pcap: " + pcap_geterr(m_pcap);
        return false;
    }
    return true;
}

void PcapWriter::Take(const ProducedTrap& made, const KpiOrigin& origin) {
    const auto it = m_carrying.find(made.kpiType);
    if (it == m_carrying.end() || m_dumper == nullptr || failed()) return;
    // Comes before decoding, so the previous input's packet is written ahead of this input's
    // frames even if this value does not decode. KPIs outside the table have returned above and do
    // not trigger it.
    if (m_pending && origin.serial != m_pendingSerial) FlushPending();
    const BaseTranslator* t = m_manager.getTranslator(made.kpiType);
    auto* type = const_cast<asn_TYPE_descriptor_t*>(t->asnDescriptor());
    TrapMessage trap;
    if (type == nullptr || !ParseTrapMessage(made.message, made.length, trap)) {
        ++m_undecoded;
        return;
    }
    if (m_decoded.Decode(type, trap.value, trap.valueLength))
        TakeValue(*it->second, m_decoded.value(), origin);
    else
        ++m_undecoded;
    // By now TakeValue has copied the bytes it needs into m_payload or a frame, so nothing kept
    // points into the decoded value.
    m_decoded.Release();
}

// The layout decides the type that value is cast to, so a KPI's table entry must agree with the
// ASN.1 type of its translator.
void PcapWriter::TakeValue(const CarryingKpi& kpi, const void* value, const KpiOrigin& origin) {
    using namespace pcap_frames;
    const uint64_t time = origin.timeMicros;
    switch (kpi.layout) {
        case Layout::Rrc: {
            const auto* r = static_cast<const RrcMessageReport_t*>(value);
            const RrcChannel* channel = RrcChannelOfKind(r->messageKind);
            if (channel == nullptr) {
                // Counted per kind, so that the summary can name the kinds left out.
                ++m_unknownRrcKinds[r->messageKind];
                return;
            }
            const Bytes m = Of(r->message);
            GsmtapLteRrc(*channel, m.data, m.size, m_payload);
            return WriteUdp(kRrc, PcapBranch::Modem, channel->uplink, kGsmtapPort, time);
        }
        case Layout::Nas: {
            const Bytes m = Of(static_cast<const NasMessageReport_t*>(value)->message);
            GsmtapLteNas(m.data, m.size, m_payload);
            // GsmtapLteNas takes no direction, so the frame is marked downlink for every NAS
            // message.
            return WriteUdp(kNas, PcapBranch::Modem, false, kGsmtapPort, time);
        }
        case Layout::Mac: {
            const auto* list = static_cast<const MacMessageReport_t*>(value);
            // One report can hold several PDUs. Each gets its own frame with the report's time,
            // and m_payload is written out before the next PDU overwrites it.
            for (int i = 0; i < list->list.count; ++i) {
                const Pkt_MacMessage_t* e = list->list.array[i];
                const bool uplink = e->direction == Pkt_Direction_uplink;
                const Bytes pdu = Of(e->pdu);
                MacLte(uplink, e->systemFrameNumber, e->subframeNumber, pdu.data, pdu.size, m_payload);
                WriteUdp(kMac, PcapBranch::Modem, uplink, kMacLtePort, time);
            }
            return;
        }
        case Layout::Rlc: {
            const auto* list = static_cast<const RlcMessageReport_t*>(value);
            for (int i = 0; i < list->list.count; ++i) {
                const Pkt_RlcMessage_t* e = list->list.array[i];
                const bool uplink = e->direction == Pkt_Direction_uplink;
                const Bytes pdu = Of(e->pdu);
                RlcLte(uplink, pdu.data, pdu.size, m_payload);
                WriteUdp(kRlc, PcapBranch::Modem, uplink, kRlcLtePort, time);
            }
            return;
        }
        case Layout::Pdcp: {
            const auto* list = static_cast<const Pdcp_OTA_Message_t*>(value);
            for (int i = 0; i < list->list.count; ++i) {
                const Bytes pdu = Of(list->list.array[i]->pdu);
                PdcpLte(pdu.data, pdu.size, m_payload);
                WriteUdp(kPdcp, PcapBranch::Modem, false, kPdcpLtePort, time);
            }
            return;
        }
        case Layout::DirectedMessage: {
            const auto* d = static_cast<const Pkt_DirectedMessage_t*>(value);
            const Bytes m = Of(d->message);
            const bool uplink = d->direction == Pkt_Direction_uplink;
            // From an AP record the message is the start of the captured IP packet.
            if (origin.input.source == KPI_SOURCE_AP) return TakeIpPacket(kpi.wifi, uplink, m.data, m.size, origin);
            // SIP and RTP need no extra framing, so the message itself is the UDP payload.
            m_payload.assign(m.data, m.data + m.size);
            return WriteUdp(kpi.kind, kpi.wifi ? PcapBranch::Wifi : PcapBranch::Cellular, uplink,
                            kpi.kind == kSip ? kSipPort : kRtpPort, time);
        }
        case Layout::IpPacket: {
            const auto* ip = static_cast<const Pkt_IpPacket_t*>(value);
            const Bytes p = Of(ip->packet);
            return TakeIpPacket(kpi.wifi, ip->direction == Pkt_Direction_uplink, p.data, p.size, origin);
        }
    }
}

void PcapWriter::TakeIpPacket(bool wifi, bool uplink, const uint8_t* bytes, size_t length, const KpiOrigin& origin) {
    // The input's KPIs come one after another: the one with the most bytes is written once the next input
    // comes.
    if (m_pending && m_pendingPacket.frame.size() >= pcap_frames::kSll2Length + length) return;
    Packet& p = m_pendingPacket;
    pcap_frames::IpFrame(wifi ? PcapBranch::Wifi : PcapBranch::Cellular, uplink, bytes, length, p.frame);
    // With 40 bytes captured of a packet that declares 1400, the original length is 20 + 1400 =
    // 1420. Where the header declares nothing or less than was captured, the captured length
    // counts.
    p.originalLength = static_cast<uint32_t>(pcap_frames::kSll2Length + std::max<size_t>(length, DeclaredIpLength(bytes, length)));
    p.timeMicros = origin.timeMicros;
    p.kind = wifi ? kWifiIp : kCellularIp;
    m_pending = true;
    m_pendingSerial = origin.serial;
}

void PcapWriter::FlushPending() {
    if (!m_pending) return;
    m_pending = false;
    WritePacket(m_pendingPacket.frame, m_pendingPacket.originalLength, m_pendingPacket.timeMicros,
                m_pendingPacket.kind);
}

// The caller must have filled m_payload first. The frame is whole, so its own size is also its
// original length.
void PcapWriter::WriteUdp(Kind kind, PcapBranch branch, bool uplink, uint16_t port, uint64_t timeMicros) {
    pcap_frames::UdpFrame(branch, uplink, port, m_payload.data(), m_payload.size(), m_frame);
    WritePacket(m_frame, static_cast<uint32_t>(m_frame.size()), timeMicros, kind);
}

void PcapWriter::WritePacket(const std::vector<uint8_t>& frame, uint32_t originalLength, uint64_t timeMicros, Kind kind) {
    if (failed()) return;
    pcap_pkthdr header{};
    header.ts.tv_sec = static_cast<time_t>(timeMicros / 1000000);
    header.ts.tv_usec = static_cast<suseconds_t>(timeMicros % 1000000);
    // At most the snap length given to pcap_open_dead is stored, and len is kept from falling
    // below caplen.
    header.caplen = static_cast<bpf_u_int32>(std::min<size_t>(frame.size(), kSnapLength));
    header.len = std::max<bpf_u_int32>(originalLength, header.caplen);
    pcap_dump(reinterpret_cast<u_char*>(m_dumper), &header, frame.data());
    // pcap_dump returns no status, so the stream's error flag is what tells. As stdio buffers, a
    // failure may show up at a later frame or not until Close flushes.
    if (std::ferror(pcap_dump_file(m_dumper))) {
        // Pairs with the acquire load in failed(), which another thread may call.
        m_failed.store(true, std::memory_order_release);
        return;
    }
    ++m_written[kind];
}

bool PcapWriter::Close(std::string& error) {
    if (m_dumper == nullptr) return true;
    FlushPending();
    // The held packet has to be in the stream before this flush, which brings out errors that
    // buffering still hid.
    const bool flushed = !failed() && pcap_dump_flush(m_dumper) == 0;
    pcap_dump_close(m_dumper);  // closes the stream
    m_dumper = nullptr;
    // Commit runs only after a good flush, and after the dumper is closed so that no bytes are
    // still on their way to m_file.
    if (!flushed || !m_file.Commit()) {
        error = "writing the pcap: " + (m_file.error().empty() ? m_path + ": the write failed" : m_file.error());
        m_file.Abandon();
        return false;
    }
    return true;
}

void PcapWriter::PrintSummary(std::FILE* err) const {
    uint64_t total = 0;
    std::string kinds;
    for (int k = 0; k < kKinds; ++k) {
        total += m_written[k];
        if (m_written[k] == 0) continue;
        // The first kind follows a colon and later ones a comma, as in ": RRC 12, SIP 3"; with no
        // frames the string stays empty.
        kinds += (kinds.empty() ? ": " : ", ") + std::string(kKindNames[k]) + " " + std::to_string(m_written[k]);
    }
    std::fprintf(err, "  pcap             %s: %llu frames%s\n", PrintableText(m_path).c_str(),
                 static_cast<unsigned long long>(total), kinds.c_str());
    for (const auto& k : m_unknownRrcKinds)
        std::fprintf(err, "    left out       %llu RRC message%s of kind %ld, which the channel table does not know\n",
                     static_cast<unsigned long long>(k.second), k.second == 1 ? "" : "s", k.first);
    if (m_undecoded != 0)
        std::fprintf(err, "    left out       %llu KPI values that do not decode\n", static_cast<unsigned long long>(m_undecoded));
}
