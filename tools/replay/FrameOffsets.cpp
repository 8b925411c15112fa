#include "tools/replay/FrameOffsets.h"

#include <functional>
#include <string_view>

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

void FrameOffsets::TakeFed() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_taking.swap(m_fed);
        m_takingMarks.swap(m_fedMarks);
    }
    for (const FedFrame& fed : m_taking) {
        const uint64_t serial = m_front + m_frames.size();
        m_frames.push_back(Frame{fed.offset, fed.key, kNone});
        auto [chain, added] = m_chains.try_emplace(fed.key, Chain{serial, serial});
        if (!added) {
            m_frames[chain->second.last - m_front].nextSame = serial;
            chain->second.last = serial;
        }
    }
    m_marks.insert(m_marks.end(), m_takingMarks.begin(), m_takingMarks.end());
    m_taking.clear();
    m_takingMarks.clear();
}

void FrameOffsets::DropBefore(uint64_t end) {
    while (m_front < end && !m_frames.empty()) {
        const Frame& f = m_frames.front();
        // The oldest waiting frame is the first of its chain.
        auto chain = m_chains.find(f.key);
        if (f.nextSame == kNone)
            m_chains.erase(chain);
        else
            chain->second.first = f.nextSame;
        m_frames.pop_front();
        ++m_front;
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
    TakeFed();
    auto chain = m_chains.find(key);
    // A payload that matches no frame waiting leaves the list as it is.
    if (chain == m_chains.end()) return -1;
    const uint64_t serial = chain->second.first;
    const auto offset = static_cast<int64_t>(m_frames[serial - m_front].offset);
    // The frames ahead of it were not delivered (or were dropped by a full ring).
    DropBefore(serial + 1);
    return offset;
}
