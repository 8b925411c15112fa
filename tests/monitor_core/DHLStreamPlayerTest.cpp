// Reading recorded DHL files back: sync words, garbage, event prefixes, malformed headers, rewinding, files
// without a complete frame, frames cut off by the end of the file, and the stop flag; frames a false header
// swallowed, the account of what was skipped, and streams that are not files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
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

// Numbers below n from a small fixed sequence, for streams that are the same on every run.
struct XorShift {
    uint32_t x;
    uint32_t operator()(uint32_t n) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x % n;
    }
};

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

// The bytes of a file held in memory, read in pieces of at most chunk bytes; rewinding when allowed.
class MemorySource : public DHLStreamSource {
public:
    MemorySource(Bytes bytes, size_t chunk, bool canRewind) : m_bytes(std::move(bytes)), m_chunk(chunk), m_canRewind(canRewind) {}
    ssize_t Read(uint8_t* buffer, size_t n) override {
        const size_t take = std::min({n, m_chunk, m_bytes.size() - m_at});
        std::memcpy(buffer, m_bytes.data() + m_at, take);
        m_at += take;
        return static_cast<ssize_t>(take);
    }
    bool Rewind() override {
        if (!m_canRewind) return false;
        m_at = 0;
        return true;
    }

private:
    Bytes m_bytes;
    size_t m_chunk;
    bool m_canRewind;
    size_t m_at = 0;
};

struct Played {
    std::vector<Frame> frames;
    DHLStreamDamage damage;
};

Played PlayStream(const Bytes& file, size_t chunk = 7) {
    MemorySource source(file, chunk, false);
    DHLStreamPlayer player;
    Played p;
    EXPECT_TRUE(player.OpenStream(&source, 0));
    uint8_t type = 0;
    size_t len = 0;
    while (const uint8_t* payload = player.GetFrame(type, len)) p.frames.push_back({type, Bytes(payload, payload + len)});
    EXPECT_FALSE(player.ReadFailed());
    p.damage = player.Damage();
    return p;
}

}  // namespace

namespace {

// A run of skipped bytes as expected: where, how many, and the first refused header in it.
struct ExpectedRun {
    uint64_t offset, length;
    DHLStreamDamage::Cause cause;
    uint64_t headerOffset;
    uint32_t declared;
};

struct DamageCase {
    const char* name;
    Bytes file;
    std::vector<Frame> frames;
    std::vector<ExpectedRun> runs;
    bool cut;
    uint64_t cutOffset, cutPresent, cutDeclared;
};

}  // namespace

