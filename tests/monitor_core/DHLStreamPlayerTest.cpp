// Reading recorded DHL files back: sync words, garbage, event prefixes, malformed headers, rewinding, files
// without a complete frame, frames cut off by the end of the file, and the stop flag.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "MonitorTestSupport.h"
#include "libmdmonitor/core/MonitorLog.h"
#include "libmdmonitor/replay/DHLStreamPlayer.h"
#include "libmdmonitor/transport/StopFlag.h"
#include "mdmi_platform/log_capture.h"

using namespace libmdmonitor;
using namespace monitor_test;

namespace {

struct Frame {
    uint8_t type;
    Bytes payload;
    bool operator==(const Frame& o) const { return type == o.type && payload == o.payload; }
};

std::ostream& operator<<(std::ostream& os, const Frame& f) {
    return os << "type " << int(f.type) << " len " << f.payload.size();
}

constexpr auto kWatchdog = std::chrono::seconds(10);

// Every frame the player gives for the file, up to a bound. A watchdog raises the player's stop flag
// should the player not end by itself, so that a player that never ends fails the test instead of hanging.
std::vector<Frame> PlayAll(const Bytes& file, int autoRewind, size_t bound = 100) {
    static int n = 0;
    const std::string path = WriteDeviceFile("/dhl/play" + std::to_string(n++) + ".dhl", file);
    volatile bool stop = false;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool fired = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!finished.wait_for(lock, kWatchdog, [&] { return done; })) {
            fired = true;
            SetStopFlag(&stop, true);
        }
    });
    DHLStreamPlayer player;
    player.SetStopFlag(&stop);
    EXPECT_TRUE(player.OpenFile(path.c_str(), autoRewind));
    std::vector<Frame> frames;
    uint8_t type = 0;
    size_t len = 0;
    while (frames.size() < bound) {
        const uint8_t* p = player.GetFrame(type, len);
        if (p == nullptr) break;
        frames.push_back({type, Bytes(p, p + len)});
    }
    player.CloseFile();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    finished.notify_all();
    watchdog.join();
    EXPECT_FALSE(fired) << "the player did not end by itself";
    return frames;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct PlayCase {
    const char* name;
    Bytes file;
    std::vector<Frame> expected;
};

TEST(DHLStreamPlayerTest, FindsFramesBetweenGarbageAndSyncWords) {
    const Bytes three = {1, 2, 3};
    const Bytes tlvNoSync = {0x00, 0x00, 0x02, 0x00, 9, 8};  // header, type 0, length 2, payload
    const PlayCase cases[] = {
        {"one time frame", {0xAC, 0xDB, 0xCF, 0xE5, 0x00, 0x05, 0x03, 0x00, 1, 2, 3}, {{5, three}}},
        {"garbage and a broken sync word first", Cat({{0x11, 0x22, 0xAC, 0xDB, 0x00}, DHLRecord(1, three)}),
         {{1, three}}},
        {"sync word after a stray 0xAC", Cat({{0xAC}, DHLRecord(0, three)}), {{0, three}}},
        {"back to back without a sync word", Cat({DHLRecord(5, three), tlvNoSync}), {{5, three}, {0, {9, 8}}}},
        {"repeated sync words between frames",
         Cat({DHLRecord(5, three), {0xAC, 0xDB, 0xCF, 0xE5, 0xAC, 0xDB, 0xCF, 0xE5}, tlvNoSync}),
         {{5, three}, {0, {9, 8}}}},
        {"event prefix is skipped", DHLRecord(224, three, 0x20), {{224, three}}},
        {"zero length resynchronises", Cat({{0xAC, 0xDB, 0xCF, 0xE5, 0x00, 0x05, 0x00, 0x00}, DHLRecord(1, three)}),
         {{1, three}}},
        {"truncated last frame", Cat({DHLRecord(5, three), {0x00, 0x05, 0x09, 0x00, 1}}), {{5, three}}},
        {"empty file", {}, {}},
    };
    for (const PlayCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, PlayAll(c.file, 0));
    }
}

TEST(DHLStreamPlayerTest, RewindsAsOftenAsAsked) {
    const Bytes file = DHLRecord(5, {4, 5, 6});
    EXPECT_EQ(1u, PlayAll(file, 0).size());
    EXPECT_EQ(3u, PlayAll(file, 2).size());
    EXPECT_EQ(50u, PlayAll(file, -1, 50).size());  // without end: only the bound stops it
    EXPECT_EQ(0u, PlayAll({}, -1).size());         // an empty file ends even without a limit
}

