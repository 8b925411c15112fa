// The capture offsets of the frames a replay feeds to the monitor, for the traps that come back. The
// traps a session receives are a subsequence of the frames fed, in the same order (the monitor drops what
// nobody subscribed to, keeps only the last time frame ahead of a message, and never reorders), so each
// trap is paired with the first frame still waiting whose bytes are the trap's. Frames fed before a pacing
// mark that has come back are dropped, so the list stays within the two windows the feed runs ahead.
// Fed and Marked are called by the feeding thread, Delivered by the monitor's sender thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

class FrameOffsets {
public:
    // A frame about to be fed, at this offset of the captures.
    void Fed(uint64_t offset, const uint8_t* frame, size_t length);
    // Pacing mark n was fed after the frames fed so far.
    void Marked(uint64_t n);
    // Mark n came back: every frame fed before it has been delivered or never will be.
    void MarkArrived(uint64_t n);
    // The offset of the frame that this trap payload is; -1 when none waits (the first match is taken).
    int64_t Delivered(const uint8_t* payload, size_t length);

private:
    struct Frame {
        uint64_t serial;
        uint64_t offset;
        uint64_t hash;
        size_t length;
    };
    static uint64_t Hash(const uint8_t* bytes, size_t length);

    std::mutex m_lock;
    std::deque<Frame> m_frames;
    std::deque<std::pair<uint64_t, uint64_t>> m_marks;  // mark number, serial of the first frame after it
    uint64_t m_serial = 0;
};