TEST(DHLStreamPlayerTest, FalseHeadersCostNoFramesAndWhatWasSkippedIsAccounted) {
    const Bytes p1 = {1, 2, 3}, p2 = {4, 5}, p3 = {6};
    const Bytes a = DHLRecord(5, p1), b = DHLRecord(0, p2), c = DHLRecord(224, p3);
    const Frame fa{5, p1}, fb{0, p2}, fc{224, p3};
    Bytes patched = b;
    patched[6] = 0xFF;  // b declares 255 bytes, more than follow
    const uint64_t A = a.size(), B = b.size();
    const DamageCase cases[] = {
        {"sound", Cat({a, b, c}), {fa, fb, fc}, {}, false, 0, 0, 0},
        {"false header swallowing the rest", Cat({a, {0x00, 0x01, 0xF0, 0xFF, 0x11, 0x22}, b, c}), {fa, fb, fc},
         {{A, 6, DHLStreamDamage::kPastTheEnd, A, 0xFFF0}}, false, 0, 0, 0},
        {"length patched past the end", Cat({a, patched, c}), {fa, fc},
         {{A, B, DHLStreamDamage::kPastTheEnd, A + 4, 255}}, false, 0, 0, 0},
        {"empty header before garbage", Cat({a, {0x00, 0x00, 0x00, 0x00, 0x33}, c}), {fa, fc},
         {{A, 5, DHLStreamDamage::kZeroLength, A, 0}}, false, 0, 0, 0},
        {"broken sync word where a header belongs", Cat({a, {0xAC, 0xDB, 0x00}, b}), {fa, fb},
         {{A, 3, DHLStreamDamage::kBrokenSyncWord, A, 0}}, false, 0, 0, 0},
        {"garbage before the first sync word", Cat({{0x11, 0xAC, 0x22}, a}), {fa},
         {{0, 3, DHLStreamDamage::kNoHeader, 0, 0}}, false, 0, 0, 0},
        {"last frame cut in its payload", Cat({a, Bytes(b.begin(), b.end() - 1)}), {fa}, {}, true, A, B - 1, B},
        {"last frame cut in its header", Cat({a, {0xAC, 0xDB, 0xCF, 0xE5, 0x00}}), {fa}, {}, true, A, 5, 0},
        {"garbage, then a cut frame", Cat({a, {0x00, 0x00, 0x00, 0x00, 0x44}, Bytes(b.begin(), b.end() - 1)}), {fa},
         {{A, 5, DHLStreamDamage::kZeroLength, A, 0}}, true, A + 5, B - 1, B},
        {"garbage only", {0x11, 0x22, 0x33}, {}, {{0, 3, DHLStreamDamage::kNoHeader, 0, 0}}, false, 0, 0, 0},
    };
    for (const DamageCase& t : cases) {
        SCOPED_TRACE(t.name);
        for (const size_t chunk : {size_t{1}, size_t{7}, size_t{65536}}) {
            SCOPED_TRACE(chunk);
            const Played p = PlayStream(t.file, chunk);
            EXPECT_EQ(p.frames, t.frames);
            const DHLStreamDamage& d = p.damage;
            ASSERT_EQ(d.runs.size(), t.runs.size());
            uint64_t skipped = 0;
            for (size_t i = 0; i < t.runs.size(); ++i) {
                EXPECT_EQ(d.runs[i].offset, t.runs[i].offset);
                EXPECT_EQ(d.runs[i].length, t.runs[i].length);
                EXPECT_EQ(d.runs[i].cause, t.runs[i].cause);
                if (t.runs[i].cause != DHLStreamDamage::kNoHeader) {
                    EXPECT_EQ(d.runs[i].headerOffset, t.runs[i].headerOffset);
                    EXPECT_EQ(d.runs[i].declared, t.runs[i].declared);
                }
                skipped += t.runs[i].length;
            }
            EXPECT_EQ(d.garbageRuns, t.runs.size());
            EXPECT_EQ(d.garbageBytes, skipped);
            EXPECT_EQ(d.cutFrame, t.cut);
            if (t.cut) {
                EXPECT_EQ(d.cutOffset, t.cutOffset);
                EXPECT_EQ(d.cutPresent, t.cutPresent);
                EXPECT_EQ(d.cutDeclared, t.cutDeclared);
            }
            EXPECT_EQ(d.Any(), !t.runs.empty() || t.cut);
            EXPECT_EQ(d.tooLong, 0u);
        }
        // A file gives what a stream of the same bytes gives.
        EXPECT_EQ(PlayAll(t.file, 0), t.frames);
    }
}

TEST(DHLStreamPlayerTest, ManyRunsAreCountedAndTheFirstKept) {
    Bytes file;
    for (int i = 0; i < 20; ++i) file = Cat({file, {0x55, 0x66}, DHLRecord(1, {static_cast<uint8_t>(i)})});
    const Played p = PlayStream(file);
    EXPECT_EQ(p.frames.size(), 20u);
    EXPECT_EQ(p.damage.garbageRuns, 20u);
    EXPECT_EQ(p.damage.garbageBytes, 40u);
    ASSERT_EQ(p.damage.runs.size(), DHLStreamDamage::kRunsKept);
    EXPECT_EQ(p.damage.runs[1].offset, 2u + 9u + 0u);
}

