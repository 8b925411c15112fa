// `mdmi report` on a capture of a million frames (an hour of a drive: serving and neighbour measurements,
// throughput, a serving cell that changes all the time and 5,000 events): written in time linear in the
// capture, its size bounded by what it draws rather than by the frames, and quick to open in Chromium.
#include <gtest/gtest.h>

#include <chrono>

#include "replay_tool/HeadlessChromium.h"
#include "replay_tool/ReportCaptures.h"
#include "replay_tool/ReportDom.h"
#include "replay_tool/ToolRunner.h"

using namespace replay_test;

namespace {

// Under a sanitizer the tool runs ten to twenty times slower: the capture is a tenth as long there, and the
// timing is not judged (the ordinary build judges it).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
constexpr unsigned kLargeBlocks = kSanitized ? 500 : 5000;  // 1,000,000 frames in the ordinary build

// 200 frames a block, 800 ms of modem time: ten cycles of four 20 ms steps (a time frame, the serving and
// neighbour cell measurements, IP and MAC throughput), the serving cell going from PCI 101 to 202 and back in
// each cycle; an RRC state change takes the place of the block's last MAC throughput record.
std::string Description(unsigned blocks) {
    const std::string neighbours =
        "icd-record 0x7002 1 003a070001000000c2928001ca00000097ff98ff96fff2f3f100baffb9ffb8ff2f01000092ff91ff90fff0ef"
        "ee00b5ffb4ffb3ff\n";
    const std::string ip = "icd-record 0x7090 1 00000000 a0860100\n";
    const std::string mac = "icd-record 0x7080 1 00000000 a0252600\n";
    const std::string event = "icd-event 0x7602 1 00 02 21\n";
    auto step = [&](unsigned pci, int rsrp, const std::string& last) {
        return "time +20\n" + ServingMeasurement(pci, 1850, rsrp) + neighbours + ip + last;
    };
    auto cycle = [&](const std::string& last) {
        return step(101, -90, mac) + step(101, -95, mac) + step(202, -100, mac) + step(202, -105, last);
    };
    return "layout " + SampleDir() + "/mdm_layout_desc_sample.dat\nrepeat " + std::to_string(blocks) + "\nrepeat 9\n" +
           cycle(mac) + "end\n" + cycle(event) + "end\n";
}

struct Made {
    std::string page;
    double seconds = 0;
};

Made Report(const TempDir& dir, const std::string& name, unsigned blocks) {
    Made made;
    const std::string description = dir / (name + ".txt"), capture = dir / (name + ".dhl");
    WriteFile(description, Description(blocks));
    const ToolResult c = RunTool({"capture", description, capture});
    EXPECT_EQ(c.status, 0) << c.err;
    made.page = dir / (name + ".html");
    const auto start = std::chrono::steady_clock::now();
    const ToolResult r = RunTool({"report", capture, "--layout", SampleDir() + "/mdm_layout_desc_sample.dat", "-o", made.page});
    made.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("frames read      " + std::to_string(blocks * 200) + " "), std::string::npos) << r.err;
    unlink(capture.c_str());
    return made;
}

// The page's bound: a fixed part, each drawn line (at most four points a pixel column), each event lane of the
// timeline (at most one marker a pixel column) and each event's row (with a short value, as here).
constexpr size_t kFixedBytes = 512 * 1024;
constexpr size_t kLineBytes = 64 * 1024;
constexpr size_t kLaneBytes = 430 * 1024;
constexpr size_t kEventRowBytes = 300;

TEST(LargeCaptureReport, IsWrittenInLinearTimeBoundedInSizeAndOpensQuickly) {
    TempDir dir;
    const Made small = Report(dir, "small", kLargeBlocks / 10);
    const Made large = Report(dir, "large", kLargeBlocks);
    // Ten times the frames, ten times the work and a little more: anything worse than linear shows far above it.
    if (!kSanitized) {
        EXPECT_LT(large.seconds, 15 * small.seconds + 1.0) << small.seconds << " s for a tenth of the frames, "
                                                           << large.seconds << " s for them all";
    }
    const std::string html = ReadFile(large.page);
    const size_t lines = CountOf(html, "<g class=\"series\""), lanes = CountOf(html, "<g class=\"lane\"");
    const size_t events = CountOf(html, "<tr id=\"ev-");
    EXPECT_EQ(events, kLargeBlocks) << "every event is kept";
    EXPECT_EQ(lines, 3u + 2u + 2u);  // RSRP, RSRQ, SINR; two neighbours; IP and MAC throughput
    EXPECT_EQ(lanes, 1u);
    EXPECT_LE(html.size(), kFixedBytes + lines * kLineBytes + lanes * kLaneBytes + events * kEventRowBytes);
    // The series are drawn at screen resolution whatever the capture: ten times the frames, charts of the same
    // size as the small capture's.
    const std::string smallHtml = ReadFile(small.page);
    auto chartBytes = [](const std::string& page) {
        size_t n = 0;
        for (const char* chart : {"rsrp", "rsrq", "sinr", "neighbour-rsrp", "ipThroughputDL", "macThroughputDL"})
            n += ChartSvg(page, chart).size();
        return n;
    };
    EXPECT_LT(chartBytes(html), chartBytes(smallHtml) * 5 / 4);
    std::printf("report of %u frames: %.2f s, %zu bytes; of %u frames: %.2f s, %zu bytes\n", kLargeBlocks * 20,
                small.seconds, smallHtml.size(), kLargeBlocks * 200, large.seconds, html.size());

    if (ChromiumPath().empty()) GTEST_SKIP() << "chromium is not installed (make deps installs it)";
    const BrowserRun dom = RunChromium("file://" + large.page, {"--dump-dom"});
    ASSERT_TRUE(dom.finished) << dom.log;
    EXPECT_TRUE(dom.console.empty()) << "console: " << dom.console.front();
    EXPECT_LT(dom.seconds, 10.0) << "the page took " << dom.seconds << " s to load";
    std::printf("opened in Chromium in %.2f s\n", dom.seconds);
    for (const char* chart : {"rsrp", "rsrq", "sinr", "neighbour-rsrp", "ipThroughputDL", "macThroughputDL"})
        for (const auto& line : SeriesOf(ChartSvg(dom.out, chart))) {
            EXPECT_GT(line.second.points, 900u) << chart << " " << line.first;
            EXPECT_LE(line.second.points, 4u * 960u) << chart << " " << line.first;
            EXPECT_EQ(line.second.dots, 0u) << chart << " " << line.first;
        }
    EXPECT_EQ(EventLanes(ChartSvg(dom.out, "events")).at("rrcStateChangeEvent"), kLargeBlocks);
    EXPECT_EQ(EventRows(dom.out).size(), kLargeBlocks);
}

}  // namespace
