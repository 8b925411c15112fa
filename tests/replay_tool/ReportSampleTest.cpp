// `mdmi report` on the bundled sample, looked at as a person sees it: the page opened in headless Chromium
// (no script error, nothing fetched), a screenshot kept in the build folder, and what the charts and the event
// table show counted against the KPIs `mdmi replay` makes of the same sample.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "replay_tool/HeadlessChromium.h"
#include "replay_tool/JsonReader.h"
#include "replay_tool/ReportDom.h"
#include "replay_tool/ToolRunner.h"

using namespace replay_test;

namespace {

// What the sample's KPIs give each chart and the event table, read from the replay's JSON output.
struct SampleExpectation {
    std::map<std::string, size_t> servingPoints;     // "rsrp carrier 0" -> values
    std::map<std::string, size_t> neighbourPoints;   // "EARFCN 1850 PCI 202" -> RSRP values
    std::map<std::string, size_t> throughputPoints;  // KPI name -> values
    std::vector<std::pair<std::string, uint64_t>> events;  // KPI and time_ms, in the order made
    std::vector<std::string> eventTexts;                   // the value the text output prints, event by event
};

bool IsEvent(const std::string& kpi) { return kpi.size() > 5 && kpi.compare(kpi.size() - 5, 5, "Event") == 0; }

SampleExpectation Expect(const std::string& jsonLines, const std::string& textLines) {
    SampleExpectation e;
    for (const std::string& line : Lines(jsonLines)) {
        JsonValue o;
        if (!JsonReader::Read(line, o)) continue;
        const std::string kpi = o.Member("kpi")->text;
        const uint64_t time = std::stoull(o.Member("time_ms")->text);
        const JsonValue* v = o.Member("value");
        if (kpi == "servingCellMeasurement") {
            for (const JsonValue& cell : v->items) {
                const JsonValue* carrier = cell.Member("carrierIndex");
                for (const char* q : {"rsrp", "rsrq", "sinr"})
                    if (cell.Member(q) != nullptr) ++e.servingPoints[std::string(q) + " carrier " + (carrier ? carrier->text : "0")];
            }
        } else if (kpi == "neighborCellMeasurements") {
            for (const JsonValue& carrier : v->items)
                for (const JsonValue& cell : carrier.items)
                    if (cell.Member("rsrp") != nullptr)
                        ++e.neighbourPoints["EARFCN " + cell.Member("earfcn")->text + " PCI " + cell.Member("physCellId")->text];
        } else if (IsEvent(kpi)) {
            e.events.emplace_back(kpi, time);
        } else if (v != nullptr && v->kind == JsonValue::Object && v->Member("throughput") != nullptr) {
            ++e.throughputPoints[kpi];
        }
    }
    // "2015-01-01T00:00:01.000Z ratEvent (1.1.3.1) = lte  <- em ..."
    for (const std::string& line : Lines(textLines)) {
        const size_t name = line.find(' '), oid = line.find(" (", name + 1), eq = line.find(") = "), from = line.rfind("  <- ");
        if (name == std::string::npos || oid == std::string::npos || eq == std::string::npos || from == std::string::npos) continue;
        const std::string kpi = line.substr(name + 1, oid - name - 1);
        if (IsEvent(kpi)) e.eventTexts.push_back(line.substr(eq + 4, from - eq - 4));
    }
    return e;
}

std::string ClockOf(uint64_t timeMs) {
    char text[16];
    const uint64_t ms = timeMs % 86400000;
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%03u", unsigned(ms / 3600000), unsigned(ms / 60000 % 60),
                  unsigned(ms / 1000 % 60), unsigned(ms % 1000));
    return text;
}

class SampleReport : public ::testing::Test {
protected:
    void SetUp() override {
        capture = MakeSampleCapture(dir);
        ASSERT_FALSE(capture.empty()) << "mdmi capture failed on the sample";
    }
    std::vector<std::string> ReportArgs(const std::string& page) {
        std::vector<std::string> args = SampleReplayArgs(capture, "text");
        args[0] = "report";
        args.erase(args.end() - 2, args.end());  // no --format
        args.insert(args.end(), {"-o", page});
        return args;
    }
    TempDir dir;
    std::string capture;
};

