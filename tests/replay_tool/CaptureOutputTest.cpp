// What `mdmi capture` writes: nothing cut short (an ICD body longer than its length field is refused, in the
// host's input file too), nothing removed that the tool did not make (a failed write leaves the target as
// it was, a device or a FIFO is written in place), and never over one of its own inputs.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>

#include <thread>

#include "replay_tool/ToolRunner.h"
#include "tools/common/InputFile.h"

using namespace replay_test;

namespace {

std::string Layout() { return SampleDir() + "/mdm_layout_desc_sample.dat"; }

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string HexOf(size_t n) {
    std::string hex;
    hex.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) hex += "5a";
    return hex;
}

bool IsLink(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool IsFifo(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// Files may grow to 1000 bytes; a write past that fails (EFBIG) instead of raising SIGXFSZ.
void LimitFileSize() {
    const struct rlimit limit = {1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_IGN);
}

const std::string kManyFrames = "repeat 200\ntime +1ms\nicd-record 0x7100 1 00 00 0300\nend\n";

}  // namespace

// The body length is 16 bits: 65536 bytes or more would wrap, so they are refused with the line named.
TEST(CaptureOutput, IcdBodyLongerThanItsLengthFieldIsRefused) {
    TempDir dir;
    struct Case {
        size_t body;
        int status;
        const char* message;
    } const cases[] = {
        {65519, 0, ""},
        {65520, 1, ":1: the ICD body does not fit one frame"},
        {65536, 1, ":1: an ICD body holds at most 65535 bytes, not 65536"},
        {70000, 1, ":1: an ICD body holds at most 65535 bytes, not 70000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        WriteFile(dir / "d.txt", "icd-record 0x7100 1 " + HexOf(c.body) + "\n");
        const ToolResult r = RunTool({"capture", dir / "d.txt", dir / "out.dhl"});
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status != 0) {
            EXPECT_NE(r.err.find(dir / "d.txt" + c.message), std::string::npos) << r.err;
            EXPECT_FALSE(FileExists(dir / "out.dhl"));
        }
        unlink((dir / "out.dhl").c_str());
    }
    // The host's input file reads the same lines.
    WriteFile(dir / "inputs.txt", "plugin 0\nicd-event 0x7101 1 " + HexOf(65536) + "\n");
    std::vector<HostInput> inputs;
    std::string error;
    EXPECT_FALSE(ReadHostInputs(dir / "inputs.txt", inputs, error));
    EXPECT_EQ(error, dir / "inputs.txt" + ":2: an ICD body holds at most 65535 bytes, not 65536");
}

// A failed write leaves what was at the target: a link to a device stays a link, a file keeps its bytes,
// and the temporary file beside it goes.
TEST(CaptureOutput, FailedWriteKeepsWhatWasThere) {
    TempDir dir;
    WriteFile(dir / "d.txt", kManyFrames);

    ASSERT_EQ(symlink("/dev/full", (dir / "full.dhl").c_str()), 0);
    const ToolResult full = RunTool({"capture", dir / "d.txt", dir / "full.dhl"});
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("write failed: No space left on device"), std::string::npos) << full.err;
    EXPECT_TRUE(IsLink(dir / "full.dhl")) << "the link to the device is kept";

    WriteFile(dir / "kept.dhl", "an earlier capture");
    ToolIo limited;
    limited.childSetup = LimitFileSize;
    const ToolResult big = RunTool({"capture", dir / "d.txt", dir / "kept.dhl"}, {}, limited);
    EXPECT_EQ(big.status, 1);
    EXPECT_NE(big.err.find("write failed: File too large"), std::string::npos) << big.err;
    EXPECT_EQ(ReadFile(dir / "kept.dhl"), "an earlier capture");
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"d.txt", "full.dhl", "kept.dhl"})) << "no file left over";
}

// A FIFO is written in place (a reader takes the capture from it) and stays a FIFO; a regular file is
// replaced whole.
TEST(CaptureOutput, FifoTargetIsWrittenInPlace) {
    TempDir dir;
    WriteFile(dir / "d.txt", kManyFrames);
    ASSERT_EQ(RunTool({"capture", dir / "d.txt", dir / "plain.dhl"}).status, 0);
    WriteFile(dir / "again.dhl", std::string(100000, 'x'));
    ASSERT_EQ(RunTool({"capture", dir / "d.txt", dir / "again.dhl"}).status, 0);
    EXPECT_EQ(ReadFile(dir / "again.dhl"), ReadFile(dir / "plain.dhl"));

    ASSERT_EQ(mkfifo((dir / "pipe.dhl").c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = ReadFile(dir / "pipe.dhl"); });
    const ToolResult r = RunTool({"capture", dir / "d.txt", dir / "pipe.dhl"});
    reader.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(received, ReadFile(dir / "plain.dhl"));
    EXPECT_TRUE(IsFifo(dir / "pipe.dhl"));
}

// The output may not be the description or the layout, under any of their names.
TEST(CaptureOutput, OutputThatIsAnInputIsRefused) {
    TempDir dir;
    const std::string description = "layout " + dir / "layout.dat" + "\n" + kManyFrames;
    WriteFile(dir / "d.txt", description);
    WriteFile(dir / "layout.dat", ReadFile(Layout()));
    ASSERT_EQ(link((dir / "d.txt").c_str(), (dir / "hard.txt").c_str()), 0);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } const cases[] = {
        {{"capture", dir / "d.txt", dir / "d.txt"}, dir / "d.txt: the output is the capture description"},
        {{"capture", dir / "d.txt", dir / "hard.txt"}, dir / "hard.txt: the output is the capture description"},
        {{"capture", dir / "d.txt", dir / "layout.dat"}, dir / "layout.dat: the output is the layout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[2]);
        const ToolResult r = RunTool(c.args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(dir / "d.txt"), description);
        EXPECT_EQ(ReadFile(dir / "layout.dat"), ReadFile(Layout()));
    }
}
