// The capture offsets of the frames a replay feeds to the monitor, for the traps that come back. The
// traps a session receives are a subsequence of the frames fed, in the same order (the monitor drops what
// nobody subscribed to and never reorders), so each trap is paired with the first frame still waiting whose
// bytes are the trap's, and the frames ahead of it will get no trap. Time frames are not noted: the monitor
// holds one back until the next message it goes ahead of, out of the order of the frames in between, and
// their traps make no KPI. Frames fed before a pacing mark that has come back are dropped, so the list stays
// within the two windows the feed runs ahead. Frames of equal bytes are chained by their hash, so that a
// trap finds its frame in constant time whether it waits or not.
// Fed and Marked are called by the feeding thread; Delivered and MarkArrived by the monitor's sender thread,
// in the order of the traps. The feeding thread only hands its frames over; the list is the sender's, which
// takes the frames handed over only when those it has hold no match (a trap's frame is fed before the trap
// comes), so that a trap costs no lock as a rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

class FrameOffsets {
public:
    // A frame about to be fed, at this offset of the captures.
    void Fed(uint64_t offset, const uint8_t* frame, size_t length);
    // Pacing mark n is fed after the frames fed so far.
    void Marked(uint64_t n);
    // Mark n came back: every frame fed before it has been delivered or never will be.
    void MarkArrived(uint64_t n);
    // The offset of the frame that this trap payload is; -1 when none waits (the first match is taken).
    int64_t Delivered(const uint8_t* payload, size_t length);

private:
    struct Key {
        uint64_t hash;
        size_t length;
        bool operator==(const Key& o) const { return hash == o.hash && length == o.length; }
    };
    struct FedFrame {
        uint64_t offset;
        Key key;
    };
    using Mark = std::pair<uint64_t, uint64_t>;  // mark number, serial of the first frame after it
    static constexpr uint64_t kNone = UINT64_MAX;
    struct Frame {
        uint64_t offset;
        Key key;
        uint64_t nextSame;  // serial of the next waiting frame of the same bytes; kNone for none
    };
    // The first and last waiting frames of the same bytes; first is kNone in a free slot.
    struct Chain {
        Key key;
        uint64_t first;
        uint64_t last;
    };
    static uint64_t Hash(const uint8_t* bytes, size_t length);

    // Takes in what the feeding thread handed over.
    void TakeFed();
    // The chain's slot of the waiting frames with this key, or of the free slot where it would go.
    size_t FindChain(const Key& key) const;
    void AddChain(const Key& key, uint64_t serial);
    void EraseChain(size_t slot);
    // The frame leaves its chain (in that slot), of which it is the first.
    void Unchain(size_t slot, const Frame& f);
    // Drops the frames with serials below end (they get no trap).
    void DropBefore(uint64_t end);
    Frame& FrameAt(uint64_t serial) { return m_frames[serial & (m_frames.size() - 1)]; }

    // Handed over by the feeding thread.
    std::mutex m_lock;
    std::vector<FedFrame> m_fed;
    std::vector<Mark> m_fedMarks;
    uint64_t m_fedCount = 0;

    // The sender thread's.
    std::vector<FedFrame> m_taking;
    std::vector<Mark> m_takingMarks;
    // The waiting frames, serials m_front to m_end, at serial modulo the size (a power of two).
    std::vector<Frame> m_frames;
    uint64_t m_front = 0;
    uint64_t m_end = 0;
    // Open addressing, linear probing, at most half full; the size a power of two.
    std::vector<Chain> m_chains;
    size_t m_chainCount = 0;
    std::deque<Mark> m_marks;
};