TEST(DHLStreamPlayerTest, FileWithoutACompleteFrameEndsEvenWhenRewinding) {
    const PlayCase cases[] = {
        {"garbage only", {0x11, 0x22, 0x33, 0x44}, {}},
        {"a broken sync word", {0xAC, 0xDB, 0x00, 0x01}, {}},
        {"a sync word only", {0xAC, 0xDB, 0xCF, 0xE5}, {}},
        {"zero-length headers",
         {0xAC, 0xDB, 0xCF, 0xE5, 0x00, 0x05, 0x00, 0x00, 0xAC, 0xDB, 0xCF, 0xE5, 0x20, 0x01, 0x00, 0x00}, {}},
        {"a frame cut off by the end", {0xAC, 0xDB, 0xCF, 0xE5, 0x00, 0x05, 0x09, 0x00, 1, 2}, {}},
    };
    for (const PlayCase& c : cases) {
        SCOPED_TRACE(c.name);
        mdmi_platform::ScopedLogCapture capture;
        EXPECT_EQ(c.expected, PlayAll(c.file, -1));
        EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor",
                                     "No complete frame in a whole pass of the file; reading ends."));
        EXPECT_EQ(c.expected, PlayAll(c.file, 5));
    }
}

TEST(DHLStreamPlayerTest, FrameCutOffByTheEndIsNeverJoinedToTheFirstBytes) {
    const Frame good{5, {1, 2, 3}};
    const PlayCase tails[] = {
        {"cut in the payload", {0x00, 0x05, 0x06, 0x00, 0x09, 0x09}, {}},
        {"cut in the event prefix", {0x20, 0x05, 0x02, 0x00, 0xEE}, {}},
        {"cut in the header", {0x00, 0x05}, {}},
        {"cut in a sync word", {0xAC, 0xDB}, {}},
    };
    for (const PlayCase& tail : tails) {
        SCOPED_TRACE(tail.name);
        const Bytes file = Cat({DHLRecord(5, good.payload), tail.file});
        EXPECT_EQ(std::vector<Frame>(1, good), PlayAll(file, 0));
        EXPECT_EQ(std::vector<Frame>(4, good), PlayAll(file, 3));
        EXPECT_EQ(std::vector<Frame>(20, good), PlayAll(file, -1, 20));
    }
}

TEST(DHLStreamPlayerTest, RaisedStopFlagEndsReading) {
    // Raised before reading: nothing, although the file has frames and rewinds without end.
    const std::string path = WriteDeviceFile("/dhl/stop.dhl", DHLRecord(5, {1}));
    volatile bool stop = true;
    DHLStreamPlayer player;
    player.SetStopFlag(&stop);
    ASSERT_TRUE(player.OpenFile(path.c_str(), -1));
    uint8_t type = 0;
    size_t len = 0;
    EXPECT_EQ(nullptr, player.GetFrame(type, len));

    // Raised while the player searches an endless stream of garbage for a sync word: a pipe whose writer
    // goes on until the player is done (or, should the flag be ignored, for a bounded time).
    const std::string fifo = SysRoot() + "/dhl/garbage.fifo";
    unlink(fifo.c_str());
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    std::atomic<bool> readerDone{false};
    const auto start = std::chrono::steady_clock::now();
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        if (fd < 0) return;
        fcntl(fd, F_SETFL, O_NONBLOCK);
        const Bytes garbage(4096, 0x55);
        while (!readerDone && std::chrono::steady_clock::now() - start < kWatchdog) {
            if (::write(fd, garbage.data(), garbage.size()) < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::close(fd);
    });
    SetStopFlag(&stop, false);
    ASSERT_TRUE(player.OpenFile(fifo.c_str(), -1));
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        SetStopFlag(&stop, true);
    });
    EXPECT_EQ(nullptr, player.GetFrame(type, len));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    readerDone = true;
    stopper.join();
    writer.join();
    player.CloseFile();
    EXPECT_LT(elapsed, kWatchdog / 2);
    unlink(fifo.c_str());
}

TEST(DHLStreamPlayerTest, LargestFramesFitAndOversizedGarbageIsFlushed) {
    // Just under 0x20000 garbage bytes (not yet flushed while searching) before a frame of the largest length.
    Bytes payload(0xFFFF);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7);
    const Bytes file = Cat({Bytes(0x1FFFC, 0x55), DHLRecord(0, payload, 0x20), DHLRecord(1, {1})});
    const auto frames = PlayAll(file, 0);
    ASSERT_EQ(2u, frames.size());
    EXPECT_EQ(payload, frames[0].payload);
    EXPECT_EQ(Bytes{1}, frames[1].payload);
}

TEST(DHLStreamPlayerTest, OpenFileRejectsBadArguments) {
    mdmi_platform::ScopedLogCapture capture;
    DHLStreamPlayer player;
    EXPECT_FALSE(player.OpenFile(nullptr, 0));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor", "szPath is NULL"));
    const std::string path = WriteDeviceFile("/dhl/ok.dhl", DHLRecord(5, {1}));
    EXPECT_FALSE(player.OpenFile(path.c_str(), -2));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor", "autoRewind < 0 but != -1. [-2]"));
    EXPECT_FALSE(player.OpenFile((SysRoot() + "/dhl/missing.dhl").c_str(), 0));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor",
                                 "Failed to open [" + SysRoot() + "/dhl/missing.dhl]. error = [No such file or directory]"));
    uint8_t type = 0;
    size_t len = 0;
    EXPECT_EQ(nullptr, player.GetFrame(type, len));
    EXPECT_EQ(0x20, DHLStreamPlayer::GET_DHL_TLV_HEADER_EVENT_FLAG(0xFF));
}

}  // namespace
