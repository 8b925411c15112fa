// What `mdmi report` puts on its page for a capture made for it (a handover between two cells, a second
// carrier), how it refuses what it cannot do, and that the capture's own text never becomes markup. The page is
// read as written; the browser's view of it is ReportSampleTest's.
#include <gtest/gtest.h>

#include "replay_tool/ReportCaptures.h"
#include "replay_tool/ReportDom.h"
#include "replay_tool/ToolRunner.h"

using namespace replay_test;

namespace {

// The same layout goes into the capture's description and into --layout, so the capture is read
// back with the layout it was made with.
std::string Layout() { return SampleDir() + "/mdm_layout_desc_sample.dat"; }

// Camped on PCI 101 (EARFCN 1850) with a second carrier on PCI 7 (EARFCN 300), then a handover to PCI 202 on
// EARFCN 2850, whose serving cell record comes ahead of its first measurement.
std::string HandoverCapture(const TempDir& dir, const std::string& name = "handover.dhl") {
    // Only the capture takes the given name, which the page shows in its heading; the description
    // keeps a fixed name in the test's own folder.
    const std::string description = dir / "handover.txt", capture = dir / name;
    // The steps add up from 1000 ms: measurements fall at 1100, 2100 and 3200, and the second
    // serving cell record at 3100. Carrier 1 is measured at 1100 and 3200 only, so the two
    // carriers have different numbers of points. The tables and charts expected below depend on
    // these times and counts.
    WriteFile(description, "layout " + Layout() + "\ntime 1000\n" + ServingCellRecord(3, 0x1234, 1850, 1000) +
                               "time +100\n" + ServingMeasurement(101, 1850, -90) + ServingMeasurement(7, 300, -100, 1) +
                               "time +1000\n" + ServingMeasurement(101, 1850, -92) + "time +1000\n" +
                               ServingCellRecord(7, 0x5678, 2850, 2000) + "time +100\n" +
                               ServingMeasurement(202, 2850, -80) + ServingMeasurement(7, 300, -101, 1) +
                               "icd-event 0x7602 1 00 02 21\n");
    const ToolResult r = RunTool({"capture", description, capture});
    // ASSERT_* needs a function returning void, so a failed capture is only recorded here and the
    // path is returned all the same.
    EXPECT_EQ(r.status, 0) << r.err;
    return capture;
}

TEST(ReportContent, AHandoverIsMarkedOnTheChartsAndBothCellsAreNamed) {
    TempDir dir;
    const std::string capture = HandoverCapture(dir), page = dir / "page.html";
    const ToolResult r = RunTool({"report", capture, "--layout", Layout(), "-o", page});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string html = ReadFile(page);

    // One measurement record carries RSRP, RSRQ and SINR together, so the three charts must agree
    // on lines, dots and marks.
    for (const char* chart : {"rsrp", "rsrq", "sinr"}) {
        const std::string svg = ChartSvg(html, chart);
        const std::map<std::string, DrawnLine> lines = SeriesOf(svg);
        ASSERT_EQ(lines.size(), 2u) << chart;
        // A line follows a carrier and not a cell: two measurements of PCI 101 and one of PCI 202
        // make three dots on carrier 0.
        EXPECT_EQ(lines.at("carrier 0").dots, 3u) << chart;
        EXPECT_EQ(lines.at("carrier 1").dots, 2u) << chart;
        // PCI and EARFCN change together and count as one mark; carrier 1 stays on PCI 7 and adds
        // none.
        EXPECT_EQ(CountOf(svg, "<line class=\"change\""), 1u) << chart;
        EXPECT_NE(svg.find("carrier 0: PCI 101 to 202, EARFCN 1850 to 2850"), std::string::npos) << chart;
    }
    // PCI, EARFCN, band, TAC, cell id, PLMN, serving and neighbour measurements, first and last time.
    const std::vector<std::vector<std::string>> cells = TableRows(html, "cells");
    // Rows stand in the order the cells are first measured, and the comparison is exact. TAC
    // 0x1234 prints as 4660 and 0x5678 as 22136. No serving cell record describes PCI 7, so its
    // band, TAC, cell id and PLMN are en dashes, written here as UTF-8 bytes, to which TableRows
    // also resolves &ndash;.
    const std::vector<std::vector<std::string>> expected = {
        {"101", "1850", "3", "4660", "1000", "310-260", "2", "0", "00:00:01.100", "00:00:02.100"},
        {"7", "300", "\xE2\x80\x93", "\xE2\x80\x93", "\xE2\x80\x93", "\xE2\x80\x93", "2", "0", "00:00:01.100", "00:00:03.200"},
        {"202", "2850", "7", "22136", "2000", "310-260", "1", "0", "00:00:03.200", "00:00:03.200"},
    };
    EXPECT_EQ(cells, expected);
    const std::vector<std::vector<std::string>> events = TableRows(html, "events");
    // Stops here unless there is exactly one row, since the next checks index into it.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0][3], "rrcStateChangeEvent");
    EXPECT_EQ(events[0][5], "{ previousState: 2, newState: 17 }");
    EXPECT_NE(html.find("<dt>KPIs</dt><dd>every KPI</dd>"), std::string::npos);
}

TEST(ReportContent, AKpiSelectionLeavesTheRestOut) {
    TempDir dir;
    const std::string capture = HandoverCapture(dir), page = dir / "page.html";
    const ToolResult r = RunTool({"report", capture, "--layout", Layout(), "--kpi", "rrc*", "-o", page});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string html = ReadFile(page);
    // ChartSvg gives an empty string when no chart has that name: the selection drops the
    // measurements, and a sentence takes the chart's place.
    EXPECT_EQ(ChartSvg(html, "rsrp"), "");
    EXPECT_NE(html.find("No serving cell measurement in this capture."), std::string::npos);
    EXPECT_EQ(TableRows(html, "events").size(), 1u);
    EXPECT_NE(html.find("<dt>KPIs</dt><dd>rrc*</dd>"), std::string::npos);
}

TEST(ReportContent, TheCapturesOwnTextIsShownNeverRead) {
    TempDir dir;
    // The name holds all three characters that need escaping, and only opening tags, as the slash
    // of a closing one would split the path.
    const std::string capture = HandoverCapture(dir, "<b>drive&test<i>.dhl"), page = dir / "page.html";
    const ToolResult r = RunTool({"report", capture, "--layout", Layout(), "-o", page});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string html = ReadFile(page);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_EQ(html.find("<i>"), std::string::npos);
    // Each character is escaped exactly once; a second pass would turn &lt; into &amp;lt; and fail
    // here.
    EXPECT_NE(html.find("<h1>Drive test: &lt;b&gt;drive&amp;test&lt;i&gt;.dhl</h1>"), std::string::npos);
}

TEST(ReportContent, RefusesWhatItCannotDoAndLeavesNoPage) {
    TempDir dir;
    const std::string capture = HandoverCapture(dir), page = dir / "page.html";
    // Kept for the case that names the capture as its own output: the comparison after the loop
    // shows the refusal came before anything was written to it.
    const std::string before = ReadFile(capture);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // Status 2 goes with a command line that lacks something or has an unknown option, status 1
    // with a well-formed one whose files cannot be used.
    const Case cases[] = {
        {"no page named", {"report", capture, "--layout", Layout()}, 2, "name the page to write with -o PAGE.html"},
        {"no capture", {"report", "-o", page}, 2, "name a capture"},
        {"a replay option it has no use for", {"report", capture, "--format", "json", "-o", page}, 2, "unknown option --format"},
        {"the page is the capture", {"report", capture, "--layout", Layout(), "-o", capture}, 1, "the output is the capture"},
        {"the page is the layout", {"report", capture, "--layout", Layout(), "--output", Layout()}, 1, "the output is the layout"},
        {"a missing capture", {"report", dir / "none.dhl", "--layout", Layout(), "-o", page}, 1, "none.dhl"},
        {"a page in a missing folder", {"report", capture, "--layout", Layout(), "-o", dir / "no/page.html"}, 1, "no/page.html"},
    };
    for (const Case& c : cases) {
        const ToolResult r = RunTool(c.args);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        // The cases share one page path, so a page left by one of them would fail the later ones
        // too.
        EXPECT_FALSE(FileExists(page)) << c.what;
    }
    EXPECT_EQ(ReadFile(capture), before);
    EXPECT_EQ(Lines(RunTool({"report", "--help"}).out).front(), "usage: mdmi report CAPTURE... -o PAGE.html [options]");
}

TEST(ReportContent, UnderStrictADamagedCaptureFailsAndItsPageShowsWhatWasSkipped) {
    TempDir dir;
    const std::string capture = MakeSampleCapture(dir), page = dir / "page.html";
    ASSERT_FALSE(capture.empty());
    const ToolResult r = RunTool({"report", capture, "--layout", Layout(), "--strict", "-o", page});
    // Unlike the refusals above, this failure still writes the page, so the status is checked
    // without stopping and the page is read next.
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string html = ReadFile(page);
    EXPECT_NE(html.find("damaged (<a href=\"#integrity\">what was skipped</a>)"), std::string::npos);
    EXPECT_NE(html.find("garbage skipped at offset"), std::string::npos);
}

}  // namespace
