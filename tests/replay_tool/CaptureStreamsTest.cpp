// Captures that are not plain files: standard input, FIFOs, gzip-compressed files and streams, and several
// captures played in one run. Each gives exactly the KPIs of the plain file.
#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <zlib.h>

#include <chrono>
#include <thread>

#include "replay_tool/ToolRunner.h"
#include "tools/common/OutputFile.h"

using namespace replay_test;

namespace {

std::string Layout() { return SampleDir() + "/mdm_layout_desc_sample.dat"; }

// The bytes compressed as gzip writes them.
std::string Gzip(const std::string& bytes) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, bytes.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Replay arguments for these captures, with the sample's layout and AP records, as JSON.
std::vector<std::string> ReplayArgs(const std::vector<std::string>& captures) {
    std::vector<std::string> args = {"replay"};
    args.insert(args.end(), captures.begin(), captures.end());
    args.insert(args.end(), {"--layout", Layout(), "--ap", SampleDir() + "/replay/ap_records.txt", "--format", "json"});
    return args;
}

// Writes bytes into the FIFO from a thread of its own while the tool reads it.
class FifoWriter {
public:
    FifoWriter(const std::string& path, std::string bytes) : m_thread([path, bytes] {
          const int fd = open(path.c_str(), O_WRONLY);
          if (fd < 0) return;
          size_t at = 0;
          // In pieces, so that the reader meets a stream that arrives bit by bit.
          while (at < bytes.size()) {
              const size_t n = std::min<size_t>(512, bytes.size() - at);
              const ssize_t w = write(fd, bytes.data() + at, n);
              if (w <= 0) break;
              at += static_cast<size_t>(w);
          }
          close(fd);
      }) {}
    ~FifoWriter() { m_thread.join(); }

private:
    std::thread m_thread;
};

class CaptureStreams : public ::testing::Test {
protected:
    void SetUp() override {
        capture = MakeSampleCapture(dir);
        ASSERT_FALSE(capture.empty());
        plain = RunTool(ReplayArgs({capture}));
        ASSERT_EQ(plain.status, 0) << plain.err;
        ASSERT_FALSE(plain.out.empty());
        bytes = ReadFile(capture);
        const size_t at = plain.err.find("frames read ");
        ASSERT_NE(at, std::string::npos) << plain.err;
        frames = std::stoul(plain.err.substr(at + 12));
    }
    TempDir dir;
    std::string capture, bytes;
    ToolResult plain;
    size_t frames = 0;  // in the whole sample
};

}  // namespace

TEST_F(CaptureStreams, CompressedAndStreamedCapturesGiveTheKpisOfThePlainFile) {
    WriteFile(dir / "c.dhl.gz", Gzip(bytes));
    WriteFile(dir / "twice.gz", Gzip(bytes.substr(0, 700)) + Gzip(bytes.substr(700)));
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::vector<std::string> captures;
        std::string stdinFile;     // standard input from this file
        std::string fifoBytes;     // written into the FIFO while the tool reads it
        bool compressed;
    } const cases[] = {
        {"compressed file", {dir / "c.dhl.gz"}, "", "", true},
        {"two gzip members in one file", {dir / "twice.gz"}, "", "", true},
        {"plain standard input", {"-"}, capture, "", false},
        {"compressed standard input", {"-"}, dir / "c.dhl.gz", "", true},
        {"compressed stream through a FIFO", {"-"}, dir / "fifo", Gzip(bytes), true},
        {"plain FIFO named as the capture", {dir / "fifo"}, "", bytes, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<FifoWriter> writer;
        if (!c.fifoBytes.empty()) writer = std::make_unique<FifoWriter>(dir / "fifo", c.fifoBytes);
        ToolIo io;
        io.in = c.stdinFile;
        const ToolResult r = RunTool(ReplayArgs(c.captures), {}, io);
        writer.reset();
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, plain.out);
        EXPECT_NE(r.err.find(": " + std::to_string(frames) + " frames, " + std::to_string(bytes.size()) + " bytes" +
                             (c.compressed ? " decompressed" : "") + ", damaged:"),
                  std::string::npos)
            << r.err;
    }
}