// A stream rewinds when its source can go back, and ends after one pass when it cannot.
TEST(DHLStreamPlayerTest, StreamSourcesRewindWhenTheyCan) {
    const Bytes file = DHLRecord(5, {7});
    for (const bool canRewind : {true, false}) {
        SCOPED_TRACE(canRewind);
        MemorySource source(file, 3, canRewind);
        DHLStreamPlayer player;
        ASSERT_TRUE(player.OpenStream(&source, 2));
        uint8_t type = 0;
        size_t len = 0;
        size_t frames = 0;
        while (player.GetFrame(type, len) != nullptr) ++frames;
        EXPECT_EQ(frames, canRewind ? 3u : 1u);
    }
    mdmi_platform::ScopedLogCapture capture;
    DHLStreamPlayer player;
    EXPECT_FALSE(player.OpenStream(nullptr, 0));
    EXPECT_TRUE(capture.Contains(ANDROID_LOG_ERROR, "libmdmonitor", "The stream source is NULL"));
}

namespace {

// Streams of frames and the things that go wrong between them, drawn at random: plain frames, frames with
// the event prefix, repeated sync words, garbage with and without the sync word's first byte, broken sync
// words, zero lengths, false headers that swallow what follows, and a frame cut by the end.
Bytes RandomStream(uint32_t seed) {
    uint32_t x = seed * 2654435761u + 1;
    auto next = [&x](uint32_t n) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x % n;
    };
    auto payload = [&](size_t n) {
        Bytes b(n);
        for (auto& v : b) v = static_cast<uint8_t>(next(4) == 0 ? 0xAC : next(256));
        return b;
    };
    const Bytes sync = {0xAC, 0xDB, 0xCF, 0xE5};
    Bytes s;
    for (int i = 0, n = 20 + static_cast<int>(next(60)); i < n; ++i) {
        switch (next(9)) {
            case 0: s = Cat({s, payload(1 + next(40))}); break;                           // garbage
            case 1: s = Cat({s, sync}); break;                                            // repeated sync word
            case 2: s = Cat({s, {0xAC, 0xDB, static_cast<uint8_t>(next(256))}}); break;   // broken sync word
            case 3: s = Cat({s, sync, {0x00, 0x05, 0x00, 0x00}}); break;                  // zero length
            case 4: s = Cat({s, sync, {0x00, 0x01, 0x40, 0x00}}); break;                  // false header
            case 5: {                                                                     // event prefix
                const Bytes body = payload(1 + next(30));
                s = Cat({s, sync, {0x20, 0x01, static_cast<uint8_t>(body.size()), 0x00, 1, 2, 3, 4}, body});
                break;
            }
            case 6: s = Cat({s, payload(0x11000 + next(0x1000))}); break;                 // garbage past a buffer
            default: s = Cat({s, DHLRecord(static_cast<uint8_t>(next(3)), payload(1 + next(60)))});
        }
    }
    if (next(2) == 0) s = Cat({s, sync, {0x00, 0x00, 0x30, 0x00}, payload(5)});          // cut by the end
    return s;
}

// The same account of what was skipped, field by field.
void ExpectSameAccount(const DHLStreamDamage& a, const DHLStreamDamage& b) {
    EXPECT_EQ(a.garbageBytes, b.garbageBytes);
    EXPECT_EQ(a.garbageRuns, b.garbageRuns);
    ASSERT_EQ(a.runs.size(), b.runs.size());
    for (size_t i = 0; i < a.runs.size(); ++i) {
        EXPECT_EQ(a.runs[i].offset, b.runs[i].offset) << i;
        EXPECT_EQ(a.runs[i].length, b.runs[i].length) << i;
        EXPECT_EQ(a.runs[i].cause, b.runs[i].cause) << i;
        EXPECT_EQ(a.runs[i].headerOffset, b.runs[i].headerOffset) << i;
        EXPECT_EQ(a.runs[i].declared, b.runs[i].declared) << i;
    }
    EXPECT_EQ(a.cutFrame, b.cutFrame);
    EXPECT_EQ(a.cutOffset, b.cutOffset);
    EXPECT_EQ(a.cutPresent, b.cutPresent);
    EXPECT_EQ(a.cutDeclared, b.cutDeclared);
    EXPECT_EQ(a.tooLong, b.tooLong);
    EXPECT_EQ(a.firstTooLongOffset, b.firstTooLongOffset);
}

}  // namespace

