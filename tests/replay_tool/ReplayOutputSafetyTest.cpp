// What the replay writes survives what happens to it: a signal stops it at a line boundary with every KPI
// made so far written and the summary marked as interrupted; a full disk stops it at the first failed
// write; an output that is one of its inputs is refused before anything is read.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "replay_tool/JsonReader.h"
#include "replay_tool/ToolRunner.h"

using namespace replay_test;

namespace {

std::string Layout() { return SampleDir() + "/mdm_layout_desc_sample.dat"; }

const char* const kServingCell =
    "icd-record 0x7100 1 00 00 0300 0000 0000 3601 0401 03 64 32 000000 3412 3a070000 8a4d0000 e8030000\n";

// A capture of n serving cell records, 1 ms apart; each makes the eight cell identity KPIs.
std::string MakeServingCellCapture(const TempDir& dir, int n) {
    WriteFile(dir / "cells.txt", "repeat " + std::to_string(n) + "\ntime +1ms\n" + kServingCell + "end\n");
    const ToolResult made = RunTool({"capture", dir / "cells.txt", dir / "cells.dhl"});
    EXPECT_EQ(made.status, 0) << made.err;
    return dir / "cells.dhl";
}

// The number after the label on the summary line that starts with it; -1 when there is none.
long long SummaryCount(const std::string& err, const std::string& label) {
    const size_t at = err.find("\n  " + label);
    if (at == std::string::npos) return -1;
    return std::atoll(err.c_str() + at + 3 + label.size());
}

}  // namespace

// Signalled while it writes to a file, the replay stops reading, writes every KPI made from the frames fed
// so far, ends the file at a line boundary and exits 128 + the signal.
TEST(ReplayOutputSafety, SignalStopsAtALineBoundaryWithNothingLost) {
    TempDir dir;
    const std::string capture = MakeServingCellCapture(dir, 100000);
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        const std::string out = dir / (std::string("kpis-") + std::to_string(sig) + ".jsonl");
        ToolProcess tool({"replay", capture, "--layout", Layout(), "--format", "json"}, {}, ToolIo{"", out});
        // Signalled once the first block of KPIs has reached the file: well inside the run.
        const auto start = std::chrono::steady_clock::now();
        while (ReadFile(out).empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(kill(tool.pid(), sig), 0);
        const ToolResult r = tool.Wait();
        EXPECT_EQ(r.signal, 0) << "the signal is handled, not fatal";
        EXPECT_EQ(r.status, 128 + sig) << r.err;
        const std::string written = ReadFile(out);
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(written.back(), '\n') << "the file ends at a line boundary";
        const std::vector<std::string> lines = Lines(written);
        for (size_t i = 0; i < lines.size(); ++i) {
            JsonValue v;
            ASSERT_TRUE(JsonReader::Read(lines[i], v)) << "line " << i + 1 << ": " << lines[i];
        }
        EXPECT_NE(r.err.find(std::string("interrupted by ") + (sig == SIGINT ? "SIGINT" : "SIGTERM")), std::string::npos)
            << r.err;
        EXPECT_EQ(SummaryCount(r.err, "KPIs produced"), static_cast<long long>(lines.size()))
            << "every KPI counted was written";
        EXPECT_LT(lines.size(), 800000u) << "the replay stopped early";
    }
}

// Writing to a full disk fails at the first block written; the replay stops there with the error.
TEST(ReplayOutputSafety, FullDiskStopsAtTheFirstFailedWrite) {
    TempDir dir;
    const std::string capture = MakeServingCellCapture(dir, 20000);
    const ToolResult r =
        RunTool({"replay", capture, "--layout", Layout(), "--format", "json"}, {}, ToolIo{"", "/dev/full"});
    EXPECT_EQ(r.status, 1);
    const std::string said = "mdmi replay: writing the KPIs: No space left on device; stopped after frame ";
    const size_t at = r.err.find(said);
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_LT(std::atoll(r.err.c_str() + at + said.size()), 40000) << "stopped long before the end";
    EXPECT_EQ(r.err.find("summary:"), std::string::npos) << "no summary of a failed replay";
}

// Standard output appended to one of the replay's own inputs is refused before a byte is read or written.
TEST(ReplayOutputSafety, OutputOntoAnInputIsRefused) {
    TempDir dir;
    const std::string capture = MakeServingCellCapture(dir, 3);
    WriteFile(dir / "ap.txt", "0 plugin 0\n");
    const std::string captureBytes = ReadFile(capture);
    struct Case {
        const char* name;
        std::string out;
        std::string message;
    } const cases[] = {
        {"the capture", capture, "standard output is the capture " + capture},
        {"the AP records", dir / "ap.txt", "standard output is the AP records file " + dir / "ap.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = ReadFile(c.out);
        const ToolResult r = RunTool({"replay", capture, "--layout", Layout(), "--ap", dir / "ap.txt"}, {},
                                     ToolIo{"", c.out, O_WRONLY | O_APPEND});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(c.out), before);
    }
    EXPECT_EQ(ReadFile(capture), captureBytes);
}
