// The replay tool among what surrounds it: the plug-in file it is given, a reader that goes away, the log
// it writes to standard error, and a terminal.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cctype>
#include <csignal>

#include "replay_tool/ToolRunner.h"

using namespace replay_test;

namespace {

class Surroundings : public ::testing::Test {
protected:
    void SetUp() override {
        capture = MakeSampleCapture(dir);
        ASSERT_FALSE(capture.empty()) << "mdmi capture failed on the sample";
    }
    std::vector<std::string> Args(const std::string& format, std::vector<std::string> more = {}) const {
        std::vector<std::string> args = SampleReplayArgs(capture, format);
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    TempDir dir;
    std::string capture;
};

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// The number that follows a label of the summary ("frames read", "KPIs produced"), as text ("" when absent).
std::string SummaryNumber(const std::string& summary, const std::string& label) {
    const size_t at = summary.find(label);
    if (at == std::string::npos) return std::string();
    size_t i = summary.find_first_not_of(' ', at + label.size());
    size_t j = i;
    while (j < summary.size() && std::isdigit(static_cast<unsigned char>(summary[j]))) ++j;
    return summary.substr(i, j - i);
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

}  // namespace

// The linked libmdmi.so is taken under any name of the same file; another file is refused (in the table of
// refusals).
TEST_F(Surroundings, LibraryOptionTakesTheLinkedPluginByAnyName) {
    ASSERT_EQ(symlink(MDMI_LIBRARY_PATH, (dir / "plugin.so").c_str()), 0);
    const ToolResult linked = RunTool(Args("json", {"--library", dir / "plugin.so"}));
    const ToolResult plain = RunTool(Args("json"));
    ASSERT_EQ(linked.status, 0) << linked.err;
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_FALSE(linked.out.empty());
    EXPECT_EQ(linked.out, plain.out);
}

// Killed by a closed pipe as soon as it writes, the replay leaves no private layout folder behind.
TEST_F(Surroundings, ReplayKilledByAClosedPipeLeavesNoLayoutFolder) {
    const std::string tmp = dir / "tmp";
    ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    for (const char* format : {"text", "json", "hex"}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(RunToolIntoClosedPipe(Args(format), {"TMPDIR=" + tmp}), SIGPIPE);
        EXPECT_EQ(Entries(tmp), std::vector<std::string>{});
    }
}

// --log-level also sets what the log writes to standard error, unless MDMI_LOG_PRIORITY is set.
TEST_F(Surroundings, LogLevelSetsWhatStandardErrorShows) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> env;
        bool debug;    // libmdmonitor debug lines
        bool monitor;  // any libmdmonitor line
    } const cases[] = {
        {"debug level", {"--log-level", "3"}, {"MDMI_LOG_PRIORITY"}, true, true},
        {"MDMI_LOG_PRIORITY holds", {"--log-level", "3"}, {"MDMI_LOG_PRIORITY=6"}, false, true},
        {"silent level", {"--log-level", "8"}, {"MDMI_LOG_PRIORITY"}, false, false},
        {"no level", {}, {"MDMI_LOG_PRIORITY"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolResult r = RunTool(Args("hex", c.options), c.env);
        ASSERT_EQ(r.status, 0) << r.err;
        // liblog's standard error lines: "TAG P MM-DD hh:mm:ss PID TID text".
        bool debug = false, monitor = false;
        for (const std::string& line : Lines(r.err)) {
            debug = debug || line.rfind("libmdmonitor D ", 0) == 0;
            monitor = monitor || (line.size() > 15 && line.rfind("libmdmonitor ", 0) == 0 && line[14] == ' ');
        }
        EXPECT_EQ(debug, c.debug) << r.err.substr(0, 2000);
        EXPECT_EQ(monitor, c.monitor) << r.err.substr(0, 2000);
        EXPECT_EQ(Lines(r.out).size(), Lines(RunTool(Args("hex")).out).size()) << "the KPIs are the same";
    }
}

// With the KPIs on the terminal, no progress line is drawn over them; with the KPIs in a file, the progress
// line is drawn on the terminal and cleared at the end.
TEST_F(Surroundings, ProgressLineIsDrawnOnlyWhenTheKpisGoElsewhere) {
    const ToolResult file = RunTool(Args("text"));
    ASSERT_EQ(file.status, 0) << file.err;

    const TerminalResult both = RunToolOnTerminal(Args("text"), true);
    ASSERT_EQ(both.status, 0) << both.terminal;
    EXPECT_EQ(both.terminal.find('\r'), std::string::npos) << both.terminal;
    EXPECT_EQ(both.terminal.find("\033[K"), std::string::npos);
    EXPECT_EQ(both.terminal, file.out + file.err) << "the KPI lines and the summary, and nothing else";

    const TerminalResult errOnly = RunToolOnTerminal(Args("text"), false);
    ASSERT_EQ(errOnly.status, 0) << errOnly.terminal;
    EXPECT_EQ(errOnly.out, file.out);
    // The garbage at the end of the sample is counted: the line reaches 100%.
    EXPECT_GE(Count(errOnly.terminal, "\r" + SummaryNumber(file.err, "frames read") + " frames (100%), "), 1u) << errOnly.terminal;
    const std::string cleared = "\r\033[K" + file.err;
    ASSERT_GE(errOnly.terminal.size(), cleared.size());
    EXPECT_EQ(errOnly.terminal.substr(errOnly.terminal.size() - cleared.size()), cleared)
        << "the line is cleared before the summary";
}
