// `--pcap FILE`: every OTA message and packet that the replay's KPIs carry, as a pcap that Wireshark reads
// with its own dissectors (the frames: PcapFrames.h), in the order the KPIs are made (time order), each
// stamped with its input's time to the microsecond. libpcap writes the file (one link type, SLL2), through
// an OutputFile, so that the file is put in place only when complete.
//
// One input that several KPIs carry (an AP packet record gives ipOtaPacket, its header, and
// ipOtaPacketWithPayload, the whole packet) is written once, as the most bytes any of its KPIs holds; a
// packet of which only the header is there keeps its full length in the frame's original length. An RRC
// message whose kind byte the channel table does not know is left out and counted.
#pragma once

#include <pcap/pcap.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "TranslatorManagerBase.h"
#include "tools/common/AsnDecodedValue.h"
#include "tools/common/OutputFile.h"
#include "tools/replay/KpiPrinter.h"
#include "tools/replay/KpiSink.h"
#include "tools/replay/PcapFrames.h"

class PcapWriter : public KpiSink {
public:
    explicit PcapWriter(const TranslatorManagerBase& manager);
    ~PcapWriter() override;
    PcapWriter(const PcapWriter&) = delete;
    PcapWriter& operator=(const PcapWriter&) = delete;

    // False with a reason; an output that is one of the inputs is refused.
    bool Open(const std::string& path, const std::vector<NamedInput>& inputs, std::string& error);
    void Take(const ProducedTrap& trap, const KpiOrigin& origin) override;
    // Writes what waits, and puts the file in place; false with a reason when the data did not get there.
    bool Close(std::string& error);
    // A write that failed (the replay stops).
    bool failed() const { return m_failed.load(std::memory_order_acquire); }

    // The lines of the replay's summary: frames by kind, what was left out.
    void PrintSummary(std::FILE* err) const;

    // What the pcap holds, by kind, in the order of the summary.
    enum Kind { kRrc, kNas, kMac, kRlc, kPdcp, kCellularIp, kWifiIp, kSip, kRtp, kKinds };
    // How a KPI's value holds its message or packet.
    enum class Layout { Rrc, Nas, Mac, Rlc, Pdcp, IpPacket, DirectedMessage };
    struct CarryingKpi {
        const char* name;
        Kind kind;
        Layout layout;
        bool wifi;
    };

private:
    struct Packet {
        std::vector<uint8_t> frame;
        uint32_t originalLength = 0;
        uint64_t timeMicros = 0;
        Kind kind = kCellularIp;
    };
    void TakeValue(const CarryingKpi& kpi, const void* value, const KpiOrigin& origin);
    void TakeIpPacket(bool wifi, bool uplink, const uint8_t* bytes, size_t length, const KpiOrigin& origin);
    // m_payload in a UDP datagram.
    void WriteUdp(Kind kind, PcapBranch branch, bool uplink, uint16_t port, uint64_t timeMicros);
    void WritePacket(const std::vector<uint8_t>& frame, uint32_t originalLength, uint64_t timeMicros, Kind kind);
    void FlushPending();

    const TranslatorManagerBase& m_manager;
    std::map<int, const CarryingKpi*> m_carrying;  // by kpiType: the KPIs that carry messages or packets
    AsnDecodedValue m_decoded;
    OutputFile m_file;
    std::string m_path;
    pcap_t* m_pcap = nullptr;
    pcap_dumper_t* m_dumper = nullptr;
    std::atomic<bool> m_failed{false};  // set on the sender thread, asked on the feeding one
    // The packet of the last AP input, written once the next input comes.
    bool m_pending = false;
    uint64_t m_pendingSerial = 0;
    Packet m_pendingPacket;
    std::vector<uint8_t> m_payload, m_frame;
    uint64_t m_written[kKinds] = {};
    std::map<long, uint64_t> m_unknownRrcKinds;
    uint64_t m_undecoded = 0;
};
