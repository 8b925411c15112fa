// `mdmi replay --pcap` on the bundled sample, judged by Wireshark's own dissectors (tshark): the RRC and NAS
// messages as GSMTAP, the MAC, RLC and PDCP PDUs in Wireshark's LTE framing, the IP packets as themselves,
// each frame at its KPI's time, on the interface of its branch and with its direction.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <map>
#include <sstream>

#include "replay_tool/JsonReader.h"
#include "replay_tool/ToolRunner.h"

using namespace replay_test;

namespace {

std::string Run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// One frame as tshark reads it.
struct Frame {
    uint64_t timeMicros = 0;
    std::string ifindex, pkttype, protocols, info, malformed, dnsName, sipMethod, rtpType, port;
};

const char* const kFields[] = {"frame.time_epoch", "sll.ifindex", "sll.pkttype", "frame.protocols", "_ws.col.Info",
                               "_ws.malformed", "dns.qry.name", "sip.Method", "rtp.p_type", "udp.dstport"};

uint64_t EpochMicros(const std::string& text) {
    const size_t dot = text.find('.');
    const std::string fraction = (dot == std::string::npos ? "" : text.substr(dot + 1)) + "000000";
    return std::stoull(text.substr(0, dot)) * 1000000 + std::stoull(fraction.substr(0, 6));
}

std::vector<Frame> ReadPcap(const std::string& pcap) {
    std::string command = "tshark -n -r '" + pcap +
                          "' --enable-heuristic mac_lte_udp --enable-heuristic rlc_lte_udp"
                          " --enable-heuristic pdcp_lte_udp --enable-heuristic rtp_udp -T fields -E separator=/t";
    for (const char* f : kFields) command += std::string(" -e ") + f;
    std::vector<Frame> frames;
    for (const std::string& line : Lines(Run(command + " 2>/dev/null"))) {
        std::vector<std::string> cells;
        std::stringstream in(line);
        std::string cell;
        while (std::getline(in, cell, '\t')) cells.push_back(cell);
        cells.resize(std::size(kFields));
        Frame f;
        f.timeMicros = EpochMicros(cells[0]);
        f.ifindex = cells[1];
        f.pkttype = cells[2];
        f.protocols = cells[3];
        f.info = cells[4];
        f.malformed = cells[5];
        f.dnsName = cells[6];
        f.sipMethod = cells[7];
        f.rtpType = cells[8];
        f.port = cells[9];
        frames.push_back(f);
    }
    return frames;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class SamplePcap : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(std::system("command -v tshark >/dev/null 2>&1"), 0) << "tshark is not installed (make deps)";
        dir = new TempDir;
        const std::string capture = MakeSampleCapture(*dir);
        ASSERT_FALSE(capture.empty());
        std::vector<std::string> args = SampleReplayArgs(capture, "json");
        args.push_back("--pcap");
        args.push_back(*dir / "sample.pcap");
        result = new ToolResult(RunTool(args));
        ASSERT_EQ(result->status, 0) << result->err;
        for (const std::string& line : Lines(result->out)) {
            kpis.emplace_back();
            ASSERT_TRUE(JsonReader::Read(line, kpis.back())) << line;
        }
        frames = ReadPcap(*dir / "sample.pcap");
    }
    static void TearDownTestSuite() {
        delete result;
        delete dir;
    }
    static std::vector<const Frame*> FramesWith(const std::string& protocol) {
        std::vector<const Frame*> out;
        for (const Frame& f : frames)
            if (Has(":" + f.protocols + ":", ":" + protocol + ":")) out.push_back(&f);
        return out;
    }
    static std::string Kpi(const JsonValue& k) { return k.Member("kpi")->text; }

    static TempDir* dir;
    static ToolResult* result;
    static std::vector<JsonValue> kpis;
    static std::vector<Frame> frames;
};
TempDir* SamplePcap::dir = nullptr;
ToolResult* SamplePcap::result = nullptr;
std::vector<JsonValue> SamplePcap::kpis;
std::vector<Frame> SamplePcap::frames;

// The sample's real messages decode cleanly with their names; the RRC message of a kind the channel table
// does not know is left out and counted.
TEST_F(SamplePcap, RrcAndNasDecodeAsLteRrcAndNasEps) {
    const std::vector<const Frame*> rrc = FramesWith("lte_rrc");
    ASSERT_EQ(rrc.size(), 4u);
    EXPECT_TRUE(Has(rrc[0]->protocols, "gsmtap"));
    const char* const names[] = {"RRCConnectionRequest", "RRCConnectionSetup", "SystemInformationBlockType1"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rrc[i + 1]->info, names[i]);
        EXPECT_EQ(rrc[i + 1]->malformed, "") << names[i];
    }
    // Uplink channels are sent by the device, on the modem's interface.
    EXPECT_EQ(rrc[1]->pkttype, "4");
    EXPECT_EQ(rrc[2]->pkttype, "0");
    EXPECT_EQ(rrc[1]->ifindex, "1");
    EXPECT_NE(result->err.find("left out       1 RRC message of kind 12, which the channel table does not know"),
              std::string::npos) << result->err;

    const std::vector<const Frame*> nas = FramesWith("nas-eps");
    ASSERT_EQ(nas.size(), 2u);
    EXPECT_EQ(nas[1]->info, "Attach request, PDN connectivity request");
    for (const Frame* f : nas) EXPECT_EQ(f->malformed, "") << f->info;
}

