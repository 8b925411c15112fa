#include "tools/replay/FrameOffsets.h"

#include <functional>
#include <string_view>

namespace {

// Room for the frames of the two windows the feed runs ahead, as a rule, before either table grows.
constexpr size_t kFirstFrames = 1 << 12;

size_t Home(uint64_t hash, size_t length) { return static_cast<size_t>(hash ^ (length * 0x9e3779b97f4a7c15ull)); }

}  // namespace

uint64_t FrameOffsets::Hash(const uint8_t* bytes, size_t length) {
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(bytes), length));
}

void FrameOffsets::Fed(uint64_t offset, const uint8_t* frame, size_t length) {
    const FedFrame fed{offset, Key{Hash(frame, length), length}};
    std::lock_guard<std::mutex> guard(m_lock);
    m_fed.push_back(fed);
    ++m_fedCount;
}

void FrameOffsets::Marked(uint64_t n) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_fedMarks.emplace_back(n, m_fedCount);
}

size_t FrameOffsets::FindChain(const Key& key) const {
    const size_t mask = m_chains.size() - 1;
    size_t i = Home(key.hash, key.length) & mask;
    while (m_chains[i].first != kNone && !(m_chains[i].key == key)) i = (i + 1) & mask;
    return i;
}

void FrameOffsets::AddChain(const Key& key, uint64_t serial) {
    if ((m_chainCount + 1) * 2 > m_chains.size()) {
        std::vector<Chain> old(m_chains.size() * 2, Chain{Key{0, 0}, kNone, kNone});
        old.swap(m_chains);
        for (const Chain& c : old)
            if (c.first != kNone) m_chains[FindChain(c.key)] = c;
    }
    Chain& chain = m_chains[FindChain(key)];
    if (chain.first == kNone) {
        chain = Chain{key, serial, serial};
        ++m_chainCount;
    } else {
        FrameAt(chain.last).nextSame = serial;
        chain.last = serial;
    }
}

void FrameOffsets::EraseChain(size_t slot) {
    // Each chain behind it in the probe run moves up into the hole unless that would put it ahead of its
    // home slot, so that every lookup still finds its chain before a free slot.
    const size_t mask = m_chains.size() - 1;
    size_t hole = slot;
    for (size_t i = (slot + 1) & mask; m_chains[i].first != kNone; i = (i + 1) & mask) {
        const size_t home = Home(m_chains[i].key.hash, m_chains[i].key.length) & mask;
        if (((i - home) & mask) >= ((i - hole) & mask)) {
            m_chains[hole] = m_chains[i];
            hole = i;
        }
    }
    m_chains[hole].first = kNone;
    --m_chainCount;
}

void FrameOffsets::Unchain(size_t slot, const Frame& f) {
    if (f.nextSame == kNone)
        EraseChain(slot);
    else
        m_chains[slot].first = f.nextSame;
}

void FrameOffsets::TakeFed() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_taking.swap(m_fed);
        m_takingMarks.swap(m_fedMarks);
    }
    if (m_frames.empty()) {
        m_frames.resize(kFirstFrames);
        m_chains.assign(2 * kFirstFrames, Chain{Key{0, 0}, kNone, kNone});
    }
    for (const FedFrame& fed : m_taking) {
        if (m_end - m_front == m_frames.size()) {
            std::vector<Frame> grown(m_frames.size() * 2);
            for (uint64_t s = m_front; s < m_end; ++s) grown[s & (grown.size() - 1)] = FrameAt(s);
            m_frames.swap(grown);
        }
        const uint64_t serial = m_end++;
        FrameAt(serial) = Frame{fed.offset, fed.key, kNone};
        AddChain(fed.key, serial);
    }
    m_marks.insert(m_marks.end(), m_takingMarks.begin(), m_takingMarks.end());
    m_taking.clear();
    m_takingMarks.clear();
}

void FrameOffsets::DropBefore(uint64_t end) {
    // The oldest waiting frame is the first of its chain.
    for (; m_front < end && m_front < m_end; ++m_front) {
        const Frame& f = FrameAt(m_front);
        Unchain(FindChain(f.key), f);
    }
}

void FrameOffsets::MarkArrived(uint64_t n) {
    TakeFed();
    uint64_t before = 0;
    while (!m_marks.empty() && m_marks.front().first <= n) {
        before = m_marks.front().second;
        m_marks.pop_front();
    }
    DropBefore(before);
}

int64_t FrameOffsets::Delivered(const uint8_t* payload, size_t length) {
    const Key key{Hash(payload, length), length};
    // The frames taken in are older than those handed over since: the first match among them is the first.
    size_t slot = m_chains.empty() ? 0 : FindChain(key);
    if (m_chains.empty() || m_chains[slot].first == kNone) {
        TakeFed();
        slot = FindChain(key);
        // A payload that matches no frame waiting leaves the list as it is.
        if (m_chains[slot].first == kNone) return -1;
    }
    const uint64_t serial = m_chains[slot].first;
    const Frame& f = FrameAt(serial);
    const auto offset = static_cast<int64_t>(f.offset);
    Unchain(slot, f);
    // The frames ahead of it were not delivered (or were dropped by a full ring); none has its bytes.
    DropBefore(serial);
    m_front = serial + 1;
    return offset;
}