// Frames read in place from a full read buffer are the frames, and the account, of the byte-wise reader:
// a source giving one byte at a time never holds a whole frame, so it is read byte by byte throughout.
TEST(DHLStreamPlayerTest, FramesReadInPlaceMatchTheByteWiseReader) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        const Bytes stream = RandomStream(seed);
        const Played byteWise = PlayStream(stream, 1);
        const Played inPlace = PlayStream(stream, DHLStreamPlayer::kReadBufferSize);
        EXPECT_EQ(inPlace.frames, byteWise.frames);
        ExpectSameAccount(inPlace.damage, byteWise.damage);
    }
}

// Frames that repeat the shape (sync word, event flag, type, length) of the first frame read in place are
// expected where the one before ends. Each way a frame can end such a run meets a run of them, at many
// places relative to the ends of the read buffer; the frames, where they lie and the account are the
// byte-wise reader's, also for a caller that changes its type variable between frames.
TEST(DHLStreamPlayerTest, FramesOfOneShapeAndWhatEndsTheirRun) {
    const Bytes sync = {0xAC, 0xDB, 0xCF, 0xE5};
    Bytes body(30);
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 7);
    const Bytes same = DHLRecord(2, body);
    const std::vector<Bytes> breaks = {
        DHLRecord(3, body),                          // another type
        DHLRecord(2, Bytes(31, 0x11)),               // another length
        DHLRecord(2, Bytes(286, 0x11)),              // another high byte of the length
        DHLRecord(2, body, 0x20),                    // the event flag
        DHLRecord(2, body, 0x01),                    // other header bits: the same shape
        Cat({{0x00, 0x02, 30, 0x00}, body}),         // no sync word
        Cat({sync, same}),                           // a repeated sync word
        Cat({sync, {0x00, 0x02, 0x00, 0x00}}),       // a zero length
        Cat({{0xAC, 0xDB, 0xCF, 0xE4}, same}),       // a broken sync word
        Cat({{0x42, 0x42, 0x00, 0x00}, Bytes(9, 0x42)}),  // garbage, refused as a header of 0 bytes
        Cat({sync, {0x00, 0x02, 0x4C, 0x00}}),       // a false header swallowing the two frames after it
    };
    XorShift next{11};
    Bytes stream;
    for (size_t i = 0; stream.size() < 4 * static_cast<size_t>(DHLStreamPlayer::kReadBufferSize); ++i) {
        for (uint32_t n = 3 + next(200); n > 0; --n) stream = Cat({stream, same});
        stream = Cat({stream, breaks[i % breaks.size()]});
    }
    const Bytes cut(same.begin(), same.begin() + 20);
    stream = Cat({stream, same, same, same, cut});  // the last frame cut by the end

    struct Given {
        Frame frame;
        uint64_t frameOffset, offset;
        bool operator==(const Given& o) const {
            return frame == o.frame && frameOffset == o.frameOffset && offset == o.offset;
        }
    };
    auto play = [&stream](size_t chunk, bool changeType, DHLStreamDamage& damage) {
        MemorySource source(stream, chunk, false);
        DHLStreamPlayer player;
        EXPECT_TRUE(player.OpenStream(&source, 0));
        std::vector<Given> given;
        uint8_t type = 0;
        size_t len = 0;
        for (size_t i = 0;; ++i) {
            if (changeType && i % 3 == 0) type = static_cast<uint8_t>(~type);
            const uint8_t* payload = player.GetFrame(type, len);
            if (payload == nullptr) break;
            given.push_back({{type, Bytes(payload, payload + len)}, player.FrameOffset(), player.Offset()});
        }
        damage = player.Damage();
        return given;
    };
    DHLStreamDamage byteWiseDamage;
    const std::vector<Given> byteWise = play(1, false, byteWiseDamage);
    ASSERT_GT(byteWise.size(), 6000u);
    EXPECT_TRUE(byteWiseDamage.cutFrame);
    for (const size_t chunk : {size_t{4093}, static_cast<size_t>(DHLStreamPlayer::kReadBufferSize)}) {
        for (const bool changeType : {false, true}) {
            SCOPED_TRACE(testing::Message() << "chunk " << chunk << (changeType ? ", type changed" : ""));
            DHLStreamDamage damage;
            const std::vector<Given> inPlace = play(chunk, changeType, damage);
            ASSERT_EQ(inPlace.size(), byteWise.size());
            for (size_t i = 0; i < inPlace.size(); ++i) {
                ASSERT_TRUE(inPlace[i] == byteWise[i])
                    << i << ": " << inPlace[i].frame << " at " << inPlace[i].frameOffset << " to "
                    << inPlace[i].offset << ", byte-wise " << byteWise[i].frame << " at "
                    << byteWise[i].frameOffset << " to " << byteWise[i].offset;
            }
            ExpectSameAccount(damage, byteWiseDamage);
        }
    }
}