TEST_F(SamplePcap, LayerTwoPdusAreRecognisedByTheirDissectors) {
    std::map<std::string, std::string> byPort = {{"47291", "mac-lte"}, {"47292", "rlc-lte"}, {"47293", "pdcp-lte"}};
    std::map<std::string, int> seen;
    for (const Frame& f : frames) {
        const auto it = byPort.find(f.port);
        if (it == byPort.end()) continue;
        EXPECT_TRUE(Has(f.protocols, it->second)) << f.protocols;
        ++seen[it->second];
    }
    // One frame per PDU of the MAC, RLC and PDCP reports.
    size_t mac = 0, rlc = 0, pdcp = 0;
    for (const JsonValue& k : kpis) {
        const size_t n = k.Member("value")->items.size();
        if (Kpi(k) == "macOtaMessages") mac += n;
        if (Kpi(k) == "rlcOtaMessages") rlc += n;
        if (Kpi(k) == "pdcpOtaMessage") pdcp += n;
    }
    EXPECT_EQ(seen["mac-lte"], static_cast<int>(mac));
    EXPECT_EQ(seen["rlc-lte"], static_cast<int>(rlc));
    EXPECT_EQ(seen["pdcp-lte"], static_cast<int>(pdcp));
}

TEST_F(SamplePcap, PacketsShowTheirProtocolsBranchAndDirection) {
    std::vector<std::string> dnsNames, sipMethods, rtpTypes;
    for (const Frame& f : frames) {
        if (!f.dnsName.empty()) dnsNames.push_back(f.dnsName);
        if (!f.sipMethod.empty()) sipMethods.push_back(f.sipMethod);
        if (!f.rtpType.empty()) rtpTypes.push_back(f.rtpType);
    }
    EXPECT_EQ(dnsNames, std::vector<std::string>(3, "example.com"));
    ASSERT_FALSE(sipMethods.empty());
    EXPECT_NE(std::find(sipMethods.begin(), sipMethods.end(), "INVITE"), sipMethods.end());
    for (const std::string& m : sipMethods)
        EXPECT_TRUE(m == "INVITE" || m == "REGISTER" || m == "SUBSCRIBE" || m == "PUBLISH" || m == "BYE" || m == "CANCEL")
            << m;
    ASSERT_EQ(rtpTypes.size(), 3u);
    for (const std::string& t : rtpTypes) EXPECT_EQ(t, "96");
    // The ISAKMP packet came on Wi-Fi, sent by the device; the DNS response on Wi-Fi was received.
    for (const Frame& f : frames) {
        if (Has(f.protocols, "isakmp")) {
            EXPECT_EQ(f.ifindex, "3");
            EXPECT_EQ(f.pkttype, "4");
        }
        if (Has(f.info, "Standard query response")) {
            EXPECT_EQ(f.ifindex, "3");
            EXPECT_EQ(f.pkttype, "0");
        }
        if (Has(f.info, "Standard query 0x1a2b")) {
            EXPECT_EQ(f.ifindex, "2");
        }
    }
}

// Frame by frame, the times of the KPIs that carry them: one frame per RRC message of a known kind, NAS
// message, layer-2 PDU and modem SIP or RTP report, and one per AP packet record whatever number of KPIs
// it made.
TEST_F(SamplePcap, FrameTimesAreTheKpisTimes) {
    std::vector<uint64_t> expected;
    std::string lastPacket;
    for (const JsonValue& k : kpis) {
        const std::string name = Kpi(k);
        const uint64_t time = std::stoull(k.Member("time_us")->text);
        const JsonValue& value = *k.Member("value");
        const std::string input = k.Member("input")->text;
        if (name == "rrcOtaMessage") {
            if (std::stoi(value.Member("messageKind")->text) < 8) expected.push_back(time);
        } else if (name == "nasOtaMessage") {
            expected.push_back(time);
        } else if (name == "macOtaMessages" || name == "rlcOtaMessages" || name == "pdcpOtaMessage") {
            expected.insert(expected.end(), value.items.size(), time);
        } else if (input.rfind("em ", 0) == 0 && (name == "sipOtaMessage" || name == "wifiSipOtaMessage" || name == "rtpOtaMessage")) {
            expected.push_back(time);
        } else if (input.rfind("ap ", 0) == 0 && (Has(name, "OtaPacket") || Has(name, "OtaMessage"))) {
            const std::string packet = std::to_string(time) + " " + input;
            if (packet != lastPacket) expected.push_back(time);
            lastPacket = packet;
        }
    }
    std::vector<uint64_t> actual;
    for (const Frame& f : frames) actual.push_back(f.timeMicros);
    EXPECT_EQ(actual, expected);
}

}  // namespace

namespace {

// A pcap that cannot be written stops the replay with the reason; one that would overwrite an input is
// refused before anything is read, and the input stays as it was.
TEST(ReplayPcapOutput, FailedWriteAndInputsAreReported) {
    TempDir dir;
    const std::string capture = MakeSampleCapture(dir);
    ASSERT_FALSE(capture.empty());
    std::vector<std::string> args = SampleReplayArgs(capture, "hex");
    args.push_back("--pcap");
    args.push_back("/dev/full");
    const ToolResult full = RunTool(args);
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("writing the pcap: /dev/full: "), std::string::npos) << full.err;

    const std::string before = ReadFile(capture);
    args.back() = capture;
    const ToolResult over = RunTool(args);
    EXPECT_EQ(over.status, 1);
    EXPECT_NE(over.err.find("the capture"), std::string::npos) << over.err;
    EXPECT_EQ(over.out, "");
    EXPECT_EQ(ReadFile(capture), before);
}

}  // namespace
