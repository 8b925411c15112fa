#include "tools/replay/FrameOffsets.h"

#include <functional>
#include <string_view>

uint64_t FrameOffsets::Hash(const uint8_t* bytes, size_t length) {
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(bytes), length));
}

void FrameOffsets::Fed(uint64_t offset, const uint8_t* frame, size_t length) {
    const Key key{Hash(frame, length), length};
    std::lock_guard<std::mutex> guard(m_lock);
    const uint64_t serial = m_front + m_frames.size();
    m_frames.push_back(Frame{offset, key, kNone});
    auto [chain, added] = m_chains.try_emplace(key, Chain{serial, serial});
    if (!added) {
        m_frames[chain->second.last - m_front].nextSame = serial;
        chain->second.last = serial;
    }
}

void FrameOffsets::Marked(uint64_t n) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_marks.emplace_back(n, m_front + m_frames.size());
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
    std::lock_guard<std::mutex> guard(m_lock);
    uint64_t before = 0;
    while (!m_marks.empty() && m_marks.front().first <= n) {
        before = m_marks.front().second;
        m_marks.pop_front();
    }
    DropBefore(before);
}

int64_t FrameOffsets::Delivered(const uint8_t* payload, size_t length) {
    const Key key{Hash(payload, length), length};
    std::lock_guard<std::mutex> guard(m_lock);
    auto chain = m_chains.find(key);
    // A payload that matches no frame waiting leaves the list as it is.
    if (chain == m_chains.end()) return -1;
    const uint64_t serial = chain->second.first;
    const auto offset = static_cast<int64_t>(m_frames[serial - m_front].offset);
    // The frames ahead of it were not delivered (or were dropped by a full ring).
    DropBefore(serial + 1);
    return offset;
}