// Frames read one after another in place say where they lie in the stream, as the byte-wise reader does:
// a clean stream of frames with and without sync words, with event prefixes and repeated sync words,
// across the ends of the read buffer, read whole, in odd pieces and byte by byte.
TEST(DHLStreamPlayerTest, FramesReadInPlaceKnowWhereTheyLie) {
    XorShift next{7};
    const Bytes sync = {0xAC, 0xDB, 0xCF, 0xE5};
    Bytes stream;
    auto append = [&stream](const Bytes& b) { stream.insert(stream.end(), b.begin(), b.end()); };
    struct Placed {
        Frame frame;
        uint64_t end;
    };
    std::vector<Placed> placed;
    while (stream.size() < 3 * DHLStreamPlayer::kReadBufferSize) {
        Bytes body(1 + next(120));
        for (auto& v : body) v = static_cast<uint8_t>(next(4) == 0 ? 0xAC : next(256));
        const uint8_t type = static_cast<uint8_t>(next(3));
        switch (next(8)) {
            case 0:  // straight after the frame before, without a sync word
                append({0x00, type, static_cast<uint8_t>(body.size()), 0x00});
                append(body);
                break;
            case 1:  // a repeated sync word
                append(sync);
                append(DHLRecord(type, body));
                break;
            case 2: append(DHLRecord(type, body, 0x20)); break;  // event prefix
            default: append(DHLRecord(type, body));
        }
        placed.push_back({{type, body}, stream.size()});
    }
    for (const size_t chunk : {size_t{1}, size_t{4093}, static_cast<size_t>(DHLStreamPlayer::kReadBufferSize)}) {
        SCOPED_TRACE(chunk);
        MemorySource source(stream, chunk, false);
        DHLStreamPlayer player;
        ASSERT_TRUE(player.OpenStream(&source, 0));
        uint8_t type = 0;
        size_t len = 0;
        uint64_t start = 0;
        for (size_t i = 0; i < placed.size(); ++i) {
            const uint8_t* payload = player.GetFrame(type, len);
            ASSERT_NE(payload, nullptr) << i;
            ASSERT_EQ((Frame{type, Bytes(payload, payload + len)}), placed[i].frame) << i;
            ASSERT_EQ(player.FrameOffset(), start) << i;
            ASSERT_EQ(player.Offset(), placed[i].end) << i;
            start = placed[i].end;
        }
        EXPECT_EQ(player.GetFrame(type, len), nullptr);
        EXPECT_EQ(player.Offset(), stream.size());
        EXPECT_FALSE(player.Damage().Any());
    }
}
