// The pairing of traps with the capture offsets of the frames fed: against a plain list that is searched
// from its front, over feeds long enough to make both of its tables grow and to drop frames in every order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "tools/replay/FrameOffsets.h"

namespace {

using Bytes = std::vector<uint8_t>;

// What FrameOffsets must answer: the first waiting frame of the same bytes, the frames ahead of it dropped.
class PlainOffsets {
public:
    void Fed(uint64_t offset, const Bytes& frame) { m_frames.push_back({offset, &frame, m_serial++}); }
    void Marked(uint64_t n) { m_marks.push_back({n, m_serial}); }
    void MarkArrived(uint64_t n) {
        uint64_t before = 0;
        while (!m_marks.empty() && m_marks.front().n <= n) {
            before = m_marks.front().serial;
            m_marks.pop_front();
        }
        while (!m_frames.empty() && m_frames.front().serial < before) m_frames.pop_front();
    }
    int64_t Delivered(const Bytes& payload) {
        for (size_t i = 0; i < m_frames.size(); ++i) {
            if (*m_frames[i].bytes != payload) continue;
            const auto offset = static_cast<int64_t>(m_frames[i].offset);
            m_frames.erase(m_frames.begin(), m_frames.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return offset;
        }
        return -1;
    }
    size_t Waiting() const { return m_frames.size(); }

private:
    struct Frame {
        uint64_t offset;
        const Bytes* bytes;  // the caller's, kept as long as the feed
        uint64_t serial;
    };
    struct Mark {
        uint64_t n;
        uint64_t serial;
    };
    std::deque<Frame> m_frames;
    std::deque<Mark> m_marks;
    uint64_t m_serial = 0;
};

int64_t Delivered(FrameOffsets& offsets, const Bytes& payload) { return offsets.Delivered(payload.data(), payload.size()); }

}  // namespace

TEST(FrameOffsets, PairsEachTrapWithTheFirstWaitingFrameOfItsBytes) {
    const Bytes a{1, 2, 3}, b{4, 5}, c{6}, longerA{1, 2, 3, 0};
    struct Case {
        const char* what;
        std::vector<Bytes> fed;
        std::vector<Bytes> traps;
        std::vector<int64_t> offsets;  // frame i is fed at offset 100 * i
    };
    const Case cases[] = {
        {"every frame delivered", {a, b, c}, {a, b, c}, {0, 100, 200}},
        {"frames ahead get no trap", {a, b, c}, {c}, {200}},
        {"equal frames in the order fed", {a, b, a, a}, {a, a, a}, {0, 200, 300}},
        {"a frame skipped is gone for good", {a, b, a}, {b, a, a}, {100, 200, -1}},
        {"no frame of those bytes", {a, b}, {c, a, b}, {-1, 0, 100}},
        {"the length is part of the bytes", {longerA, a}, {a, longerA}, {100, -1}},
        {"nothing fed", {}, {a}, {-1}},
    };
    for (const Case& t : cases) {
        FrameOffsets offsets;
        for (size_t i = 0; i < t.fed.size(); ++i) offsets.Fed(100 * i, t.fed[i].data(), t.fed[i].size());
        for (size_t i = 0; i < t.traps.size(); ++i)
            EXPECT_EQ(Delivered(offsets, t.traps[i]), t.offsets[i]) << t.what << ", trap " << i;
    }
}

TEST(FrameOffsets, AMarkThatCameBackDropsTheFramesFedBeforeIt) {
    const Bytes a{1}, b{2};
    FrameOffsets offsets;
    offsets.Fed(0, a.data(), a.size());
    offsets.Fed(10, b.data(), b.size());
    offsets.Marked(1);
    offsets.Fed(20, a.data(), a.size());
    offsets.Marked(2);
    offsets.MarkArrived(1);
    EXPECT_EQ(Delivered(offsets, b), -1);  // fed before mark 1
    EXPECT_EQ(Delivered(offsets, a), 20);
    offsets.MarkArrived(2);
    EXPECT_EQ(Delivered(offsets, a), -1);
}

// Frames from a few kinds, most of them distinct and some repeated, fed in windows behind marks while the
// traps of all but a few of them come back (the monitor drops some, some never match), the feed running
// ahead of the traps as the replay's does, at first far enough for both tables to grow.
TEST(FrameOffsets, AgreesWithAPlainSearchOverLongFeeds) {
    constexpr uint64_t kFrames = 30000;
    for (unsigned seed = 1; seed <= 3; ++seed) {
        std::mt19937 random(seed);
        FrameOffsets offsets;
        PlainOffsets plain;
        std::deque<Bytes> fedFrames;  // stays where it is while frames are added
        size_t nextTrap = 0, mostWaiting = 0;
        uint64_t offset = 0, marks = 0, marksBack = 0;
        auto frameOf = [&](uint64_t serial) {
            const unsigned kind = random() % 8;
            // Kinds 0 and 1 repeat the same few frames; the others are distinct.
            Bytes frame(3 + random() % 40, static_cast<uint8_t>(kind));
            const uint64_t tag = kind < 2 ? random() % 3 : serial;
            for (int i = 0; i < 8; ++i) frame[i % frame.size()] ^= static_cast<uint8_t>(tag >> (8 * i));
            return frame;
        };
        for (uint64_t serial = 0; serial < kFrames; ++serial) {
            fedFrames.push_back(frameOf(serial));
            const Bytes& frame = fedFrames.back();
            offsets.Fed(offset, frame.data(), frame.size());
            plain.Fed(offset, frame);
            offset += frame.size();
            if (serial % 2500 == 2499) {
                offsets.Marked(++marks);
                plain.Marked(marks);
            }
            // The traps come back in bursts, up to a few thousand frames behind the feed.
            const bool last = serial == kFrames - 1;
            if ((serial >= 9000 && random() % 2000 == 0) || last) {
                mostWaiting = std::max(mostWaiting, plain.Waiting());
                const size_t behind = last ? 0 : random() % 2000;
                const size_t upTo = fedFrames.size() > behind ? fedFrames.size() - behind : 0;
                for (; nextTrap < upTo; ++nextTrap) {
                    const unsigned fate = random() % 16;
                    if (fate == 0) continue;  // dropped by the monitor
                    const Bytes trap = fate == 1 ? Bytes{0xEE, static_cast<uint8_t>(nextTrap)} : fedFrames[nextTrap];
                    ASSERT_EQ(Delivered(offsets, trap), plain.Delivered(trap)) << "seed " << seed << ", trap " << nextTrap;
                }
                if (marksBack + 1 < marks) {
                    offsets.MarkArrived(++marksBack);
                    plain.MarkArrived(marksBack);
                }
            }
        }
        EXPECT_GT(mostWaiting, 8192u) << "the tables never grew";
    }
}