TEST_F(SampleReport, OpensCleanInChromiumAndShowsEveryKpiOfTheSample) {
    if (ChromiumPath().empty()) GTEST_SKIP() << "chromium is not installed (make deps installs it)";
    const std::string page = dir / "report.html";
    const ToolResult made = RunTool(ReportArgs(page));
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.err.find("mdmi report: wrote " + page), std::string::npos) << made.err;
    EXPECT_NE(made.err.find("summary:"), std::string::npos) << "the replay's summary goes to standard error";
    const std::string html = ReadFile(page);
    // Self-contained: nothing loaded from elsewhere.
    for (const char* outside : {" src=", "<link", "url(", "@import", "<iframe"})
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;

    const ToolResult json = RunTool(SampleReplayArgs(capture, "json"));
    const ToolResult text = RunTool(SampleReplayArgs(capture, "text"));
    ASSERT_EQ(json.status, 0);
    ASSERT_EQ(text.status, 0);
    const SampleExpectation expect = Expect(json.out, text.out);
    ASSERT_FALSE(expect.servingPoints.empty());
    ASSERT_FALSE(expect.events.empty());

    // What the browser made of the page, and what its console says.
    const BrowserRun dom = RunChromium("file://" + page, {"--dump-dom"});
    ASSERT_TRUE(dom.finished) << dom.log;
    EXPECT_EQ(dom.status, 0) << dom.log;
    EXPECT_TRUE(dom.console.empty()) << "console: " << dom.console.front();
    // The screenshot a person would see first, kept with the build.
    const std::string shotDir = std::string(MDMI_BINARY_DIR) + "/report-screenshots";
    mkdir(shotDir.c_str(), 0755);
    const std::string shot = shotDir + "/sample_report.png";
    unlink(shot.c_str());
    const BrowserRun screenshot = RunChromium("file://" + page, {"--window-size=1280,2400", "--screenshot=" + shot});
    ASSERT_TRUE(screenshot.finished) << screenshot.log;
    EXPECT_TRUE(screenshot.console.empty()) << "console: " << screenshot.console.front();
    const std::string png = ReadFile(shot);
    ASSERT_GT(png.size(), 24u) << "no screenshot at " << shot;
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(BigEndian32(png, 16), 1280u) << "the screenshot's width";

    // Serving cell charts: a dot and a polyline point per value of each carrier.
    for (const char* q : {"rsrp", "rsrq", "sinr"}) {
        const std::string chart = ChartSvg(dom.out, q);
        ASSERT_FALSE(chart.empty()) << q;
        size_t lines = 0;
        for (const auto& series : SeriesOf(chart)) {
            const std::string key = std::string(q) + " " + series.first;
            EXPECT_EQ(series.second.points, expect.servingPoints.at(key)) << key;
            EXPECT_EQ(series.second.dots, expect.servingPoints.at(key)) << key;
            ++lines;
        }
        size_t carriers = 0;
        for (const auto& s : expect.servingPoints) carriers += s.first.rfind(std::string(q) + " ", 0) == 0;
        EXPECT_EQ(lines, carriers) << q;
    }
    // Neighbour cells: a line per cell (the sample has fewer than the eight drawn).
    std::map<std::string, size_t> neighbours;
    for (const auto& series : SeriesOf(ChartSvg(dom.out, "neighbour-rsrp"))) neighbours[series.first] = series.second.dots;
    EXPECT_EQ(neighbours, expect.neighbourPoints);
    // Throughput: one chart per KPI with a throughput member.
    for (const auto& k : expect.throughputPoints) {
        const auto series = SeriesOf(ChartSvg(dom.out, k.first));
        ASSERT_EQ(series.size(), 1u) << k.first;
        EXPECT_EQ(series.begin()->second.dots, k.second) << k.first;
    }
    EXPECT_EQ(CountOf(dom.out, "class=\"chart\" data-chart="), 3 + 1 + expect.throughputPoints.size());

    // The timeline: a lane per event KPI, its markers standing for every event of it.
    std::map<std::string, size_t> perKpi;
    for (const auto& e : expect.events) ++perKpi[e.first];
    EXPECT_EQ(EventLanes(ChartSvg(dom.out, "events")), perKpi);
    // The event table: every event KPI of the sample, in the order made, with its time and decoded value.
    const std::vector<EventRow> rows = EventRows(dom.out);
    ASSERT_EQ(rows.size(), expect.events.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].kpi, expect.events[i].first) << i;
        EXPECT_EQ(rows[i].time, ClockOf(expect.events[i].second)) << rows[i].kpi;
        ASSERT_LT(i, expect.eventTexts.size());
        EXPECT_EQ(rows[i].value, expect.eventTexts[i]) << rows[i].kpi;
    }
}

}  // namespace