// Rotated logs: the capture cut at a frame boundary into three files gives the KPIs of the whole, and each
// file is accounted on its own.
TEST_F(CaptureStreams, SeveralCapturesPlayInOrder) {
    size_t cut1 = 0, cut2 = 0, at = 0;
    for (int frame = 0; at + 8 <= bytes.size() && bytes.compare(at, 4, "\xAC\xDB\xCF\xE5") == 0; ++frame) {
        if (frame == 9) cut1 = at;
        if (frame == 20) cut2 = at;
        at += 8 + (static_cast<uint8_t>(bytes[at + 6]) | static_cast<uint8_t>(bytes[at + 7]) << 8);
    }
    ASSERT_GT(cut2, cut1);
    WriteFile(dir / "1.dhl", bytes.substr(0, cut1));
    WriteFile(dir / "2.dhl.gz", Gzip(bytes.substr(cut1, cut2 - cut1)));
    WriteFile(dir / "3.dhl", bytes.substr(cut2));
    const ToolResult r = RunTool(ReplayArgs({dir / "1.dhl", dir / "2.dhl.gz", dir / "3.dhl"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, plain.out);
    EXPECT_NE(r.err.find(dir / "1.dhl: 9 frames, " + std::to_string(cut1) + " bytes, read whole"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(dir / "2.dhl.gz: 11 frames, " + std::to_string(cut2 - cut1) + " bytes decompressed, read whole"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(dir / "3.dhl: " + std::to_string(frames - 20) + " frames, " + std::to_string(bytes.size() - cut2) +
                         " bytes, damaged:"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("frames read      " + std::to_string(frames) + " "), std::string::npos) << r.err;
}

// Compressed data that is damaged or cut ends the replay as a read error, after the KPIs read before it.
TEST_F(CaptureStreams, DamagedCompressedDataIsAReadError) {
    const std::string gz = Gzip(bytes);
    std::string flipped = gz;
    flipped[gz.size() / 2] = static_cast<char>(flipped[gz.size() / 2] ^ 0x55);
    struct Case {
        const char* name;
        std::string file;
        const char* message;
    } const cases[] = {
        {"cut", gz.substr(0, gz.size() - 10), "read error: the compressed data ends before the end of its stream"},
        {"damaged", flipped, "read error: the compressed data is damaged"},
        {"another file after it", gz + "not gzip", "read error: the compressed data is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "bad.gz", c.file);
        const ToolResult r = RunTool(ReplayArgs({dir / "bad.gz"}));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(dir / "bad.gz: " + c.message), std::string::npos) << r.err;
    }
    // Standard input named twice is a mistake.
    const ToolResult twice = RunTool(ReplayArgs({"-", "-"}));
    EXPECT_EQ(twice.status, 1);
    EXPECT_NE(twice.err.find("standard input (-) is named twice"), std::string::npos) << twice.err;
}

// A replay waiting on a stream that has not ended stops on SIGINT with the KPIs of every frame that arrived.
TEST_F(CaptureStreams, SignalWhileWaitingOnAStreamKeepsWhatArrived) {
    const std::vector<std::string> args = {"replay", "-", "--layout", Layout(), "--format", "json"};
    ToolIo io;
    io.in = capture;
    const ToolResult whole = RunTool(args, {}, io);
    ASSERT_EQ(whole.status, 0) << whole.err;

    ASSERT_EQ(mkfifo((dir / "live").c_str(), 0600), 0);
    io.in = dir / "live";
    ToolProcess tool(args, {}, io);
    const int fd = open((dir / "live").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WriteAll(fd, bytes.data(), bytes.size()));
    // Once the pipe is empty the tool has read every byte, and waits for more.
    const auto start = std::chrono::steady_clock::now();
    for (int pending = 1; pending > 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(30);) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(ioctl(fd, FIONREAD, &pending), 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(kill(tool.pid(), SIGINT), 0);
    const ToolResult r = tool.Wait();
    close(fd);
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_EQ(r.out, whole.out);
    EXPECT_NE(r.err.find("summary: interrupted by SIGINT"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("standard input: " + std::to_string(frames) + " frames, " + std::to_string(bytes.size()) +
                         " bytes, not read to its end"),
              std::string::npos)
        << r.err;
}
