// What a log analyst reads of a replay: each KPI's capture offset leads back to its frame, the SIM of its
// input and its microsecond time are there, and the CSV output is the JSON's values as a spreadsheet (and
// Python's csv module) reads them.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "replay_tool/JsonReader.h"
#include "replay_tool/ToolRunner.h"

using namespace replay_test;

namespace {

class SampleOutputs : public ::testing::Test {
protected:
    void SetUp() override {
        capture = MakeSampleCapture(dir);
        ASSERT_FALSE(capture.empty());
    }
    std::vector<std::string> Args(const std::string& format, const std::vector<std::string>& more = {}) {
        std::vector<std::string> args = SampleReplayArgs(capture, format);
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    TempDir dir;
    std::string capture;
};

std::vector<JsonValue> Kpis(const std::string& out) {
    std::vector<JsonValue> kpis;
    for (const std::string& line : Lines(out)) {
        kpis.emplace_back();
        EXPECT_TRUE(JsonReader::Read(line, kpis.back())) << line;
    }
    return kpis;
}

// Each modem input's offset is the sync word of a DHL frame that holds the input (its ICD ID, or the EM
// message of its frame); AP records have none. time_us is time_ms to the microsecond.
TEST_F(SampleOutputs, OffsetsLeadBackToTheFrames) {
    const ToolResult r = RunTool(Args("json"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string dhl = ReadFile(capture);
    size_t modem = 0, ap = 0;
    for (const JsonValue& k : Kpis(r.out)) {
        const std::string input = k.Member("input")->text;
        const JsonValue* offset = k.Member("offset");
        ASSERT_NE(offset, nullptr);
        EXPECT_EQ(std::stoull(k.Member("time_us")->text) / 1000, std::stoull(k.Member("time_ms")->text)) << input;
        if (input.rfind("ap ", 0) == 0 || input.rfind("plugin ", 0) == 0) {
            EXPECT_EQ(offset->kind, JsonValue::Null) << input;
            ++ap;
            continue;
        }
        ++modem;
        const size_t at = std::stoull(offset->text);
        ASSERT_LT(at + 8, dhl.size());
        EXPECT_EQ(dhl.substr(at, 4), std::string("\xac\xdb\xcf\xe5")) << input << " at " << at;
        if (input.rfind("icd-", 0) == 0) {
            const unsigned id = std::stoul(input.substr(input.find(' ') + 1), nullptr, 16);
            const size_t length = static_cast<uint8_t>(dhl[at + 6]) | static_cast<uint8_t>(dhl[at + 7]) << 8;
            const std::string header = dhl.substr(at + 8, std::min<size_t>(16, length));
            EXPECT_NE(header.find(std::string{static_cast<char>(id & 0xFF), static_cast<char>(id >> 8)}), std::string::npos)
                << input << " at " << at;
        } else {
            EXPECT_EQ(dhl[at + 5], 0) << input << ": a primitive frame";
        }
    }
    EXPECT_GT(modem, 100u);
    EXPECT_GT(ap, 10u);
}

// The monitor holds a time frame back until the next EM message, behind the ICD records fed after it. With
// every time frame, record and message alike in bytes, each KPI still leads back to its own frame: a late
// time frame takes no later frame's place.
TEST_F(SampleOutputs, RepeatedFramesBehindLateTimeFramesKeepTheirOffsets) {
    constexpr int kRepeats = 20;
    WriteFile(dir / "same.txt",
              "repeat " + std::to_string(kRepeats) +
                  "\ntime 1000\n"
                  "icd-record 0x7100 1 00 00 0300 0000 0000 3601 0401 03 64 32 000000 3412 3a070000 8a4d0000 e8030000\n"
                  "em MSG_ID_EM_L4C_MDMI_RAT_INFO_IND 0 mdmi_rat_info=3\nend\n");
    ASSERT_EQ(RunTool({"capture", dir / "same.txt", dir / "same.dhl", "--layout", SampleDir() + "/mdm_layout_desc_sample.dat"}).status, 0);
    const ToolResult r = RunTool({"replay", dir / "same.dhl", "--layout", SampleDir() + "/mdm_layout_desc_sample.dat",
                                  "--format", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string dhl = ReadFile(dir / "same.dhl");
    std::map<std::string, std::vector<size_t>> offsets;  // by input, in the order printed
    for (const JsonValue& k : Kpis(r.out)) {
        const std::string input = k.Member("input")->text;
        const JsonValue* offset = k.Member("offset");
        ASSERT_NE(offset, nullptr);
        ASSERT_EQ(offset->kind, JsonValue::Number) << input;
        const size_t at = std::stoull(offset->text);
        std::vector<size_t>& seen = offsets[input];
        if (seen.empty() || seen.back() != at) seen.push_back(at);
        ASSERT_LT(at + 8, dhl.size());
        EXPECT_EQ(dhl[at + 5] == 0, input.rfind("em ", 0) == 0) << input << " at " << at;
    }
    ASSERT_EQ(offsets.size(), 2u) << r.out;
    for (const auto& input : offsets) {
        ASSERT_EQ(input.second.size(), static_cast<size_t>(kRepeats)) << input.first;
        for (size_t i = 1; i < input.second.size(); ++i) EXPECT_LT(input.second[i - 1], input.second[i]) << input.first;
    }
}

// A KPI whose value comes back to one it had before prints that value, in JSON and in text alike.
TEST_F(SampleOutputs, ValuesThatChangeAndComeBackPrintAsTheyAre) {
    const std::string cell = " 1 00 00 %s 0000 0000 3601 0401 03 64 32 000000 3412 3a070000 8a4d0000 e8030000\n";
    auto record = [&](const char* band) {
        std::string line = "icd-record 0x7100" + cell;
        line.replace(line.find("%s"), 2, band);
        return line;
    };
    WriteFile(dir / "bands.txt", "time 1000\n" + record("0300") + record("0300") + record("0700") + record("0300") +
                                     record("0700") + record("0700"));
    ASSERT_EQ(RunTool({"capture", dir / "bands.txt", dir / "bands.dhl", "--layout", SampleDir() + "/mdm_layout_desc_sample.dat"}).status, 0);
    for (const char* format : {"json", "text"}) {
        const ToolResult r = RunTool({"replay", dir / "bands.dhl", "--layout", SampleDir() + "/mdm_layout_desc_sample.dat",
                                      "--kpi", "bandIndicatorValue", "--format", format});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string bands;
        for (const std::string& line : Lines(r.out)) {
            if (std::string(format) == "json") {
                JsonValue k;
                ASSERT_TRUE(JsonReader::Read(line, k)) << line;
                bands += k.Member("value")->text;
            } else {
                const size_t at = line.find(") = ");
                ASSERT_NE(at, std::string::npos) << line;
                bands += line.substr(at + 4, 1);
            }
        }
        EXPECT_EQ(bands, "337377") << format << "\n" << r.out;
    }
}

// The SIM of an AP record and of an EM message's frame reach the KPI.
TEST_F(SampleOutputs, SimIndexOfTheInput) {
    WriteFile(dir / "sim.txt",
              "time 1000\nem MSG_ID_EM_L4C_MDMI_RAT_INFO_IND 2 mdmi_rat_info=3\n");
    WriteFile(dir / "ap.txt", "1500 sim=3 ap 21 1 01000000 00 07000000 05000000 333130323630 54657374\n");
    ASSERT_EQ(RunTool({"capture", dir / "sim.txt", dir / "sim.dhl", "--layout", SampleDir() + "/mdm_layout_desc_sample.dat"}).status, 0);
    const ToolResult r = RunTool({"replay", dir / "sim.dhl", "--layout", SampleDir() + "/mdm_layout_desc_sample.dat",
                                  "--ap", dir / "ap.txt", "--format", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> simByInput;
    for (const JsonValue& k : Kpis(r.out)) simByInput[k.Member("input")->text] = k.Member("sim")->text;
    EXPECT_EQ(simByInput["em MSG_ID_EM_L4C_MDMI_RAT_INFO_IND"], "2");
    EXPECT_EQ(simByInput["ap 21"], "3");
}

// The serving cell measurements as CSV, read by Python's csv module, hold the JSON output's values row for
// row (one row per list element), under one header that starts with the time.
TEST_F(SampleOutputs, CsvReadByPythonEqualsTheJson) {
    ASSERT_EQ(std::system("command -v python3 >/dev/null 2>&1"), 0) << "python3 is not installed (make deps)";
    const ToolResult csv = RunTool(Args("csv", {"--kpi", "servingCellMeasurement"}));
    const ToolResult json = RunTool(Args("json", {"--kpi", "servingCellMeasurement"}));
    ASSERT_EQ(csv.status, 0) << csv.err;
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(csv.out.rfind("time,systemFrameNumber,subframeNumber,physCellId,rsrp,", 0), 0u) << csv.out;
    WriteFile(dir / "kpis.csv", csv.out);
    WriteFile(dir / "kpis.jsonl", json.out);
    WriteFile(dir / "check.py", R"(import csv, json, sys
rows = list(csv.DictReader(open(sys.argv[1], newline='')))
expected = []
for line in open(sys.argv[2]):
    k = json.loads(line)
    for element in k['value']:
        expected.append((k, element))
if len(rows) != len(expected):
    sys.exit('%d rows, %d list elements in the JSON' % (len(rows), len(expected)))
def cell(v):
    return ('true' if v else 'false') if isinstance(v, bool) else str(v)
for row, (k, element) in zip(rows, expected):
    for name, v in element.items():
        if row[name] != cell(v):
            sys.exit('%s: %r in the CSV, %r in the JSON' % (name, row[name], v))
    for name in ('time_us', 'sim', 'offset', 'kpi', 'input'):
        if row[name] != cell(k[name]):
            sys.exit('%s: %r in the CSV, %r in the JSON' % (name, row[name], k[name]))
    us = k['time_us'] % 1000000
    if not row['time'].endswith('.%06d' % us) or ' ' not in row['time']:
        sys.exit('time %r for %d' % (row['time'], k['time_us']))
print('%d rows agree' % len(rows))
)");
    const std::string command = "python3 '" + dir / "check.py" + "' '" + dir / "kpis.csv" + "' '" + dir / "kpis.jsonl" + "' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512];
    std::string said;
    while (std::fgets(buf, sizeof buf, p) != nullptr) said += buf;
    EXPECT_EQ(pclose(p), 0) << said;
    EXPECT_EQ(said, "4 rows agree\n");
}

// Several KPIs to standard output: a header row before each run of one KPI. With --csv-dir: a file per
// KPI, each with its one header, and nothing on standard output. Named numbers and PLMNs get their text
// columns; a CHOICE's alternatives and nested lists have their cells.
TEST_F(SampleOutputs, CsvHeadersPerKpiAndOneFilePerKpi) {
    const ToolResult mixed = RunTool(Args("csv", {"--kpi", "ipOtaPacket,ipOtaPacketWithPayload,mccMncValue"}));
    ASSERT_EQ(mixed.status, 0) << mixed.err;
    const std::vector<std::string> lines = Lines(mixed.out);
    size_t headers = 0;
    std::string last;
    for (const std::string& line : lines) {
        if (line.rfind("time,", 0) == 0) {
            ++headers;
            last = line;
        } else {
            EXPECT_FALSE(last.empty()) << line;
        }
    }
    EXPECT_EQ(headers, 1u + 3 * 2);  // mccMncValue, then the three packets' two KPIs in turn
    EXPECT_NE(mixed.out.find("time,mcc,mnc,text,kpi,time_us,sim,offset,input\n"), std::string::npos) << mixed.out;
    EXPECT_NE(mixed.out.find("time,ipVersion,ipVersion_text,direction,direction_text,packet,kpi,"), std::string::npos);
    EXPECT_NE(mixed.out.find(",\"[3,1,0]\",\"[2,6,0]\",310-260,mccMncValue,"), std::string::npos) << mixed.out;
    EXPECT_NE(mixed.out.find(",1,ipv4,1,uplink,4500014f"), std::string::npos) << mixed.out;

    const std::string folder = dir / "csv";
    const ToolResult files = RunTool(Args("csv", {"--kpi", "servingCellMeasurement,rrcOtaMessage", "--csv-dir", folder}));
    ASSERT_EQ(files.status, 0) << files.err;
    EXPECT_EQ(files.out, "");
    const std::vector<std::string> serving = Lines(ReadFile(folder + "/servingCellMeasurement.csv"));
    const std::vector<std::string> rrc = Lines(ReadFile(folder + "/rrcOtaMessage.csv"));
    ASSERT_EQ(serving.size(), 1u + 4);
    ASSERT_EQ(rrc.size(), 1u + 5);
    EXPECT_EQ(rrc[0], "time,releaseVersion,majorVersion,minorVersion,reserved4,reserved5,reserved6,messageKind,message,"
                      "kpi,time_us,sim,offset,input");
    EXPECT_TRUE(std::regex_search(rrc[2], std::regex("^2015-01-01 [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{6},"))) << rrc[2];

    // --csv-dir without CSV is a usage error.
    EXPECT_EQ(RunTool(Args("json", {"--csv-dir", folder})).status, 2);
}

}  // namespace
